#include "TListOfCoordonnees.h"
#include "HaversineDistance.h"
#include "Exception.h"
#include <cmath>

TListOfCoordonnees L;

int TListOfCoordonnees::add(std::unique_ptr<TCoordonnees> Item)
{
    if (!Item)
        throw EArgumentException(QStringLiteral("TListOfCoordonnees.add: no position given."));
    if (Item->Latitude() < FSouthWestLat)
        FSouthWestLat = Item->Latitude();
    if (Item->Longitude() < FSouthWestLng)
        FSouthWestLng = Item->Longitude();
    FItems.push_back(std::move(Item));
    return Count() - 1;
}

const TCoordonnees& TListOfCoordonnees::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return *FItems[static_cast<size_t>(Index)];
}

double TListOfCoordonnees::Area() const
{
    const size_t N = FItems.size();
    if (N < 3)
        return 0.0;
    std::vector<double> X(N), Y(N);
    for (size_t I = 0; I < N; ++I) {
        const TCoordonnees& P = *FItems[I];
        X[I] = HaversineDistance(P.Latitude(), P.Longitude(), P.Latitude(), FSouthWestLng);
        Y[I] = HaversineDistance(P.Latitude(), P.Longitude(), FSouthWestLat, P.Longitude());
    }
    double Sum = 0.0;
    for (size_t I = 0; I < N; ++I) {
        const size_t Next = (I + 1) % N;
        Sum += X[I] * Y[Next] - X[Next] * Y[I];
    }
    // Three decimals, halves upwards.
    return std::floor(std::fabs(Sum) / 2.0 * 1000.0 + 0.5) / 1000.0;
}

double TListOfCoordonnees::perimetre() const
{
    double Total = 0.0;
    for (size_t I = 1; I < FItems.size(); ++I) {
        const TCoordonnees& Previous = *FItems[I - 1];
        const TCoordonnees& Current = *FItems[I];
        Total += HaversineDistance(Previous.Latitude(), Previous.Longitude(),
                                   Current.Latitude(), Current.Longitude());
    }
    return Total;
}

bool TListOfCoordonnees::ContainsLatLng(double Lat, double Lng) const
{
    bool Inside = false;
    const size_t N = FItems.size();
    for (size_t I = 0, J = N - 1; I < N; J = I++) {
        const TCoordonnees& Pi = *FItems[I];
        const TCoordonnees& Pj = *FItems[J];
        const bool Spans = (Pi.Latitude() <= Lat && Lat < Pj.Latitude())
                           || (Pj.Latitude() <= Lat && Lat < Pi.Latitude());
        if (!Spans)
            continue;
        const double X = Pi.Longitude()
                         + (Pj.Longitude() - Pi.Longitude()) * (Lat - Pi.Latitude())
                               / (Pj.Latitude() - Pi.Latitude());
        if (Lng < X)
            Inside = !Inside;
    }
    return Inside;
}
