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

namespace {

const QDate ZeroDate(1899, 12, 30);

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
        bool first = true;
        for (const auto& f : AClass.Fields) {
            if (!first)
                Out += ',';
            first = false;
            const QString member = TZandrelJSON::MemberName(f.Name);
            WriteString(member);
            Out += ':';
            WriteField(Obj, f, member);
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

    void WriteString(const QString& s)
    {
        static const char Hex[] = "0123456789ABCDEF";
        Out += '"';
        for (const QChar qc : s) {
            const char16_t c = qc.unicode();
            switch (c) {
            case u'"': Out += "\\\""; break;
            case u'\\': Out += "\\\\"; break;
            case u'/': Out += "\\/"; break;
            case u'\b': Out += "\\b"; break;
            case u'\t': Out += "\\t"; break;
            case u'\n': Out += "\\n"; break;
            case u'\f': Out += "\\f"; break;
            case u'\r': Out += "\\r"; break;
            default:
                if (c < 0x20 || c > 0x7F) {
                    const char esc[] = {'\\', 'u', Hex[(c >> 12) & 0xF], Hex[(c >> 8) & 0xF], Hex[(c >> 4) & 0xF],
                                        Hex[c & 0xF]};
                    Out.append(esc, sizeof(esc));
                } else {
                    Out += char(c);
                }
            }
        }
        Out += '"';
    }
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

[[noreturn]] void WrongType(const QString& member, const QString& expected, const QJsonValue& v)
{
    throw EConvertError(QStringLiteral("JSON member \"%1\": %2 expected, %3 found")
                            .arg(member, expected, JsonTypeName(v)));
}

// An integral JSON number, exactly (the parser keeps integers as 64-bit values).
qint64 ReadInteger(const QJsonValue& v, const QString& member, qint64 low, qint64 high)
{
    if (!v.isDouble())
        WrongType(member, QStringLiteral("an integer"), v);
    const qint64 a = v.toInteger(0);
    const qint64 b = v.toInteger(1);
    if (a != b || a < low || a > high)
        throw EConvertError(QStringLiteral("JSON member \"%1\": %2 is not an integer in the range %3..%4")
                                .arg(member)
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

QDateTime ReadDateTime(const QJsonValue& v, const QString& member)
{
    if (!v.isString())
        WrongType(member, QStringLiteral("a date-time string"), v);
    const QString s = v.toString();
    QDate d;
    QTime t;
    ParseDateTime(s, d, t);
    if (!d.isValid() || !t.isValid())
        throw EConvertError(QStringLiteral("JSON member \"%1\": \"%2\" is not a date-time").arg(member, s));
    if (d == ZeroDate && t == QTime(0, 0))
        return QDateTime();
    QDateTime local(d, t, Qt::LocalTime);
    // A clock value that does not exist locally (the hour skipped when
    // daylight-saving time begins) is kept as it was written.
    if (!local.isValid() || local.date() != d || local.time() != t)
        return QDateTime(d, t, Qt::UTC);
    return local;
}

QVariant ReadScalar(const QJsonValue& v, TFieldKind Kind, const TFieldDescriptor& f, const QString& member)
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
                                .arg(member, name, f.EnumNames.join(QStringLiteral(", "))));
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

void ReadInto(const QJsonObject& AJson, void* Obj, const TClassDescriptor& AClass, const QString& APath);

void ReadField(const QJsonValue& v, void* Obj, const TFieldDescriptor& f, const QString& member)
{
    switch (f.Kind) {
    case TFieldKind::Object:
        if (v.isNull())
            f.ClearObject(Obj);
        else if (v.isObject())
            ReadInto(v.toObject(), f.MakeObject(Obj), *f.ElementClass(), member);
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
            const QString itemName = QStringLiteral("%1[%2]").arg(member).arg(i);
            if (f.ElementKind == TFieldKind::Object) {
                // A null element becomes a new object: the list holds no empty slot.
                if (!item.isNull() && !item.isObject())
                    WrongType(itemName, QStringLiteral("an object"), item);
                ReadInto(item.toObject(), f.AppendItemObject(Obj), *f.ElementClass(), itemName);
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

void ReadInto(const QJsonObject& AJson, void* Obj, const TClassDescriptor& AClass, const QString& APath)
{
    for (auto it = AJson.begin(); it != AJson.end(); ++it) {
        const QString key = it.key();
        const TFieldDescriptor* f = AClass.FindField(QLatin1Char('F') + key, Qt::CaseInsensitive);
        if (!f)
            f = AClass.FindField(key, Qt::CaseInsensitive);
        if (!f)
            continue;
        ReadField(it.value(), Obj, *f, APath.isEmpty() ? key : APath + QLatin1Char('.') + key);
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
    ReadInto(AJson, Obj, AClass, QString());
}
