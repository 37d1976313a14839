// Sunrise and sunset times by the sunrise/sunset algorithm of the Almanac for
// Computers (1990). Angles are in degrees throughout.
#pragma once
#include "Exception.h"
#include <QDate>
#include <QDateTime>
#include <array>

enum class TSunMode { smRising, smSet };

enum class TZenithMode { zenithOfficial, zenithCivil, zenithNautical, zenithAstronomical };

// Zenith angle of each TZenithMode, in the enumeration's order.
inline constexpr std::array<double, 4> zenithDeg = {90.833333, 96.0, 102.0, 108.0};

// The sun neither rises nor sets on that day at that place (polar day or night).
DRAVO_EXCEPTION_CLASS(ESunRiseSetError, Exception)

// Nearest integer, halves to the even neighbour (the minutes of a time are
// rounded so).
double RoundHalfEven(double Value);

double degSIN(double angle);
double degCOS(double angle);
double degTAN(double angle);
double degASIN(double x);
double degACOS(double x);
double degATAN(double x);

// The sunrise (smRising) or sunset (smSet) of date's day at (latitude,
// longitude), localOffset hours ahead of UTC. The result carries date's day and
// the time in hours and minutes (seconds 0), as a wall-clock time at that
// offset; a time that wraps past midnight keeps date's day.
// Refuses a latitude outside -90..90 or a longitude outside -180..180 (or not a
// number) with EArgumentException; raises ESunRiseSetError when the sun does
// not cross the zenith angle that day.
QDateTime sunRiseSet(TSunMode sunMode, const QDate& date, double latitude, double longitude,
                     TZenithMode zenithMode, double localOffset);

// Both times of Jour at one place, zenith and offset.
void SunRiseAndSet(double latitude, double longitude, double localOffset, const QDate& Jour,
                   QDateTime& Sunrise, QDateTime& SunSet,
                   TZenithMode zenithMode = TZenithMode::zenithOfficial);

// SunRiseAndSet, then sunrise 30 minutes earlier and sunset 30 minutes later.
void SunRiseAndSetAeronautical(double latitude, double longitude, double localOffset,
                               const QDate& Jour, QDateTime& Sunrise, QDateTime& SunSet,
                               TZenithMode zenithMode = TZenithMode::zenithOfficial);
