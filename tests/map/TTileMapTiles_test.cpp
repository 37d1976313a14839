#include "TTileMap.h"
#include "TestSupport.h"
#include "TileServerStub.h"
#include "WebMercator.h"
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A tile server on loopback, a cache folder of the test's own, and a way to
// make maps that take their tiles from both.
class TTileMapTiles : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Cache.isValid());
        ASSERT_TRUE(Server.Listen());
        Base = Server.BaseUrl();
    }

    // A 512 x 256 map on the start position at zoom 9 with the own tiles: its
    // view covers three columns and two rows of tiles.
    std::unique_ptr<TTileMap> MakeMap()
    {
        auto Map = std::make_unique<TTileMap>();
        Map->resize(512, 256);
        Map->SetMaxZoom(15);
        Map->SetMinZoom(8);
        Map->SetCenter(44.37, 4.23);
        Map->SetZoom(9);
        const QString Url = Base;
        Map->SetTileSource("OSM", [Url](int x, int y, int z) {
            return Url + QStringLiteral("/osm/%1/%2/%3").arg(z).arg(x).arg(y);
        }, TTileFormat::tfJPEG);
        Map->SetDaysInCache(300000);
        Map->SetLocalCache(Cache.filePath("cachel"));
        Map->show();
        return Map;
    }

    // Every base tile in view has arrived.
    static bool AllLoaded(const TTileMap& Map, const std::vector<QPoint>& Tiles)
    {
        for (const QPoint& T : Tiles)
            if (Map.TileState(Map.TileLayer(), 9, T.x(), T.y()) != TTileState::tsLoaded)
                return false;
        return true;
    }

    // The six tiles of the view described above.
    const std::vector<QPoint> ViewTiles = {{261, 184}, {262, 184}, {263, 184},
                                           {261, 185}, {262, 185}, {263, 185}};

    QTemporaryDir Cache;
    TileServerStub Server;
    QString Base;
};

} // namespace

TEST_F(TTileMapTiles, FetchedTilesAreCachedAndShownFromCacheWithoutServer)
{
    {
        auto Map = MakeMap();
        // Nothing is asked before the map is active.
        QTest::qWait(50);
        EXPECT_EQ(Server.TotalRequests(), 0);
        Map->SetActive(true);
        ASSERT_TRUE(WaitUntil([&] { return AllLoaded(*Map, ViewTiles); }));
        for (const QPoint& T : ViewTiles) {
            const QString Path = QStringLiteral("/osm/9/%1/%2").arg(T.x()).arg(T.y());
            EXPECT_EQ(Server.Requests.value(Path), 1) << Path.toStdString();
            EXPECT_TRUE(QFileInfo::exists(Cache.filePath(QStringLiteral("cachel/OSM/9/%1/%2.jpg").arg(T.x()).arg(T.y()))));
        }
        const QImage Shot = Map->grab().toImage();
        Shot.save("/tmp/F-map-tiles.png");
        // The served tiles are green (JPEG: near enough).
        const QColor Middle = Shot.pixelColor(256, 128);
        EXPECT_NEAR(Middle.green(), TileServerStub::TileColor.green(), 8);
        EXPECT_NEAR(Middle.red(), TileServerStub::TileColor.red(), 8);
    }
    Server.Close();
    const int Asked = Server.TotalRequests();

    auto Second = MakeMap();
    Second->SetActive(true);
    ASSERT_TRUE(WaitUntil([&] { return AllLoaded(*Second, ViewTiles); }));
    EXPECT_EQ(Server.TotalRequests(), Asked);
    const QColor Middle = Second->grab().toImage().pixelColor(256, 128);
    EXPECT_NEAR(Middle.green(), TileServerStub::TileColor.green(), 8);
}

TEST_F(TTileMapTiles, FourTilesAreFetchedAtOnce)
{
    Server.Hold = true;
    auto Map = MakeMap();
    Map->SetActive(true);
    ASSERT_TRUE(WaitUntil([&] { return Server.Held.size() == 4; }));
    // Given time, no fifth request starts while four are unanswered.
    QTest::qWait(200);
    EXPECT_EQ(Server.MostHeld, 4);
    EXPECT_EQ(Map->TileThreads(), 4);
    // Unanswered tiles show the waiting placeholder.
    EXPECT_EQ(Map->grab().toImage().pixelColor(256, 128), TTileMap::LoadingTileColor);
    Server.Release();
    ASSERT_TRUE(WaitUntil([&] { return AllLoaded(*Map, ViewTiles); }));
    EXPECT_EQ(Server.TotalRequests(), 6);
}

TEST_F(TTileMapTiles, FailedTileShowsPlaceholderAndIsRetried)
{
    // The centre tile (262, 185) sits in the middle column, lower row: widget
    // pixels from about (184, 150) on.
    const QString FailingPath = "/osm/9/262/185";
    Server.Failing.insert(FailingPath);
    auto Map = MakeMap();
    Map->SetTileRetryDelayMs(300);
    Map->SetActive(true);
    ASSERT_TRUE(WaitUntil([&] { return Map->TileState(Map->TileLayer(), 9, 262, 185) == TTileState::tsFailed; }));
    const QPointF Corner = Map->LatLngToPixel(44.37, 4.23);
    const QPoint InFailed = (Corner + QPointF(20, 20)).toPoint();
    const QImage Shot = Map->grab().toImage();
    Shot.save("/tmp/F-map-failed.png");
    const QColor Seen = Shot.pixelColor(InFailed);
    EXPECT_TRUE(Seen == TTileMap::FailedTileColor || Seen == QColor(0xB0, 0xB0, 0xB0)) << Seen.name().toStdString();
    EXPECT_FALSE(QFileInfo::exists(Cache.filePath("cachel/OSM/9/262/185.jpg")));

    // It is asked again after the delay, and keeps failing while the server does.
    ASSERT_TRUE(WaitUntil([&] { return Server.Requests.value(FailingPath) >= 2; }));
    Server.Failing.clear();
    ASSERT_TRUE(WaitUntil([&] { return Map->TileState(Map->TileLayer(), 9, 262, 185) == TTileState::tsLoaded; }));
    EXPECT_TRUE(QFileInfo::exists(Cache.filePath("cachel/OSM/9/262/185.jpg")));
    EXPECT_NEAR(Map->grab().toImage().pixelColor(InFailed).green(), TileServerStub::TileColor.green(), 8);
}

TEST_F(TTileMapTiles, AnswerThatIsNotAPictureIsNotCached)
{
    // A tile server that answers an HTML page with status 200 for every tile.
    QTcpServer Html;
    ASSERT_TRUE(Html.listen(QHostAddress(QHostAddress::LocalHost), 0));
    QObject::connect(&Html, &QTcpServer::newConnection, &Html, [&Html] {
        while (QTcpSocket* S = Html.nextPendingConnection()) {
            QObject::connect(S, &QTcpSocket::readyRead, S, [S] {
                S->readAll();
                S->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 13\r\n"
                         "Connection: close\r\n\r\n<html></html>");
                S->disconnectFromHost();
            });
            QObject::connect(S, &QTcpSocket::disconnected, S, &QObject::deleteLater);
        }
    });
    Base = QStringLiteral("http://127.0.0.1:%1").arg(Html.serverPort());
    auto Map = MakeMap();
    Map->SetActive(true);
    ASSERT_TRUE(WaitUntil([&] { return Map->TileState(Map->TileLayer(), 9, 262, 185) == TTileState::tsFailed; }));
    EXPECT_FALSE(QFileInfo::exists(Cache.filePath("cachel/OSM/9/262/185.jpg")));
}

TEST_F(TTileMapTiles, ExpiredCacheFileIsFetchedAgain)
{
    {
        auto Map = MakeMap();
        Map->SetActive(true);
        ASSERT_TRUE(WaitUntil([&] { return AllLoaded(*Map, ViewTiles); }));
    }
    // Age one kept tile by two days; with one day in cache it is asked again,
    // the others are not.
    QFile Old(Cache.filePath("cachel/OSM/9/262/185.jpg"));
    ASSERT_TRUE(Old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(Old.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    Old.close();
    auto Map = MakeMap();
    Map->SetDaysInCache(1);
    Map->SetActive(true);
    ASSERT_TRUE(WaitUntil([&] { return Server.Requests.value("/osm/9/262/185") == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return Map->TileState(Map->TileLayer(), 9, 262, 185) == TTileState::tsLoaded; }));
    EXPECT_EQ(Server.Requests.value("/osm/9/261/184"), 1);
}

TEST_F(TTileMapTiles, OverlayLayerHasItsOwnCallbackZoomRangeAndCache)
{
    auto Map = MakeMap();
    Map->SetLocalCache(Cache.filePath("cachearc"));
    Map->SetDaysInCache(300000);
    TTileLayer* Places = Map->AddOverlayTileLayer("World_Places_Tile");
    EXPECT_EQ(Places->LocalCache(), Cache.filePath("cachearc"));
    EXPECT_EQ(Places->DaysInCache(), 300000);
    const QString Url = Base;
    Places->SetMaxZoom(18);
    Places->SetMinZoom(10);
    Places->SetFormat(TTileFormat::tfPNG);
    Places->SetTileName([Url](int x, int y, int z) {
        return Url + QStringLiteral("/places/tile/%1/%2/%3.png").arg(z).arg(y).arg(x);
    });
    Map->SetActive(true);
    ASSERT_TRUE(WaitUntil([&] { return AllLoaded(*Map, ViewTiles); }));
    // Zoom 9 is below the overlay's range: none of its tiles is asked.
    QTest::qWait(50);
    for (auto It = Server.Requests.cbegin(); It != Server.Requests.cend(); ++It)
        EXPECT_FALSE(It.key().startsWith("/places")) << It.key().toStdString();

    Map->SetZoom(10);
    ASSERT_TRUE(WaitUntil([&] { return Map->TileState(*Places, 10, 524, 370) == TTileState::tsLoaded; }));
    EXPECT_EQ(Server.Requests.value("/places/tile/10/370/524.png"), 1);
    EXPECT_TRUE(QFileInfo::exists(Cache.filePath("cachearc/World_Places_Tile/10/524/370.png")));

    Map->RemoveOverlayTileLayer(Places);
    EXPECT_EQ(Map->OverlayTileLayerCount(), 0);
    Map->RemoveOverlayTileLayer(nullptr);
}

TEST(TTileLayer, CacheFileNamesStayBelowTheCacheFolder)
{
    TTileLayer Layer("../../etc/x");
    EXPECT_EQ(Layer.CacheFileName(9, 264, 186), QString());
    Layer.SetLocalCache("/tmp/cache");
    EXPECT_EQ(Layer.CacheFileName(9, 264, 186), "/tmp/cache/______etc_x/9/264/186.png");
    Layer.SetName("OSM");
    Layer.SetFormat(TTileFormat::tfJPEG);
    EXPECT_EQ(Layer.CacheFileName(9, 264, 186), "/tmp/cache/OSM/9/264/186.jpg");
    Layer.SetTileName([](int x, int y, int z) { return QStringLiteral("http://h/osm/%1/%2/%3").arg(z).arg(x).arg(y); });
    EXPECT_EQ(Layer.TileUrl(264, 186, 9), "http://h/osm/9/264/186");
}

namespace {

// Writes a 256-pixel tile of one colour as a cache file.
void WriteTile(const QString& File, const QColor& Colour, const char* Format)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(File).absolutePath()));
    QImage Tile(256, 256, QImage::Format_ARGB32);
    Tile.fill(Colour);
    ASSERT_TRUE(Tile.save(File, Format));
}

} // namespace

TEST_F(TTileMapTiles, TilesReadFromTheDiskCacheAreDrawnWithTheirOverlay)
{
    // Every tile of the view is on disk: the base opaque, the overlay half
    // transparent red.
    for (const QPoint& T : ViewTiles) {
        WriteTile(Cache.filePath(QStringLiteral("cachel/OSM/9/%1/%2.jpg").arg(T.x()).arg(T.y())),
                  TileServerStub::TileColor, "JPG");
        WriteTile(Cache.filePath(QStringLiteral("cachel/Places/9/%1/%2.png").arg(T.x()).arg(T.y())),
                  QColor(255, 0, 0, 128), "PNG");
    }
    auto Map = MakeMap();
    TTileLayer* Places = Map->AddOverlayTileLayer("Places");
    const QString Url = Base;
    Places->SetTileName([Url](int x, int y, int z) { return Url + QStringLiteral("/places/%1/%2/%3.png").arg(z).arg(x).arg(y); });
    Map->SetActive(true);
    auto AllShown = [&] {
        for (const QPoint& T : ViewTiles)
            if (Map->TileState(Map->TileLayer(), 9, T.x(), T.y()) != TTileState::tsLoaded
                || Map->TileState(*Places, 9, T.x(), T.y()) != TTileState::tsLoaded)
                return false;
        return true;
    };
    ASSERT_TRUE(WaitUntil(AllShown));
    EXPECT_EQ(Server.TotalRequests(), 0);
    // Drawn: red at half opacity over the base colour, in every tile.
    const QImage Shot = Map->grab().toImage();
    for (const QPoint& At : {QPoint(40, 40), QPoint(256, 128), QPoint(470, 220)}) {
        const QColor Seen = Shot.pixelColor(At);
        EXPECT_NEAR(Seen.red(), (255 + TileServerStub::TileColor.red()) / 2, 8) << At.x() << "," << At.y();
        EXPECT_NEAR(Seen.green(), TileServerStub::TileColor.green() / 2, 8) << At.x() << "," << At.y();
        EXPECT_NEAR(Seen.blue(), TileServerStub::TileColor.blue() / 2, 8) << At.x() << "," << At.y();
    }

    // Moving a whole view away and back: the tiles come back (from memory or
    // disk) without any request either.
    Map->SetZoom(10);
    QTest::qWait(20);
    Map->SetZoom(9);
    ASSERT_TRUE(WaitUntil(AllShown));
    for (auto It = Server.Requests.cbegin(); It != Server.Requests.cend(); ++It)
        EXPECT_FALSE(It.key().startsWith("/osm/9/") || It.key().startsWith("/places/9/")) << It.key().toStdString();
}

TEST_F(TTileMapTiles, MapDestroyedWhileTilesAreReadLeavesNothingBehind)
{
    // A full-HD view of tiles on disk, read aside while the map goes away at
    // various moments: as soon as reading starts, or with some tiles drawn.
    const QPointF Centre = WebMercator::LatLngToWorld(44.37, 4.23, 9);
    for (int X = int(Centre.x() / 256) - 5; X <= int(Centre.x() / 256) + 5; ++X)
        for (int Y = int(Centre.y() / 256) - 3; Y <= int(Centre.y() / 256) + 3; ++Y)
            WriteTile(Cache.filePath(QStringLiteral("cachel/OSM/9/%1/%2.jpg").arg(X).arg(Y)), TileServerStub::TileColor,
                      "JPG");
    const int CentreX = int(Centre.x() / 256);
    const int CentreY = int(Centre.y() / 256);
    for (int Round = 0; Round < 12; ++Round) {
        auto Map = MakeMap();
        Map->resize(1920, 1080);
        Map->SetActive(true);
        ASSERT_TRUE(WaitUntil([&] { return Map->TileState(Map->TileLayer(), 9, CentreX, CentreY) != TTileState::tsNone; }));
        if (Round % 3 == 1)
            WaitUntil([&] { return Map->TileState(Map->TileLayer(), 9, CentreX, CentreY) == TTileState::tsLoaded; });
        if (Round % 3 == 2)
            Map->grab();
        Map.reset();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(TTileFetcher::WaitForDecodes(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(Server.TotalRequests(), 0);
}
