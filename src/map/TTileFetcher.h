// Brings map tiles into memory: from the cache folder when a fresh copy is on
// disk, otherwise over HTTP with a fixed number of requests at a time. Lives on
// the thread that owns it (the UI thread) and never blocks it: cache files are
// read and decoded, and fetched tiles decoded and written to their cache file,
// by a small pool of decoding threads, which hand the pictures back through
// the owner's event loop already in the format the painter draws fastest.
// Results for a fetcher that is gone, or for tiles no longer wanted, are
// dropped. A tile that fails is marked failed and asked again once the retry
// delay has passed, while still wanted. Pictures in memory, failed tiles and
// stale tiles are all kept within fixed bounds.
#pragma once
#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
struct TTileDecodeChannel;
struct TDecodedTile;

enum class TTileState { tsNone, tsLoading, tsLoaded, tsFailed };

// One tile the map wants: its memory key, its address, its cache file (empty:
// not kept on disk) and the age in seconds past which the kept copy is fetched
// again.
struct TTileRequest {
    QString Key;
    QString Url;
    QString CacheFile;
    qint64 MaxAgeSeconds = 0;
};

class TTileFetcher : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultRetryDelayMs = 10000;
    static constexpr int DefaultTransferTimeoutMs = 20000;
    // Bytes of decoded pictures kept in memory (512 tiles of 256 x 256: a
    // full-HD view at two layers needs about 110).
    static constexpr qsizetype MemoryCacheBytes = qsizetype(128) * 1024 * 1024;
    // Most failed tiles and stale tiles remembered. Beyond that, failed tiles
    // no longer wanted are forgotten (asked again when next wanted), and stale
    // marks go with their pictures leaving memory.
    static constexpr int MaxFailedTiles = 1024;
    static constexpr int MaxStaleTiles = 1024;

    explicit TTileFetcher(QObject* Parent = nullptr);
    ~TTileFetcher() override;

    // Requests running at once (at least 1).
    int MaxConcurrent() const { return FMaxConcurrent; }
    void SetMaxConcurrent(int Value);
    int RetryDelayMs() const { return FRetryDelayMs; }
    void SetRetryDelayMs(int Value);

    // The tiles wanted now, most useful first: tiles with a cache file are
    // read from it aside, and fetched only when it is missing, damaged or too
    // old (an old copy is shown meanwhile); the others are queued for
    // fetching. Tiles no longer wanted leave the queue and their cache files
    // are not read (requests already sent complete).
    void Want(const std::vector<TTileRequest>& Tiles);
    // Empties the queue, stops reading cache files and forgets the wanted
    // tiles (no further fetching).
    void Stop();

    // The tile's picture, or a null image when it is not in memory.
    QImage Image(const QString& Key) const;
    TTileState State(const QString& Key) const;
    int RunningRequests() const { return static_cast<int>(FRunning.size()); }
    int FailedTiles() const { return static_cast<int>(FFailed.size()); }
    int StaleTiles() const { return static_cast<int>(FStale.size()); }

    // Waits until the decoding threads of every fetcher are idle (or the time
    // is up); answers whether they are.
    static bool WaitForDecodes(int TimeoutMs);

signals:
    // A tile arrived or failed; the map repaints.
    void TilesChanged();

private:
    // A tile being read from its cache file, or decoded after its download,
    // on a decoding thread. Only the result of the current ticket counts.
    struct TDecoding {
        TTileRequest Tile;
        quint64 Ticket = 0;
        bool Downloaded = false;
        std::shared_ptr<std::atomic<bool>> Cancelled;
    };

    void Pump();
    void Start(const TTileRequest& Tile);
    void Finished(QNetworkReply* Reply, const TTileRequest& Tile);
    void Failed(const TTileRequest& Tile, const QString& Reason);
    // Reads the tile's cache file (Data empty) or decodes downloaded Data and
    // keeps it in the cache file, on a decoding thread.
    void StartDecode(const TTileRequest& Tile, const QByteArray& Data);
    // Takes the results the decoding threads handed over.
    void TakeDecoded();
    void Decoded(TDecodedTile& Result);
    void CancelDecode(TDecoding& Entry);
    void KeepImage(const QString& Key, QImage Image);
    void MarkStale(const QString& Key);
    void PruneFailed();

    QNetworkAccessManager* FNetwork;
    int FMaxConcurrent = 4;
    int FRetryDelayMs = DefaultRetryDelayMs;
    QCache<QString, QImage> FImages;
    std::deque<TTileRequest> FQueue;
    QSet<QString> FQueued;
    QHash<QNetworkReply*, TTileRequest> FRunning;
    QSet<QString> FRunningKeys;
    // Tiles shown from a cache copy older than their age limit, to be fetched again.
    QSet<QString> FStale;
    // Failed tiles and the clock time (FClock) from which they may be asked again.
    QHash<QString, qint64> FFailed;
    std::vector<TTileRequest> FWanted;
    QSet<QString> FWantedKeys;
    QHash<QString, TDecoding> FDecoding;
    quint64 FNextTicket = 0;
    // Shared with the decoding tasks, which reach this fetcher only through it.
    std::shared_ptr<TTileDecodeChannel> FChannel;
    QElapsedTimer FClock;
    QTimer FRetryTimer;
};
