#include "TFonctionsGPS.h"

#include "Exception.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const QString Pc = QStringLiteral(" S, N, E, O");

struct TCase {
    bool Latitude;
    bool SecondesAZero;
    double DD;
    const char16_t* Expected;
};

TEST(TFonctionsGPS, DegresDecimauxWritesDegreesMinutesSeconds)
{
    const TCase Cases[] = {
        {true, true, 44.37, u"44°22'12'' N"},
        {false, true, 4.23, u" 4°13'48'' E"},
        {false, true, -0.5, u" 0°30' 0'' O"},
        {true, true, 0.0, u" 0° 0' 0'' N"},
        {false, true, 0.0, u" 0° 0' 0'' E"},
        {true, true, -0.0, u" 0° 0' 0'' N"},
        {true, true, -44.37, u"44°22'12'' S"},
        {true, false, 45.0, u"45° 0' N"},
        {true, false, 45.5, u"45°30' N"},
        // Seconds above 0 are written even when they round to 0.
        {true, false, 45.5 + 0.1 / 3600, u"45°30' 0'' N"},
        // Seconds are rounded on their own, never carried into the minutes.
        {false, true, -1.999999, u" 1°59'60'' O"},
        // Halves go to the even neighbour (values exact in binary): 7.5 s
        // and 22.5 s.
        {true, true, 0.21875, u" 0°13' 8'' N"},
        {true, true, 0.15625, u" 0° 9'22'' N"},
        {false, true, 100.0, u"100° 0' 0'' E"},
        {false, true, -179.75, u"179°45' 0'' O"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << (C.Latitude ? "lat " : "lng ") << C.DD
                                        << (C.SecondesAZero ? " with" : " without") << " zero seconds");
        EXPECT_EQ(TFonctionsGPS::DegresDecimaux(C.Latitude, C.SecondesAZero, Pc, C.DD),
                  QString::fromUtf16(C.Expected));
    }
}

TEST(TFonctionsGPS, CoordonneesJoinsLatitudeAndLongitudeWithOneBlank)
{
    EXPECT_EQ(TFonctionsGPS::Coordonnees(44.37, 4.23), QString::fromUtf16(u"44°22'12'' N  4°13'48'' E"));
    EXPECT_EQ(TFonctionsGPS::Coordonnees(-12.5, -100.25), QString::fromUtf16(u"12°30' 0'' S 100°15' 0'' O"));
}

TEST(TFonctionsGPS, CardinalItemsAreKeptAsWritten)
{
    EXPECT_EQ(TFonctionsGPS::DegresDecimaux(false, true, "Sud,Nord,Est,Ouest,", -1), QString::fromUtf16(u" 1° 0' 0''Ouest"));
    EXPECT_EQ(TFonctionsGPS::DegresDecimaux(true, true, ",N", -1), QString::fromUtf16(u" 1° 0' 0''"));
}

TEST(TFonctionsGPS, BadArgumentsRaiseClearErrors)
{
    const struct {
        bool Latitude;
        QString Pc;
        double DD;
    } TooFew[] = {{false, " S, N, E", -1.0}, {false, " S, N", 1.0}, {true, "", 1.0}, {true, " S", 1.0},
                  // A trailing separator gives no empty last item.
                  {false, " S, N, E,", -1.0}};
    for (const auto& C : TooFew) {
        SCOPED_TRACE(qPrintable(C.Pc));
        try {
            TFonctionsGPS::DegresDecimaux(C.Latitude, true, C.Pc, C.DD);
            ADD_FAILURE() << "a missing cardinal item must raise";
        } catch (const ERangeError& E) {
            EXPECT_TRUE(E.Message().contains("item")) << E.what();
        }
    }
    const double NotFinite[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
    for (double DD : NotFinite)
        EXPECT_THROW(TFonctionsGPS::DegresDecimaux(true, true, Pc, DD), EArgumentException) << DD;
}

} // namespace
