// The aeronautical day of a place: sunrise less 30 minutes and sunset plus 30
// minutes, in UTC or in local time.
#pragma once
#include "Sunrise.h"
#include <QTimeZone>

// Whole hours of Zone's offset from UTC in effect at Jour, sign kept, minutes
// dropped (-3:30 gives -3, +5:45 gives 5).
int WholeHoursOffset(const QDateTime& Jour, const QTimeZone& Zone);

// Lever and Coucher for Jour's day at (Latitude, Longitude), official zenith.
// With UTC true the times are in UTC; otherwise in the local time of Zone (the
// system's time zone unless a caller gives another), shifted by the whole hours
// of its offset in effect at Jour, daylight saving included. Raises as
// sunRiseSet does.
void HeuresAeronautiques(double Latitude, double Longitude, const QDateTime& Jour,
                         QDateTime& Lever, QDateTime& Coucher, bool UTC,
                         const QTimeZone& Zone = QTimeZone::systemTimeZone());
