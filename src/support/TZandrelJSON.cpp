#include "TZandrelJSON.h"
#include "TZandrelJSONDetail.h"
#include "TZandrelLogger.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QStringList>
#include <QTime>

#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ZandrelJsonDetail {

// Appends the JSON string of s to AOut (pure ASCII, escaped as the header says).
void AppendJsonString(QByteArray& AOut, QStringView s)
{
    static const char Hex[] = "0123456789ABCDEF";
    AOut += '"';
    for (const QChar qc : s) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'"': AOut += "\\\""; break;
        case u'\\': AOut += "\\\\"; break;
        case u'/': AOut += "\\/"; break;
        case u'\b': AOut += "\\b"; break;
        case u'\t': AOut += "\\t"; break;
        case u'\n': AOut += "\\n"; break;
        case u'\f': AOut += "\\f"; break;
        case u'\r': AOut += "\\r"; break;
        default:
            if (c < 0x20 || c > 0x7F) {
                const char esc[] = {'\\', 'u', Hex[(c >> 12) & 0xF], Hex[(c >> 8) & 0xF], Hex[(c >> 4) & 0xF],
                                    Hex[c & 0xF]};
                AOut.append(esc, sizeof(esc));
            } else {
                AOut += char(c);
            }
        }
    }
    AOut += '"';
}

// ---------------------------------------------------------------- class index

namespace {

bool IsAscii(QStringView AText)
{
    for (const QChar c : AText)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

char AsciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char(c - u'A' + 'a') : char(c);
}

std::string Lower(QStringView AText)
{
    std::string Result;
    Result.reserve(size_t(AText.size()));
    for (const QChar c : AText)
        Result += AsciiLower(c.unicode());
    return Result;
}

} // namespace

TClassIndex::TClassIndex(const TClassDescriptor& AClass)
{
    const auto& Fields = AClass.Fields;
    FNames.reserve(Fields.size());
    FMembers.reserve(Fields.size());
    FMemberTexts.reserve(Fields.size());
    for (const auto& f : Fields) {
        FNames.push_back(f.Name);
        FMembers.push_back(TZandrelJSON::MemberName(f.Name));
        QByteArray Text;
        AppendJsonString(Text, FMembers.back());
        FMemberTexts.push_back(Text + ':');
        FAsciiNames = FAsciiNames && IsAscii(f.Name);
    }
    if (!FAsciiNames)
        return;
    // Between ASCII texts a case-insensitive comparison is a comparison of
    // their lower-case forms. A member goes first to the first field named
    // "F" + member, else to the first field named as the member.
    for (size_t i = 0; i < Fields.size(); ++i) {
        const QString& Name = Fields[i].Name;
        if (!Name.isEmpty() && AsciiLower(Name.at(0).unicode()) == 'f')
            FByMember.emplace(Lower(QStringView(Name).mid(1)), int(i));
    }
    for (size_t i = 0; i < Fields.size(); ++i)
        FByMember.emplace(Lower(Fields[i].Name), int(i));
}

bool TClassIndex::Describes(const TClassDescriptor& AClass) const
{
    if (AClass.Fields.size() != FNames.size())
        return false;
    for (size_t i = 0; i < FNames.size(); ++i) {
        const QString& Name = AClass.Fields[i].Name;
        // The index shares each name's text, so the same text pointer
        // means the same name; otherwise the texts are compared.
        if (Name.constData() != FNames[i].constData() || Name.size() != FNames[i].size()) {
            if (Name != FNames[i])
                return false;
        }
    }
    return true;
}

const TFieldDescriptor* TClassIndex::FindLowerAscii(const TClassDescriptor& AClass, std::string_view ALower) const
{
    const auto it = FByMember.find(ALower);
    return it == FByMember.end() ? nullptr : &AClass.Fields[size_t(it->second)];
}

const TFieldDescriptor* TClassIndex::Find(const TClassDescriptor& AClass, const QString& AKey) const
{
    if (FAsciiNames && AKey.size() <= KMaxKey) {
        char Buffer[KMaxKey];
        qsizetype n = 0;
        for (const QChar c : AKey) {
            if (c.unicode() >= 0x80) {
                n = -1;
                break;
            }
            Buffer[n++] = AsciiLower(c.unicode());
        }
        if (n >= 0)
            return FindLowerAscii(AClass, std::string_view(Buffer, size_t(n)));
    }
    // Names or member outside ASCII: Qt's case folding decides, as it always did.
    const TFieldDescriptor* f = AClass.FindField(QLatin1Char('F') + AKey, Qt::CaseInsensitive);
    return f ? f : AClass.FindField(AKey, Qt::CaseInsensitive);
}

const TFieldDescriptor* TClassIndex::FindUtf8(const TClassDescriptor& AClass, std::string_view AKey) const
{
    if (FAsciiNames && qsizetype(AKey.size()) <= KMaxKey) {
        char Buffer[KMaxKey];
        size_t n = 0;
        for (const char c : AKey) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                n = size_t(-1);
                break;
            }
            Buffer[n++] = AsciiLower(char16_t(c));
        }
        if (n != size_t(-1))
            return FindLowerAscii(AClass, std::string_view(Buffer, n));
    }
    return Find(AClass, QString::fromUtf8(AKey.data(), qsizetype(AKey.size())));
}

// A descriptor that is not static may be followed by another one at the same
// address: the field names are checked on every use and the index is made
// again when they differ. The registry is never destroyed, so that code
// running at exit may still read and write JSON.
std::shared_ptr<const TClassIndex> IndexOf(const TClassDescriptor& AClass)
{
    struct TRegistry {
        std::mutex Lock;
        std::unordered_map<const TClassDescriptor*, std::shared_ptr<const TClassIndex>> Indexes;
    };
    static TRegistry* const Registry = new TRegistry;
    std::lock_guard<std::mutex> Guard(Registry->Lock);
    auto& Slot = Registry->Indexes[&AClass];
    if (!Slot || !Slot->Describes(AClass))
        Slot = std::make_shared<const TClassIndex>(AClass);
    return Slot;
}
} // namespace ZandrelJsonDetail

namespace {

using namespace ZandrelJsonDetail;

// ---------------------------------------------------------------- writing

// The general decimal format with at most 15 significant digits: fixed
// notation from 0.0001 up to 15 digits before the point, otherwise the
// exponent form of a general format, "E" and the exponent without "+" or
// leading zeros (1E21, 1E-7, 1.23456789012346E17). Both forms are valid JSON.
// QByteArray::number ignores the locale: "." separator, no grouping; its 'g'
// switches to the exponent at the same thresholds.
QByteArray GeneralFloat(double d)
{
    QByteArray text = QByteArray::number(d, 'g', 15);
    const qsizetype e = text.indexOf('e');
    if (e < 0)
        return text;
    QByteArray exponent = text.mid(e + 1);
    const bool negative = exponent.startsWith('-');
    if (negative || exponent.startsWith('+'))
        exponent.remove(0, 1);
    while (exponent.size() > 1 && exponent.startsWith('0'))
        exponent.remove(0, 1);
    return text.left(e) + 'E' + (negative ? "-" : "") + exponent;
}

class TJsonWriter {
public:
    QByteArray Out;

    void WriteObject(const void* Obj, const TClassDescriptor& AClass)
    {
        if (!Obj) {
            Out += "null";
            return;
        }
        Out += '{';
        const std::shared_ptr<const TClassIndex> Index = IndexOf(AClass);
        for (size_t i = 0; i < AClass.Fields.size(); ++i) {
            if (i > 0)
                Out += ',';
            Out += Index->MemberText(i);
            WriteField(Obj, AClass.Fields[i], Index->Member(i));
        }
        Out += '}';
    }

private:
    void WriteField(const void* Obj, const TFieldDescriptor& f, const QString& member)
    {
        switch (f.Kind) {
        case TFieldKind::Object:
            WriteObject(f.GetObject(Obj), *f.ElementClass());
            return;
        case TFieldKind::Array: {
            Out += '[';
            const int n = f.Count(Obj);
            for (int i = 0; i < n; ++i) {
                if (i > 0)
                    Out += ',';
                if (f.ElementKind == TFieldKind::Object)
                    WriteObject(f.GetItemObject(Obj, i), *f.ElementClass());
                else if (f.ElementKind == TFieldKind::Array && f.ItemArray)
                    WriteField(f.GetItemObject(Obj, i), *f.ItemArray, member);
                else
                    WriteScalar(f.ElementKind, f.GetItem(Obj, i), f, member);
            }
            Out += ']';
            return;
        }
        default: {
            const QVariant v = f.Get(Obj);
            if (f.Nullable && (!v.isValid() || v.isNull()))
                Out += "null";
            else
                WriteScalar(f.Kind, v, f, member);
        }
        }
    }

    void WriteScalar(TFieldKind Kind, const QVariant& v, const TFieldDescriptor& f, const QString& member)
    {
        switch (Kind) {
        case TFieldKind::Integer:
        case TFieldKind::Int64:
            if (v.typeId() == QMetaType::ULongLong)
                Out += QByteArray::number(v.toULongLong());
            else
                Out += QByteArray::number(v.toLongLong());
            break;
        case TFieldKind::Float: {
            const double d = v.toDouble();
            if (!std::isfinite(d))
                throw EConvertError(
                    QStringLiteral("JSON cannot hold the value %1 of member \"%2\"").arg(QString::number(d), member));
            Out += GeneralFloat(d);
            break;
        }
        case TFieldKind::Boolean:
            Out += v.toBool() ? "true" : "false";
            break;
        case TFieldKind::Enumeration: {
            const int ordinal = v.toInt();
            if (ordinal < 0 || ordinal >= f.EnumNames.size())
                throw EConvertError(QStringLiteral("The enumeration value %1 of member \"%2\" has no name")
                                        .arg(QString::number(ordinal), member));
            WriteString(f.EnumNames.at(ordinal));
            break;
        }
        case TFieldKind::Text:
            WriteString(v.toString());
            break;
        case TFieldKind::DateTime:
            WriteDateTime(v.toDateTime());
            break;
        case TFieldKind::Object:
        case TFieldKind::Array:
            break;
        }
    }

    void WriteDateTime(const QDateTime& dt)
    {
        // The stored clock value as it stands: no conversion to UTC.
        const QDate d = dt.isValid() ? dt.date() : ZeroDate();
        const QTime t = dt.isValid() ? dt.time() : QTime(0, 0);
        Out += '"';
        Out += QString::asprintf("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3dZ", d.year(), d.month(), d.day(), t.hour(),
                                 t.minute(), t.second(), t.msec())
                   .toLatin1();
        Out += '"';
    }

    void WriteString(const QString& s) { AppendJsonString(Out, s); }
};

// Re-formats compact JSON (no blank outside strings) with one member or
// element per line, indented by 4 spaces; empty objects and arrays stay {} and [].
QByteArray Beautified(const QByteArray& compact)
{
    QByteArray out;
    out.reserve(compact.size() * 2);
    int depth = 0;
    bool inString = false;
    auto newLine = [&] {
        out += '\n';
        out += QByteArray(depth * 4, ' ');
    };
    for (qsizetype i = 0; i < compact.size(); ++i) {
        const char c = compact.at(i);
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < compact.size())
                out += compact.at(++i);
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            out += c;
            break;
        case '{':
        case '[':
            out += c;
            if (i + 1 < compact.size() && compact.at(i + 1) == (c == '{' ? '}' : ']')) {
                out += compact.at(++i);
            } else {
                ++depth;
                newLine();
            }
            break;
        case '}':
        case ']':
            --depth;
            newLine();
            out += c;
            break;
        case ',':
            out += c;
            newLine();
            break;
        case ':':
            out += ": ";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray CompactJson(const void* Obj, const TClassDescriptor& AClass)
{
    TJsonWriter w;
    w.WriteObject(Obj, AClass);
    return w.Out;
}

// JsonToFile reports its failures to the log and never raises, not even when
// the log itself fails.
void ReportFileError(const std::exception& E)
{
    try {
        ZandrelLog()->SendException(QStringLiteral("Enregistrement JSON"), E);
    } catch (...) {
    }
}

} // namespace

QString TZandrelJSON::MemberName(const QString& FieldName)
{
    QString name = FieldName;
    if (name.startsWith(QLatin1Char('F'), Qt::CaseInsensitive))
        name.remove(0, 1);
    if (!name.isEmpty())
        name[0] = name.at(0).toLower();
    return name;
}

QString TZandrelJSON::ObjectToString(const void* Obj, const TClassDescriptor& AClass, bool Beautify,
                                     TJsonOptions /*AOptions*/)
{
    const QByteArray compact = CompactJson(Obj, AClass);
    return QString::fromLatin1(Beautify ? Beautified(compact) : compact);
}

void TZandrelJSON::ObjectToStream(const void* AObject, const TClassDescriptor& AClass, QIODevice& Stream,
                                  TJsonOptions /*AOptions*/)
{
    const QByteArray bytes = CompactJson(AObject, AClass);
    if (Stream.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Cannot write the JSON text to the stream: %1").arg(Stream.errorString()));
}

std::unique_ptr<QBuffer> TZandrelJSON::ObjectToJsonStream(const void* AObject, const TClassDescriptor& AClass,
                                                          TJsonOptions AOptions)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::ReadWrite);
    ObjectToStream(AObject, AClass, *buffer, AOptions);
    return buffer;
}

void TZandrelJSON::JsonToFile(const void* Obj, const TClassDescriptor& AClass, const QString& AJsonFileName,
                              bool Beautify, TJsonOptions AOptions)
{
    try {
        const QString text = ObjectToString(Obj, AClass, Beautify, AOptions);
        // Every line, the last one included, ends with CR LF.
        QByteArray bytes = text.toLatin1();
        bytes.replace("\n", "\r\n");
        bytes += "\r\n";
        QFile file(AJsonFileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Exception(QStringLiteral("Cannot open \"%1\" for writing: %2").arg(AJsonFileName, file.errorString()));
        if (file.write(bytes) != bytes.size() || !file.flush())
            throw Exception(QStringLiteral("Cannot write \"%1\": %2").arg(AJsonFileName, file.errorString()));
        file.close();
    } catch (const std::exception& E) {
        ReportFileError(E);
    } catch (...) {
        ReportFileError(Exception(QStringLiteral("Unknown error while writing \"%1\"").arg(AJsonFileName)));
    }
}
