#include "TTileFetcher.h"
#include "ThreadHandOver.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QThread>
#include <QtDebug>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

// What a decoding task hands back: the picture (null when none), whether the
// cache file or the downloaded data held one, and whether a cache copy is
// still within its age limit.
struct TDecodedTile {
    QString Key;
    quint64 Ticket = 0;
    QImage Image;
    bool Found = false;
    bool Fresh = false;
};

// The meeting point of a fetcher and its decoding tasks. Tasks add their
// results under the lock and wake the fetcher once per batch; the fetcher
// clears Target under the same lock before it goes, so that no task posts to
// it afterwards (events posted before are dropped with the object).
struct TTileDecodeChannel {
    std::mutex Lock;
    TTileFetcher* Target = nullptr;
    std::vector<TDecodedTile> Done;
};

namespace {

// Threads that read and decode tiles for every map of the process, running
// tasks in the order given. Few enough to leave the other cores be, enough to
// fill a full-HD view in a few frames.
class TDecodePool {
public:
    explicit TDecodePool(int Threads)
    {
        for (int I = 0; I < Threads; ++I)
            FThreads.emplace_back([this] { Run(); });
    }

    // Tasks not started are dropped; running ones are waited for.
    ~TDecodePool()
    {
        {
            std::lock_guard<std::mutex> Guard(FLock);
            FStopping = true;
        }
        FChanged.notify_all();
        for (std::thread& Thread : FThreads)
            Thread.join();
    }

    TDecodePool(const TDecodePool&) = delete;
    TDecodePool& operator=(const TDecodePool&) = delete;

    void Start(std::function<void()> Task)
    {
        {
            std::lock_guard<std::mutex> Guard(FLock);
            FTasks.push_back(std::move(Task));
        }
        FChanged.notify_one();
    }

    bool WaitIdle(int TimeoutMs)
    {
        std::unique_lock<std::mutex> Lock(FLock);
        return FIdle.wait_for(Lock, std::chrono::milliseconds(TimeoutMs),
                              [this] { return FTasks.empty() && FBusy == 0; });
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> Lock(FLock);
        for (;;) {
            FChanged.wait(Lock, [this] { return FStopping || !FTasks.empty(); });
            if (FStopping)
                return;
            std::function<void()> Task = std::move(FTasks.front());
            FTasks.pop_front();
            ++FBusy;
            Lock.unlock();
            Task();
            // What the task holds goes before the lock is taken again.
            Task = nullptr;
            Lock.lock();
            if (--FBusy == 0 && FTasks.empty())
                FIdle.notify_all();
        }
    }

    std::mutex FLock;
    std::condition_variable FChanged;
    std::condition_variable FIdle;
    std::deque<std::function<void()>> FTasks;
    int FBusy = 0;
    bool FStopping = false;
    std::vector<std::thread> FThreads;
};

// The process's pool, made on first use on the UI thread and stopped with the
// application object, while the picture decoders are still there.
std::unique_ptr<TDecodePool>& DecodePoolSlot()
{
    static std::unique_ptr<TDecodePool> Pool;
    return Pool;
}

TDecodePool& DecodePool()
{
    std::unique_ptr<TDecodePool>& Pool = DecodePoolSlot();
    if (!Pool) {
        Pool = std::make_unique<TDecodePool>(std::clamp(QThread::idealThreadCount() / 2, 2, 4));
        qAddPostRoutine([] { DecodePoolSlot().reset(); });
    }
    return *Pool;
}

// The format drawn fastest onto a widget: opaque tiles without an alpha
// channel, transparent ones (overlays) premultiplied.
void ToPaintFormat(QImage& Image)
{
    const QImage::Format Wanted =
        Image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (Image.format() != Wanted)
        Image.convertTo(Wanted);
}

// Reads a cache file. Runs on a decoding thread; the age comes from the file
// system's clock, without any time-zone conversion (which is not safe to run
// on several threads at once).
void ReadCacheFile(const TTileRequest& Tile, TDecodedTile& Result)
{
    const std::filesystem::path Path(QFile::encodeName(Tile.CacheFile).toStdString());
    std::error_code Error;
    if (!std::filesystem::is_regular_file(Path, Error))
        return;
    const auto Written = std::filesystem::last_write_time(Path, Error);
    if (Error)
        return;
    QImage Picture;
    if (!Picture.load(Tile.CacheFile)) {
        // A damaged copy is fetched again and overwritten.
        qWarning().noquote() << QStringLiteral("Tile cache file %1 is not a picture").arg(Tile.CacheFile);
        return;
    }
    const auto Age = std::chrono::duration_cast<std::chrono::seconds>(std::filesystem::file_time_type::clock::now() - Written);
    ToPaintFormat(Picture);
    Result.Image = std::move(Picture);
    Result.Found = true;
    Result.Fresh = Age.count() <= Tile.MaxAgeSeconds;
}

// Keeps downloaded tile data as the tile's cache file. Runs on a decoding thread.
void WriteCacheFile(const TTileRequest& Tile, const QByteArray& Data)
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

// Decodes downloaded data; a picture is kept in the cache file, anything else
// (an error page served with status 200) is not. Runs on a decoding thread.
void DecodeDownload(const TTileRequest& Tile, const QByteArray& Data, TDecodedTile& Result)
{
    QImage Picture;
    if (Data.isEmpty() || !Picture.loadFromData(Data))
        return;
    WriteCacheFile(Tile, Data);
    ToPaintFormat(Picture);
    Result.Image = std::move(Picture);
    Result.Found = true;
    Result.Fresh = true;
}

} // namespace

TTileFetcher::TTileFetcher(QObject* Parent)
    : QObject(Parent), FNetwork(new QNetworkAccessManager(this)), FImages(MemoryCacheBytes),
      FChannel(std::make_shared<TTileDecodeChannel>())
{
    FChannel->Target = this;
    FClock.start();
    FRetryTimer.setSingleShot(true);
    connect(&FRetryTimer, &QTimer::timeout, this, [this] {
        const std::vector<TTileRequest> Wanted = FWanted;
        Want(Wanted);
    });
}

TTileFetcher::~TTileFetcher()
{
    // Decoding tasks still running finish on their own but no longer reach
    // this object; cache files not yet read are not read at all, while
    // downloads already received still end in their cache file.
    {
        std::lock_guard<std::mutex> Guard(FChannel->Lock);
        FChannel->Target = nullptr;
        FChannel->Done.clear();
    }
    for (TDecoding& Entry : FDecoding)
        if (!Entry.Downloaded)
            CancelDecode(Entry);
    // Replies are children of the network manager; drop them without letting
    // their finished handlers run into a half-destroyed object.
    for (auto It = FRunning.begin(); It != FRunning.end(); ++It) {
        It.key()->disconnect(this);
        It.key()->abort();
    }
}

bool TTileFetcher::WaitForDecodes(int TimeoutMs)
{
    return DecodePool().WaitIdle(TimeoutMs);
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
    FWantedKeys.clear();
    FWantedKeys.reserve(static_cast<qsizetype>(Tiles.size()));
    for (const TTileRequest& Tile : Tiles)
        FWantedKeys.insert(Tile.Key);
    FQueue.clear();
    FQueued.clear();
    // Cache files of tiles gone out of view are not read any more; downloads
    // being decoded still end in their cache file.
    for (auto It = FDecoding.begin(); It != FDecoding.end();) {
        if (!It->Downloaded && !FWantedKeys.contains(It.key())) {
            CancelDecode(*It);
            It = FDecoding.erase(It);
        } else {
            ++It;
        }
    }
    const qint64 Now = FClock.elapsed();
    qint64 NextRetry = -1;
    for (const TTileRequest& Tile : Tiles) {
        if (FRunningKeys.contains(Tile.Key) || FQueued.contains(Tile.Key) || FDecoding.contains(Tile.Key))
            continue;
        const bool InMemory = FImages.contains(Tile.Key);
        if (InMemory && !FStale.contains(Tile.Key))
            continue;
        const auto Failure = FFailed.constFind(Tile.Key);
        if (Failure != FFailed.cend() && Failure.value() > Now) {
            if (NextRetry < 0 || Failure.value() < NextRetry)
                NextRetry = Failure.value();
            continue;
        }
        if (!InMemory && !Tile.CacheFile.isEmpty()) {
            // Fetched over the network only when no usable copy is on disk.
            StartDecode(Tile, QByteArray());
            continue;
        }
        FQueue.push_back(Tile);
        FQueued.insert(Tile.Key);
    }
    if (NextRetry >= 0 && (!FRetryTimer.isActive() || FRetryTimer.remainingTime() > NextRetry - Now))
        FRetryTimer.start(static_cast<int>(std::max<qint64>(NextRetry - Now, 0)));
    Pump();
}

void TTileFetcher::Stop()
{
    FWanted.clear();
    FWantedKeys.clear();
    FQueue.clear();
    FQueued.clear();
    FRetryTimer.stop();
    for (auto It = FDecoding.begin(); It != FDecoding.end();) {
        if (!It->Downloaded) {
            CancelDecode(*It);
            It = FDecoding.erase(It);
        } else {
            ++It;
        }
    }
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
    if (FRunningKeys.contains(Key) || FQueued.contains(Key) || FDecoding.contains(Key))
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
    if (Data.isEmpty()) {
        Failed(Tile, QStringLiteral("the answer is not a picture"));
        return;
    }
    StartDecode(Tile, Data);
}

void TTileFetcher::Failed(const TTileRequest& Tile, const QString& Reason)
{
    qWarning().noquote() << QStringLiteral("Tile %1 (%2) failed: %3").arg(Tile.Key, Tile.Url, Reason);
    FFailed.insert(Tile.Key, FClock.elapsed() + FRetryDelayMs);
    PruneFailed();
    if (!FRetryTimer.isActive() || FRetryTimer.remainingTime() > FRetryDelayMs)
        FRetryTimer.start(FRetryDelayMs);
    emit TilesChanged();
}

void TTileFetcher::StartDecode(const TTileRequest& Tile, const QByteArray& Data)
{
    TDecoding& Entry = FDecoding[Tile.Key];
    Entry.Tile = Tile;
    Entry.Ticket = ++FNextTicket;
    Entry.Downloaded = !Data.isEmpty();
    Entry.Cancelled = std::make_shared<std::atomic<bool>>(false);
    DecodePool().Start([Channel = FChannel, Cancelled = Entry.Cancelled, Ticket = Entry.Ticket, Tile, Data] {
        if (Cancelled->load())
            return;
        TDecodedTile Result;
        Result.Key = Tile.Key;
        Result.Ticket = Ticket;
        if (Data.isEmpty())
            ReadCacheFile(Tile, Result);
        else
            DecodeDownload(Tile, Data, Result);
        std::lock_guard<std::mutex> Guard(Channel->Lock);
        if (!Channel->Target)
            return;
        const bool Wake = Channel->Done.empty();
        Channel->Done.push_back(std::move(Result));
        // Marked for ThreadSanitizer like the program's other hand-overs
        // (ThreadHandOver.h); dropped by Qt if the fetcher is gone.
        if (Wake)
            PostHandedOver(Channel->Target, [Target = Channel->Target] { Target->TakeDecoded(); });
    });
}

void TTileFetcher::TakeDecoded()
{
    std::vector<TDecodedTile> Done;
    {
        std::lock_guard<std::mutex> Guard(FChannel->Lock);
        Done.swap(FChannel->Done);
    }
    for (TDecodedTile& Result : Done)
        Decoded(Result);
    Pump();
}

void TTileFetcher::Decoded(TDecodedTile& Result)
{
    const auto It = FDecoding.constFind(Result.Key);
    if (It == FDecoding.cend() || It->Ticket != Result.Ticket)
        return; // no longer wanted
    const TTileRequest Tile = It->Tile;
    const bool Downloaded = It->Downloaded;
    FDecoding.erase(It);
    if (Downloaded) {
        if (!Result.Found) {
            // An error page served with status 200 is not a tile and is not kept.
            Failed(Tile, QStringLiteral("the answer is not a picture"));
            return;
        }
        FFailed.remove(Tile.Key);
        FStale.remove(Tile.Key);
        KeepImage(Tile.Key, std::move(Result.Image));
        emit TilesChanged();
        return;
    }
    if (Result.Found) {
        KeepImage(Tile.Key, std::move(Result.Image));
        emit TilesChanged();
        if (Result.Fresh)
            return;
        // Shown from the old copy until the new one comes.
        MarkStale(Tile.Key);
    }
    if (!FQueued.contains(Tile.Key) && !FRunningKeys.contains(Tile.Key)) {
        FQueue.push_back(Tile);
        FQueued.insert(Tile.Key);
    }
}

void TTileFetcher::CancelDecode(TDecoding& Entry)
{
    if (Entry.Cancelled)
        Entry.Cancelled->store(true);
}

void TTileFetcher::KeepImage(const QString& Key, QImage Image)
{
    const qsizetype Cost = std::max<qsizetype>(Image.sizeInBytes(), 1);
    FImages.insert(Key, new QImage(std::move(Image)), Cost);
}

void TTileFetcher::MarkStale(const QString& Key)
{
    FStale.insert(Key);
    if (FStale.size() <= MaxStaleTiles)
        return;
    // A stale mark matters only while its picture is in memory: a picture read
    // again from disk is checked again.
    for (auto It = FStale.begin(); It != FStale.end();)
        It = FImages.contains(*It) ? std::next(It) : FStale.erase(It);
    // Still too many (very small pictures): forget marks of tiles out of view;
    // they are checked again once their picture leaves memory.
    for (auto It = FStale.begin(); It != FStale.end() && FStale.size() > MaxStaleTiles;)
        It = FWantedKeys.contains(*It) ? std::next(It) : FStale.erase(It);
}

void TTileFetcher::PruneFailed()
{
    if (FFailed.size() <= MaxFailedTiles)
        return;
    // Failed tiles out of view are forgotten: asked again when next wanted.
    // Those in view keep their placeholder and their retry time.
    for (auto It = FFailed.begin(); It != FFailed.end();)
        It = FWantedKeys.contains(It.key()) ? std::next(It) : FFailed.erase(It);
}
