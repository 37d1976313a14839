// Small geometry for the tools contract: point in outline rings, great-circle
// distance, and the 2 km grid square answered by GetDFCI.
#pragma once
#include <QJsonArray>
#include <QString>

namespace dravo::testserver {

// Whether (ALat, ALng) lies inside the rings (even-odd rule over all of them).
// Each ring is a flat array: latitude then longitude of each point.
bool PointInRings(double ALat, double ALng, const QJsonArray& ARings);

// Great-circle distance in metres (haversine, mean Earth radius).
double DistanceMetres(double ALat1, double ALng1, double ALat2, double ALng2);

// A square of the stand-in DFCI grid (see the README): a fixed 2 km-like grid
// in degrees, labelled like DFCI references.
struct DfciSquare
{
    QString Code;       // six characters, e.g. "HF24C7"
    int Division = 0;   // 1 to 4 the quarters (SW, NW, NE, SE), 5 the central square
    double South = 0, West = 0, North = 0, East = 0;  // outline of the square
};

DfciSquare DfciSquareAt(double ALat, double ALng);

}  // namespace dravo::testserver
