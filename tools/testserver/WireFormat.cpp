#include "WireFormat.h"

#include "ServiceError.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace dravo::testserver {

namespace {

const QString KDateTimeFormat = QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz");

QString Parameter(const ParamMap& AParams, const QString& AName)
{
    const auto It = AParams.find(AName);
    if (It == AParams.end())
        throw ServiceError::BadRequest(QStringLiteral("Missing parameter '%1'").arg(AName));
    return It->second;
}

}  // namespace

QString DateTimeText(const QDateTime& AValue)
{
    return AValue.toString(KDateTimeFormat);
}

QString NowText()
{
    return DateTimeText(QDateTime::currentDateTime());
}

QString CanonicalDateTime(const QString& AText)
{
    static const QRegularExpression Pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,3}))?$"));
    const auto Match = Pattern.match(AText);
    if (!Match.hasMatch())
        return {};
    const QDate Date(Match.captured(1).toInt(), Match.captured(2).toInt(), Match.captured(3).toInt());
    QString Fraction = Match.captured(7);
    while (Fraction.size() < 3)
        Fraction += QLatin1Char('0');
    const QTime Time(Match.captured(4).toInt(), Match.captured(5).toInt(), Match.captured(6).toInt(),
                     Fraction.toInt());
    if (!Date.isValid() || !Time.isValid())
        return {};
    return Date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + Time.toString(QStringLiteral("hh:mm:ss.zzz"));
}

QString ResolveSeedDateTime(const QString& AText, const QDate& ADay)
{
    static const QRegularExpression Relative(QStringLiteral("^today(?:([+-])(\\d{1,4}))?\\s+(\\S+)$"));
    const auto Match = Relative.match(AText.trimmed());
    if (!Match.hasMatch())
        return CanonicalDateTime(AText);
    int Offset = Match.captured(2).isEmpty() ? 0 : Match.captured(2).toInt();
    if (Match.captured(1) == QLatin1String("-"))
        Offset = -Offset;
    const QString Day = ADay.addDays(Offset).toString(QStringLiteral("yyyy-MM-dd"));
    QString Time = Match.captured(3);
    if (Time.size() == 5)  // hh:mm
        Time += QStringLiteral(":00");
    return CanonicalDateTime(Day + QLatin1Char('T') + Time);
}

bool ParseInt32(const QString& AText, qint32& AValue)
{
    static const QRegularExpression Pattern(QStringLiteral("^[+-]?\\d{1,10}$"));
    if (!Pattern.match(AText).hasMatch())
        return false;
    bool Ok = false;
    const qint64 Value = AText.toLongLong(&Ok);
    if (!Ok || Value < std::numeric_limits<qint32>::min() || Value > std::numeric_limits<qint32>::max())
        return false;
    AValue = static_cast<qint32>(Value);
    return true;
}

bool ParseDouble(const QString& AText, double& AValue)
{
    static const QRegularExpression Pattern(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!Pattern.match(AText).hasMatch())
        return false;
    bool Ok = false;
    const double Value = AText.toDouble(&Ok);  // QString::toDouble uses the C locale
    if (!Ok || !std::isfinite(Value))
        return false;
    AValue = Value;
    return true;
}

QString RequireText(const ParamMap& AParams, const QString& AName)
{
    return Parameter(AParams, AName);
}

qint32 RequireInt(const ParamMap& AParams, const QString& AName)
{
    const QString Text = Parameter(AParams, AName);
    qint32 Value = 0;
    if (!ParseInt32(Text, Value))
        throw ServiceError::BadRequest(
            QStringLiteral("Parameter '%1' must be a 32-bit integer, got '%2'").arg(AName, Text));
    return Value;
}

double RequireDouble(const ParamMap& AParams, const QString& AName)
{
    const QString Text = Parameter(AParams, AName);
    double Value = 0;
    if (!ParseDouble(Text, Value))
        throw ServiceError::BadRequest(
            QStringLiteral("Parameter '%1' must be a decimal number written with '.', got '%2'").arg(AName, Text));
    return Value;
}

QString RequireDateTime(const ParamMap& AParams, const QString& AName)
{
    const QString Text = Parameter(AParams, AName);
    const QString Value = CanonicalDateTime(Text);
    if (Value.isEmpty())
        throw ServiceError::BadRequest(
            QStringLiteral("Parameter '%1' must be a date-time yyyy-MM-ddThh:mm:ss.zzz, got '%2'").arg(AName, Text));
    return Value;
}

}  // namespace dravo::testserver
