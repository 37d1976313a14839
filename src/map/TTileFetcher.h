// Brings map tiles into memory: from the cache folder when a fresh copy is on
// disk, otherwise over HTTP with a fixed number of requests at a time. Runs on
// the thread that owns it (the UI thread) and never blocks on the network;
// fetched tiles are written to their cache file. A tile that fails is marked
// failed and asked again once the retry delay has passed, while still wanted.
#pragma once
#include <QCache>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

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

    explicit TTileFetcher(QObject* Parent = nullptr);
    ~TTileFetcher() override;

    // Requests running at once (at least 1).
    int MaxConcurrent() const { return FMaxConcurrent; }
    void SetMaxConcurrent(int Value);
    int RetryDelayMs() const { return FRetryDelayMs; }
    void SetRetryDelayMs(int Value);

    // The tiles wanted now, most useful first: kept copies are read from disk
    // at once, the others are queued for fetching. Tiles queued earlier and not
    // wanted any more leave the queue (requests already sent complete).
    void Want(const std::vector<TTileRequest>& Tiles);
    // Empties the queue and forgets the wanted tiles (no further fetching).
    void Stop();

    // The tile's picture, or a null image when it is not in memory.
    QImage Image(const QString& Key) const;
    TTileState State(const QString& Key) const;
    int RunningRequests() const { return static_cast<int>(FRunning.size()); }

signals:
    // A tile arrived or failed; the map repaints.
    void TilesChanged();

private:
    void Pump();
    void Start(const TTileRequest& Tile);
    void Finished(QNetworkReply* Reply, const TTileRequest& Tile);
    void Failed(const TTileRequest& Tile, const QString& Reason);
    bool ReadCacheFile(const TTileRequest& Tile, bool& Fresh);
    void WriteCacheFile(const TTileRequest& Tile, const QByteArray& Data);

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
    QElapsedTimer FClock;
    QTimer FRetryTimer;
};
