#include "Sunrise.h"
#include <cmath>
#include <numbers>

namespace {

constexpr double DegToRad = std::numbers::pi / 180.0;
constexpr double RadToDeg = 180.0 / std::numbers::pi;

// One correction into 0..360, as the almanac does it.
double Fold360(double Angle)
{
    if (Angle < 0.0)
        return Angle + 360.0;
    if (Angle > 360.0)
        return Angle - 360.0;
    return Angle;
}

} // namespace

double RoundHalfEven(double Value)
{
    const double Lower = std::floor(Value);
    const double Diff = Value - Lower;
    if (Diff < 0.5)
        return Lower;
    if (Diff > 0.5)
        return Lower + 1.0;
    return std::fmod(Lower, 2.0) == 0.0 ? Lower : Lower + 1.0;
}

double degSIN(double angle) { return std::sin(angle * DegToRad); }
double degCOS(double angle) { return std::cos(angle * DegToRad); }
double degTAN(double angle) { return std::tan(angle * DegToRad); }
double degASIN(double x) { return std::asin(x) * RadToDeg; }
double degACOS(double x) { return std::acos(x) * RadToDeg; }
double degATAN(double x) { return std::atan(x) * RadToDeg; }

QDateTime sunRiseSet(TSunMode sunMode, const QDate& date, double latitude, double longitude,
                     TZenithMode zenithMode, double localOffset)
{
    // Written as "not inside" so that NaN is refused too.
    if (!(latitude >= -90.0 && latitude <= 90.0))
        throw EArgumentException(QStringLiteral("latitude outside of -90-90 range."));
    if (!(longitude >= -180.0 && longitude <= 180.0))
        throw EArgumentException(QStringLiteral("longitude outside of -180-180 range."));
    if (!date.isValid())
        throw EArgumentException(QStringLiteral("sunRiseSet: invalid date."));
    if (!std::isfinite(localOffset) || std::fabs(localOffset) > 24.0)
        throw EArgumentException(
            QStringLiteral("sunRiseSet: time-zone offset %1 outside of -24-24 hours.").arg(localOffset));

    const int year = date.year();
    const int month = date.month();
    const int day = date.day();

    // Day of the year.
    const double N1 = std::floor(275.0 * month / 9.0);
    const double N2 = std::floor((month + 9.0) / 12.0);
    const double N3 = 1.0 + std::floor((year - 4.0 * std::floor(year / 4.0) + 2.0) / 3.0);
    const double N = N1 - N2 * N3 + day - 30.0;

    const double lngHour = longitude / 15.0;
    const bool Rising = sunMode == TSunMode::smRising;
    const double t = N + ((Rising ? 6.0 : 18.0) - lngHour) / 24.0;

    const double m = 0.9856 * t - 3.289;
    const double l = Fold360(m + 1.916 * degSIN(m) + 0.020 * degSIN(2.0 * m) + 282.634);

    double ra = Fold360(degATAN(0.91764 * degTAN(l)));
    ra = ra + (std::floor(l / 90.0) * 90.0 - std::floor(ra / 90.0) * 90.0);
    ra = ra / 15.0;

    const double sinDec = 0.39782 * degSIN(l);
    const double cosDec = degCOS(degASIN(sinDec));

    const double cosH = (degCOS(zenithDeg[static_cast<size_t>(zenithMode)]) - sinDec * degSIN(latitude))
                        / (cosDec * degCOS(latitude));
    if (!(cosH >= -1.0 && cosH <= 1.0)) {
        throw ESunRiseSetError(
            QStringLiteral("The sun neither rises nor sets on %1 at latitude %2, longitude %3.")
                .arg(date.toString(QStringLiteral("yyyy-MM-dd")), QString::number(latitude),
                     QString::number(longitude)));
    }

    const double h = (Rising ? 360.0 - degACOS(cosH) : degACOS(cosH)) / 15.0;

    const double T = h + ra - 0.06571 * t - 6.622;
    // Fold into 0..24 whatever the longitude and offset; for every value the
    // almanac's single correction handles this gives the same result, and the
    // others would otherwise give hours outside a day.
    double Time = std::fmod(T - lngHour + localOffset, 24.0);
    if (Time < 0.0)
        Time += 24.0;

    int Hours = static_cast<int>(std::floor(Time));
    int Minutes = static_cast<int>(RoundHalfEven((Time - Hours) * 60.0));
    if (Minutes == 60) {
        Minutes = 0;
        ++Hours;
    }
    // 24:00 is midnight starting the same day, which keeps the date unmoved.
    if (Hours >= 24)
        Hours -= 24;

    const int OffsetSeconds = static_cast<int>(std::lround(localOffset * 3600.0));
    return QDateTime(date, QTime(Hours, Minutes, 0, 0), Qt::OffsetFromUTC, OffsetSeconds);
}

void SunRiseAndSet(double latitude, double longitude, double localOffset, const QDate& Jour,
                   QDateTime& Sunrise, QDateTime& SunSet, TZenithMode zenithMode)
{
    Sunrise = sunRiseSet(TSunMode::smRising, Jour, latitude, longitude, zenithMode, localOffset);
    SunSet = sunRiseSet(TSunMode::smSet, Jour, latitude, longitude, zenithMode, localOffset);
}

void SunRiseAndSetAeronautical(double latitude, double longitude, double localOffset,
                               const QDate& Jour, QDateTime& Sunrise, QDateTime& SunSet,
                               TZenithMode zenithMode)
{
    SunRiseAndSet(latitude, longitude, localOffset, Jour, Sunrise, SunSet, zenithMode);
    Sunrise = Sunrise.addSecs(-1800);
    SunSet = SunSet.addSecs(1800);
}
