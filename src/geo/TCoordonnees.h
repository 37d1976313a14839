// A position in decimal degrees, and the flat array through which outline
// points are handed to the map.
#pragma once
#include <cstdint>
#include <vector>

// Outline points, latitude then longitude of each point.
using Ard = std::vector<double>;

class TCoordonnees {
public:
    TCoordonnees(std::int32_t AIndice, double Alat, double Along)
        : findice(AIndice), fLat(Alat), fLon(Along) {}

    std::int32_t Indice() const { return findice; }
    double Latitude() const { return fLat; }
    double Longitude() const { return fLon; }

private:
    std::int32_t findice;
    double fLat;
    double fLon;
};
