// JSON of the program's own objects: text, stream or file, and back.
//
// Every class written here declares its fields once with a TClassDescriptor
// (see TClassDescriptor.h); the JSON follows that declaration:
//  - one member per field, in declaration order, nothing left out;
//  - member name: the field name without its leading "F" (or "f"), first
//    letter lower-cased (FDateHeure -> dateHeure, Flat -> lat);
//  - integers in decimal; floating-point numbers in the general format with at
//    most 15 significant digits and "." as separator (fixed from 0.0001 to
//    15 integer digits, else 1.5E-7, 1E21); booleans true/false;
//    enumerations by their enumerator's name; date-times as
//    yyyy-mm-ddThh:nn:ss.zzzZ written from the stored clock value with no
//    time-zone conversion (an invalid QDateTime is the zero date
//    1899-12-30T00:00:00.000Z); an empty optional or a null object as null;
//    arrays as JSON arrays;
//  - inside every string, member names included: \" \\ \/ \b \t \n \f \r, and
//    every other character below U+0020 or above U+007F as \u and the four
//    upper-case hex digits of its UTF-16 unit, so the text is pure ASCII;
//  - compact form without any blank; the beautified form puts one member or
//    element per line, indented by 4 spaces, with "name": value.
//
// Reading: the text must be strict JSON (RFC 8259): anything else, such as
// the numbers 1. .5 2.e3 -.1, escapes like \a or \x00, or raw control
// characters inside strings, raises EConvertError ("Malformed JSON text").
// Each member goes to the field named "F" + member, or else to the
// field named as the member, case-insensitively; unknown members are ignored,
// missing ones leave the field as a new object has it. A value of the wrong
// JSON type raises EConvertError naming the member; null resets a field to its
// default (empty optional, null object, empty array). A date-time string is
// read back, with or without milliseconds and "Z", as the same clock value in
// local time; the zero date gives an invalid QDateTime. 64-bit integers are
// read exactly over their whole range.
//
// Arrays of arrays (see TClassDescriptor.h) are nested JSON arrays; a null
// element of such an array reads as an empty array.
//
// All functions may be called from any thread. The only state kept is, per
// class descriptor, the member names and the member-to-field lookup worked
// out from its field list on first use (checked against the field names on
// every use, so a descriptor that is not static is safe too).
#pragma once

#include "Exception.h"
#include "TClassDescriptor.h"

#include <QBuffer>
#include <QFlags>
#include <QIODevice>
#include <QJsonObject>
#include <QString>

#include <memory>

// Options of the conversions. They are accepted for every call and do not
// change the form described above.
enum TJsonOption {
    joDateIsUTC = 0x1,
    joDateFormatISO8601 = 0x2,
    joBytesFormatArray = 0x4,
    joIndentCaseCamel = 0x8,
};
Q_DECLARE_FLAGS(TJsonOptions, TJsonOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TJsonOptions)

class TZandrelJSON {
public:
    // The options used for writing payloads.
    static constexpr TJsonOptions WriteOptions() { return TJsonOptions(joDateIsUTC | joDateFormatISO8601); }
    // The options used for reading, and the default of every call.
    static constexpr TJsonOptions DefaultOptions()
    {
        return TJsonOptions(joDateIsUTC | joDateFormatISO8601 | joBytesFormatArray | joIndentCaseCamel);
    }

    // The JSON member name of a field: without its leading "F"/"f", first letter lower-cased.
    static QString MemberName(const QString& FieldName);

    // The object's JSON text (beautified when Beautify is true). Raises
    // EConvertError for a value JSON cannot hold (NaN, infinity, an
    // enumeration ordinal without a name).
    template <field_detail::Described T>
    static QString ObjectToString(const T& Obj, bool Beautify = false, TJsonOptions AOptions = WriteOptions())
    {
        return ObjectToString(static_cast<const void*>(&Obj), T::ClassInfo(), Beautify, AOptions);
    }
    // Same for an object known by its descriptor; a null Obj gives "null".
    static QString ObjectToString(const void* Obj, const TClassDescriptor& AClass, bool Beautify = false,
                                  TJsonOptions AOptions = WriteOptions());

    // Writes the object's JSON text and a line break to the file (CR LF line
    // ends, Latin-1). Never raises: a failure is reported to the log.
    template <field_detail::Described T>
    static void JsonToFile(const T& Obj, const QString& AJsonFileName, bool Beautify = false,
                           TJsonOptions AOptions = DefaultOptions())
    {
        JsonToFile(static_cast<const void*>(&Obj), T::ClassInfo(), AJsonFileName, Beautify, AOptions);
    }
    static void JsonToFile(const void* Obj, const TClassDescriptor& AClass, const QString& AJsonFileName,
                           bool Beautify = false, TJsonOptions AOptions = DefaultOptions());

    // Writes the compact JSON text as Latin-1 bytes (no byte-order mark, no
    // terminator) at the stream's current position. Raises when the stream
    // does not take all the bytes.
    template <field_detail::Described T>
    static void ObjectToStream(const T& AObject, QIODevice& Stream, TJsonOptions AOptions = DefaultOptions())
    {
        ObjectToStream(static_cast<const void*>(&AObject), T::ClassInfo(), Stream, AOptions);
    }
    static void ObjectToStream(const void* AObject, const TClassDescriptor& AClass, QIODevice& Stream,
                               TJsonOptions AOptions = DefaultOptions());

    // A new open memory stream holding what ObjectToStream writes, positioned at its end.
    template <field_detail::Described T>
    static std::unique_ptr<QBuffer> ObjectToJsonStream(const T& AObject, TJsonOptions AOptions = DefaultOptions())
    {
        return ObjectToJsonStream(static_cast<const void*>(&AObject), T::ClassInfo(), AOptions);
    }
    static std::unique_ptr<QBuffer> ObjectToJsonStream(const void* AObject, const TClassDescriptor& AClass,
                                                       TJsonOptions AOptions = DefaultOptions());

    // A new object read from JSON text. A blank text or the JSON null gives
    // nullptr; any other text that is not a JSON object raises EConvertError.
    template <field_detail::Described T>
    static std::unique_ptr<T> JsonToObject(const QString& AJson, TJsonOptions AOptions = DefaultOptions())
    {
        auto obj = std::make_unique<T>();
        if (!ReadJson(AJson, obj.get(), T::ClassInfo(), AOptions))
            return nullptr;
        return obj;
    }

    // Fills an existing object from JSON text, read straight into its fields.
    // Returns false (the object untouched) for a blank text or the JSON null;
    // raises EConvertError for anything else that is not a JSON object, and
    // for a value a field cannot take (the object may then be partly filled).
    static bool ReadJson(const QString& AJson, void* Obj, const TClassDescriptor& AClass,
                         TJsonOptions AOptions = DefaultOptions());

    // Parses AJson into AResult. Returns false for a blank text or the JSON
    // null; raises EConvertError for anything else that is not a JSON object.
    static bool ParseObject(const QString& AJson, QJsonObject& AResult, TJsonOptions AOptions = DefaultOptions());

    // Empty when AUtf8 is strict JSON text (any value); else why it is not,
    // with the line and column of the fault.
    static QString SyntaxError(const QByteArray& AUtf8);

    // Fills an existing object from a parsed JSON object by the reading rules above.
    static void ReadObject(const QJsonObject& AJson, void* Obj, const TClassDescriptor& AClass);
};
