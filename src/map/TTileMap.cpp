#include "TTileMap.h"
#include "WebMercator.h"
#include <QApplication>
#include <QGestureEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QTimer>
#include <QWheelEvent>
#include <QtDebug>
#include <algorithm>
#include <cmath>

using namespace WebMercator;

const QColor TTileMap::LoadingTileColor(0xE4, 0xE4, 0xE0);
const QColor TTileMap::FailedTileColor(0xC8, 0xC8, 0xC8);

namespace {

const QColor BackgroundColor(0xD8, 0xDE, 0xE4);

} // namespace

TTileMap::TTileMap(QWidget* Parent)
    : QWidget(Parent), FFetcher(new TTileFetcher(this)), FBase(std::make_unique<TTileLayer>(QStringLiteral("OSM"), this))
{
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    grabGesture(Qt::PinchGesture);
    setMinimumSize(64, 64);
    connect(FFetcher, &TTileFetcher::TilesChanged, this, qOverload<>(&QWidget::update));
}

TTileMap::~TTileMap()
{
    // Shapes and layers call back into the map while they go; drop them first.
    FGroups.clear();
    FOverlays.clear();
}

// ---- tiles ----

void TTileMap::SetTileSource(const QString& Name, TTileNameCallback TileName, TTileFormat Format)
{
    FBase->SetName(Name);
    FBase->SetTileName(std::move(TileName));
    FBase->SetFormat(Format);
}

QString TTileMap::ArcGisWorldImageryUrl(int x, int y, int z)
{
    return QStringLiteral("https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/%1/%2/%3")
        .arg(QString::number(z), QString::number(y), QString::number(x));
}

void TTileMap::SetArcGisWorldImagery()
{
    SetTileSource(QStringLiteral("ArcGisWorldImagery"), &TTileMap::ArcGisWorldImageryUrl, TTileFormat::tfJPEG);
}

TTileLayer* TTileMap::AddOverlayTileLayer(const QString& Name)
{
    auto Layer = std::make_unique<TTileLayer>(Name, this);
    Layer->SetLocalCache(FBase->LocalCache());
    Layer->SetDaysInCache(FBase->DaysInCache());
    FOverlays.push_back(std::move(Layer));
    LayerChanged();
    return FOverlays.back().get();
}

void TTileMap::RemoveOverlayTileLayer(TTileLayer* Layer)
{
    const auto It = std::find_if(FOverlays.begin(), FOverlays.end(),
                                 [Layer](const auto& L) { return L.get() == Layer; });
    if (It == FOverlays.end())
        return;
    FOverlays.erase(It);
    LayerChanged();
}

TTileState TTileMap::TileState(const TTileLayer& Layer, int z, int x, int y) const
{
    return FFetcher->State(Layer.TileKey(z, x, y));
}

void TTileMap::SetActive(bool Value)
{
    if (FActive == Value)
        return;
    FActive = Value;
    if (!FActive)
        FFetcher->Stop();
    LayerChanged();
}

void TTileMap::LayerChanged()
{
    ScheduleRefresh();
    update();
}

void TTileMap::ScheduleRefresh()
{
    if (FRefreshPending)
        return;
    FRefreshPending = true;
    QTimer::singleShot(0, this, [this] {
        FRefreshPending = false;
        RefreshTiles();
    });
}

void TTileMap::RefreshTiles()
{
    if (!FActive)
        return;
    const std::vector<TVisibleTile> Tiles = VisibleTiles();
    std::vector<TTileRequest> Wanted;
    // Tiles nearest the centre first.
    const QPointF Middle(width() / 2.0, height() / 2.0);
    std::vector<TVisibleTile> Ordered = Tiles;
    std::sort(Ordered.begin(), Ordered.end(), [&](const TVisibleTile& A, const TVisibleTile& B) {
        const QPointF Half(TileSize / 2.0, TileSize / 2.0);
        const QPointF Da = QPointF(A.At) + Half - Middle;
        const QPointF Db = QPointF(B.At) + Half - Middle;
        return QPointF::dotProduct(Da, Da) < QPointF::dotProduct(Db, Db);
    });
    auto Add = [&](const TTileLayer& Layer) {
        const qint64 MaxAge = static_cast<qint64>(Layer.DaysInCache()) * 86400;
        for (const TVisibleTile& T : Ordered) {
            Wanted.push_back({Layer.TileKey(FZoom, T.X, T.Y), Layer.TileUrl(T.X, T.Y, FZoom),
                              Layer.CacheFileName(FZoom, T.X, T.Y), MaxAge});
        }
    };
    Add(*FBase);
    for (const auto& Overlay : FOverlays)
        if (Overlay->ShowsAt(FZoom))
            Add(*Overlay);
    FFetcher->Want(Wanted);
}

std::vector<TTileMap::TVisibleTile> TTileMap::VisibleTiles() const
{
    std::vector<TVisibleTile> Tiles;
    if (width() <= 0 || height() <= 0)
        return Tiles;
    const QPointF Center = CenterWorld();
    const double Left = Center.x() - width() / 2.0;
    const double Top = Center.y() - height() / 2.0;
    const int PerSide = TilesPerSide(FZoom);
    const int FirstColumn = static_cast<int>(std::floor(Left / TileSize));
    const int LastColumn = static_cast<int>(std::floor((Left + width() - 1) / TileSize));
    const int FirstRow = std::max(static_cast<int>(std::floor(Top / TileSize)), 0);
    const int LastRow = std::min(static_cast<int>(std::floor((Top + height() - 1) / TileSize)), PerSide - 1);
    for (int Row = FirstRow; Row <= LastRow; ++Row) {
        for (int Column = FirstColumn; Column <= LastColumn; ++Column) {
            const int X = ((Column % PerSide) + PerSide) % PerSide;
            const QPoint At(static_cast<int>(std::floor(Column * TileSize - Left)),
                            static_cast<int>(std::floor(Row * TileSize - Top)));
            Tiles.push_back({X, Row, At});
        }
    }
    return Tiles;
}

// ---- view ----

void TTileMap::SetMinZoom(int Value)
{
    FMinZoom = std::clamp(Value, 0, MaxZoomLevel);
    FMaxZoom = std::max(FMaxZoom, FMinZoom);
    SetZoom(FZoom);
}

void TTileMap::SetMaxZoom(int Value)
{
    FMaxZoom = std::clamp(Value, 0, MaxZoomLevel);
    FMinZoom = std::min(FMinZoom, FMaxZoom);
    SetZoom(FZoom);
}

void TTileMap::SetZoom(int Value)
{
    const int Clamped = std::clamp(Value, FMinZoom, FMaxZoom);
    if (Clamped == FZoom)
        return;
    FZoom = Clamped;
    LayerChanged();
}

void TTileMap::SetLatitude(double Value)
{
    SetCenter(Value, FLongitude);
}

void TTileMap::SetLongitude(double Value)
{
    SetCenter(FLatitude, Value);
}

void TTileMap::SetCenter(double Lat, double Lng)
{
    if (!std::isfinite(Lat) || !std::isfinite(Lng)) {
        qWarning().noquote() << QStringLiteral("Map centre refused: %1, %2 is not a position.").arg(QString::number(Lat), QString::number(Lng));
        return;
    }
    FLatitude = std::clamp(Lat, -MaxLatitude, MaxLatitude);
    FLongitude = NormalizeLongitude(Lng);
    LayerChanged();
}

QPointF TTileMap::CenterWorld() const
{
    return LatLngToWorld(FLatitude, FLongitude, FZoom);
}

void TTileMap::SetCenterWorld(const QPointF& World)
{
    const double Size = WorldSize(FZoom);
    const QPointF Clamped(World.x(), std::clamp(World.y(), 0.0, Size));
    double Lat = 0.0, Lng = 0.0;
    WorldToLatLng(Clamped, FZoom, Lat, Lng);
    SetCenter(Lat, Lng);
}

QPointF TTileMap::LatLngToPixel(double Lat, double Lng) const
{
    const QPointF Center = CenterWorld();
    QPointF World = LatLngToWorld(Lat, Lng, FZoom);
    // The copy of the world nearest the centre.
    const double Size = WorldSize(FZoom);
    World.rx() -= std::round((World.x() - Center.x()) / Size) * Size;
    return World - Center + QPointF(width() / 2.0, height() / 2.0);
}

void TTileMap::PixelToLatLng(const QPointF& Pixel, double& Lat, double& Lng) const
{
    const QPointF World = CenterWorld() + Pixel - QPointF(width() / 2.0, height() / 2.0);
    WorldToLatLng(World, FZoom, Lat, Lng);
}

double TTileMap::Distance(double Lat1, double Lng1, double Lat2, double Lng2)
{
    return WebMercator::Distance(Lat1, Lng1, Lat2, Lng2);
}

void TTileMap::ZoomAt(int NewZoom, const QPointF& Pixel)
{
    const int Target = std::clamp(NewZoom, FMinZoom, FMaxZoom);
    if (Target == FZoom)
        return;
    double Lat = 0.0, Lng = 0.0;
    PixelToLatLng(Pixel, Lat, Lng);
    FZoom = Target;
    // Put (Lat, Lng) back under Pixel at the new zoom.
    const QPointF Anchor = LatLngToWorld(Lat, Lng, FZoom);
    SetCenterWorld(Anchor - (Pixel - QPointF(width() / 2.0, height() / 2.0)));
}

void TTileMap::PinchZoom(double ScaleFactor, const QPointF& Pixel)
{
    if (!(ScaleFactor > 0.0) || !std::isfinite(ScaleFactor))
        return;
    const int Levels = static_cast<int>(std::lround(std::log2(ScaleFactor)));
    if (Levels != 0)
        ZoomAt(FZoom + Levels, Pixel);
}

// ---- shapes ----

TMapShapeGroup* TTileMap::Group(const QString& Name)
{
    for (const auto& G : FGroups)
        if (G->Name() == Name)
            return G.get();
    FGroups.push_back(std::make_unique<TMapShapeGroup>(Name, this));
    return FGroups.back().get();
}

void TTileMap::BeginUpdate()
{
    ++FUpdateCount;
}

void TTileMap::EndUpdate()
{
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0)
        update();
}

void TTileMap::ShapesChanged()
{
    // The shapes under the mouse may be gone; they are looked up again at the
    // next move, and the tool tip of a polygon that may be gone is dropped.
    FLastHovered = nullptr;
    FLastHoveredMarker = nullptr;
    setToolTip(QString());
    if (FUpdateCount == 0)
        update();
}

QPolygonF TTileMap::PolygonPixels(const TMapPolygon& Polygon) const
{
    QPolygonF Pixels;
    if (Polygon.Points().empty())
        return Pixels;
    // The whole outline follows its first point's copy of the world, so that
    // it is not torn apart at the world's edge.
    const QPointF First = Polygon.Points().front();
    const QPointF Offset = LatLngToPixel(First.y(), First.x()) - LatLngToWorld(First.y(), First.x(), FZoom);
    Pixels.reserve(static_cast<int>(Polygon.Points().size()));
    for (const QPointF& P : Polygon.Points())
        Pixels << LatLngToWorld(P.y(), P.x(), FZoom) + Offset;
    return Pixels;
}

TMapPolygon* TTileMap::PolygonAt(const QPointF& Pixel, bool ClickableOnly) const
{
    for (auto G = FGroups.rbegin(); G != FGroups.rend(); ++G) {
        if (!(*G)->Visible())
            continue;
        for (int I = (*G)->PolygonCount() - 1; I >= 0; --I) {
            TMapPolygon* P = (*G)->Polygon(I);
            if (P->Visible() && (!ClickableOnly || P->Clickable())
                && PolygonPixels(*P).containsPoint(Pixel, Qt::OddEvenFill))
                return P;
        }
    }
    return nullptr;
}

std::vector<TMapMarker*> TTileMap::MarkersInPaintOrder() const
{
    std::vector<TMapMarker*> Markers;
    for (const auto& G : FGroups) {
        if (!G->Visible())
            continue;
        for (int I = 0; I < G->MarkerCount(); ++I)
            if (G->Marker(I)->Visible())
                Markers.push_back(G->Marker(I));
    }
    std::stable_sort(Markers.begin(), Markers.end(),
                     [](const TMapMarker* A, const TMapMarker* B) { return A->ZIndex() < B->ZIndex(); });
    return Markers;
}

QRectF TTileMap::MarkerRect(const TMapMarker& Marker) const
{
    const bool Sized = Marker.Width() > 0 && Marker.Height() > 0;
    const double Width = Sized ? Marker.Width() : DefaultMarkerSize;
    const double Height = Sized ? Marker.Height() : DefaultMarkerSize;
    const QPointF At = LatLngToPixel(Marker.Latitude(), Marker.Longitude());
    return {At.x() - Width / 2.0, At.y() - Height / 2.0, Width, Height};
}

TMapMarker* TTileMap::MarkerAt(const QPointF& Pixel, bool ClickableOnly) const
{
    const std::vector<TMapMarker*> Markers = MarkersInPaintOrder();
    for (auto M = Markers.rbegin(); M != Markers.rend(); ++M)
        if ((!ClickableOnly || (*M)->Clickable()) && MarkerRect(**M).contains(Pixel))
            return *M;
    return nullptr;
}

void TTileMap::Click(const QPointF& Pixel)
{
    // Markers lie over polygons, so a clickable marker is asked first. The
    // handler is copied before it runs: it may free its own shape.
    if (TMapMarker* Marker = MarkerAt(Pixel, true)) {
        if (const TOnMarkerClick Handler = Marker->OnClick)
            Handler(Marker);
        return;
    }
    if (TMapPolygon* Polygon = PolygonAt(Pixel, true)) {
        if (const TOnPolygonClick Handler = Polygon->OnClick)
            Handler(Polygon);
        return;
    }
    if (OnMapClick) {
        double Lat = 0.0, Lng = 0.0;
        PixelToLatLng(Pixel, Lat, Lng);
        OnMapClick(Lat, Lng);
    }
}

// ---- painting ----

void TTileMap::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    Painter.fillRect(rect(), BackgroundColor);
    if (FActive) {
        const std::vector<TVisibleTile> Tiles = VisibleTiles();
        PaintLayer(Painter, *FBase, Tiles, true);
        for (const auto& Overlay : FOverlays)
            if (Overlay->ShowsAt(FZoom))
                PaintLayer(Painter, *Overlay, Tiles, false);
    }
    PaintShapes(Painter);
}

void TTileMap::PaintLayer(QPainter& Painter, const TTileLayer& Layer, const std::vector<TVisibleTile>& Tiles,
                          bool Placeholders) const
{
    for (const TVisibleTile& T : Tiles) {
        const QString Key = Layer.TileKey(FZoom, T.X, T.Y);
        const QImage Picture = FFetcher->Image(Key);
        const QRect Target(T.At, QSize(TileSize, TileSize));
        if (!Picture.isNull()) {
            // A tile of the usual size is copied as it is, without scaling.
            if (Picture.size() == Target.size())
                Painter.drawImage(Target.topLeft(), Picture);
            else
                Painter.drawImage(Target, Picture);
            continue;
        }
        if (!Placeholders)
            continue;
        // Placeholder: a plain square while awaited, a hatched one after a failure.
        const bool Failed = FFetcher->State(Key) == TTileState::tsFailed;
        Painter.fillRect(Target, Failed ? FailedTileColor : LoadingTileColor);
        if (Failed)
            Painter.fillRect(Target, QBrush(QColor(0xB0, 0xB0, 0xB0), Qt::BDiagPattern));
        Painter.setPen(QPen(QColor(0xD0, 0xD0, 0xCC), 1));
        Painter.drawRect(Target.adjusted(0, 0, -1, -1));
    }
}

void TTileMap::PaintShapes(QPainter& Painter) const
{
    Painter.setRenderHint(QPainter::Antialiasing);
    const TMapPolygon* Hovered = FHovering ? PolygonAt(FHoverPos) : nullptr;
    for (const auto& G : FGroups) {
        if (!G->Visible())
            continue;
        for (int I = 0; I < G->PolygonCount(); ++I) {
            const TMapPolygon* P = G->Polygon(I);
            if (!P->Visible() || P->Points().size() < 2)
                continue;
            QColor Fill = P->FillColor();
            Fill.setAlphaF(static_cast<float>(Fill.alphaF() * P->FillOpacity()));
            const QColor Border = P == Hovered ? P->HoverColor() : P->BorderColor();
            Painter.setBrush(Fill);
            Painter.setPen(P->BorderWidth() > 0.0 ? QPen(Border, P->BorderWidth()) : QPen(Qt::NoPen));
            Painter.drawPolygon(PolygonPixels(*P), Qt::OddEvenFill);
        }
    }
    const TMapMarker* HoveredMarker = FHovering ? MarkerAt(FHoverPos) : nullptr;
    for (const TMapMarker* M : MarkersInPaintOrder()) {
        const QRectF Target = MarkerRect(*M);
        Painter.save();
        if (M->Rotation() != 0.0) {
            Painter.translate(Target.center());
            Painter.rotate(M->Rotation());
            Painter.translate(-Target.center());
        }
        if (!M->Picture().isNull()) {
            Painter.drawImage(Target, M->Picture());
        } else {
            Painter.setPen(Qt::NoPen);
            Painter.setBrush(M == HoveredMarker ? M->HoverColor() : M->Color());
            Painter.drawEllipse(Target);
        }
        Painter.restore();
    }
}

// ---- input ----

void TTileMap::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    LayerChanged();
}

void TTileMap::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(Event);
        return;
    }
    FPressed = true;
    FDragging = false;
    FPressPos = Event->position();
    FPressCenterWorld = CenterWorld();
}

void TTileMap::mouseMoveEvent(QMouseEvent* Event)
{
    FHoverPos = Event->position();
    FHovering = true;
    if (FPressed) {
        const QPointF Delta = Event->position() - FPressPos;
        if (!FDragging && Delta.manhattanLength() >= QApplication::startDragDistance())
            FDragging = true;
        if (FDragging)
            SetCenterWorld(FPressCenterWorld - Delta);
    } else {
        const TMapPolygon* Hovered = PolygonAt(FHoverPos);
        const TMapMarker* HoveredMarker = MarkerAt(FHoverPos);
        if (Hovered != FLastHovered || HoveredMarker != FLastHoveredMarker) {
            FLastHovered = Hovered;
            FLastHoveredMarker = HoveredMarker;
            setToolTip(Hovered && Hovered->ShowHint() ? Hovered->Hint() : QString());
            update();
        }
    }
}

void TTileMap::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton || !FPressed) {
        QWidget::mouseReleaseEvent(Event);
        return;
    }
    FPressed = false;
    const bool WasClick = !FDragging && !FDoubleClicked;
    FDragging = false;
    FDoubleClicked = false;
    if (WasClick)
        Click(Event->position());
}

void TTileMap::mouseDoubleClickEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(Event);
        return;
    }
    // The release that follows belongs to the double click, not to a new click.
    FPressed = true;
    FDoubleClicked = true;
    ZoomAt(FZoom + 1, Event->position());
}

void TTileMap::wheelEvent(QWheelEvent* Event)
{
    FWheelDelta += Event->angleDelta().y();
    const int Levels = FWheelDelta / 120;
    if (Levels != 0) {
        FWheelDelta -= Levels * 120;
        ZoomAt(FZoom + Levels, Event->position());
    }
    Event->accept();
}

void TTileMap::leaveEvent(QEvent* Event)
{
    FHovering = false;
    FLastHovered = nullptr;
    FLastHoveredMarker = nullptr;
    setToolTip(QString());
    update();
    QWidget::leaveEvent(Event);
}

bool TTileMap::event(QEvent* Event)
{
    if (Event->type() == QEvent::Gesture)
        return GestureEvent(static_cast<QGestureEvent*>(Event));
    return QWidget::event(Event);
}

bool TTileMap::GestureEvent(QGestureEvent* Event)
{
    auto* Pinch = static_cast<QPinchGesture*>(Event->gesture(Qt::PinchGesture));
    if (!Pinch)
        return false;
    Event->accept(Pinch);
    if (Pinch->state() == Qt::GestureFinished) {
        // A pinch cancels the drag its first finger started.
        FPressed = false;
        FDragging = false;
        PinchZoom(Pinch->totalScaleFactor(), mapFromGlobal(Pinch->centerPoint()));
    }
    return true;
}
