#include "TFrameCarteDravo.h"
#include "TestServer.h"
#include "TestSupport.h"
#include "WebMercator.h"
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

constexpr int Width = 800;
constexpr int Height = 600;
constexpr int Zoom = 8;

// Columns and rows of the tiles an 800 x 600 view on the start position
// shows at zoom 8, with the pixel of each tile's top-left corner.
struct TViewTile {
    int X;
    int Y;
    QPoint At;
};

std::vector<TViewTile> ViewTiles()
{
    const QPointF Centre = WebMercator::LatLngToWorld(TFrameCarteDravo::StartLatitude,
                                                      TFrameCarteDravo::StartLongitude, Zoom);
    const double Left = Centre.x() - Width / 2.0;
    const double Top = Centre.y() - Height / 2.0;
    std::vector<TViewTile> Tiles;
    for (int Y = int(std::floor(Top / 256)); Y <= int(std::floor((Top + Height - 1) / 256)); ++Y)
        for (int X = int(std::floor(Left / 256)); X <= int(std::floor((Left + Width - 1) / 256)); ++X)
            Tiles.push_back({X, Y, QPoint(int(std::floor(X * 256 - Left)), int(std::floor(Y * 256 - Top)))});
    return Tiles;
}

class TFrameCarteDravoTiles : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Cache.isValid());
        Server = std::make_unique<dravo::testserver::TestServer>();
        Server->Start("127.0.0.1", 0);
        Port = Server->Port();
    }

    void TearDown() override
    {
        if (Server)
            Server->Stop();
    }

    // A shown, active frame on the server's tiles with the test's cache.
    std::unique_ptr<TFrameCarteDravo> MakeFrame()
    {
        auto Frame = std::make_unique<TFrameCarteDravo>();
        Frame->SetTileServer(QStringLiteral("127.0.0.1"), Port);
        Frame->SetCacheBaseFolder(Cache.path());
        Frame->resize(Width, Height);
        Frame->show();
        Frame->SetActive(true);
        return Frame;
    }

    static bool AllLoaded(const TFrameCarteDravo& Frame)
    {
        for (const TViewTile& T : ViewTiles())
            if (Frame.Map->TileState(Frame.Map->TileLayer(), Zoom, T.X, T.Y) != TTileState::tsLoaded)
                return false;
        return true;
    }

    QString CacheFile(const TViewTile& T) const
    {
        return Cache.filePath(QStringLiteral("cachel/OSM/%1/%2/%3.jpg").arg(Zoom).arg(T.X).arg(T.Y));
    }

    QTemporaryDir Cache;
    std::unique_ptr<dravo::testserver::TestServer> Server;
    int Port = 0;
};

} // namespace

TEST_F(TFrameCarteDravoTiles, ShowsServerTilesAndShowsThemAgainFromTheCacheWithoutServer)
{
    const std::vector<TViewTile> Tiles = ViewTiles();
    ASSERT_EQ(Tiles.size(), 12u); // 4 columns, 3 rows
    QImage FirstShot;
    {
        auto Frame = MakeFrame();
        ASSERT_TRUE(WaitUntil([&] { return AllLoaded(*Frame); }, 20000));
        QCoreApplication::processEvents();
        FirstShot = Frame->grab().toImage();
        FirstShot.save(QStringLiteral("/tmp/K-mapframe.png"));

        // Each tile was asked once from the server and kept under "cachel".
        std::vector<QString> Asked;
        for (const auto& Entry : Server->Log())
            Asked.push_back(Entry.Target);
        for (const TViewTile& T : Tiles) {
            const QString Path = QStringLiteral("/osm/%1/%2/%3").arg(Zoom).arg(T.X).arg(T.Y);
            EXPECT_EQ(std::count(Asked.begin(), Asked.end(), Path), 1) << Path.toStdString();
            EXPECT_TRUE(QFileInfo(CacheFile(T)).isFile()) << CacheFile(T).toStdString();
        }
        // The ArcGIS cache is used only after a switch to ArcGIS.
        EXPECT_FALSE(QFileInfo::exists(Cache.filePath("cachearc")));

        // The tiles are drawn as they came: away from the button columns,
        // every sampled screen pixel is the pixel of its tile's kept file.
        std::map<std::pair<int, int>, QImage> Kept;
        for (const TViewTile& T : Tiles)
            Kept[{T.X, T.Y}] = QImage(CacheFile(T)).convertToFormat(QImage::Format_RGB32);
        int Compared = 0;
        for (int Y = 0; Y < Height; Y += 7)
            for (int X = 70; X < Width - 120; X += 7) {
                const QPoint Screen(X, Y);
                for (const TViewTile& T : Tiles)
                    if (QRect(T.At, QSize(256, 256)).contains(Screen)) {
                        const QImage& File = Kept[{T.X, T.Y}];
                        ASSERT_EQ(FirstShot.pixel(Screen), File.pixel(Screen - T.At)) << X << "," << Y;
                        ++Compared;
                    }
            }
        EXPECT_GT(Compared, 0);
    }

    // Second run: the server is gone, the same picture comes from the cache.
    Server->Stop();
    Server.reset();
    auto Frame = MakeFrame();
    ASSERT_TRUE(WaitUntil([&] { return AllLoaded(*Frame); }, 5000));
    QCoreApplication::processEvents();
    const QImage SecondShot = Frame->grab().toImage();
    SecondShot.save(QStringLiteral("/tmp/K-mapframe-cached.png"));
    EXPECT_EQ(SecondShot, FirstShot);
}

TEST_F(TFrameCarteDravoTiles, InactiveFrameAsksForNoTile)
{
    auto Frame = std::make_unique<TFrameCarteDravo>();
    Frame->SetTileServer(QStringLiteral("127.0.0.1"), Port);
    Frame->SetCacheBaseFolder(Cache.path());
    Frame->resize(Width, Height);
    Frame->show();
    QTest::qWait(100);
    EXPECT_TRUE(Server->Log().empty());
    EXPECT_FALSE(QFileInfo::exists(Cache.filePath("cachel")));
}
