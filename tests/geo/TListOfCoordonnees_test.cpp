#include "TListOfCoordonnees.h"
#include "HaversineDistance.h"
#include "Exception.h"
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<double, double>>;

// The square of 0.01 degree used throughout, corners in outline order.
const Points Square = {{44.0, 4.0}, {44.0, 4.01}, {44.01, 4.01}, {44.01, 4.0}};

void Fill(TListOfCoordonnees& List, const Points& P)
{
    int Index = 0;
    for (const auto& [Lat, Lng] : P)
        List.add(std::make_unique<TCoordonnees>(Index++, Lat, Lng));
}

} // namespace

TEST(HaversineDistance, KnownDistances)
{
    struct Case { double Lat1, Lng1, Lat2, Lng2, Km; };
    const Case Cases[] = {
        {44.0, 4.0, 44.0, 4.0, 0.0},
        // One degree of meridian on a 6378.137 km sphere.
        {0.0, 0.0, 1.0, 0.0, 111.319491},
        // Half the equator, where rounding could push the square root past 1.
        {0.0, 0.0, 0.0, 180.0, 20037.508343},
        {0.0, -90.0, 0.0, 90.0, 20037.508343},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Lat1 << "," << C.Lng1 << " -> " << C.Lat2 << "," << C.Lng2);
        EXPECT_NEAR(HaversineDistance(C.Lat1, C.Lng1, C.Lat2, C.Lng2), C.Km, 1e-6);
        EXPECT_NEAR(HaversineDistance(C.Lat2, C.Lng2, C.Lat1, C.Lng1), C.Km, 1e-6);
    }
}

TEST(TListOfCoordonnees, EmptyAndTooFewPoints)
{
    TListOfCoordonnees Empty;
    EXPECT_EQ(Empty.Area(), 0.0);
    EXPECT_EQ(Empty.perimetre(), 0.0);
    EXPECT_FALSE(Empty.ContainsLatLng(44.0, 4.0));
    EXPECT_EQ(Empty.SouthWestLat(), 900000000000.0);
    EXPECT_EQ(Empty.SouthWestLng(), 900000000000.0);

    TListOfCoordonnees One;
    Fill(One, {{44.0, 4.0}});
    EXPECT_EQ(One.perimetre(), 0.0);
    EXPECT_FALSE(One.ContainsLatLng(44.0, 4.0));

    TListOfCoordonnees Two;
    Fill(Two, {{44.0, 4.0}, {44.01, 4.01}});
    EXPECT_EQ(Two.Area(), 0.0);
    EXPECT_GT(Two.perimetre(), 0.0);
}

TEST(TListOfCoordonnees, AddKeepsOrderOwnershipAndSouthWestCorner)
{
    TListOfCoordonnees List;
    EXPECT_EQ(List.add(std::make_unique<TCoordonnees>(7, 44.5, 3.9)), 0);
    EXPECT_EQ(List.add(std::make_unique<TCoordonnees>(8, 44.1, 4.2)), 1);
    EXPECT_EQ(List.add(std::make_unique<TCoordonnees>(9, 44.3, 4.0)), 2);
    EXPECT_EQ(List.Count(), 3);
    EXPECT_EQ(List.Items(1).Indice(), 8);
    EXPECT_EQ(List.Items(1).Latitude(), 44.1);
    EXPECT_EQ(List.Items(1).Longitude(), 4.2);
    EXPECT_EQ(List.SouthWestLat(), 44.1);
    EXPECT_EQ(List.SouthWestLng(), 3.9);
    EXPECT_THROW(List.Items(3), ERangeError);
    EXPECT_THROW(List.Items(-1), ERangeError);
    EXPECT_THROW(List.add(nullptr), EArgumentException);
    EXPECT_EQ(List.Count(), 3);
}

TEST(TListOfCoordonnees, SquareAreaAndOpenPerimeter)
{
    TListOfCoordonnees List;
    Fill(List, Square);
    EXPECT_DOUBLE_EQ(List.Area(), 0.891);
    // Three sides: south, east, north; the west side is not walked.
    EXPECT_NEAR(List.perimetre(), 2.71459, 5e-6);
    const double ThreeSides = HaversineDistance(44.0, 4.0, 44.0, 4.01)
                              + HaversineDistance(44.0, 4.01, 44.01, 4.01)
                              + HaversineDistance(44.01, 4.01, 44.01, 4.0);
    EXPECT_DOUBLE_EQ(List.perimetre(), ThreeSides);
}

TEST(TListOfCoordonnees, AreaIgnoresStartCornerAndDirection)
{
    for (int Start = 0; Start < 4; ++Start) {
        for (bool Reverse : {false, true}) {
            SCOPED_TRACE(testing::Message() << "start " << Start << " reverse " << Reverse);
            Points P;
            for (int K = 0; K < 4; ++K) {
                const int Step = Reverse ? -K : K;
                P.push_back(Square[static_cast<size_t>((Start + Step + 4) % 4)]);
            }
            TListOfCoordonnees List;
            Fill(List, P);
            EXPECT_DOUBLE_EQ(List.Area(), 0.891);
        }
    }
}

TEST(TListOfCoordonnees, ConcaveOutlineArea)
{
    // An L shape: the square minus its north-east quarter.
    TListOfCoordonnees List;
    Fill(List, {{44.0, 4.0}, {44.0, 4.01}, {44.005, 4.01}, {44.005, 4.005},
                {44.01, 4.005}, {44.01, 4.0}});
    EXPECT_NEAR(List.Area(), 0.891 * 0.75, 0.002);
}

TEST(TListOfCoordonnees, ContainsLatLngBordersAndOutside)
{
    TListOfCoordonnees List;
    Fill(List, Square);
    struct Case { const char* Where; double Lat, Lng; bool Inside; };
    const Case Cases[] = {
        {"centre", 44.005, 4.005, true},
        {"western border", 44.005, 4.0, true},
        {"southern border", 44.0, 4.005, true},
        {"south-west corner", 44.0, 4.0, true},
        {"eastern border", 44.005, 4.01, false},
        {"northern border", 44.01, 4.005, false},
        {"north-east corner", 44.01, 4.01, false},
        {"west of it", 44.005, 3.99, false},
        {"east of it", 44.005, 4.02, false},
        {"south of it", 43.99, 4.005, false},
        {"north of it", 44.02, 4.005, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Where);
        EXPECT_EQ(List.ContainsLatLng(C.Lat, C.Lng), C.Inside);
    }
}

TEST(TListOfCoordonnees, ContainsLatLngConcaveOutline)
{
    // The same L shape: the cut-out north-east quarter is outside.
    TListOfCoordonnees List;
    Fill(List, {{44.0, 4.0}, {44.0, 4.01}, {44.005, 4.01}, {44.005, 4.005},
                {44.01, 4.005}, {44.01, 4.0}});
    EXPECT_TRUE(List.ContainsLatLng(44.0025, 4.0075));
    EXPECT_TRUE(List.ContainsLatLng(44.0075, 4.0025));
    EXPECT_FALSE(List.ContainsLatLng(44.0075, 4.0075));
}

TEST(TListOfCoordonnees, GlobalListStartsEmpty)
{
    EXPECT_EQ(L.Count(), 0);
    EXPECT_EQ(L.SouthWestLat(), 900000000000.0);
    EXPECT_EQ(L.Area(), 0.0);
}
