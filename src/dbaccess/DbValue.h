// Conversions between the values a dataset row or a parameter holds and the
// typed readings of the layer (integer, float, Boolean, text, date-time).
//
// Stored values are QVariants: null (no value), qlonglong, double, QString,
// QByteArray as read from the engine, plus bool and QDateTime where a program
// assigned them. A null reads as 0, false, empty text or an invalid QDateTime.
//
// Date-times are stored as text "yyyy-MM-dd hh:mm:ss.zzz": the clock value as
// it stands, with no time-zone conversion (the system's date-times are local
// clock values). That form sorts in time order, so stored values compare with
// "<", ">" and ">=" in SQL, and reads back to the millisecond. Reading also
// accepts "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd hh:mm", "yyyy-MM-dd", a "T" in
// place of the blank, one to nine fraction digits (milliseconds kept) and a
// trailing "Z" (ignored: the value is a clock value). A number read as a
// date-time is a julian day number, SQLite's own numeric date form, taken as a
// clock value.
#pragma once
#include "DbTypes.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace DbValue {

// Names the field or parameter a value belongs to in error messages, e.g.
// "field 'nom'". It only points at the name: the text is made when an error
// is raised, so a plain typed read formats nothing. Built from a QString it
// stands for that text as it is (the QString must outlive the call).
class TValueOwner {
public:
    TValueOwner(const QString& AText) : FName(&AText) {}
    TValueOwner(const char* AKind, const QString& AName) : FKind(AKind), FName(&AName) {}
    QString Text() const;

private:
    const char* FKind = nullptr;
    const QString* FName;
};

// The storage text of a date-time; an invalid date-time gives an empty text.
QString DateTimeToText(const QDateTime& AValue);
// A date-time from one of the accepted text forms; none when the text is not one.
std::optional<QDateTime> TextToDateTime(const QString& AText);
// A date-time from a julian day number.
QDateTime JulianDayToDateTime(double AJulianDay);

// Whether a value counts as null (no value, or an invalid date-time).
bool IsNull(const QVariant& AValue);
// Whether a value is a text of blanks only (empty included).
bool IsBlankText(const QVariant& AValue);

// Typed readings. AOwner names the field or parameter in error messages. A
// value that cannot be read so raises EConvertError.
qint64 ToInt64(const QVariant& AValue, const TValueOwner& AOwner);
int ToInt32(const QVariant& AValue, const TValueOwner& AOwner);  // ERangeError outside 32 bits
double ToDouble(const QVariant& AValue, const TValueOwner& AOwner);
bool ToBool(const QVariant& AValue, const TValueOwner& AOwner);
QDateTime ToDateTime(const QVariant& AValue, const TValueOwner& AOwner);
// An integer that must be exact: like ToInt64, but a fractional number or
// text (1.5, "2.7") raises EConvertError instead of being rounded.
qint64 ToExactInt64(const QVariant& AValue, const TValueOwner& AOwner);
// Text of any value; a Boolean-typed value reads "True" or "False".
QString ToText(const QVariant& AValue, TFieldType AType);

// The value as the variant of its type (bool, int, qlonglong, double,
// QDateTime, QString); a value that does not convert is returned unchanged.
QVariant ToTyped(const QVariant& AValue, TFieldType AType);

// Exact match of a stored value of type AType with a looked-up value, the
// looked-up value taken in the stored value's type; null matches null only.
bool SameValue(const QVariant& AStored, TFieldType AType, const QVariant& AKey);

} // namespace DbValue
