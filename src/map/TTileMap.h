// The tile map widget: a Web-Mercator map built from 256-pixel tiles of a base
// layer and of overlay layers, with named groups of markers and polygons drawn
// over them. Dragging pans; the mouse wheel, a double click and a pinch zoom;
// a click (press and release without dragging) goes to the clickable marker or
// polygon under it, or else reports its latitude and longitude through
// OnMapClick. Tiles come from the layers' cache folders or
// over HTTP (TTileFetcher), never blocking the UI thread; a missing tile shows a
// placeholder until it arrives. Nothing is loaded while the map is not active.
#pragma once
#include "TMapShapes.h"
#include "TTileFetcher.h"
#include "TTileLayer.h"
#include <QPointF>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QGestureEvent;

using TOnMapClick = std::function<void(double Lat, double Lng)>;

class TTileMap : public QWidget {
    Q_OBJECT
public:
    // Colours of a tile not yet arrived and of a tile that failed.
    static const QColor LoadingTileColor;
    static const QColor FailedTileColor;

    explicit TTileMap(QWidget* Parent = nullptr);
    ~TTileMap() override;

    // ---- tiles ----
    // The base layer: its name (also its folder below the cache), tile-name
    // callback and format.
    TTileLayer& TileLayer() { return *FBase; }
    const TTileLayer& TileLayer() const { return *FBase; }
    void SetTileSource(const QString& Name, TTileNameCallback TileName, TTileFormat Format);
    // The ArcGIS World Imagery source: name "ArcGisWorldImagery", JPEG tiles.
    void SetArcGisWorldImagery();
    static QString ArcGisWorldImageryUrl(int x, int y, int z);

    // Cache folder and days in cache of the base layer.
    QString LocalCache() const { return FBase->LocalCache(); }
    void SetLocalCache(const QString& Folder) { FBase->SetLocalCache(Folder); }
    int DaysInCache() const { return FBase->DaysInCache(); }
    void SetDaysInCache(int Days) { FBase->SetDaysInCache(Days); }

    // A new overlay layer drawn over the base one, owned by the map; it takes
    // the map's current cache folder and days in cache.
    TTileLayer* AddOverlayTileLayer(const QString& Name);
    // Removes and frees an overlay layer of this map; other pointers are ignored.
    void RemoveOverlayTileLayer(TTileLayer* Layer);
    int OverlayTileLayerCount() const { return static_cast<int>(FOverlays.size()); }

    // Tile requests at once (the map's "tile threads") and the retry delay of a
    // failed tile.
    int TileThreads() const { return FFetcher->MaxConcurrent(); }
    void SetTileThreads(int Value) { FFetcher->SetMaxConcurrent(Value); }
    void SetTileRetryDelayMs(int Value) { FFetcher->SetRetryDelayMs(Value); }
    // Where tile z/x/y of a layer stands (for the base layer, pass TileLayer()).
    TTileState TileState(const TTileLayer& Layer, int z, int x, int y) const;

    // Tile loading on or off.
    bool Active() const { return FActive; }
    void SetActive(bool Value);

    // ---- view ----
    int MinZoom() const { return FMinZoom; }
    int MaxZoom() const { return FMaxZoom; }
    // Limits within 0..24; raising the minimum above the maximum raises the
    // maximum too, and the other way round. The zoom follows the limits.
    void SetMinZoom(int Value);
    void SetMaxZoom(int Value);
    int Zoom() const { return FZoom; }
    // Clamped to MinZoom..MaxZoom.
    void SetZoom(int Value);

    double Latitude() const { return FLatitude; }
    double Longitude() const { return FLongitude; }
    void SetLatitude(double Value);
    void SetLongitude(double Value);
    void SetCenter(double Lat, double Lng);

    // Widget pixel of a position, and position of a widget pixel, at the current
    // centre and zoom.
    QPointF LatLngToPixel(double Lat, double Lng) const;
    void PixelToLatLng(const QPointF& Pixel, double& Lat, double& Lng) const;

    // Great-circle kilometres between two positions.
    static double Distance(double Lat1, double Lng1, double Lat2, double Lng2);

    // ---- shapes ----
    // The group of that name, made empty on first use.
    TMapShapeGroup* Group(const QString& Name);
    // Between BeginUpdate and EndUpdate shape changes are not painted; the map
    // repaints once when the outermost EndUpdate comes.
    void BeginUpdate();
    void EndUpdate();
    // The topmost visible polygon under a widget pixel, or none; with
    // ClickableOnly, the topmost clickable one.
    TMapPolygon* PolygonAt(const QPointF& Pixel, bool ClickableOnly = false) const;
    // The visible marker of highest z-order whose picture covers a widget pixel
    // (the last added among equals), or none; with ClickableOnly, the highest
    // clickable one.
    TMapMarker* MarkerAt(const QPointF& Pixel, bool ClickableOnly = false) const;
    // Side of a marker drawn without a picture and without a size.
    static constexpr int DefaultMarkerSize = 16;

    // Called with the position of a click on the map.
    TOnMapClick OnMapClick;

    // Called by layers and shapes when they change.
    void LayerChanged();
    void ShapesChanged();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    bool event(QEvent* Event) override;

    // Zooms by whole levels so that the position under Pixel stays under it.
    void ZoomAt(int NewZoom, const QPointF& Pixel);
    // The end of a pinch: a scale of 2 is one level in, 0.5 one level out.
    void PinchZoom(double ScaleFactor, const QPointF& Pixel);

private:
    struct TVisibleTile {
        int X;     // column, brought into the world
        int Y;     // row
        QPoint At; // widget pixel of the tile's top-left corner
    };

    QPointF CenterWorld() const;
    void SetCenterWorld(const QPointF& World);
    std::vector<TVisibleTile> VisibleTiles() const;
    void ScheduleRefresh();
    void RefreshTiles();
    void PaintLayer(QPainter& Painter, const TTileLayer& Layer, const std::vector<TVisibleTile>& Tiles,
                    bool Placeholders) const;
    void PaintShapes(QPainter& Painter) const;
    QPolygonF PolygonPixels(const TMapPolygon& Polygon) const;
    // Visible markers of visible groups, lowest z-order first (the order of
    // painting; among equals, groups and markers in the order they were added).
    std::vector<TMapMarker*> MarkersInPaintOrder() const;
    // Widget rectangle covered by a marker (unrotated).
    QRectF MarkerRect(const TMapMarker& Marker) const;
    // Hands a click at Pixel to the clickable shape under it, or to OnMapClick.
    void Click(const QPointF& Pixel);
    bool GestureEvent(QGestureEvent* Event);

    TTileFetcher* FFetcher;
    std::unique_ptr<TTileLayer> FBase;
    std::vector<std::unique_ptr<TTileLayer>> FOverlays;
    std::vector<std::unique_ptr<TMapShapeGroup>> FGroups;
    bool FActive = false;
    int FMinZoom = 0;
    int FMaxZoom = 19;
    int FZoom = 0;
    double FLatitude = 0.0;
    double FLongitude = 0.0;
    int FUpdateCount = 0;
    bool FRefreshPending = false;

    // Mouse state: press position and centre at the press, whether the press
    // became a drag, whether it was the second press of a double click.
    bool FPressed = false;
    bool FDragging = false;
    bool FDoubleClicked = false;
    QPointF FPressPos;
    QPointF FPressCenterWorld;
    QPointF FHoverPos;
    bool FHovering = false;
    // The shapes last found under the mouse, only compared, never used.
    const TMapPolygon* FLastHovered = nullptr;
    const TMapMarker* FLastHoveredMarker = nullptr;
    int FWheelDelta = 0;
};
