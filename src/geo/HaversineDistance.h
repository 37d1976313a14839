// Great-circle distance between two positions, by the haversine formula on a
// sphere of radius 6378.137 km.
#pragma once

// Kilometres between (Lat1, Lng1) and (Lat2, Lng2), all in decimal degrees.
double HaversineDistance(double Lat1, double Lng1, double Lat2, double Lng2);
