// Web-Mercator projection of the tile map: world pixels at a zoom level and the
// usual web-map tile numbering (x grows eastwards, y southwards, 2^z tiles per
// side, 256-pixel tiles).
#pragma once
#include <QPoint>
#include <QPointF>

namespace WebMercator {

constexpr int TileSize = 256;
// Latitude at which the square world ends, north and south.
constexpr double MaxLatitude = 85.05112877980659;
constexpr int MaxZoomLevel = 24;

// Width (and height) of the world in pixels at Zoom.
double WorldSize(int Zoom);
// Number of tiles on each side at Zoom.
int TilesPerSide(int Zoom);

// World pixel of a position at Zoom; the latitude is clamped to MaxLatitude.
QPointF LatLngToWorld(double Lat, double Lng, int Zoom);
// Position of a world pixel at Zoom; the longitude is brought into -180..180.
void WorldToLatLng(const QPointF& World, int Zoom, double& Lat, double& Lng);

// Column and row of the tile holding a position at Zoom.
QPoint TileOf(double Lat, double Lng, int Zoom);

// Longitude brought into -180..180 (180 stays 180).
double NormalizeLongitude(double Lng);

// Great-circle kilometres between two positions (haversine, 6378.137 km).
double Distance(double Lat1, double Lng1, double Lat2, double Lng2);

} // namespace WebMercator
