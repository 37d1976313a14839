// Reading JSON into the program's own objects.
//
// Text is read with a strict JSON parser (RFC 8259, the nlohmann parser's
// event interface): anything that is not JSON is refused, such as numbers
// like 1. .5 2.e3 -.1 01 +1, escapes other than \" \\ \/ \b \f \n \r \t and
// \uXXXX (with surrogates in pairs), raw control characters inside strings,
// trailing commas, comments, or a number too large for a double. The events
// go straight into the object's fields, with no document in between.
//
// A parsed QJsonObject (from the server's answers) is read by the same rules
// through ReadObject.
#include "TZandrelJSON.h"
#include "TZandrelJSONDetail.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QTime>

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace ZandrelJsonDetail;

namespace {

// ---------------------------------------------------------------- shared rules

// The kinds of JSON values, as error messages name them.
enum class TJsonKind { Null, Boolean, Number, String, Array, Object };

QString KindName(TJsonKind AKind)
{
    switch (AKind) {
    case TJsonKind::Null: return QStringLiteral("null");
    case TJsonKind::Boolean: return QStringLiteral("a boolean");
    case TJsonKind::Number: return QStringLiteral("a number");
    case TJsonKind::String: return QStringLiteral("a string");
    case TJsonKind::Array: return QStringLiteral("an array");
    case TJsonKind::Object: return QStringLiteral("an object");
    }
    return QString();
}

TJsonKind KindOf(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Bool: return TJsonKind::Boolean;
    case QJsonValue::Double: return TJsonKind::Number;
    case QJsonValue::String: return TJsonKind::String;
    case QJsonValue::Array: return TJsonKind::Array;
    case QJsonValue::Object: return TJsonKind::Object;
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    return TJsonKind::Null;
}

// What a field of this kind expects, as error messages say it.
QString Expected(TFieldKind AKind)
{
    switch (AKind) {
    case TFieldKind::Integer:
    case TFieldKind::Int64: return QStringLiteral("an integer");
    case TFieldKind::Float: return QStringLiteral("a number");
    case TFieldKind::Boolean: return QStringLiteral("a boolean");
    case TFieldKind::Enumeration: return QStringLiteral("an enumeration name");
    case TFieldKind::Text: return QStringLiteral("a string");
    case TFieldKind::DateTime: return QStringLiteral("a date-time string");
    case TFieldKind::Object: return QStringLiteral("an object");
    case TFieldKind::Array: return QStringLiteral("an array");
    }
    return QString();
}

EConvertError WrongType(const QString& APath, const QString& AExpected, TJsonKind AFound)
{
    return EConvertError(
        QStringLiteral("JSON member \"%1\": %2 expected, %3 found").arg(APath, AExpected, KindName(AFound)));
}

EConvertError NotAnInteger(const QString& APath, const QString& ANumber, qint64 ALow, qint64 AHigh)
{
    return EConvertError(QStringLiteral("JSON member \"%1\": %2 is not an integer in the range %3..%4")
                             .arg(APath, ANumber, QString::number(ALow), QString::number(AHigh)));
}

// The range of an integer field.
void IntegerRange(TFieldKind AKind, qint64& ALow, qint64& AHigh)
{
    ALow = AKind == TFieldKind::Integer ? INT_MIN : LLONG_MIN;
    AHigh = AKind == TFieldKind::Integer ? INT_MAX : LLONG_MAX;
}

// ANumber does not fit an integer field of kind AKind.
EConvertError NotAnInteger(const QString& APath, const QString& ANumber, TFieldKind AKind)
{
    qint64 low, high;
    IntegerRange(AKind, low, high);
    return NotAnInteger(APath, ANumber, low, high);
}

// A double that holds a whole number in the 64-bit range, as that number.
bool WholeNumber(double d, qint64& AResult)
{
    // -2^63 is exact as a double; 2^63 is the first value out of range.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || std::trunc(d) != d)
        return false;
    AResult = qint64(d);
    return true;
}

char16_t CharAt(const QString& s, qsizetype i) { return s.at(i).unicode(); }
char16_t CharAt(std::string_view s, qsizetype i) { return static_cast<unsigned char>(s[size_t(i)]); }

// Reads "yyyy-mm-ddThh:nn:ss", then optionally "." and 1 to 9 digits of a
// second, then optionally "Z". Leaves d and t invalid for any other text.
template <class S>
void ParseDateTime(const S& s, QDate& d, QTime& t)
{
    const qsizetype size = qsizetype(s.size());
    auto digits = [&s, size](qsizetype from, qsizetype count, int& value) {
        value = 0;
        if (from + count > size)
            return false;
        for (qsizetype i = from; i < from + count; ++i) {
            const char16_t c = CharAt(s, i);
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c - u'0');
        }
        return true;
    };
    auto at = [&s, size](qsizetype i, char16_t c) { return i < size && CharAt(s, i) == c; };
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
    if (pos != size)
        return;
    d = QDate(year, month, day);
    t = QTime(hour, minute, second, msec);
}

// A date-time string as the clock value it was written from, in local time.
template <class S>
QDateTime DateTimeOf(const S& s, const QString& APath)
{
    QDate d;
    QTime t;
    ParseDateTime(s, d, t);
    if (!d.isValid() || !t.isValid()) {
        QString text;
        if constexpr (std::is_same_v<S, QString>)
            text = s;
        else
            text = QString::fromUtf8(s.data(), qsizetype(s.size()));
        throw EConvertError(QStringLiteral("JSON member \"%1\": \"%2\" is not a date-time").arg(APath, text));
    }
    if (d == ZeroDate() && t == QTime(0, 0))
        return QDateTime();
    QDateTime local(d, t, Qt::LocalTime);
    // A clock value that does not exist locally (the hour skipped when
    // daylight-saving time begins) is kept as it was written.
    if (!local.isValid() || local.date() != d || local.time() != t)
        return QDateTime(d, t, Qt::UTC);
    return local;
}

QVariant EnumerationOf(const QString& AName, const TFieldDescriptor& f, const QString& APath)
{
    for (int i = 0; i < f.EnumNames.size(); ++i)
        if (f.EnumNames.at(i).compare(AName, Qt::CaseInsensitive) == 0)
            return QVariant(i);
    throw EConvertError(QStringLiteral("JSON member \"%1\": \"%2\" is not one of %3")
                            .arg(APath, AName, f.EnumNames.join(QStringLiteral(", "))));
}

// ---------------------------------------------------------------- from a parsed QJsonObject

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
            return QStringLiteral("%1[%2]").arg(Prefix, QString::number(Index));
        return Prefix.isEmpty() ? *Key : Prefix + QLatin1Char('.') + *Key;
    }
};

[[noreturn]] void WrongType(const TMemberPath& member, const QString& expected, const QJsonValue& v)
{
    throw WrongType(member.Text(), expected, KindOf(v));
}

// An integral JSON number, exactly (the parser keeps integers as 64-bit values).
qint64 ReadInteger(const QJsonValue& v, const TMemberPath& member, TFieldKind AKind)
{
    if (!v.isDouble())
        WrongType(member, Expected(AKind), v);
    qint64 low, high;
    IntegerRange(AKind, low, high);
    const qint64 a = v.toInteger(0);
    const qint64 b = v.toInteger(1);
    if (a != b || a < low || a > high)
        throw NotAnInteger(member.Text(), QString::number(v.toDouble(), 'g', 17), low, high);
    return a;
}

QVariant ReadScalar(const QJsonValue& v, TFieldKind Kind, const TFieldDescriptor& f, const TMemberPath& member)
{
    if (v.isNull())
        return QVariant();
    // A value of another JSON type than the field's is refused.
    const auto Exige = [&](bool ABonType) {
        if (!ABonType)
            WrongType(member, Expected(Kind), v);
    };
    switch (Kind) {
    case TFieldKind::Integer:
    case TFieldKind::Int64:
        return QVariant(ReadInteger(v, member, Kind));
    case TFieldKind::Float:
        Exige(v.isDouble());
        return QVariant(v.toDouble());
    case TFieldKind::Boolean:
        Exige(v.isBool());
        return QVariant(v.toBool());
    case TFieldKind::Enumeration:
        Exige(v.isString());
        return EnumerationOf(v.toString(), f, member.Text());
    case TFieldKind::Text:
        Exige(v.isString());
        return QVariant(v.toString());
    case TFieldKind::DateTime:
        Exige(v.isString());
        return QVariant(DateTimeOf(v.toString(), member.Text()));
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
            WrongType(member, Expected(f.Kind), v);
        return;
    case TFieldKind::Array: {
        if (!v.isNull() && !v.isArray())
            WrongType(member, Expected(f.Kind), v);
        f.ClearArray(Obj);
        const QJsonArray items = v.toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QJsonValue item = items.at(i);
            const TMemberPath itemName{&member, nullptr, i};
            if (f.ElementKind == TFieldKind::Object) {
                // A null element becomes a new object: the list holds no empty slot.
                if (!item.isNull() && !item.isObject())
                    WrongType(itemName, Expected(TFieldKind::Object), item);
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

// ---------------------------------------------------------------- from JSON text

using TJson = nlohmann::json;

// The parser's message without its "[json.exception...] " prefix.
QString ParserMessage(const nlohmann::detail::exception& AError)
{
    std::string_view text = AError.what();
    if (!text.empty() && text.front() == '[') {
        const size_t end = text.find("] ");
        if (end != std::string_view::npos)
            text.remove_prefix(end + 2);
    }
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString MalformedText(const QString& ADetail)
{
    return QStringLiteral("Malformed JSON text (%1)").arg(ADetail);
}

// Runs the strict parser over AUtf8, sending its events to ASax. Returns
// the reason the text is not JSON, or an empty text.
template <class SAX>
QString ParseStrict(const QByteArray& AUtf8, SAX& ASax)
{
    const char* const begin = AUtf8.constData();
    const char* const end = begin + AUtf8.size();
    if (!TJson::sax_parse(begin, end, &ASax))
        return ASax.Syntax;
    // The parser takes a NUL byte for the end of the text. Inside a value it
    // then fails; after a whole value it stops there: such a NUL is refused
    // here, like anything else after the value.
    if (const void* nul = std::memchr(begin, 0, size_t(AUtf8.size())))
        return QStringLiteral("NUL character after the value at byte %1").arg(static_cast<const char*>(nul) - begin);
    return QString();
}

// Whether AText holds nothing but white space.
bool IsBlank(const QString& AText)
{
    for (const QChar c : AText)
        if (!c.isSpace())
            return false;
    return true;
}

// Checks the text and notes the kind of its value, reading nothing.
class TValidator {
public:
    bool HasValue = false;
    TJsonKind Top = TJsonKind::Null;
    QString Syntax;   // the parser's message when the text is not JSON

    bool null() { return Value(TJsonKind::Null); }
    bool boolean(bool) { return Value(TJsonKind::Boolean); }
    bool number_integer(TJson::number_integer_t) { return Value(TJsonKind::Number); }
    bool number_unsigned(TJson::number_unsigned_t) { return Value(TJsonKind::Number); }
    bool number_float(TJson::number_float_t, const TJson::string_t&) { return Value(TJsonKind::Number); }
    bool string(TJson::string_t&) { return Value(TJsonKind::String); }
    bool binary(TJson::binary_t&) { return Value(TJsonKind::String); }
    bool start_object(std::size_t) { return Value(TJsonKind::Object); }
    bool key(TJson::string_t&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return Value(TJsonKind::Array); }
    bool end_array() { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& AError)
    {
        Syntax = ParserMessage(AError);
        return false;
    }

private:
    bool Value(TJsonKind AKind)
    {
        if (!HasValue) {
            HasValue = true;
            Top = AKind;
        }
        return true;
    }
};

// Reads the parser's events into an object. The first conversion error is
// kept and the rest of the text only checked, so that text that is not JSON
// is always reported as such.
class TSaxReader {
public:
    TSaxReader(void* ARoot, const TClassDescriptor& AClass) : FRoot(ARoot), FRootClass(AClass) { FStack.reserve(8); }

    bool TopIsNull = false;   // the text is the JSON null
    QString Syntax;           // the parser's message when the text is not JSON
    QString Error;            // the first conversion error

    bool null() { return Scalar(TJsonKind::Null, [](TFieldKind, const TFieldDescriptor&) { return QVariant(); }); }

    bool boolean(bool AValue)
    {
        return Scalar(TJsonKind::Boolean, [&](TFieldKind AKind, const TFieldDescriptor&) {
            if (AKind != TFieldKind::Boolean)
                throw WrongType(Path(), Expected(AKind), TJsonKind::Boolean);
            return QVariant(AValue);
        });
    }

    bool number_integer(TJson::number_integer_t AValue)
    {
        return Scalar(TJsonKind::Number,
                      [&](TFieldKind AKind, const TFieldDescriptor&) { return Integer(AKind, qint64(AValue)); });
    }

    bool number_unsigned(TJson::number_unsigned_t AValue)
    {
        return Scalar(TJsonKind::Number, [&](TFieldKind AKind, const TFieldDescriptor&) {
            if (AValue <= TJson::number_unsigned_t(LLONG_MAX))
                return Integer(AKind, qint64(AValue));
            if (AKind == TFieldKind::Float)
                return QVariant(double(AValue));
            if (AKind == TFieldKind::Integer || AKind == TFieldKind::Int64)
                throw NotAnInteger(Path(), QString::number(AValue), AKind);
            throw WrongType(Path(), Expected(AKind), TJsonKind::Number);
        });
    }

    bool number_float(TJson::number_float_t AValue, const TJson::string_t&)
    {
        return Scalar(TJsonKind::Number, [&](TFieldKind AKind, const TFieldDescriptor&) {
            if (AKind == TFieldKind::Float)
                return QVariant(double(AValue));
            if (AKind == TFieldKind::Integer || AKind == TFieldKind::Int64) {
                // 1.0 or 1e2 are whole numbers too.
                qint64 whole;
                if (WholeNumber(AValue, whole))
                    return Integer(AKind, whole);
                throw NotAnInteger(Path(), QString::number(AValue, 'g', 17), AKind);
            }
            throw WrongType(Path(), Expected(AKind), TJsonKind::Number);
        });
    }

    bool string(TJson::string_t& AValue)
    {
        return Scalar(TJsonKind::String, [&](TFieldKind AKind, const TFieldDescriptor& f) {
            switch (AKind) {
            case TFieldKind::Text:
                return QVariant(QString::fromUtf8(AValue.data(), qsizetype(AValue.size())));
            case TFieldKind::Enumeration:
                return EnumerationOf(QString::fromUtf8(AValue.data(), qsizetype(AValue.size())), f, Path());
            case TFieldKind::DateTime:
                return QVariant(DateTimeOf(std::string_view(AValue), Path()));
            default:
                throw WrongType(Path(), Expected(AKind), TJsonKind::String);
            }
        });
    }

    // Only binary formats give binary values; JSON text never does.
    bool binary(TJson::binary_t&) { return true; }

    bool start_object(std::size_t)
    {
        if (Passing())
            return Enter();
        if (FStack.empty()) {
            FStack.push_back(ObjectFrame(FRoot, FRootClass));
            return true;
        }
        TFrame& top = FStack.back();
        Attempt([&] {
            if (!top.IsArray) {
                const TFieldDescriptor* f = top.Field;
                if (!f) {
                    FSkip = 1;   // a member no field takes
                    return;
                }
                if (f->Kind != TFieldKind::Object)
                    throw WrongType(Path(), Expected(f->Kind), TJsonKind::Object);
                void* child = f->MakeObject(top.Obj);
                FStack.push_back(ObjectFrame(child, *f->ElementClass()));
                return;
            }
            ++top.Item;
            const TFieldDescriptor& f = *top.Field;
            if (f.ElementKind != TFieldKind::Object)
                throw WrongType(Path(), Expected(ElementKindOf(f)), TJsonKind::Object);
            void* child = f.AppendItemObject(top.Obj);
            FStack.push_back(ObjectFrame(child, *f.ElementClass()));
        });
        return true;
    }

    bool key(TJson::string_t& AKey)
    {
        if (Passing())
            return true;
        TFrame& top = FStack.back();
        top.Key.assign(AKey);
        top.Field = top.Index->FindUtf8(*top.Class, AKey);
        return true;
    }

    bool end_object() { return Leave(); }

    bool start_array(std::size_t)
    {
        if (Passing())
            return Enter();
        if (FStack.empty()) {
            Fail(QStringLiteral("The JSON text is an array, not an object"));
            return true;
        }
        TFrame& top = FStack.back();
        Attempt([&] {
            if (!top.IsArray) {
                const TFieldDescriptor* f = top.Field;
                if (!f) {
                    FSkip = 1;
                    return;
                }
                if (f->Kind != TFieldKind::Array)
                    throw WrongType(Path(), Expected(f->Kind), TJsonKind::Array);
                f->ClearArray(top.Obj);
                FStack.push_back(ArrayFrame(top.Obj, *f));
                return;
            }
            ++top.Item;
            const TFieldDescriptor& f = *top.Field;
            if (f.ElementKind != TFieldKind::Array || !f.ItemArray)
                throw WrongType(Path(), Expected(ElementKindOf(f)), TJsonKind::Array);
            // An array element: a new empty container, filled by the elements that follow.
            void* container = f.AppendItemObject(top.Obj);
            FStack.push_back(ArrayFrame(container, *f.ItemArray));
        });
        return true;
    }

    bool end_array() { return Leave(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& AError)
    {
        Syntax = ParserMessage(AError);
        return false;
    }

private:
    struct TFrame {
        bool IsArray = false;
        void* Obj = nullptr;                        // the object; for an array, its owner (or the container itself)
        const TClassDescriptor* Class = nullptr;    // objects
        const TClassIndex* Index = nullptr;         // objects (kept alive by FIndexes)
        const TFieldDescriptor* Field = nullptr;    // objects: the current member's field (nullptr: ignored); arrays: the array
        std::string Key;                            // objects: the current member
        qsizetype Item = -1;                        // arrays: the current element
    };

    TFrame ObjectFrame(void* AObj, const TClassDescriptor& AClass)
    {
        TFrame f;
        f.Obj = AObj;
        f.Class = &AClass;
        f.Index = Index(AClass);
        return f;
    }

    // The index of a class, asked of the registry once per reading: the
    // elements of an array of objects all share it.
    const TClassIndex* Index(const TClassDescriptor& AClass)
    {
        for (const auto& [Class, Known] : FIndexes)
            if (Class == &AClass)
                return Known.get();
        FIndexes.emplace_back(&AClass, IndexOf(AClass));
        return FIndexes.back().second.get();
    }

    static TFrame ArrayFrame(void* AOwner, const TFieldDescriptor& AField)
    {
        TFrame f;
        f.IsArray = true;
        f.Obj = AOwner;
        f.Field = &AField;
        return f;
    }

    // What an element of this array field is, for error messages.
    static TFieldKind ElementKindOf(const TFieldDescriptor& f)
    {
        return f.ElementKind == TFieldKind::Array && !f.ItemArray ? TFieldKind::Integer : f.ElementKind;
    }

    // Where the value being read sits: "member", "parent.member", "member[2]".
    QString Path() const
    {
        QString text;
        for (const TFrame& f : FStack) {
            if (f.IsArray) {
                text += QLatin1Char('[') + QString::number(f.Item) + QLatin1Char(']');
            } else {
                if (!text.isEmpty())
                    text += QLatin1Char('.');
                text += QString::fromUtf8(f.Key.data(), qsizetype(f.Key.size()));
            }
        }
        return text;
    }

    // Events are only checked, not read: after an error, or inside a value no field takes.
    bool Passing() const { return !Error.isEmpty() || FSkip > 0; }

    bool Enter()
    {
        if (FSkip > 0)
            ++FSkip;
        return true;
    }

    bool Leave()
    {
        if (!Error.isEmpty())
            return true;
        if (FSkip > 0)
            --FSkip;
        else if (!FStack.empty())
            FStack.pop_back();
        return true;
    }

    void Fail(const QString& AMessage)
    {
        if (Error.isEmpty())
            Error = AMessage;
    }

    template <class F>
    void Attempt(F ARead)
    {
        try {
            ARead();
        } catch (const EConvertError& E) {
            Fail(E.Message());
        }
    }

    QVariant Integer(TFieldKind AKind, qint64 AValue) const
    {
        if (AKind == TFieldKind::Float)
            return QVariant(double(AValue));
        if (AKind != TFieldKind::Integer && AKind != TFieldKind::Int64)
            throw WrongType(Path(), Expected(AKind), TJsonKind::Number);
        qint64 low, high;
        IntegerRange(AKind, low, high);
        if (AValue < low || AValue > high)
            throw NotAnInteger(Path(), QString::number(AValue), low, high);
        return QVariant(AValue);
    }

    // A value that is not an object or an array: AConvert(field kind, field)
    // gives the field's value from it.
    template <class F>
    bool Scalar(TJsonKind AKind, F AConvert)
    {
        if (Passing())
            return true;
        if (FStack.empty()) {
            // The whole text is this one value.
            if (AKind == TJsonKind::Null)
                TopIsNull = true;
            else
                Fail(QStringLiteral("The JSON text is %1, not an object").arg(KindName(AKind)));
            return true;
        }
        TFrame& top = FStack.back();
        Attempt([&] {
            if (!top.IsArray) {
                const TFieldDescriptor* f = top.Field;
                if (!f)
                    return;
                switch (f->Kind) {
                case TFieldKind::Object:
                    if (AKind != TJsonKind::Null)
                        throw WrongType(Path(), Expected(f->Kind), AKind);
                    f->ClearObject(top.Obj);
                    return;
                case TFieldKind::Array:
                    if (AKind != TJsonKind::Null)
                        throw WrongType(Path(), Expected(f->Kind), AKind);
                    f->ClearArray(top.Obj);
                    return;
                default:
                    // null resets the field to its default, or empties an optional.
                    f->Set(top.Obj, AKind == TJsonKind::Null ? QVariant() : AConvert(f->Kind, *f));
                    return;
                }
            }
            ++top.Item;
            const TFieldDescriptor& f = *top.Field;
            if (f.ElementKind == TFieldKind::Object || (f.ElementKind == TFieldKind::Array && f.ItemArray)) {
                // A null element becomes a new object, or an empty array: the list holds no empty slot.
                if (AKind != TJsonKind::Null)
                    throw WrongType(Path(), Expected(f.ElementKind), AKind);
                f.AppendItemObject(top.Obj);
                return;
            }
            f.AppendItem(top.Obj, AKind == TJsonKind::Null ? QVariant() : AConvert(ElementKindOf(f), f));
        });
        return true;
    }

    void* FRoot;
    const TClassDescriptor& FRootClass;
    std::vector<TFrame> FStack;
    std::vector<std::pair<const TClassDescriptor*, std::shared_ptr<const TClassIndex>>> FIndexes;
    int FSkip = 0;   // depth inside a value that no field takes
};

} // namespace

bool TZandrelJSON::ParseObject(const QString& AJson, QJsonObject& AResult, TJsonOptions /*AOptions*/)
{
    if (IsBlank(AJson))
        return false;
    const QByteArray utf8 = AJson.toUtf8();
    TValidator check;
    const QString syntax = ParseStrict(utf8, check);
    if (!syntax.isEmpty())
        throw EConvertError(MalformedText(syntax));
    if (check.Top == TJsonKind::Null)
        return false;
    if (check.Top != TJsonKind::Object)
        throw EConvertError(QStringLiteral("The JSON text is %1, not an object").arg(KindName(check.Top)));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &err);
    if (err.error != QJsonParseError::NoError)   // valid JSON that Qt's document cannot hold (deep nesting)
        throw EConvertError(MalformedText(QStringLiteral("%1 at byte %2").arg(err.errorString(), QString::number(err.offset))));
    AResult = doc.object();
    return true;
}

QString TZandrelJSON::SyntaxError(const QByteArray& AUtf8)
{
    TValidator check;
    const QString syntax = ParseStrict(AUtf8, check);
    return syntax.isEmpty() ? QString() : MalformedText(syntax);
}

void TZandrelJSON::ReadObject(const QJsonObject& AJson, void* Obj, const TClassDescriptor& AClass)
{
    ReadInto(AJson, Obj, AClass, nullptr);
}

bool TZandrelJSON::ReadJson(const QString& AJson, void* Obj, const TClassDescriptor& AClass, TJsonOptions /*AOptions*/)
{
    if (IsBlank(AJson))
        return false;
    const QByteArray utf8 = AJson.toUtf8();
    TSaxReader reader(Obj, AClass);
    const QString syntax = ParseStrict(utf8, reader);
    if (!syntax.isEmpty())
        throw EConvertError(MalformedText(syntax));
    if (!reader.Error.isEmpty())
        throw EConvertError(reader.Error);
    return !reader.TopIsNull;
}
