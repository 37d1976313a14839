// Shapes drawn over the map tiles, gathered in named groups: picture markers and
// polygons. Every change repaints the map, unless the map is between
// BeginUpdate and EndUpdate, in which case it repaints once at the end.
#pragma once
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TMapMarker;
class TMapPolygon;
class TMapShapeGroup;
class TTileMap;

// Called with the shape a click landed on.
using TOnMarkerClick = std::function<void(TMapMarker* Marker)>;
using TOnPolygonClick = std::function<void(TMapPolygon* Polygon)>;

// A picture at a position, centred on it. A marker without a picture is drawn
// as a disc of its size in its colour (its hover colour under the mouse).
class TMapMarker {
public:
    TMapMarker(TMapShapeGroup* AGroup, double ALatitude, double ALongitude);

    double Latitude() const { return FLatitude; }
    double Longitude() const { return FLongitude; }
    void SetPosition(double ALatitude, double ALongitude);

    const QImage& Picture() const { return FPicture; }
    // The picture; the marker's size becomes the picture's size.
    void SetPicture(const QImage& Value);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetSize(int AWidth, int AHeight);

    // Markers with a higher z-order are drawn over those with a lower one.
    int ZIndex() const { return FZIndex; }
    void SetZIndex(int Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& Value);

    QColor Color() const { return FColor; }
    void SetColor(const QColor& Value);
    QColor HoverColor() const { return FHoverColor; }
    void SetHoverColor(const QColor& Value);
    // Degrees clockwise about the marker's centre.
    double Rotation() const { return FRotation; }
    void SetRotation(double Value);

    // A clickable visible marker takes the clicks that land on it: OnClick runs
    // (when set) and the map's own click event is not raised. A marker that is
    // not clickable lets clicks through to the shapes and the map below.
    bool Clickable() const { return FClickable; }
    void SetClickable(bool Value) { FClickable = Value; }
    TOnMarkerClick OnClick;

    TMapShapeGroup* Group() const { return FGroup; }

private:
    void Changed();

    TMapShapeGroup* FGroup;
    double FLatitude;
    double FLongitude;
    QImage FPicture;
    int FWidth = 0;
    int FHeight = 0;
    int FZIndex = 0;
    bool FVisible = true;
    QString FDescription;
    QColor FColor = QColor(0, 0, 0xFF);
    QColor FHoverColor = QColor(0, 0, 0xFF);
    double FRotation = 0.0;
    bool FClickable = false;
};

// A closed outline of positions, filled and bordered.
class TMapPolygon {
public:
    // Points as latitude, longitude pairs (x = longitude, y = latitude).
    TMapPolygon(TMapShapeGroup* AGroup, std::vector<QPointF> APoints);

    const std::vector<QPointF>& Points() const { return FPoints; }

    QColor FillColor() const { return FFillColor; }
    void SetFillColor(const QColor& Value);
    // 0 (transparent) to 1 (opaque), applied to the fill colour.
    double FillOpacity() const { return FFillOpacity; }
    void SetFillOpacity(double Value);
    double BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(double Value);
    QColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(const QColor& Value);
    // Border colour while the mouse is over the polygon.
    QColor HoverColor() const { return FHoverColor; }
    void SetHoverColor(const QColor& Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    const QString& Name() const { return FName; }
    void SetName(const QString& Value);
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& Value);
    // Whether the hint shows as a tool tip while the mouse is over the polygon.
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }

    // A clickable visible polygon takes the clicks that land inside it: OnClick
    // runs (when set) and the map's own click event is not raised. A polygon
    // that is not clickable lets clicks through to the map.
    bool Clickable() const { return FClickable; }
    void SetClickable(bool Value) { FClickable = Value; }
    TOnPolygonClick OnClick;

    TMapShapeGroup* Group() const { return FGroup; }

private:
    void Changed();

    TMapShapeGroup* FGroup;
    std::vector<QPointF> FPoints;
    QColor FFillColor = QColor(0xFF, 0, 0);
    double FFillOpacity = 0.5;
    double FBorderWidth = 2.0;
    QColor FBorderColor = QColor(0, 0, 0xFF);
    QColor FHoverColor = QColor(0, 0, 0xFF);
    bool FVisible = true;
    QString FName;
    QString FHint;
    bool FShowHint = false;
    bool FClickable = false;
};

// A named set of shapes, owned by the map; it owns its shapes.
class TMapShapeGroup {
public:
    TMapShapeGroup(QString AName, TTileMap* AMap);

    const QString& Name() const { return FName; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

    // A new marker at (Lat, Lng), owned by the group.
    TMapMarker* AddMarker(double Lat, double Lng);
    // A new polygon from a flat list of latitude, longitude pairs; a list of odd
    // length or with non-finite numbers is refused with EArgumentException.
    TMapPolygon* AddPolygon(const std::vector<double>& LatLngs);
    // Removes and frees every shape of the group.
    void Clear();

    int MarkerCount() const { return static_cast<int>(FMarkers.size()); }
    TMapMarker* Marker(int Index) const;
    int PolygonCount() const { return static_cast<int>(FPolygons.size()); }
    TMapPolygon* Polygon(int Index) const;

    TTileMap* Map() const { return FMap; }
    // Repaints the map (or marks it for repainting at EndUpdate).
    void Changed();

private:
    QString FName;
    TTileMap* FMap;
    bool FVisible = true;
    std::vector<std::unique_ptr<TMapMarker>> FMarkers;
    std::vector<std::unique_ptr<TMapPolygon>> FPolygons;
};
