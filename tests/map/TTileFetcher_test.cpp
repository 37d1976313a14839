#include "TTileFetcher.h"
#include "TestSupport.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A fetcher driven directly, with tiles named T|<n> whose cache files are
// small PNG pictures in a folder of the test's own. No tile has an address,
// so every tile that must be fetched fails at once, without any network.
class TTileFetcherTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Cache.isValid()); }

    TTileRequest Tile(int N) const
    {
        return {QStringLiteral("T|%1").arg(N), QString(), Cache.filePath(QStringLiteral("%1.png").arg(N)), 86400};
    }

    // A cache copy of tile N, AgeDays old.
    void WriteCopy(int N, int AgeDays) const
    {
        QImage Picture(4, 4, QImage::Format_ARGB32);
        Picture.fill(QColor(0x20, 0x90, 0x40, 0x80));
        ASSERT_TRUE(Picture.save(Tile(N).CacheFile, "PNG"));
        QFile File(Tile(N).CacheFile);
        ASSERT_TRUE(File.open(QIODevice::ReadWrite));
        ASSERT_TRUE(File.setFileTime(QDateTime::currentDateTime().addDays(-AgeDays), QFileDevice::FileModificationTime));
    }

    // Tiles First .. First + Count - 1.
    std::vector<TTileRequest> Tiles(int First, int Count) const
    {
        std::vector<TTileRequest> Wanted;
        for (int N = First; N < First + Count; ++N)
            Wanted.push_back(Tile(N));
        return Wanted;
    }

    bool NoneLoading(const std::vector<TTileRequest>& Wanted) const
    {
        for (const TTileRequest& T : Wanted)
            if (Fetcher.State(T.Key) == TTileState::tsLoading)
                return false;
        return true;
    }

    QTemporaryDir Cache;
    TTileFetcher Fetcher;
};

// Failing tiles log one line each; thousands of them would drown the output.
class TQuietWarnings {
public:
    TQuietWarnings() : FPrevious(qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {})) {}
    ~TQuietWarnings() { qInstallMessageHandler(FPrevious); }

private:
    QtMessageHandler FPrevious;
};

} // namespace

TEST_F(TTileFetcherTest, FailedAndStaleTilesStayBoundedOverALongPan)
{
    // Views of 80 tiles, each new one elsewhere: even tiles have an expired
    // cache copy (shown, marked stale, fetched again, failing), odd tiles
    // none (failing). Far more of both than the bounds over the whole pan.
    constexpr int PerView = 80;
    constexpr int Views = 30;
    static_assert(PerView * Views / 2 > TTileFetcher::MaxFailedTiles);
    static_assert(PerView * Views / 2 > TTileFetcher::MaxStaleTiles);
    TQuietWarnings Quiet;
    for (int N = 0; N < PerView * Views; N += 2)
        WriteCopy(N, 2);
    std::vector<TTileRequest> View;
    for (int V = 0; V < Views; ++V) {
        View = Tiles(V * PerView, PerView);
        Fetcher.Want(View);
        ASSERT_TRUE(WaitUntil([&] { return NoneLoading(View); }));
        EXPECT_LE(Fetcher.FailedTiles(), TTileFetcher::MaxFailedTiles) << "view " << V;
        EXPECT_LE(Fetcher.StaleTiles(), TTileFetcher::MaxStaleTiles) << "view " << V;
    }
    // The tiles in view keep what they show: their old copy, or the failed
    // placeholder until their retry time.
    for (const TTileRequest& T : View) {
        const int N = T.Key.mid(2).toInt();
        EXPECT_EQ(Fetcher.State(T.Key), N % 2 == 0 ? TTileState::tsLoaded : TTileState::tsFailed) << N;
    }
    EXPECT_GE(Fetcher.FailedTiles(), PerView);
    EXPECT_GE(Fetcher.StaleTiles(), PerView / 2);
}

TEST_F(TTileFetcherTest, CacheCopiesNoLongerWantedAreNotKept)
{
    for (int N = 0; N < 200; ++N)
        WriteCopy(N, 0);
    // The first view is left before any copy could be handed over: reading
    // happens aside, and its results reach the fetcher only through the
    // event loop.
    const std::vector<TTileRequest> Left = Tiles(0, 100);
    const std::vector<TTileRequest> Shown = Tiles(100, 100);
    Fetcher.Want(Left);
    for (const TTileRequest& T : Left)
        EXPECT_EQ(Fetcher.State(T.Key), TTileState::tsLoading);
    Fetcher.Want(Shown);
    ASSERT_TRUE(WaitUntil([&] { return NoneLoading(Shown); }));
    ASSERT_TRUE(TTileFetcher::WaitForDecodes(5000));
    QCoreApplication::processEvents();
    for (const TTileRequest& T : Shown)
        EXPECT_EQ(Fetcher.State(T.Key), TTileState::tsLoaded);
    for (const TTileRequest& T : Left)
        EXPECT_EQ(Fetcher.State(T.Key), TTileState::tsNone);
    // Stopping drops what is being read, too.
    Fetcher.Want(Left);
    Fetcher.Stop();
    ASSERT_TRUE(TTileFetcher::WaitForDecodes(5000));
    QCoreApplication::processEvents();
    for (const TTileRequest& T : Left)
        EXPECT_EQ(Fetcher.State(T.Key), TTileState::tsNone);
}

TEST_F(TTileFetcherTest, PicturesComeInTheFormatDrawnFastest)
{
    // An opaque JPEG copy and a PNG copy with transparency.
    QImage Opaque(8, 8, QImage::Format_RGB32);
    Opaque.fill(QColor(0x20, 0x90, 0x40));
    ASSERT_TRUE(Opaque.save(Cache.filePath("0.jpg"), "JPG"));
    WriteCopy(1, 0);
    TTileRequest Jpeg = Tile(0);
    Jpeg.CacheFile = Cache.filePath("0.jpg");
    const std::vector<TTileRequest> Wanted = {Jpeg, Tile(1)};
    Fetcher.Want(Wanted);
    ASSERT_TRUE(WaitUntil([&] { return NoneLoading(Wanted); }));
    EXPECT_EQ(Fetcher.Image(Jpeg.Key).format(), QImage::Format_RGB32);
    const QImage Transparent = Fetcher.Image(Tile(1).Key);
    EXPECT_EQ(Transparent.format(), QImage::Format_ARGB32_Premultiplied);
    const QColor Seen = Transparent.pixelColor(0, 0);
    EXPECT_EQ(Seen.alpha(), 0x80);
    EXPECT_NEAR(Seen.red(), 0x20, 2);
    EXPECT_NEAR(Seen.green(), 0x90, 2);
    EXPECT_NEAR(Seen.blue(), 0x40, 2);
}
