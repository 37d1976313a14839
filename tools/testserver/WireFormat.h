// Values on the wire: date-times as "yyyy-MM-ddThh:mm:ss.zzz" without a zone,
// decimal numbers with ".", and the readers of typed query parameters that
// answer a clear 400 error for a missing or malformed value.
#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <map>

namespace dravo::testserver {

// Query parameters of one request, name to (first) value, names case-sensitive.
using ParamMap = std::map<QString, QString>;

// The wire text of a date-time ("yyyy-MM-ddThh:mm:ss.zzz"). Every date-time of
// the store is kept in this form, so comparing two texts compares the times.
QString DateTimeText(const QDateTime& AValue);

// The local clock now, as wire text.
QString NowText();

// Reads a wire date-time ("yyyy-MM-ddThh:mm:ss" with an optional fraction of one
// to three digits) and returns it in the canonical form; empty when AText is not
// a valid date-time of that form.
QString CanonicalDateTime(const QString& AText);

// Resolves a date-time of the seed file: either a wire date-time, or a time on a
// day relative to ADay: "today hh:mm:ss[.zzz]", "today-N hh:mm..." or
// "today+N hh:mm...". Empty when the text is neither.
QString ResolveSeedDateTime(const QString& AText, const QDate& ADay);

// Typed parameter readers; each throws ServiceError 400 naming the parameter.
QString RequireText(const ParamMap& AParams, const QString& AName);
qint32 RequireInt(const ParamMap& AParams, const QString& AName);
double RequireDouble(const ParamMap& AParams, const QString& AName);
QString RequireDateTime(const ParamMap& AParams, const QString& AName);

// Strict conversions used by the readers: the whole text must be the number.
bool ParseInt32(const QString& AText, qint32& AValue);
bool ParseDouble(const QString& AText, double& AValue);

}  // namespace dravo::testserver
