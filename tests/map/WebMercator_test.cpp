#include "WebMercator.h"
#include <gtest/gtest.h>
#include <cmath>

using namespace WebMercator;

TEST(WebMercator, TileNumbering)
{
    struct Case { double Lat, Lng; int Zoom, X, Y; };
    const Case Cases[] = {
        {0.0, 0.0, 0, 0, 0},
        {0.0, 0.0, 1, 1, 1},           // the point where four tiles meet belongs to the south-east one
        {44.37, 4.23, 8, 131, 92},     // the map's start position
        {44.37, 4.23, 9, 262, 185},
        {43.8, 6.0, 9, 264, 186},      // in Provence, one tile east and south of it
        {44.37, 4.23, 15, 16769, 11868},
        {85.1, -180.0, 3, 0, 0},       // beyond the square world's edge: clamped
        {-85.1, 179.999, 3, 7, 7},
        {44.37, 364.23, 9, 262, 185},  // longitude a full turn away
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Lat << "," << C.Lng << " z" << C.Zoom);
        const QPoint Tile = TileOf(C.Lat, C.Lng, C.Zoom);
        EXPECT_EQ(Tile.x(), C.X);
        EXPECT_EQ(Tile.y(), C.Y);
    }
}

TEST(WebMercator, TileCornersMatchTheirPositions)
{
    // Tile 9/264/186 spans longitudes 5.625..6.328125; its north-west corner is
    // the world pixel (264*256, 186*256).
    double Lat = 0.0, Lng = 0.0;
    WorldToLatLng(QPointF(264 * 256.0, 186 * 256.0), 9, Lat, Lng);
    EXPECT_NEAR(Lng, 5.625, 1e-12);
    WorldToLatLng(QPointF(265 * 256.0, 187 * 256.0), 9, Lat, Lng);
    EXPECT_NEAR(Lng, 6.328125, 1e-12);
    // Row y's north edge is at atan(sinh(pi * (1 - 2y / 2^z))).
    const double North = std::atan(std::sinh(M_PI * (1.0 - 2.0 * 186 / 512.0))) * 180.0 / M_PI;
    WorldToLatLng(QPointF(264 * 256.0, 186 * 256.0), 9, Lat, Lng);
    EXPECT_NEAR(Lat, North, 1e-12);
}

TEST(WebMercator, WorldPixelRoundTrip)
{
    for (int Zoom : {0, 8, 15, 20}) {
        for (double Lat : {-85.0, -44.37, 0.0, 44.37, 85.0}) {
            for (double Lng : {-179.9, -4.23, 0.0, 4.23, 179.9}) {
                const QPointF World = LatLngToWorld(Lat, Lng, Zoom);
                double BackLat = 0.0, BackLng = 0.0;
                WorldToLatLng(World, Zoom, BackLat, BackLng);
                EXPECT_NEAR(BackLat, Lat, 1e-9) << Zoom << " " << Lat << " " << Lng;
                EXPECT_NEAR(BackLng, Lng, 1e-9) << Zoom << " " << Lat << " " << Lng;
            }
        }
    }
    EXPECT_EQ(LatLngToWorld(0.0, 0.0, 0), QPointF(128.0, 128.0));
    EXPECT_DOUBLE_EQ(WorldSize(9), 131072.0);
}

TEST(WebMercator, NormalizeLongitudeAndDistance)
{
    EXPECT_DOUBLE_EQ(NormalizeLongitude(180.0), 180.0);
    EXPECT_DOUBLE_EQ(NormalizeLongitude(181.0), -179.0);
    EXPECT_DOUBLE_EQ(NormalizeLongitude(-540.0), -180.0);
    EXPECT_NEAR(NormalizeLongitude(364.23), 4.23, 1e-12);
    EXPECT_NEAR(Distance(0.0, 0.0, 1.0, 0.0), 111.319491, 1e-6);
    EXPECT_NEAR(Distance(44.0, 4.0, 44.0, 4.01), Distance(44.0, 4.01, 44.0, 4.0), 1e-12);
    EXPECT_NEAR(Distance(0.0, 0.0, 0.0, 180.0), 20037.508343, 1e-6);
}
