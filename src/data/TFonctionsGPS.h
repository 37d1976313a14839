// Decimal degrees written for people: degrees, minutes and seconds followed by
// a hemisphere letter, as shown in the position fields, position messages and
// the map's latitude and longitude bars.
#pragma once
#include <QString>

class TFonctionsGPS {
public:
    TFonctionsGPS() = delete;

    // DD (decimal degrees) as "dd°mm'ss''" plus a hemisphere item of Pc.
    // Each number takes at least two characters, padded on the left with
    // blanks. The seconds are rounded on their own (halves to the even
    // neighbour, never carried into the minutes) and written when
    // SecondesAZero is true or when they are above 0. Pc holds the items
    // "south, north, east, west" separated by "," and kept exactly as written
    // (blanks included): a latitude takes item 0 when negative and item 1
    // otherwise, a longitude item 3 when negative and item 2 otherwise.
    // Raises ERangeError when Pc has no such item and EArgumentException when
    // DD is not a finite number.
    static QString DegresDecimaux(bool Latitude, bool SecondesAZero, const QString& Pc, double DD);

    // Lat as a latitude, one blank, Lng as a longitude, seconds always written
    // and the hemisphere items " S", " N", " E", " O".
    static QString Coordonnees(double Lat, double Lng);
};
