#include "DravoSunrise.h"
#include "Sunrise.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <set>

namespace {

const QDate MidSummer(2021, 6, 21);

QString HhMm(const QDateTime& T) { return T.toString(QStringLiteral("hh:mm")); }

} // namespace

TEST(Sunrise, DegreeFunctions)
{
    EXPECT_NEAR(degSIN(30.0), 0.5, 1e-12);
    EXPECT_NEAR(degCOS(60.0), 0.5, 1e-12);
    EXPECT_NEAR(degTAN(45.0), 1.0, 1e-12);
    EXPECT_NEAR(degASIN(0.5), 30.0, 1e-12);
    EXPECT_NEAR(degACOS(0.5), 60.0, 1e-12);
    EXPECT_NEAR(degATAN(1.0), 45.0, 1e-12);
    EXPECT_EQ(zenithDeg[static_cast<size_t>(TZenithMode::zenithOfficial)], 90.833333);
    EXPECT_EQ(zenithDeg[static_cast<size_t>(TZenithMode::zenithAstronomical)], 108.0);
}

TEST(Sunrise, MinutesRoundHalvesToEven)
{
    struct Case { double Value, Rounded; };
    const Case Cases[] = {{0.5, 0.0}, {1.5, 2.0}, {2.5, 2.0}, {29.5, 30.0}, {30.5, 30.0}, {59.5, 60.0},
                          {2.4999, 2.0}, {2.5001, 3.0}, {-0.5, 0.0}, {-1.5, -2.0}, {7.0, 7.0}};
    for (const Case& C : Cases)
        EXPECT_EQ(RoundHalfEven(C.Value), C.Rounded) << C.Value;
}

TEST(Sunrise, MidSummerAtStartPosition)
{
    struct Case { double Offset; const char* Rise; const char* Set; };
    const Case Cases[] = {{2.0, "05:59", "21:31"}, {0.0, "03:59", "19:31"}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Offset);
        QDateTime Rise, Set;
        SunRiseAndSet(44.37, 4.23, C.Offset, MidSummer, Rise, Set);
        EXPECT_EQ(HhMm(Rise), C.Rise);
        EXPECT_EQ(HhMm(Set), C.Set);
        EXPECT_EQ(Rise.date(), MidSummer);
        EXPECT_EQ(Set.date(), MidSummer);
        EXPECT_EQ(Rise.time().second(), 0);
        EXPECT_EQ(Rise.offsetFromUtc(), static_cast<int>(C.Offset * 3600));
        // The single calls give the same times.
        EXPECT_EQ(sunRiseSet(TSunMode::smSet, MidSummer, 44.37, 4.23, TZenithMode::zenithOfficial, C.Offset), Set);
    }
}

TEST(Sunrise, AeronauticalPairAndLaterZenithsWidenTheDay)
{
    QDateTime Rise, Set;
    SunRiseAndSetAeronautical(44.37, 4.23, 2.0, MidSummer, Rise, Set);
    EXPECT_EQ(HhMm(Rise), "05:29");
    EXPECT_EQ(HhMm(Set), "22:01");

    QDateTime CivilRise, CivilSet;
    SunRiseAndSet(44.37, 4.23, 2.0, MidSummer, CivilRise, CivilSet, TZenithMode::zenithCivil);
    QDateTime OfficialRise, OfficialSet;
    SunRiseAndSet(44.37, 4.23, 2.0, MidSummer, OfficialRise, OfficialSet);
    EXPECT_LT(CivilRise, OfficialRise);
    EXPECT_GT(CivilSet, OfficialSet);
}

TEST(Sunrise, RefusedPositionsCarryTheirMessage)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    struct Case { double Lat, Lng; const char* Message; };
    const Case Cases[] = {
        {90.01, 4.0, "latitude outside of -90-90 range."},
        {-90.5, 4.0, "latitude outside of -90-90 range."},
        {NaN, 4.0, "latitude outside of -90-90 range."},
        {44.0, 180.01, "longitude outside of -180-180 range."},
        {44.0, -181.0, "longitude outside of -180-180 range."},
        {44.0, NaN, "longitude outside of -180-180 range."},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Message);
        for (TSunMode Mode : {TSunMode::smRising, TSunMode::smSet}) {
            try {
                sunRiseSet(Mode, MidSummer, C.Lat, C.Lng, TZenithMode::zenithOfficial, 0.0);
                ADD_FAILURE() << "no error raised";
            } catch (const Exception& E) {
                EXPECT_EQ(E.Message(), C.Message);
            }
        }
    }
    // The bounds themselves are accepted.
    EXPECT_NO_THROW(sunRiseSet(TSunMode::smRising, MidSummer, 0.0, 180.0, TZenithMode::zenithOfficial, 0.0));
    EXPECT_NO_THROW(sunRiseSet(TSunMode::smRising, MidSummer, 0.0, -180.0, TZenithMode::zenithOfficial, 0.0));
    EXPECT_THROW(sunRiseSet(TSunMode::smRising, MidSummer, 44.0, 4.0, TZenithMode::zenithOfficial, NaN),
                 EArgumentException);
    EXPECT_THROW(sunRiseSet(TSunMode::smRising, QDate(), 44.0, 4.0, TZenithMode::zenithOfficial, 0.0),
                 EArgumentException);
}

TEST(Sunrise, PolarDayAndNightRaiseAClearError)
{
    struct Case { QDate Day; double Lat; };
    const Case Cases[] = {
        {MidSummer, 80.0},          // midnight sun
        {QDate(2021, 12, 21), 80.0}, // polar night
        {MidSummer, -80.0},
        {MidSummer, 90.0},          // a pole is accepted as a latitude, but has no sunrise
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Day.toString().toStdString() << " " << C.Lat);
        QDateTime Rise, Set;
        try {
            SunRiseAndSet(C.Lat, 15.0, 0.0, C.Day, Rise, Set);
            ADD_FAILURE() << "no error raised";
        } catch (const ESunRiseSetError& E) {
            EXPECT_TRUE(E.Message().contains(QStringLiteral("neither rises nor sets"))) << E.what();
        }
    }
}

TEST(Sunrise, WrappedTimesKeepTheGivenDay)
{
    // Sunset 19:31 UTC seen five hours ahead wraps to 00:31, sunrise 03:59 UTC
    // seen five hours behind to 22:59: both stay on the given day.
    QDateTime Set = sunRiseSet(TSunMode::smSet, MidSummer, 44.37, 4.23, TZenithMode::zenithOfficial, 5.0);
    EXPECT_EQ(Set.toString(QStringLiteral("yyyy-MM-dd hh:mm")), "2021-06-21 00:31");
    QDateTime Rise = sunRiseSet(TSunMode::smRising, MidSummer, 44.37, 4.23, TZenithMode::zenithOfficial, -5.0);
    EXPECT_EQ(Rise.toString(QStringLiteral("yyyy-MM-dd hh:mm")), "2021-06-21 22:59");
}

TEST(Sunrise, TimesFollowTheLongitudeMinuteByMinuteAroundTheClock)
{
    // Sweeping the longitude eastwards moves the time back by four minutes a
    // degree through the whole day: through the minute that rounds up to the
    // next hour, through midnight, and (with large offsets) through raw times
    // more than a day out of range. Neighbouring longitudes must give the same
    // minute or the one before, modulo a day.
    const QDate Days[] = {MidSummer, QDate(2021, 1, 1)};
    for (const QDate& Day : Days) {
        for (double Offset : {-12.0, 0.0, 14.0}) {
            for (TSunMode Mode : {TSunMode::smRising, TSunMode::smSet}) {
                SCOPED_TRACE(testing::Message() << Day.toString().toStdString() << " offset " << Offset
                                                << (Mode == TSunMode::smRising ? " rising" : " set"));
                int Previous = -1;
                std::set<int> Visited;
                for (int Step = -18000; Step <= 18000; ++Step) {
                    const double Lng = Step / 100.0;
                    const QDateTime T = sunRiseSet(Mode, Day, 44.37, Lng, TZenithMode::zenithOfficial, Offset);
                    ASSERT_TRUE(T.isValid() && T.time().isValid()) << "longitude " << Lng;
                    ASSERT_EQ(T.date(), Day) << "longitude " << Lng;
                    ASSERT_EQ(T.time().second(), 0);
                    const int Minute = T.time().hour() * 60 + T.time().minute();
                    if (Previous >= 0) {
                        const int Back = (Previous - Minute + 1440) % 1440;
                        ASSERT_LE(Back, 1) << "longitude " << Lng << ": " << Previous << " then " << Minute;
                    }
                    Previous = Minute;
                    Visited.insert(Minute);
                }
                // A full turn of longitude is a full day: every minute shows up.
                EXPECT_EQ(Visited.size(), 1440u);
            }
        }
    }
}

TEST(HeuresAeronautiques, UtcAndLocalTimeOfTheZone)
{
    const QDateTime Noon(MidSummer, QTime(12, 0), Qt::OffsetFromUTC, 2 * 3600);
    const QTimeZone Paris(2 * 3600);
    QDateTime Lever, Coucher;
    HeuresAeronautiques(44.37, 4.23, Noon, Lever, Coucher, false, Paris);
    EXPECT_EQ(HhMm(Lever), "05:29");
    EXPECT_EQ(HhMm(Coucher), "22:01");
    HeuresAeronautiques(44.37, 4.23, Noon, Lever, Coucher, true, Paris);
    EXPECT_EQ(HhMm(Lever), "03:29");
    EXPECT_EQ(HhMm(Coucher), "20:01");
}

TEST(HeuresAeronautiques, WesternZonesKeepTheSignOfTheirOffset)
{
    // New York on 21 June 2021 (UTC-4 in summer): sunrise 05:25, sunset 20:31.
    const QDateTime Noon(MidSummer, QTime(12, 0), Qt::OffsetFromUTC, -4 * 3600);
    QDateTime Lever, Coucher;
    HeuresAeronautiques(40.71, -74.01, Noon, Lever, Coucher, false, QTimeZone(-4 * 3600));
    EXPECT_EQ(HhMm(Lever), "04:55");
    EXPECT_EQ(HhMm(Coucher), "21:01");
    EXPECT_EQ(Coucher.offsetFromUtc(), -4 * 3600);
}

TEST(HeuresAeronautiques, WholeHoursOfTheOffsetWithSign)
{
    const QDateTime Day(MidSummer, QTime(12, 0), Qt::UTC);
    struct Case { int OffsetSeconds; int Hours; };
    const Case Cases[] = {{2 * 3600, 2}, {0, 0}, {-4 * 3600, -4}, {-(3 * 3600 + 1800), -3},
                          {5 * 3600 + 45 * 60, 5}, {-30 * 60, 0}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.OffsetSeconds);
        EXPECT_EQ(WholeHoursOffset(Day, QTimeZone(C.OffsetSeconds)), C.Hours);
    }
}

TEST(HeuresAeronautiques, DaylightSavingOfTheDayIsUsed)
{
    const QTimeZone Paris("Europe/Paris");
    if (!Paris.isValid())
        GTEST_SKIP() << "no time-zone database";
    const QDateTime Summer(MidSummer, QTime(12, 0), Paris);
    const QDateTime Winter(QDate(2021, 12, 21), QTime(12, 0), Paris);
    EXPECT_EQ(WholeHoursOffset(Summer, Paris), 2);
    EXPECT_EQ(WholeHoursOffset(Winter, Paris), 1);
    QDateTime Lever, Coucher;
    HeuresAeronautiques(44.37, 4.23, Summer, Lever, Coucher, false, Paris);
    EXPECT_EQ(HhMm(Coucher), "22:01");
}
