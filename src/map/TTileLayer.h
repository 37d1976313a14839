// One layer of map tiles: where its tiles come from (a tile-name callback giving
// the address of tile z/x/y), their format, their zoom range and where they are
// kept on disk.
#pragma once
#include <QString>
#include <functional>

class TTileMap;

enum class TTileFormat { tfJPEG, tfPNG };

// Address of tile (x, y, z); an empty text means "no such tile".
using TTileNameCallback = std::function<QString(int x, int y, int z)>;

class TTileLayer {
public:
    static constexpr int DefaultDaysInCache = 30;

    explicit TTileLayer(QString AName, TTileMap* AMap = nullptr);
    TTileLayer(const TTileLayer&) = delete;
    TTileLayer& operator=(const TTileLayer&) = delete;

    const QString& Name() const { return FName; }
    void SetName(const QString& Value);

    const TTileNameCallback& TileName() const { return FTileName; }
    void SetTileName(TTileNameCallback Value);

    TTileFormat Format() const { return FFormat; }
    void SetFormat(TTileFormat Value);
    // File extension of the format: "jpg" or "png".
    QString Extension() const;

    // Zoom levels at which the layer shows (an overlay's own range; the map's
    // base layer follows the map's limits instead).
    int MinZoom() const { return FMinZoom; }
    int MaxZoom() const { return FMaxZoom; }
    void SetMinZoom(int Value);
    void SetMaxZoom(int Value);
    bool ShowsAt(int Zoom) const { return Zoom >= FMinZoom && Zoom <= FMaxZoom; }

    // Folder below which tiles are kept (empty: memory only), and how many days a
    // kept tile is used before it is fetched again.
    const QString& LocalCache() const { return FLocalCache; }
    void SetLocalCache(const QString& Value);
    int DaysInCache() const { return FDaysInCache; }
    void SetDaysInCache(int Value);

    // The cache file of tile z/x/y: <cache>/<name>/<z>/<x>/<y>.<ext>; empty
    // without a cache folder. Characters of the name that could leave the
    // folder are replaced by "_".
    QString CacheFileName(int z, int x, int y) const;
    // The memory key of tile z/x/y: the layer name and its numbers.
    QString TileKey(int z, int x, int y) const;
    // The callback's address, or empty without a callback.
    QString TileUrl(int x, int y, int z) const;

private:
    void Changed();

    QString FName;
    TTileMap* FMap;
    TTileNameCallback FTileName;
    TTileFormat FFormat = TTileFormat::tfPNG;
    int FMinZoom = 0;
    int FMaxZoom = 24;
    QString FLocalCache;
    int FDaysInCache = DefaultDaysInCache;
};
