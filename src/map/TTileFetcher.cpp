#include "TTileFetcher.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QtDebug>
#include <algorithm>

namespace {
// Tiles kept in memory; a full-screen map at two layers needs about a hundred.
constexpr int MemoryTiles = 600;
}

TTileFetcher::TTileFetcher(QObject* Parent)
    : QObject(Parent), FNetwork(new QNetworkAccessManager(this)), FImages(MemoryTiles)
{
    FClock.start();
    FRetryTimer.setSingleShot(true);
    connect(&FRetryTimer, &QTimer::timeout, this, [this] {
        const std::vector<TTileRequest> Wanted = FWanted;
        Want(Wanted);
    });
}

TTileFetcher::~TTileFetcher()
{
    // Replies are children of the network manager; drop them without letting
    // their finished handlers run into a half-destroyed object.
    for (auto It = FRunning.begin(); It != FRunning.end(); ++It) {
        It.key()->disconnect(this);
        It.key()->abort();
    }
}

void TTileFetcher::SetMaxConcurrent(int Value)
{
    FMaxConcurrent = std::max(Value, 1);
    Pump();
}

void TTileFetcher::SetRetryDelayMs(int Value)
{
    FRetryDelayMs = std::max(Value, 0);
}

void TTileFetcher::Want(const std::vector<TTileRequest>& Tiles)
{
    FWanted = Tiles;
    FQueue.clear();
    FQueued.clear();
    const qint64 Now = FClock.elapsed();
    qint64 NextRetry = -1;
    bool ReadFromDisk = false;
    for (const TTileRequest& Tile : Tiles) {
        if (FRunningKeys.contains(Tile.Key) || FQueued.contains(Tile.Key))
            continue;
        if (FImages.contains(Tile.Key) && !FStale.contains(Tile.Key))
            continue;
        const auto Failure = FFailed.constFind(Tile.Key);
        if (Failure != FFailed.cend() && Failure.value() > Now) {
            if (NextRetry < 0 || Failure.value() < NextRetry)
                NextRetry = Failure.value();
            continue;
        }
        if (!FImages.contains(Tile.Key)) {
            bool Fresh = false;
            if (ReadCacheFile(Tile, Fresh)) {
                ReadFromDisk = true;
                if (Fresh)
                    continue;
                FStale.insert(Tile.Key);
            }
        }
        FQueue.push_back(Tile);
        FQueued.insert(Tile.Key);
    }
    if (NextRetry >= 0 && (!FRetryTimer.isActive() || FRetryTimer.remainingTime() > NextRetry - Now))
        FRetryTimer.start(static_cast<int>(std::max<qint64>(NextRetry - Now, 0)));
    Pump();
    if (ReadFromDisk)
        emit TilesChanged();
}

void TTileFetcher::Stop()
{
    FWanted.clear();
    FQueue.clear();
    FQueued.clear();
    FRetryTimer.stop();
}

QImage TTileFetcher::Image(const QString& Key) const
{
    const QImage* Found = FImages.object(Key);
    return Found ? *Found : QImage();
}

TTileState TTileFetcher::State(const QString& Key) const
{
    if (FImages.contains(Key))
        return TTileState::tsLoaded;
    if (FRunningKeys.contains(Key) || FQueued.contains(Key))
        return TTileState::tsLoading;
    if (FFailed.contains(Key))
        return TTileState::tsFailed;
    return TTileState::tsNone;
}

void TTileFetcher::Pump()
{
    while (static_cast<int>(FRunning.size()) < FMaxConcurrent && !FQueue.empty()) {
        const TTileRequest Tile = FQueue.front();
        FQueue.pop_front();
        FQueued.remove(Tile.Key);
        Start(Tile);
    }
}

void TTileFetcher::Start(const TTileRequest& Tile)
{
    const QUrl Url(Tile.Url, QUrl::StrictMode);
    if (Tile.Url.isEmpty() || !Url.isValid() || Url.scheme().isEmpty()) {
        Failed(Tile, QStringLiteral("no valid tile address \"%1\"").arg(Tile.Url));
        return;
    }
    QNetworkRequest Request(Url);
    Request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("DravoConversations tile map"));
    Request.setTransferTimeout(DefaultTransferTimeoutMs);
    QNetworkReply* Reply = FNetwork->get(Request);
    FRunning.insert(Reply, Tile);
    FRunningKeys.insert(Tile.Key);
    connect(Reply, &QNetworkReply::finished, this, [this, Reply] {
        const TTileRequest Done = FRunning.take(Reply);
        FRunningKeys.remove(Done.Key);
        Reply->deleteLater();
        Finished(Reply, Done);
        Pump();
    });
}

void TTileFetcher::Finished(QNetworkReply* Reply, const TTileRequest& Tile)
{
    if (Reply->error() != QNetworkReply::NoError) {
        Failed(Tile, Reply->errorString());
        return;
    }
    const int Status = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (Status != 0 && Status != 200) {
        Failed(Tile, QStringLiteral("HTTP status %1").arg(Status));
        return;
    }
    const QByteArray Data = Reply->readAll();
    auto Picture = std::make_unique<QImage>();
    if (Data.isEmpty() || !Picture->loadFromData(Data)) {
        // An error page served with status 200 is not a tile and is not kept.
        Failed(Tile, QStringLiteral("the answer is not a picture"));
        return;
    }
    FFailed.remove(Tile.Key);
    FStale.remove(Tile.Key);
    WriteCacheFile(Tile, Data);
    FImages.insert(Tile.Key, Picture.release());
    emit TilesChanged();
}

void TTileFetcher::Failed(const TTileRequest& Tile, const QString& Reason)
{
    qWarning().noquote() << QStringLiteral("Tile %1 (%2) failed: %3").arg(Tile.Key, Tile.Url, Reason);
    FFailed.insert(Tile.Key, FClock.elapsed() + FRetryDelayMs);
    if (!FRetryTimer.isActive() || FRetryTimer.remainingTime() > FRetryDelayMs)
        FRetryTimer.start(FRetryDelayMs);
    emit TilesChanged();
}

bool TTileFetcher::ReadCacheFile(const TTileRequest& Tile, bool& Fresh)
{
    Fresh = false;
    if (Tile.CacheFile.isEmpty())
        return false;
    const QFileInfo Info(Tile.CacheFile);
    if (!Info.isFile())
        return false;
    auto Picture = std::make_unique<QImage>();
    if (!Picture->load(Tile.CacheFile)) {
        // A damaged copy is fetched again and overwritten.
        qWarning().noquote() << QStringLiteral("Tile cache file %1 is not a picture").arg(Tile.CacheFile);
        return false;
    }
    const qint64 Age = Info.lastModified().secsTo(QDateTime::currentDateTime());
    Fresh = Age <= Tile.MaxAgeSeconds;
    FImages.insert(Tile.Key, Picture.release());
    return true;
}

void TTileFetcher::WriteCacheFile(const TTileRequest& Tile, const QByteArray& Data)
{
    if (Tile.CacheFile.isEmpty())
        return;
    const QFileInfo Info(Tile.CacheFile);
    if (!QDir().mkpath(Info.absolutePath())) {
        qWarning().noquote() << QStringLiteral("Cannot create the tile cache folder %1").arg(Info.absolutePath());
        return;
    }
    // Written aside and renamed, so that a reader never sees half a tile.
    QSaveFile File(Tile.CacheFile);
    if (!File.open(QIODevice::WriteOnly) || File.write(Data) != Data.size() || !File.commit())
        qWarning().noquote() << QStringLiteral("Cannot write the tile cache file %1: %2")
                                    .arg(Tile.CacheFile, File.errorString());
}
