#include "WebMercator.h"
#include <algorithm>
#include <cmath>
#include <numbers>

namespace WebMercator {

namespace {
constexpr double DegToRad = std::numbers::pi / 180.0;
}

double WorldSize(int Zoom)
{
    return TileSize * std::ldexp(1.0, std::clamp(Zoom, 0, MaxZoomLevel));
}

int TilesPerSide(int Zoom)
{
    return 1 << std::clamp(Zoom, 0, MaxZoomLevel);
}

QPointF LatLngToWorld(double Lat, double Lng, int Zoom)
{
    const double Size = WorldSize(Zoom);
    const double Phi = std::clamp(Lat, -MaxLatitude, MaxLatitude) * DegToRad;
    const double X = (Lng + 180.0) / 360.0 * Size;
    const double Y = (1.0 - std::log(std::tan(Phi) + 1.0 / std::cos(Phi)) / std::numbers::pi) / 2.0 * Size;
    return {X, Y};
}

void WorldToLatLng(const QPointF& World, int Zoom, double& Lat, double& Lng)
{
    const double Size = WorldSize(Zoom);
    Lng = NormalizeLongitude(World.x() / Size * 360.0 - 180.0);
    const double N = std::numbers::pi * (1.0 - 2.0 * World.y() / Size);
    Lat = std::atan(std::sinh(N)) / DegToRad;
}

QPoint TileOf(double Lat, double Lng, int Zoom)
{
    const QPointF World = LatLngToWorld(Lat, NormalizeLongitude(Lng), Zoom);
    const int Last = TilesPerSide(Zoom) - 1;
    return {std::clamp(static_cast<int>(std::floor(World.x() / TileSize)), 0, Last),
            std::clamp(static_cast<int>(std::floor(World.y() / TileSize)), 0, Last)};
}

double NormalizeLongitude(double Lng)
{
    if (Lng >= -180.0 && Lng <= 180.0)
        return Lng;
    double Wrapped = std::fmod(Lng + 180.0, 360.0);
    if (Wrapped < 0.0)
        Wrapped += 360.0;
    return Wrapped - 180.0;
}

double Distance(double Lat1, double Lng1, double Lat2, double Lng2)
{
    const double SinDLat = std::sin((Lat2 - Lat1) * DegToRad / 2.0);
    const double SinDLng = std::sin((Lng2 - Lng1) * DegToRad / 2.0);
    const double A = SinDLat * SinDLat
                     + std::cos(Lat1 * DegToRad) * std::cos(Lat2 * DegToRad) * SinDLng * SinDLng;
    return 12756.274 * std::asin(std::sqrt(std::clamp(A, 0.0, 1.0)));
}

} // namespace WebMercator
