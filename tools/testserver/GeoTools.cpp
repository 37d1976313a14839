#include "GeoTools.h"

#include <cmath>

namespace dravo::testserver {

namespace {

// Stand-in grid: origin south-west of mainland France, cells of about 2 km.
constexpr double KOriginLat = 41.0;
constexpr double KOriginLng = -5.5;
constexpr double KCellLat = 0.018;
constexpr double KCellLng = 0.026;
const char KLargeLetters[] = "ABCDEFGHKLMNPQRSTUVW";  // 100 km squares (no I, J, O)
const char KSmallLetters[] = "ABCDEFGHKL";            // 2 km columns (no I, J)

}  // namespace

bool PointInRings(double ALat, double ALng, const QJsonArray& ARings)
{
    bool Inside = false;
    for (const QJsonValue& RingValue : ARings) {
        const QJsonArray Ring = RingValue.toArray();
        const qsizetype Points = Ring.size() / 2;
        for (qsizetype I = 0, J = Points - 1; I < Points; J = I++) {
            const double LatI = Ring[2 * I].toDouble(), LngI = Ring[2 * I + 1].toDouble();
            const double LatJ = Ring[2 * J].toDouble(), LngJ = Ring[2 * J + 1].toDouble();
            if ((LatI > ALat) != (LatJ > ALat) &&
                ALng < (LngJ - LngI) * (ALat - LatI) / (LatJ - LatI) + LngI)
                Inside = !Inside;
        }
    }
    return Inside;
}

double DistanceMetres(double ALat1, double ALng1, double ALat2, double ALng2)
{
    constexpr double KEarthRadius = 6371008.8;
    const double Rad = M_PI / 180.0;
    const double DLat = (ALat2 - ALat1) * Rad;
    const double DLng = (ALng2 - ALng1) * Rad;
    const double A = std::sin(DLat / 2) * std::sin(DLat / 2) +
                     std::cos(ALat1 * Rad) * std::cos(ALat2 * Rad) * std::sin(DLng / 2) * std::sin(DLng / 2);
    return 2 * KEarthRadius * std::asin(std::min(1.0, std::sqrt(A)));
}

DfciSquare DfciSquareAt(double ALat, double ALng)
{
    const int Row = static_cast<int>(std::floor((ALat - KOriginLat) / KCellLat));
    const int Col = static_cast<int>(std::floor((ALng - KOriginLng) / KCellLng));
    DfciSquare Square;
    // Out-of-grid points wrap around the letter lists rather than index out of them.
    auto Wrap = [](int V, int N) { return ((V % N) + N) % N; };
    Square.Code = QStringLiteral("%1%2%3%4%5%6")
                      .arg(QLatin1Char(KLargeLetters[Wrap(Col / 50, 20)]))
                      .arg(QLatin1Char(KLargeLetters[Wrap(Row / 50, 20)]))
                      .arg(2 * (Wrap(Col, 50) / 10))
                      .arg(2 * (Wrap(Row, 50) / 10))
                      .arg(QLatin1Char(KSmallLetters[Wrap(Col, 10)]))
                      .arg(Wrap(Row, 10));
    Square.South = KOriginLat + Row * KCellLat;
    Square.North = Square.South + KCellLat;
    Square.West = KOriginLng + Col * KCellLng;
    Square.East = Square.West + KCellLng;
    const double Y = (ALat - Square.South) / KCellLat;  // 0..1 within the square
    const double X = (ALng - Square.West) / KCellLng;
    if (X >= 0.25 && X < 0.75 && Y >= 0.25 && Y < 0.75)
        Square.Division = 5;
    else if (Y < 0.5)
        Square.Division = X < 0.5 ? 1 : 4;
    else
        Square.Division = X < 0.5 ? 2 : 3;
    return Square;
}

}  // namespace dravo::testserver
