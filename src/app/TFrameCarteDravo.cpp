/*
 * Builds the map frame and switches its tiles between the own tile server and ArcGIS imagery with
 * a places overlay. The constructor creates a tile map that fills the frame, then the buttons and
 * compass over it, and wires each button to its handler. It then sets the standard source, its
 * zoom range and the start view, and places everything; PlaceComponents runs again on each resize.
 * SetTuilesArcGIS, SetTileServer and SetCacheBaseFolder share FTuilesArcGIS, FOverlayTiles and the
 * cache base folder, so the current source's cache follows a change of folder. Clicks and search
 * requests leave the frame only through the callbacks its owner sets, and only when they are set.
 */
#include "TFrameCarteDravo.h"
#include "DataPath.h"
#include "Exception.h"
#include "TMapButton.h"
#include "TMapCompass.h"
#include "TModStyleDravo.h"
#include <QDir>
#include <QUrl>

#include <algorithm>

TFrameCarteDravo::TFrameCarteDravo(QWidget* AOwner)
    : QWidget(AOwner), FCacheBaseFolder(DataPath())
{
    setObjectName(QStringLiteral("FrameCarteDravo"));
    // Room for the buttons' columns (the right one down to the zoom's last
    // slot, its cells at their smallest): a smaller map would leave them
    // outside the window.
    setMinimumSize(ColumnMargin + LeftCellWidth + RightColumnWidth,
                   ColumnMargin + TCompassCircle::Diameter + 6 * RightCellMinHeight + ColumnMargin);

    // The map is created before the buttons and compass, which are its siblings; PlaceComponents
    // raises them above it.
    Map = new TTileMap(this);
    Map->setObjectName(QStringLiteral("Map"));
    Map->SetTileThreads(TileThreads);
    // The lambda captures this; the destructor clears it so the map cannot call into a frame being
    // destroyed.
    Map->OnMapClick = [this](double Lat, double Lng) { MapMapClick(Map, Lat, Lng); };

    // Both tile buttons take right slot 1; SetTuilesArcGIS shows just one of them, the one that
    // switches to the other source.
    btTuilesArcGIS = MakeButton(QStringLiteral("btTuilesArcGIS"), QStringLiteral("Tuiles ArcGIS"), ImageList2Index::Gps,
                                QStringLiteral("Passer aux tuiles ArcGIS"));
    btTuilesSTD = MakeButton(QStringLiteral("btTuilesSTD"), QStringLiteral("Tuiles STD"), ImageList2Index::Gps,
                             QStringLiteral("Passer aux tuiles standard"));
    btZoomIn = MakeButton(QStringLiteral("btZoomIn"), QString(), ImageList2Index::Add, QStringLiteral("Zoom avant"));
    btZoomOut = MakeButton(QStringLiteral("btZoomOut"), QString(), ImageList2Index::NavigateMinus,
                           QStringLiteral("Zoom arrière"));
    btRecherche = MakeButton(QStringLiteral("btRecherche"), QString(), ImageList2Index::DocumentFind,
                             QStringLiteral("Rechercher une commune"));
    // -1 gives this button no icon (MakeButton sets one only for a non-negative index), so its
    // caption is all it shows.
    btLieuxDits = MakeButton(QStringLiteral("btLieuxDits"), QStringLiteral("L.D."), -1,
                             QStringLiteral("Rechercher un lieu-dit"));
    // Each handler gets its own button as Sender; none of the handlers shown here reads it.
    connect(btTuilesArcGIS, &QAbstractButton::clicked, this, [this] { btTuilesArcGISClick(btTuilesArcGIS); });
    connect(btTuilesSTD, &QAbstractButton::clicked, this, [this] { btTuilesSTDClick(btTuilesSTD); });
    connect(btZoomIn, &QAbstractButton::clicked, this, [this] { btZoomInClick(btZoomIn); });
    connect(btZoomOut, &QAbstractButton::clicked, this, [this] { btZoomOutClick(btZoomOut); });
    connect(btRecherche, &QAbstractButton::clicked, this, [this] { btRechercheClick(btRecherche); });
    connect(btLieuxDits, &QAbstractButton::clicked, this, [this] { btLieuxDitsClick(btLieuxDits); });

    CercleBoussole = new TCompassCircle(this);
    CercleBoussole->setObjectName(QStringLiteral("CercleBoussole"));
    // The pointer is a child of the circle and moves with it. Centring offsets it by (Diameter -
    // PointerWidth) / 2 across and (Diameter - PointerHeight) / 2 down.
    PointeurNord = new TNorthPointer(CercleBoussole);
    PointeurNord->setObjectName(QStringLiteral("PointeurNord"));
    PointeurNord->move((TCompassCircle::Diameter - TNorthPointer::PointerWidth) / 2,
                       (TCompassCircle::Diameter - TNorthPointer::PointerHeight) / 2);

    // The standard source, zoom 8 to 15 and the start view at zoom 8. The closing
    // SetTuilesArcGIS(false) shows the ArcGIS button, hides the STD one and applies the standard
    // source once more.
    TuilesStandard();
    Map->SetMaxZoom(MaxZoomStandard);
    Map->SetMinZoom(MinZoomLevel);
    Map->SetCenter(StartLatitude, StartLongitude);
    Map->SetZoom(StartZoom);
    SetTuilesArcGIS(false);

    // An initial size so that PlaceComponents has a width and height to lay the columns against.
    resize(640, 480);
    PlaceComponents();
}

TFrameCarteDravo::~TFrameCarteDravo()
{
    // The map's callbacks point back to this frame: stop them before the
    // frame's members go.
    Map->OnMapClick = nullptr;
    // An inactive map loads no tiles, so no tile-name callback runs against the frame after this.
    Map->SetActive(false);
}

TMapButton* TFrameCarteDravo::MakeButton(const QString& Name, const QString& Caption, int ImageIndex,
                                         const QString& AAction)
{
    auto* Button = new TMapButton(this);
    Button->setObjectName(Name);
    Button->setText(Caption);
    // What the button does, for screen readers and as its hint: a picture
    // (or "L.D.") says little.
    Button->setAccessibleName(AAction);
    Button->setToolTip(AAction);
    // A negative index means no icon.
    if (ImageIndex >= 0)
        Button->setIcon(CreateModStyleDravo()->ImageList2->Icon(ImageIndex));
    return Button;
}

// ---- tile sources ----

void TFrameCarteDravo::TuilesStandard()
{
    // The tile-name callback runs once per tile and reads the host and port current at that
    // moment, so SetTileServer takes effect without setting the source again.
    Map->SetTileSource(
        QStringLiteral("OSM"),
        [this](int x, int y, int z) {
            QString FileName;
            OnMapServerTilePath(FileName, x, y, z);
            return FileName;
        },
        TTileFormat::tfJPEG);
    Map->SetDaysInCache(DaysInCacheStandard);
    Map->SetLocalCache(CacheFolder(CacheFolderStandard));
}

void TFrameCarteDravo::SetTuilesArcGIS(bool Value)
{
    // The flag is set first: ApplyCacheFolder reads it to pick the cache folder.
    FTuilesArcGIS = Value;
    btTuilesArcGIS->setVisible(!Value);
    btTuilesSTD->setVisible(Value);
    // One overlay at most: switching on again replaces the overlay instead of
    // stacking a second one that would never be removed.
    if (FOverlayTiles) {
        // The removed layer is no longer reachable through FOverlayTiles, so OverlayTiles()
        // reports null until a new overlay exists.
        Map->RemoveOverlayTileLayer(FOverlayTiles);
        FOverlayTiles = nullptr;
    }
    if (Value) {
        Map->SetLocalCache(CacheFolder(CacheFolderArcGIS));
        Map->SetArcGisWorldImagery();
        // The overlay gets no cache folder here; ApplyCacheFolder gives it the current folder when
        // the base folder changes later.
        FOverlayTiles = Map->AddOverlayTileLayer(OverlayName);
        FOverlayTiles->SetMaxZoom(OverlayMaxZoom);
        FOverlayTiles->SetMinZoom(OverlayMinZoom);
        FOverlayTiles->SetFormat(TTileFormat::tfPNG);
        FOverlayTiles->SetTileName([this](int x, int y, int z) {
            QString FileName;
            GetArcGisPlacesTile(FileName, x, y, z);
            return FileName;
        });
        // Only the maximum changes; the minimum stays at 8, as the constructor or the standard
        // branch left it.
        Map->SetMaxZoom(MaxZoomArcGIS);
    } else {
        // Puts back the standard source and its cache, then the zoom range 8 to 15.
        TuilesStandard();
        Map->SetMaxZoom(MaxZoomStandard);
        Map->SetMinZoom(MinZoomLevel);
    }
}

void TFrameCarteDravo::OnMapServerTilePath(QString& FileName, int x, int y, int z) const
{
    FileName = TileServerAddress() + QString::asprintf("/osm/%d/%d/%d", z, x, y);
}

void TFrameCarteDravo::GetArcGisPlacesTile(QString& FileName, int x, int y, int z) const
{
    // Row before column: z = 8, x = 10, y = 20 gives ".../MapServer/tile/8/20/10.png".
    FileName = QStringLiteral("http://") + ArcGisOnlineHost +
               QString::asprintf("/ArcGIS/rest/services/Reference/World_Boundaries_and_Places/MapServer/tile/%d/%d/%d.png",
                                 z, y, x);
}

QString TFrameCarteDravo::TileServerAddress() const
{
    // An IPv6 literal goes in brackets in an address.
    const QString Host = FTileServerHost.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(FTileServerHost)
                                                                     : FTileServerHost;
    return QStringLiteral("http://%1:%2").arg(Host, QString::number(FTileServerPort));
}

void TFrameCarteDravo::SetTileServer(const QString& Host, int Port)
{
    // A host name, an IPv4 address or an IPv6 address (bracketed or not); a
    // port, path, user or any character an address cannot carry in its host
    // part is refused, so the tile addresses always stay well formed.
    QUrl Checked;
    Checked.setScheme(QStringLiteral("http"));
    // StrictMode makes an invalid host leave the URL invalid instead of being repaired; QUrl also
    // lower-cases a name and unbrackets an IPv6 literal.
    Checked.setHost(Host.trimmed(), QUrl::StrictMode);
    if (!Checked.isValid() || Checked.host().isEmpty())
        throw EArgumentException(QStringLiteral("The tile server host \"%1\" is not a host name.").arg(Host));
    // The host is checked before the port, so a call with both wrong reports the host.
    if (Port < 1 || Port > 65535)
        throw EArgumentException(QStringLiteral("The tile server port %1 is outside 1 to 65535.").arg(Port));
    // Both values are stored only after both checks pass, so a refused call leaves the previous
    // server in use.
    FTileServerHost = Checked.host();
    FTileServerPort = Port;
    // Tiles already shown stay; the ones still wanted are asked at the new place.
    Map->LayerChanged();
}

void TFrameCarteDravo::SetCacheBaseFolder(const QString& Folder)
{
    // An empty folder brings back DataPath(), the default the constructor set.
    FCacheBaseFolder = Folder.isEmpty() ? DataPath() : Folder;
    ApplyCacheFolder();
}

QString TFrameCarteDravo::CacheFolder(const QString& Name) const
{
    // QDir::filePath joins the two parts: a base of "/data" and "cachel" give "/data/cachel".
    return QDir(FCacheBaseFolder).filePath(Name);
}

void TFrameCarteDravo::ApplyCacheFolder()
{
    // Only the current source's cache moves now; the other source computes its folder from
    // FCacheBaseFolder when it is switched on.
    const QString Folder = CacheFolder(FTuilesArcGIS ? CacheFolderArcGIS : CacheFolderStandard);
    Map->SetLocalCache(Folder);
    if (FOverlayTiles)
        FOverlayTiles->SetLocalCache(Folder);
}

// ---- activity and handlers ----

bool TFrameCarteDravo::getActive() const
{
    return Map->Active();
}

void TFrameCarteDravo::SetActive(bool Value)
{
    Map->SetActive(Value);
}

void TFrameCarteDravo::MapMapClick(QObject*, double Lat, double Lng)
{
    if (FOnMapClick)
        FOnMapClick(Lat, Lng);
}

void TFrameCarteDravo::btZoomInClick(QObject*)
{
    // The strict test keeps the zoom within the limit: on standard tiles at 15, the click does
    // nothing.
    if (Map->Zoom() < Map->MaxZoom())
        Map->SetZoom(Map->Zoom() + 1);
}

void TFrameCarteDravo::btZoomOutClick(QObject*)
{
    // The same test at the low end: at 8 the click does nothing.
    if (Map->MinZoom() < Map->Zoom())
        Map->SetZoom(Map->Zoom() - 1);
}

void TFrameCarteDravo::btTuilesArcGISClick(QObject*)
{
    SetTuilesArcGIS(true);
}

void TFrameCarteDravo::btTuilesSTDClick(QObject*)
{
    SetTuilesArcGIS(false);
}

void TFrameCarteDravo::btRechercheClick(QObject*)
{
    if (FOnRechercheCommune)
        FOnRechercheCommune();
}

void TFrameCarteDravo::btLieuxDitsClick(QObject*)
{
    if (FOnRechercheLieuxDits)
        FOnRechercheLieuxDits();
}

// ---- layout ----

void TFrameCarteDravo::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    // width() and height() already hold the new size when resizeEvent runs, and PlaceComponents
    // reads them.
    PlaceComponents();
}

void TFrameCarteDravo::PlaceComponents()
{
    // The map fills the whole frame; the columns lie over it.
    Map->setGeometry(rect());

    // Right column: the compass on top, then a grid of cells, one button per
    // slot, centred in the column.
    const int RightInner = RightColumnWidth - 2 * ColumnMargin;
    // With a width of 640, RightLeft is 640 - 110 + 5 = 535 and the 50-wide cells start at 535 +
    // (100 - 50) / 2 = 560.
    const int RightLeft = width() - RightColumnWidth + ColumnMargin;
    CercleBoussole->move(RightLeft + (RightInner - TCompassCircle::Diameter) / 2, ColumnMargin);
    const int GridTop = ColumnMargin + TCompassCircle::Diameter;
    // A low map packs the right column's cells so that its last slot stays
    // inside it.
    const int CellHeight =
        std::clamp((height() - GridTop - ColumnMargin) / 6, int(RightCellMinHeight), int(RightCellHeight));
    auto RightSlot = [&](int Slot) {
        return QRect(RightLeft + (RightInner - RightCellWidth) / 2, GridTop + (Slot - 1) * CellHeight,
                     RightCellWidth, CellHeight)
            .adjusted(2, 2, -2, -2);
    };
    auto LeftSlot = [&](int Slot) {
        // The left column has no compass, so its rows start at the margin: slot 2 begins at 5 + 60
        // = 65.
        return QRect(ColumnMargin, ColumnMargin + (Slot - 1) * LeftCellHeight, LeftCellWidth, LeftCellHeight)
            .adjusted(2, 2, -2, -2);
    };
    // The two tile buttons share one cell; only the visible one shows.
    btTuilesArcGIS->setGeometry(RightSlot(1));
    btTuilesSTD->setGeometry(RightSlot(1));
    btZoomIn->setGeometry(RightSlot(5));
    btZoomOut->setGeometry(RightSlot(6));
    btRecherche->setGeometry(LeftSlot(2));
    btLieuxDits->setGeometry(LeftSlot(3));

    // Raised on every placement so that they stay above the map, which covers the whole frame.
    for (QWidget* Over : {static_cast<QWidget*>(CercleBoussole), static_cast<QWidget*>(btTuilesArcGIS),
                          static_cast<QWidget*>(btTuilesSTD), static_cast<QWidget*>(btZoomIn),
                          static_cast<QWidget*>(btZoomOut), static_cast<QWidget*>(btRecherche),
                          static_cast<QWidget*>(btLieuxDits)})
        Over->raise();
}
