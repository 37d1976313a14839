#include "TZandrelJSON.h"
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

namespace {

const QDate ZeroDate(1899, 12, 30);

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

struct TStringViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// What reading and writing need of one class, worked out once from its field
// list: the member name of each field, and the field each member name goes to.
class TClassIndex {
public:
    explicit TClassIndex(const TClassDescriptor& AClass)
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

    // Whether this index was made from a class with these very field names.
    bool Describes(const TClassDescriptor& AClass) const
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

    // The member name of field AIndex, and its JSON text followed by ":".
    const QString& Member(size_t AIndex) const { return FMembers[AIndex]; }
    const QByteArray& MemberText(size_t AIndex) const { return FMemberTexts[AIndex]; }

    // The field the member AKey goes to, or nullptr.
    const TFieldDescriptor* Find(const TClassDescriptor& AClass, const QString& AKey) const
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
            if (n >= 0) {
                const auto it = FByMember.find(std::string_view(Buffer, size_t(n)));
                return it == FByMember.end() ? nullptr : &AClass.Fields[size_t(it->second)];
            }
        }
        // Names or member outside ASCII: Qt's case folding decides, as it always did.
        const TFieldDescriptor* f = AClass.FindField(QLatin1Char('F') + AKey, Qt::CaseInsensitive);
        return f ? f : AClass.FindField(AKey, Qt::CaseInsensitive);
    }

private:
    static constexpr qsizetype KMaxKey = 256;

    static std::string Lower(QStringView AText)
    {
        std::string Result;
        Result.reserve(size_t(AText.size()));
        for (const QChar c : AText)
            Result += AsciiLower(c.unicode());
        return Result;
    }

    std::vector<QString> FNames;
    std::vector<QString> FMembers;
    std::vector<QByteArray> FMemberTexts;
    bool FAsciiNames = true;
    std::unordered_map<std::string, int, TStringViewHash, std::equal_to<>> FByMember;
};

// The index of a class, made on its first use and kept by the descriptor's
// address for every thread. A descriptor that is not static may be followed
// by another one at the same address: the field names are checked on every
// use and the index is made again when they differ. The registry is never
// destroyed, so that code running at exit may still read and write JSON.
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
                    QStringLiteral("JSON cannot hold the value %1 of member \"%2\"").arg(d).arg(member));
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
                                        .arg(ordinal)
                                        .arg(member));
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
        const QDate d = dt.isValid() ? dt.date() : ZeroDate;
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

// ---------------------------------------------------------------- reading

QString JsonTypeName(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("an undefined value");
}

// Where a value sits, for error messages: "member", "parent.member",
// "member[2]". Kept as a chain of views and made into text only when an error
// is raised.
struct TMemberPath {
    const TMemberPath* Parent = nullptr;
    const QString* Key = nullptr;   // a member, or nullptr for the array item Index
    qsizetype Index = 0;

    QString Text() const
    {
        const QString Prefix = Parent ? Parent->Text() : QString();
        if (!Key)
            return QStringLiteral("%1[%2]").arg(Prefix).arg(Index);
        return Prefix.isEmpty() ? *Key : Prefix + QLatin1Char('.') + *Key;
    }
};

[[noreturn]] void WrongType(const TMemberPath& member, const QString& expected, const QJsonValue& v)
{
    throw EConvertError(QStringLiteral("JSON member \"%1\": %2 expected, %3 found")
                            .arg(member.Text(), expected, JsonTypeName(v)));
}

// An integral JSON number, exactly (the parser keeps integers as 64-bit values).
qint64 ReadInteger(const QJsonValue& v, const TMemberPath& member, qint64 low, qint64 high)
{
    if (!v.isDouble())
        WrongType(member, QStringLiteral("an integer"), v);
    const qint64 a = v.toInteger(0);
    const qint64 b = v.toInteger(1);
    if (a != b || a < low || a > high)
        throw EConvertError(QStringLiteral("JSON member \"%1\": %2 is not an integer in the range %3..%4")
                                .arg(member.Text())
                                .arg(v.toDouble(), 0, 'g', 17)
                                .arg(low)
                                .arg(high));
    return a;
}

// Reads "yyyy-mm-ddThh:nn:ss", then optionally "." and 1 to 9 digits of a
// second, then optionally "Z". Leaves d and t invalid for any other text.
void ParseDateTime(const QString& s, QDate& d, QTime& t)
{
    auto digits = [&s](qsizetype from, qsizetype count, int& value) {
        value = 0;
        if (from + count > s.size())
            return false;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = s.at(i).unicode();
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c - u'0');
        }
        return true;
    };
    auto at = [&s](qsizetype i, char16_t c) { return i < s.size() && s.at(i).unicode() == c; };
    int year, month, day, hour, minute, second;
    if (!(digits(0, 4, year) && at(4, u'-') && digits(5, 2, month) && at(7, u'-') && digits(8, 2, day)
          && at(10, u'T') && digits(11, 2, hour) && at(13, u':') && digits(14, 2, minute) && at(16, u':')
          && digits(17, 2, second)))
        return;
    qsizetype pos = 19;
    int msec = 0;
    if (at(pos, u'.')) {
        ++pos;
        int n = 0;
        int digit;
        while (n < 9 && digits(pos, 1, digit)) {
            // Fractions beyond the millisecond are dropped: the stored value has no finer unit.
            if (n < 3)
                msec = msec * 10 + digit;
            ++n;
            ++pos;
        }
        if (n == 0)
            return;
        for (int i = n; i < 3; ++i)
            msec *= 10;
    }
    if (at(pos, u'Z'))
        ++pos;
    if (pos != s.size())
        return;
    d = QDate(year, month, day);
    t = QTime(hour, minute, second, msec);
}

QDateTime ReadDateTime(const QJsonValue& v, const TMemberPath& member)
{
    if (!v.isString())
        WrongType(member, QStringLiteral("a date-time string"), v);
    const QString s = v.toString();
    QDate d;
    QTime t;
    ParseDateTime(s, d, t);
    if (!d.isValid() || !t.isValid())
        throw EConvertError(QStringLiteral("JSON member \"%1\": \"%2\" is not a date-time").arg(member.Text(), s));
    if (d == ZeroDate && t == QTime(0, 0))
        return QDateTime();
    QDateTime local(d, t, Qt::LocalTime);
    // A clock value that does not exist locally (the hour skipped when
    // daylight-saving time begins) is kept as it was written.
    if (!local.isValid() || local.date() != d || local.time() != t)
        return QDateTime(d, t, Qt::UTC);
    return local;
}

QVariant ReadScalar(const QJsonValue& v, TFieldKind Kind, const TFieldDescriptor& f, const TMemberPath& member)
{
    if (v.isNull())
        return QVariant();
    switch (Kind) {
    case TFieldKind::Integer:
        return QVariant(ReadInteger(v, member, INT_MIN, INT_MAX));
    case TFieldKind::Int64:
        return QVariant(ReadInteger(v, member, LLONG_MIN, LLONG_MAX));
    case TFieldKind::Float:
        if (!v.isDouble())
            WrongType(member, QStringLiteral("a number"), v);
        return QVariant(v.toDouble());
    case TFieldKind::Boolean:
        if (!v.isBool())
            WrongType(member, QStringLiteral("a boolean"), v);
        return QVariant(v.toBool());
    case TFieldKind::Enumeration: {
        if (!v.isString())
            WrongType(member, QStringLiteral("an enumeration name"), v);
        const QString name = v.toString();
        for (int i = 0; i < f.EnumNames.size(); ++i)
            if (f.EnumNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return QVariant(i);
        throw EConvertError(QStringLiteral("JSON member \"%1\": \"%2\" is not one of %3")
                                .arg(member.Text(), name, f.EnumNames.join(QStringLiteral(", "))));
    }
    case TFieldKind::Text:
        if (!v.isString())
            WrongType(member, QStringLiteral("a string"), v);
        return QVariant(v.toString());
    case TFieldKind::DateTime:
        return QVariant(ReadDateTime(v, member));
    case TFieldKind::Object:
    case TFieldKind::Array:
        break;
    }
    return QVariant();
}

void ReadInto(const QJsonObject& AJson, void* Obj, const TClassDescriptor& AClass, const TMemberPath* APath);

void ReadField(const QJsonValue& v, void* Obj, const TFieldDescriptor& f, const TMemberPath& member)
{
    switch (f.Kind) {
    case TFieldKind::Object:
        if (v.isNull())
            f.ClearObject(Obj);
        else if (v.isObject())
            ReadInto(v.toObject(), f.MakeObject(Obj), *f.ElementClass(), &member);
        else
            WrongType(member, QStringLiteral("an object"), v);
        return;
    case TFieldKind::Array: {
        if (!v.isNull() && !v.isArray())
            WrongType(member, QStringLiteral("an array"), v);
        f.ClearArray(Obj);
        const QJsonArray items = v.toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QJsonValue item = items.at(i);
            const TMemberPath itemName{&member, nullptr, i};
            if (f.ElementKind == TFieldKind::Object) {
                // A null element becomes a new object: the list holds no empty slot.
                if (!item.isNull() && !item.isObject())
                    WrongType(itemName, QStringLiteral("an object"), item);
                ReadInto(item.toObject(), f.AppendItemObject(Obj), *f.ElementClass(), &itemName);
            } else if (f.ElementKind == TFieldKind::Array && f.ItemArray) {
                // An array element: null gives an empty one.
                ReadField(item, f.AppendItemObject(Obj), *f.ItemArray, itemName);
            } else {
                f.AppendItem(Obj, ReadScalar(item, f.ElementKind, f, itemName));
            }
        }
        return;
    }
    default:
        f.Set(Obj, ReadScalar(v, f.Kind, f, member));
    }
}

void ReadInto(const QJsonObject& AJson, void* Obj, const TClassDescriptor& AClass, const TMemberPath* APath)
{
    const std::shared_ptr<const TClassIndex> Index = IndexOf(AClass);
    for (auto it = AJson.begin(); it != AJson.end(); ++it) {
        const QString key = it.key();
        const TFieldDescriptor* f = Index->Find(AClass, key);
        if (!f)
            continue;
        ReadField(it.value(), Obj, *f, TMemberPath{APath, &key, 0});
    }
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

bool TZandrelJSON::ParseObject(const QString& AJson, QJsonObject& AResult, TJsonOptions /*AOptions*/)
{
    const QString trimmed = AJson.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("null"))
        return false;
    const QByteArray utf8 = trimmed.toUtf8();
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &err);
    if (err.error != QJsonParseError::NoError) {
        // The parser takes only objects and arrays at the top: tell a lone
        // value apart from text that is not JSON at all.
        const QJsonDocument wrapped = QJsonDocument::fromJson('[' + utf8 + ']');
        if (wrapped.isArray() && wrapped.array().size() == 1)
            throw EConvertError(QStringLiteral("The JSON text is %1, not an object").arg(JsonTypeName(wrapped.array().at(0))));
        throw EConvertError(QStringLiteral("Malformed JSON text (%1 at byte %2)").arg(err.errorString()).arg(err.offset));
    }
    if (!doc.isObject())
        throw EConvertError(QStringLiteral("The JSON text is an array, not an object"));
    AResult = doc.object();
    return true;
}

void TZandrelJSON::ReadObject(const QJsonObject& AJson, void* Obj, const TClassDescriptor& AClass)
{
    ReadInto(AJson, Obj, AClass, nullptr);
}
