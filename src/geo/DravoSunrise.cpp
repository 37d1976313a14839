#include "DravoSunrise.h"

int WholeHoursOffset(const QDateTime& Jour, const QTimeZone& Zone)
{
    // Integer division truncates towards zero, so a western zone keeps its sign.
    return Zone.offsetFromUtc(Jour) / 3600;
}

void HeuresAeronautiques(double Latitude, double Longitude, const QDateTime& Jour,
                         QDateTime& Lever, QDateTime& Coucher, bool UTC, const QTimeZone& Zone)
{
    if (!Jour.isValid())
        throw EArgumentException(QStringLiteral("HeuresAeronautiques: invalid date."));
    const int Offset = UTC ? 0 : WholeHoursOffset(Jour, Zone);
    SunRiseAndSetAeronautical(Latitude, Longitude, Offset, Jour.date(), Lever, Coucher,
                              TZenithMode::zenithOfficial);
}
