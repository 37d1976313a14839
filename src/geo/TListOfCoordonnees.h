// An owning list of positions outlining a polygon: its area, its perimeter and
// whether a point lies inside it.
#pragma once
#include "TCoordonnees.h"
#include <memory>
#include <vector>

class TListOfCoordonnees {
public:
    // Stands for "no point yet": above any coordinate.
    static constexpr double SouthWestUnset = 900000000000.0;

    TListOfCoordonnees() = default;
    TListOfCoordonnees(const TListOfCoordonnees&) = delete;
    TListOfCoordonnees& operator=(const TListOfCoordonnees&) = delete;

    // Appends Item (the list takes ownership) and lowers the south-west corner
    // to it; returns the index at which it was placed. A null item is refused
    // with EArgumentException.
    int add(std::unique_ptr<TCoordonnees> Item);

    int Count() const { return static_cast<int>(FItems.size()); }
    // The item at Index; ERangeError outside 0..Count()-1.
    const TCoordonnees& Items(int Index) const;

    double SouthWestLat() const { return FSouthWestLat; }
    double SouthWestLng() const { return FSouthWestLng; }

    // Area of the outlined polygon in square kilometres (shoelace formula on a
    // plane measured from the south-west corner), rounded to three decimals.
    double Area() const;
    // Kilometres along the points in order; the last is not joined to the first.
    double perimetre() const;
    // Even-odd rule with latitude as the vertical axis: western and southern
    // borders are inside, eastern and northern borders outside.
    bool ContainsLatLng(double Lat, double Lng) const;

private:
    std::vector<std::unique_ptr<TCoordonnees>> FItems;
    double FSouthWestLat = SouthWestUnset;
    double FSouthWestLng = SouthWestUnset;
};

// The program's one list, alive for the whole run; nothing fills it.
extern TListOfCoordonnees L;
