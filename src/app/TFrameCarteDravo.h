// The map frame: the tile map with the system's two tile sources (its own
// tiles, and ArcGIS imagery with a places overlay), their caches beside the
// executable, the zoom limits of each source, two columns of buttons over the
// map and a compass. It stays inactive (no tile loading) until its owner sets
// active.
#pragma once
#include "TTileMap.h"
#include <QWidget>
#include <functional>

class TMapButton;
class TCompassCircle;
class TNorthPointer;

// A search request of the frame's buttons (no arguments).
using TAjoutPoint = std::function<void()>;

class TFrameCarteDravo : public QWidget {
    Q_OBJECT
public:
    // Where the own tiles come from unless told otherwise: the application
    // server's host.
    static inline const QString DefaultTileServerHost = QStringLiteral("localhost");
    static constexpr int DefaultTileServerPort = 9000;
    // The ArcGIS Online host of the places overlay.
    static inline const QString ArcGisOnlineHost = QStringLiteral("services.arcgisonline.com");
    // Cache folders, below the cache base folder (the executable's folder).
    static inline const QString CacheFolderStandard = QStringLiteral("cachel");
    static inline const QString CacheFolderArcGIS = QStringLiteral("cachearc");
    // The places overlay layer's name.
    static inline const QString OverlayName = QStringLiteral("World_Places_Tile");
    // Cached tiles in effect never expire.
    static constexpr int DaysInCacheStandard = 300000;
    static constexpr int MinZoomLevel = 8;
    static constexpr int MaxZoomStandard = 15;
    static constexpr int MaxZoomArcGIS = 20;
    static constexpr int OverlayMinZoom = 2;
    static constexpr int OverlayMaxZoom = 18;
    static constexpr double StartLatitude = 44.37;
    static constexpr double StartLongitude = 4.23;
    static constexpr int StartZoom = 8;
    static constexpr int TileThreads = 4;
    // Geometry of the button columns.
    static constexpr int RightColumnWidth = 110;
    static constexpr int ColumnMargin = 5;
    static constexpr int RightCellWidth = 50;
    static constexpr int RightCellHeight = 65;
    static constexpr int RightCellMinHeight = 44;   // on a low map
    static constexpr int LeftCellWidth = 50;
    static constexpr int LeftCellHeight = 60;

    explicit TFrameCarteDravo(QWidget* AOwner = nullptr);
    ~TFrameCarteDravo() override;

    // ---- tile sources ----
    // Switches the map to the own tiles ("OSM", JPEG, cache "cachel").
    void TuilesStandard();
    bool TuilesArcGIS() const { return FTuilesArcGIS; }
    // True: ArcGIS imagery with the places overlay, cache "cachearc", zoom up
    // to 20. False: the own tiles, zoom 8 to 15.
    void SetTuilesArcGIS(bool Value);
    // The places overlay while the ArcGIS tiles are on; null otherwise.
    TTileLayer* OverlayTiles() const { return FOverlayTiles; }

    // Tile-name callbacks: they only format a text from their arguments.
    // Own tile x, y at zoom z: "<tile server>/osm/z/x/y".
    void OnMapServerTilePath(QString& FileName, int x, int y, int z) const;
    // Overlay tile x, y at zoom z: ".../MapServer/tile/z/y/x.png" (row first).
    void GetArcGisPlacesTile(QString& FileName, int x, int y, int z) const;

    // The own tile server: "http://host:port". Set to the application
    // server's host (a name or an IPv4 or IPv6 address, kept in lower case);
    // an empty host, a host carrying anything else (a port, a path, a space)
    // or a port outside 1..65535 is refused (EArgumentException).
    QString TileServerHost() const { return FTileServerHost; }
    int TileServerPort() const { return FTileServerPort; }
    QString TileServerAddress() const;
    void SetTileServer(const QString& Host, int Port);

    // Folder holding "cachel" and "cachearc": the executable's folder unless
    // set (an empty text brings back the executable's folder). The current
    // source and its overlay move to the new place at once.
    QString CacheBaseFolder() const { return FCacheBaseFolder; }
    void SetCacheBaseFolder(const QString& Folder);
    QString CacheFolder(const QString& Name) const;

    // ---- activity and events ----
    bool getActive() const;
    void SetActive(bool Value);

    const TOnMapClick& OnMapClick() const { return FOnMapClick; }
    void SetOnMapClick(TOnMapClick Value) { FOnMapClick = std::move(Value); }
    const TAjoutPoint& OnRechercheCommune() const { return FOnRechercheCommune; }
    void SetOnRechercheCommune(TAjoutPoint Value) { FOnRechercheCommune = std::move(Value); }
    const TAjoutPoint& OnRechercheLieuxDits() const { return FOnRechercheLieuxDits; }
    void SetOnRechercheLieuxDits(TAjoutPoint Value) { FOnRechercheLieuxDits = std::move(Value); }

    // ---- handlers ----
    // The map's click handler: hands the position to OnMapClick when set.
    void MapMapClick(QObject* Sender, double Lat, double Lng);
    void btZoomInClick(QObject* Sender);
    void btZoomOutClick(QObject* Sender);
    void btTuilesArcGISClick(QObject* Sender);
    void btTuilesSTDClick(QObject* Sender);
    void btRechercheClick(QObject* Sender);
    void btLieuxDitsClick(QObject* Sender);

    // ---- components ----
    TTileMap* Map;
    TMapButton* btTuilesArcGIS;
    TMapButton* btTuilesSTD;
    TMapButton* btZoomIn;
    TMapButton* btZoomOut;
    TMapButton* btRecherche;
    TMapButton* btLieuxDits;
    TCompassCircle* CercleBoussole;
    TNorthPointer* PointeurNord;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    // AAction: what the button does (its accessible name and hint).
    TMapButton* MakeButton(const QString& Name, const QString& Caption, int ImageIndex, const QString& AAction);
    void PlaceComponents();
    // The cache folder of the current source, given to the map and overlay.
    void ApplyCacheFolder();

    bool FTuilesArcGIS = false;
    TTileLayer* FOverlayTiles = nullptr;
    TOnMapClick FOnMapClick;
    TAjoutPoint FOnRechercheCommune;
    TAjoutPoint FOnRechercheLieuxDits;
    QString FTileServerHost = DefaultTileServerHost;
    int FTileServerPort = DefaultTileServerPort;
    QString FCacheBaseFolder;
};
