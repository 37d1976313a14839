#include "HaversineDistance.h"
#include <algorithm>
#include <cmath>
#include <numbers>

double HaversineDistance(double Lat1, double Lng1, double Lat2, double Lng2)
{
    constexpr double DegToRad = std::numbers::pi / 180.0;
    const double SinDLat = std::sin((Lat2 - Lat1) * DegToRad / 2.0);
    const double SinDLng = std::sin((Lng2 - Lng1) * DegToRad / 2.0);
    const double A = SinDLat * SinDLat
                     + std::cos(Lat1 * DegToRad) * std::cos(Lat2 * DegToRad) * SinDLng * SinDLng;
    // Rounding can push A a hair above 1 for antipodal points; asin would then
    // give NaN.
    return 12756.274 * std::asin(std::sqrt(std::clamp(A, 0.0, 1.0)));
}
