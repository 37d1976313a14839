#include "Exception.h"
#include "TFrameCarteDravo.h"
#include "TMapButton.h"
#include "TMapCompass.h"
#include "TModStyleDravo.h"
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TFrameCarteDravoTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Cache.isValid());
        Frame = std::make_unique<TFrameCarteDravo>();
        Frame->SetCacheBaseFolder(Cache.path());
        Frame->resize(800, 600);
        Frame->show();
    }

    template <typename T = TMapButton>
    T* Find(const char* Name)
    {
        T* Found = Frame->findChild<T*>(QString::fromLatin1(Name));
        EXPECT_NE(Found, nullptr) << Name;
        return Found;
    }

    void Click(const char* Name)
    {
        QAbstractButton* Button = Find<QAbstractButton>(Name);
        ASSERT_NE(Button, nullptr);
        ASSERT_TRUE(Button->isVisible()) << Name;
        QTest::mouseClick(Button, Qt::LeftButton);
    }

    QTemporaryDir Cache;
    std::unique_ptr<TFrameCarteDravo> Frame;
};

// Web-Mercator world pixel of a latitude at a zoom, worked out directly.
double WorldY(double Lat, int Zoom)
{
    const double Phi = Lat * M_PI / 180.0;
    return (1.0 - std::log(std::tan(Phi) + 1.0 / std::cos(Phi)) / M_PI) / 2.0 * 256.0 * std::pow(2.0, Zoom);
}

double LatitudeOfWorldY(double Y, int Zoom)
{
    const double N = M_PI * (1.0 - 2.0 * Y / (256.0 * std::pow(2.0, Zoom)));
    return std::atan(std::sinh(N)) * 180.0 / M_PI;
}

} // namespace

TEST_F(TFrameCarteDravoTest, StartsOnTheOwnTilesAtTheStartPosition)
{
    TTileMap* Map = Find<TTileMap>("Map");
    ASSERT_EQ(Map, Frame->Map);
    EXPECT_FALSE(Frame->getActive());
    EXPECT_FALSE(Frame->TuilesArcGIS());
    EXPECT_EQ(Map->Zoom(), 8);
    EXPECT_EQ(Map->MinZoom(), 8);
    EXPECT_EQ(Map->MaxZoom(), 15);
    EXPECT_DOUBLE_EQ(Map->Latitude(), 44.37);
    EXPECT_DOUBLE_EQ(Map->Longitude(), 4.23);
    EXPECT_EQ(Map->TileThreads(), 4);
    EXPECT_EQ(Map->TileLayer().Name(), QStringLiteral("OSM"));
    EXPECT_EQ(Map->TileLayer().Format(), TTileFormat::tfJPEG);
    EXPECT_EQ(Map->DaysInCache(), 300000);
    EXPECT_EQ(Map->LocalCache(), Cache.filePath("cachel"));
    EXPECT_EQ(Map->OverlayTileLayerCount(), 0);
    EXPECT_EQ(Frame->OverlayTiles(), nullptr);
    EXPECT_TRUE(Find("btTuilesArcGIS")->isVisible());
    EXPECT_FALSE(Find("btTuilesSTD")->isVisible());
    EXPECT_EQ(Find("btTuilesArcGIS")->text(), QStringLiteral("Tuiles ArcGIS"));
    EXPECT_EQ(Find("btTuilesSTD")->text(), QStringLiteral("Tuiles STD"));
    EXPECT_EQ(Find("btLieuxDits")->text(), QStringLiteral("L.D."));
    Frame->SetActive(true);
    EXPECT_TRUE(Map->Active());
}

TEST_F(TFrameCarteDravoTest, CacheFoldersDefaultToTheExecutableFolder)
{
    TFrameCarteDravo Plain;
    const QString Beside = QCoreApplication::applicationDirPath();
    EXPECT_EQ(QDir(Plain.Map->LocalCache()), QDir(Beside + "/cachel"));
    Plain.SetTuilesArcGIS(true);
    EXPECT_EQ(QDir(Plain.Map->LocalCache()), QDir(Beside + "/cachearc"));
    // Moving the base folder moves the current source and its overlay.
    Plain.SetCacheBaseFolder(Cache.path());
    EXPECT_EQ(Plain.Map->LocalCache(), Cache.filePath("cachearc"));
    EXPECT_EQ(Plain.OverlayTiles()->LocalCache(), Cache.filePath("cachearc"));
    Plain.SetCacheBaseFolder(QString());
    EXPECT_EQ(QDir(Plain.Map->LocalCache()), QDir(Beside + "/cachearc"));
}

TEST_F(TFrameCarteDravoTest, TilePathsOfBothSources)
{
    QString Own;
    Frame->OnMapServerTilePath(Own, 264, 186, 9);
    EXPECT_EQ(Own, QStringLiteral("http://localhost:9000/osm/9/264/186"));
    // The map asks the frame for its tile addresses.
    EXPECT_EQ(Frame->Map->TileLayer().TileUrl(264, 186, 9), Own);

    QString Places;
    Frame->GetArcGisPlacesTile(Places, 264, 186, 9);
    EXPECT_EQ(Places, QStringLiteral("http://services.arcgisonline.com/ArcGIS/rest/services/Reference/"
                                     "World_Boundaries_and_Places/MapServer/tile/9/186/264.png"));
    Frame->SetTuilesArcGIS(true);
    EXPECT_TRUE(Frame->OverlayTiles()->TileUrl(264, 186, 9).endsWith(QStringLiteral("tile/9/186/264.png")));
}

TEST_F(TFrameCarteDravoTest, TileServerIsSettable)
{
    const struct {
        QString Host;
        int Port;
        QString Expected;
    } Good[] = {
        {QStringLiteral("127.0.0.1"), 41234, QStringLiteral("http://127.0.0.1:41234/osm/9/264/186")},
        {QStringLiteral(" dravo.sdis07.fr "), 80, QStringLiteral("http://dravo.sdis07.fr:80/osm/9/264/186")},
        {QStringLiteral("Dravo.SDIS07.fr"), 8080, QStringLiteral("http://dravo.sdis07.fr:8080/osm/9/264/186")},
        {QStringLiteral("[::1]"), 9001, QStringLiteral("http://[::1]:9001/osm/9/264/186")},
        {QStringLiteral("::1"), 9000, QStringLiteral("http://[::1]:9000/osm/9/264/186")},
    };
    for (const auto& Case : Good) {
        Frame->SetTileServer(Case.Host, Case.Port);
        QString Path;
        Frame->OnMapServerTilePath(Path, 264, 186, 9);
        EXPECT_EQ(Path, Case.Expected);
    }
    const std::pair<QString, int> Bad[] = {
        {QString(), 9000}, {QStringLiteral("  "), 9000}, {QStringLiteral("a/b"), 9000},
        {QStringLiteral("localhost"), 0}, {QStringLiteral("localhost"), 65536}, {QStringLiteral("localhost"), -1},
        // A port, a user, a query or a space inside the host would spoil every tile address.
        {QStringLiteral("localhost:9000"), 9000}, {QStringLiteral("user@localhost"), 9000},
        {QStringLiteral("local host"), 9000}, {QStringLiteral("localhost?x"), 9000},
        {QStringLiteral("http://localhost"), 9000}, {QStringLiteral(":::"), 9000},
    };
    for (const auto& [Host, Port] : Bad)
        EXPECT_THROW(Frame->SetTileServer(Host, Port), EArgumentException) << Host.toStdString() << ":" << Port;
    // A refused setting leaves the last good one.
    EXPECT_EQ(Frame->TileServerAddress(), QStringLiteral("http://[::1]:9000"));
}

TEST_F(TFrameCarteDravoTest, ZoomButtonsStopAtTheLimitsOfEachSource)
{
    const struct {
        bool ArcGIS;
        int From;
        const char* Button;
        int Expected;
    } Cases[] = {
        {false, 14, "btZoomIn", 15}, {false, 15, "btZoomIn", 15}, {true, 15, "btZoomIn", 16},
        {true, 19, "btZoomIn", 20},  {true, 20, "btZoomIn", 20},  {false, 9, "btZoomOut", 8},
        {false, 8, "btZoomOut", 8},  {true, 8, "btZoomOut", 8},   {true, 20, "btZoomOut", 19},
    };
    for (const auto& Case : Cases) {
        Frame->SetTuilesArcGIS(Case.ArcGIS);
        Frame->Map->SetZoom(Case.From);
        ASSERT_EQ(Frame->Map->Zoom(), Case.From);
        Click(Case.Button);
        EXPECT_EQ(Frame->Map->Zoom(), Case.Expected)
            << (Case.ArcGIS ? "ArcGIS " : "own ") << Case.From << " " << Case.Button;
    }
}

TEST_F(TFrameCarteDravoTest, SwitchingToArcGISAndBackTwiceAddsAndRemovesAnOverlayEachTime)
{
    TTileMap* Map = Frame->Map;
    for (int Round = 0; Round < 2; ++Round) {
        Click("btTuilesArcGIS");
        EXPECT_TRUE(Frame->TuilesArcGIS());
        EXPECT_FALSE(Find("btTuilesArcGIS")->isVisible());
        EXPECT_TRUE(Find("btTuilesSTD")->isVisible());
        ASSERT_EQ(Map->OverlayTileLayerCount(), 1) << Round;
        TTileLayer* Overlay = Frame->OverlayTiles();
        ASSERT_NE(Overlay, nullptr);
        EXPECT_EQ(Overlay->Name(), QStringLiteral("World_Places_Tile"));
        EXPECT_EQ(Overlay->MinZoom(), 2);
        EXPECT_EQ(Overlay->MaxZoom(), 18);
        EXPECT_EQ(Overlay->Format(), TTileFormat::tfPNG);
        EXPECT_EQ(Overlay->LocalCache(), Cache.filePath("cachearc"));
        EXPECT_EQ(Overlay->DaysInCache(), 300000);
        EXPECT_EQ(Map->LocalCache(), Cache.filePath("cachearc"));
        EXPECT_NE(Map->TileLayer().Name(), QStringLiteral("OSM"));
        EXPECT_EQ(Map->MaxZoom(), 20);
        EXPECT_EQ(Map->MinZoom(), 8);
        Map->SetZoom(18);

        Click("btTuilesSTD");
        EXPECT_FALSE(Frame->TuilesArcGIS());
        EXPECT_TRUE(Find("btTuilesArcGIS")->isVisible());
        EXPECT_FALSE(Find("btTuilesSTD")->isVisible());
        EXPECT_EQ(Map->OverlayTileLayerCount(), 0) << Round;
        EXPECT_EQ(Frame->OverlayTiles(), nullptr);
        EXPECT_EQ(Map->TileLayer().Name(), QStringLiteral("OSM"));
        EXPECT_EQ(Map->LocalCache(), Cache.filePath("cachel"));
        EXPECT_EQ(Map->MaxZoom(), 15);
        EXPECT_EQ(Map->Zoom(), 15) << "the zoom follows the lower limit";
    }
}

TEST_F(TFrameCarteDravoTest, SwitchingOnTwiceKeepsOneOverlay)
{
    Frame->SetTuilesArcGIS(true);
    Frame->SetTuilesArcGIS(true);
    EXPECT_EQ(Frame->Map->OverlayTileLayerCount(), 1);
    Frame->SetTuilesArcGIS(false);
    EXPECT_EQ(Frame->Map->OverlayTileLayerCount(), 0);
}

TEST_F(TFrameCarteDravoTest, ClickOnTheMapGivesItsPosition)
{
    std::vector<std::pair<double, double>> Clicks;
    Frame->SetOnMapClick([&](double Lat, double Lng) { Clicks.emplace_back(Lat, Lng); });
    TTileMap* Map = Frame->Map;
    ASSERT_EQ(Map->size(), QSize(800, 600));
    const double CentreY = WorldY(44.37, 8);
    const struct {
        QPoint Pixel;
        double Lat;
        double Lng;
    } Cases[] = {
        {QPoint(400, 300), 44.37, 4.23},
        // One tile (256 px, 360 / 256 degrees at zoom 8) east of the centre.
        {QPoint(656, 300), 44.37, 4.23 + 1.40625},
        {QPoint(144, 300), 44.37, 4.23 - 1.40625},
        {QPoint(400, 44), LatitudeOfWorldY(CentreY - 256, 8), 4.23},
        {QPoint(272, 556), LatitudeOfWorldY(CentreY + 256, 8), 4.23 - 0.703125},
    };
    for (const auto& Case : Cases) {
        Clicks.clear();
        QTest::mouseClick(Map, Qt::LeftButton, {}, Case.Pixel);
        ASSERT_EQ(Clicks.size(), 1u) << Case.Pixel.x() << "," << Case.Pixel.y();
        EXPECT_NEAR(Clicks[0].first, Case.Lat, 1e-9);
        EXPECT_NEAR(Clicks[0].second, Case.Lng, 1e-9);
    }
    // Without a handler a click does nothing.
    Frame->SetOnMapClick(nullptr);
    QTest::mouseClick(Map, Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_TRUE(Clicks.size() == 1u);
}

TEST_F(TFrameCarteDravoTest, ReplacedMapClickHandlerBypassesTheFrameEvent)
{
    // The owner may hook the map's own click event instead of the frame's:
    // the click then goes to that handler only.
    int FrameClicks = 0, MapClicks = 0;
    Frame->SetOnMapClick([&](double, double) { ++FrameClicks; });
    Frame->Map->OnMapClick = [&](double Lat, double Lng) {
        ++MapClicks;
        EXPECT_NEAR(Lat, 44.37, 1e-9);
        EXPECT_NEAR(Lng, 4.23, 1e-9);
    };
    QTest::mouseClick(Frame->Map, Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_EQ(MapClicks, 1);
    EXPECT_EQ(FrameClicks, 0);
    // The frame's handler still forwards when called.
    Frame->MapMapClick(Frame->Map, 1.5, 2.5);
    EXPECT_EQ(FrameClicks, 1);
}

TEST_F(TFrameCarteDravoTest, CompassIsAnAquaDiscWithABluePointerUp)
{
    TCompassCircle* Circle = Find<TCompassCircle>("CercleBoussole");
    TNorthPointer* Pointer = Find<TNorthPointer>("PointeurNord");
    ASSERT_TRUE(Circle && Pointer);
    EXPECT_EQ(Pointer->parentWidget(), Circle);
    const QImage Under = Frame->Map->grab().toImage();
    const QImage Shown = Frame->grab().toImage();
    Shown.save(QStringLiteral("/tmp/R9-mapframe-compass.png"));

    // Inside the disc, away from the pointer: aqua at 0.8 over the map.
    const QPoint Disc = Circle->geometry().topLeft() + QPoint(12, 30);
    const QColor Map = Under.pixelColor(Disc);
    const QColor Seen = Shown.pixelColor(Disc);
    EXPECT_NEAR(Seen.red(), 0.2 * Map.red(), 3);
    EXPECT_NEAR(Seen.green(), 0.8 * 255 + 0.2 * Map.green(), 3);
    EXPECT_NEAR(Seen.blue(), 0.8 * 255 + 0.2 * Map.blue(), 3);
    // No outline: the disc's rim is the same colour as its inside.
    const QPoint Rim = Circle->geometry().topLeft() + QPoint(2, 30);
    EXPECT_NEAR(Shown.pixelColor(Rim).red(), Seen.red(), 3);

    // The pointer: solid blue near its tip, both base corners blue, the notch
    // between them showing the disc, and a white "N" on it.
    const QPoint P = Circle->geometry().topLeft() + Pointer->geometry().topLeft();
    const struct {
        QPoint At;
        bool Blue;
    } Points[] = {
        {QPoint(13, 7), true}, {QPoint(4, 29), true}, {QPoint(21, 29), true},
        {QPoint(13, 31), false}, {QPoint(2, 5), false}, {QPoint(23, 5), false},
    };
    for (const auto& Point : Points) {
        const QColor C = Shown.pixelColor(P + Point.At);
        const bool Blue = C.red() < 40 && C.green() < 40 && C.blue() > 215;
        EXPECT_EQ(Blue, Point.Blue) << Point.At.x() << "," << Point.At.y();
    }
    int White = 0;
    for (int Y = 0; Y < TNorthPointer::PointerHeight; ++Y)
        for (int X = 0; X < TNorthPointer::PointerWidth; ++X) {
            const QColor C = Shown.pixelColor(P + QPoint(X, Y));
            White += C.red() > 220 && C.green() > 220 && C.blue() > 220;
        }
    EXPECT_GT(White, 4);
}

TEST_F(TFrameCarteDravoTest, SearchButtonsFireTheirEvents)
{
    // Without handlers the buttons do nothing.
    Click("btRecherche");
    Click("btLieuxDits");
    int Communes = 0, LieuxDits = 0;
    Frame->SetOnRechercheCommune([&] { ++Communes; });
    Frame->SetOnRechercheLieuxDits([&] { ++LieuxDits; });
    Click("btRecherche");
    EXPECT_EQ(Communes, 1);
    EXPECT_EQ(LieuxDits, 0);
    Click("btLieuxDits");
    EXPECT_EQ(Communes, 1);
    EXPECT_EQ(LieuxDits, 1);
}

TEST_F(TFrameCarteDravoTest, ButtonsShowTheirImageListPictures)
{
    const TImageList& List = *ModStyleDravo->ImageList2;
    const std::pair<const char*, int> Buttons[] = {
        {"btTuilesArcGIS", 45}, {"btTuilesSTD", 45}, {"btZoomIn", 10}, {"btZoomOut", 12}, {"btRecherche", 25},
    };
    for (const auto& [Name, Index] : Buttons) {
        const QImage Shown =
            Find(Name)->icon().pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(Shown, List.Bitmap(Index)) << Name;
    }
    EXPECT_TRUE(Find("btLieuxDits")->icon().isNull());
}

TEST_F(TFrameCarteDravoTest, ButtonsAndCompassSitInTheirColumns)
{
    // Right column: 110 wide at the right edge, compass on top, tile button in
    // the first slot, zoom buttons in the fifth and sixth.
    const QRect Compass = Find<TCompassCircle>("CercleBoussole")->geometry();
    EXPECT_EQ(Compass.size(), QSize(60, 60));
    EXPECT_GE(Compass.left(), 800 - 110);
    EXPECT_EQ(Compass.top(), 5);
    TNorthPointer* Pointer = Find<TNorthPointer>("PointeurNord");
    EXPECT_EQ(Pointer->size(), QSize(26, 33));
    EXPECT_TRUE(Pointer->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(Pointer->Text(), QStringLiteral("N"));

    const QRect Tiles = Find("btTuilesArcGIS")->geometry();
    const QRect In = Find("btZoomIn")->geometry();
    const QRect Out = Find("btZoomOut")->geometry();
    EXPECT_EQ(Find("btTuilesSTD")->geometry(), Tiles);
    for (const QRect& R : {Tiles, In, Out}) {
        EXPECT_GE(R.left(), 800 - 110);
        EXPECT_LE(R.right(), 800 - 5);
    }
    EXPECT_GE(Tiles.top(), Compass.bottom());
    EXPECT_EQ(In.top() - Tiles.top(), 4 * 65);
    EXPECT_EQ(Out.top() - In.top(), 65);

    // Left column of 60-high cells: search in the second slot, L.D. in the third.
    const QRect Search = Find("btRecherche")->geometry();
    const QRect LD = Find("btLieuxDits")->geometry();
    EXPECT_LE(Search.right(), 5 + 50);
    EXPECT_EQ(LD.top() - Search.top(), 60);
    EXPECT_TRUE(Search.top() >= 60 && Search.top() < 120);

    // They follow the frame's right edge.
    Frame->resize(1000, 700);
    EXPECT_EQ(Find("btZoomIn")->geometry().left() - In.left(), 200);
    EXPECT_EQ(Frame->Map->size(), QSize(1000, 700));
}
