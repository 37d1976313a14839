#include "TMapShapes.h"
#include "Exception.h"
#include "TTileMap.h"
#include <algorithm>
#include <cmath>

// ---- TMapMarker ----

TMapMarker::TMapMarker(TMapShapeGroup* AGroup, double ALatitude, double ALongitude)
    : FGroup(AGroup), FLatitude(ALatitude), FLongitude(ALongitude)
{
}

void TMapMarker::SetPosition(double ALatitude, double ALongitude)
{
    if (!std::isfinite(ALatitude) || !std::isfinite(ALongitude))
        throw EArgumentException(QStringLiteral("A marker position must be two numbers."));
    FLatitude = ALatitude;
    FLongitude = ALongitude;
    Changed();
}

void TMapMarker::SetPicture(const QImage& Value)
{
    FPicture = Value;
    FWidth = Value.width();
    FHeight = Value.height();
    Changed();
}

void TMapMarker::SetSize(int AWidth, int AHeight)
{
    FWidth = std::max(AWidth, 0);
    FHeight = std::max(AHeight, 0);
    Changed();
}

void TMapMarker::SetZIndex(int Value)
{
    FZIndex = Value;
    Changed();
}

void TMapMarker::SetVisible(bool Value)
{
    FVisible = Value;
    Changed();
}

void TMapMarker::SetDescription(const QString& Value)
{
    FDescription = Value;
    Changed();
}

void TMapMarker::SetColor(const QColor& Value)
{
    FColor = Value;
    Changed();
}

void TMapMarker::SetHoverColor(const QColor& Value)
{
    FHoverColor = Value;
    Changed();
}

void TMapMarker::SetRotation(double Value)
{
    FRotation = std::isfinite(Value) ? std::fmod(Value, 360.0) : 0.0;
    Changed();
}

void TMapMarker::Changed()
{
    FGroup->Changed();
}

// ---- TMapPolygon ----

TMapPolygon::TMapPolygon(TMapShapeGroup* AGroup, std::vector<QPointF> APoints)
    : FGroup(AGroup), FPoints(std::move(APoints))
{
}

void TMapPolygon::SetFillColor(const QColor& Value)
{
    FFillColor = Value;
    Changed();
}

void TMapPolygon::SetFillOpacity(double Value)
{
    FFillOpacity = std::isfinite(Value) ? std::clamp(Value, 0.0, 1.0) : 0.0;
    Changed();
}

void TMapPolygon::SetBorderWidth(double Value)
{
    FBorderWidth = std::isfinite(Value) ? std::max(Value, 0.0) : 0.0;
    Changed();
}

void TMapPolygon::SetBorderColor(const QColor& Value)
{
    FBorderColor = Value;
    Changed();
}

void TMapPolygon::SetHoverColor(const QColor& Value)
{
    FHoverColor = Value;
    Changed();
}

void TMapPolygon::SetVisible(bool Value)
{
    FVisible = Value;
    Changed();
}

void TMapPolygon::SetName(const QString& Value)
{
    FName = Value;
}

void TMapPolygon::SetHint(const QString& Value)
{
    FHint = Value;
}

void TMapPolygon::Changed()
{
    FGroup->Changed();
}

// ---- TMapShapeGroup ----

TMapShapeGroup::TMapShapeGroup(QString AName, TTileMap* AMap) : FName(std::move(AName)), FMap(AMap) {}

void TMapShapeGroup::SetVisible(bool Value)
{
    FVisible = Value;
    Changed();
}

TMapMarker* TMapShapeGroup::AddMarker(double Lat, double Lng)
{
    if (!std::isfinite(Lat) || !std::isfinite(Lng))
        throw EArgumentException(QStringLiteral("A marker position must be two numbers."));
    FMarkers.push_back(std::make_unique<TMapMarker>(this, Lat, Lng));
    Changed();
    return FMarkers.back().get();
}

TMapPolygon* TMapShapeGroup::AddPolygon(const std::vector<double>& LatLngs)
{
    if (LatLngs.size() % 2 != 0)
        throw EArgumentException(
            QStringLiteral("A polygon outline needs latitude and longitude pairs; %1 numbers given.")
                .arg(LatLngs.size()));
    std::vector<QPointF> Points;
    Points.reserve(LatLngs.size() / 2);
    for (size_t I = 0; I < LatLngs.size(); I += 2) {
        if (!std::isfinite(LatLngs[I]) || !std::isfinite(LatLngs[I + 1]))
            throw EArgumentException(QStringLiteral("A polygon outline holds a value that is not a number."));
        Points.emplace_back(LatLngs[I + 1], LatLngs[I]);
    }
    FPolygons.push_back(std::make_unique<TMapPolygon>(this, std::move(Points)));
    Changed();
    return FPolygons.back().get();
}

void TMapShapeGroup::Clear()
{
    FMarkers.clear();
    FPolygons.clear();
    Changed();
}

TMapMarker* TMapShapeGroup::Marker(int Index) const
{
    if (Index < 0 || Index >= MarkerCount())
        throw ERangeError(QStringLiteral("Marker index out of bounds (%1)").arg(Index));
    return FMarkers[static_cast<size_t>(Index)].get();
}

TMapPolygon* TMapShapeGroup::Polygon(int Index) const
{
    if (Index < 0 || Index >= PolygonCount())
        throw ERangeError(QStringLiteral("Polygon index out of bounds (%1)").arg(Index));
    return FPolygons[static_cast<size_t>(Index)].get();
}

void TMapShapeGroup::Changed()
{
    if (FMap)
        FMap->ShapesChanged();
}
