#include "TTileMap.h"
#include "Exception.h"
#include "TestSupport.h"
#include "WebMercator.h"
#include <QPainter>
#include <QPinchGesture>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

// A map of 512 x 384 on the start position, zoom limits 8..15, not active
// (no tile is loaded: these tests are about the view and the shapes).
class TTileMapView : public testing::Test {
protected:
    void SetUp() override
    {
        Map.resize(512, 384);
        Map.SetMaxZoom(15);
        Map.SetMinZoom(8);
        Map.SetCenter(44.37, 4.23);
        Map.SetZoom(9);
        Map.OnMapClick = [this](double Lat, double Lng) { Clicks.push_back({Lat, Lng}); };
        Map.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Map));
    }

    QColor PixelAt(int X, int Y) { return Map.grab().toImage().pixelColor(X, Y); }

    TTileMap Map;
    std::vector<std::pair<double, double>> Clicks;
};

// Gives access to the pinch handler, which a real pinch reaches through a
// gesture event that cannot be produced offscreen.
class TPinchableMap : public TTileMap {
public:
    using TTileMap::PinchZoom;
};

QImage SolidPicture(const QColor& Colour, int Size)
{
    QImage Picture(Size, Size, QImage::Format_ARGB32);
    Picture.fill(Colour);
    return Picture;
}

} // namespace

TEST_F(TTileMapView, PixelAndPositionRoundTrip)
{
    const QPointF Middle = Map.LatLngToPixel(44.37, 4.23);
    EXPECT_NEAR(Middle.x(), 256.0, 1e-6);
    EXPECT_NEAR(Middle.y(), 192.0, 1e-6);
    for (int X : {0, 100, 256, 511}) {
        for (int Y : {0, 192, 383}) {
            double Lat = 0.0, Lng = 0.0;
            Map.PixelToLatLng(QPointF(X, Y), Lat, Lng);
            const QPointF Back = Map.LatLngToPixel(Lat, Lng);
            EXPECT_NEAR(Back.x(), X, 1e-6);
            EXPECT_NEAR(Back.y(), Y, 1e-6);
        }
    }
    // One tile east is 360 / 512 degrees of longitude at zoom 9.
    double Lat = 0.0, Lng = 0.0;
    Map.PixelToLatLng(QPointF(256 + 256, 192), Lat, Lng);
    EXPECT_NEAR(Lng, 4.23 + 360.0 / 512.0, 1e-9);
    EXPECT_NEAR(Lat, 44.37, 1e-9);
}

TEST_F(TTileMapView, ClickReportsThePositionUnderTheMouse)
{
    QTest::mouseClick(&Map, Qt::LeftButton, {}, QPoint(256, 192));
    QTest::mouseClick(&Map, Qt::LeftButton, {}, QPoint(356, 142));
    ASSERT_EQ(Clicks.size(), 2u);
    EXPECT_NEAR(Clicks[0].first, 44.37, 1e-9);
    EXPECT_NEAR(Clicks[0].second, 4.23, 1e-9);
    // 100 pixels east and 50 north of the centre, worked out from the projection.
    const QPointF World = WebMercator::LatLngToWorld(44.37, 4.23, 9) + QPointF(100, -50);
    double Lat = 0.0, Lng = 0.0;
    WebMercator::WorldToLatLng(World, 9, Lat, Lng);
    EXPECT_NEAR(Clicks[1].first, Lat, 1e-9);
    EXPECT_NEAR(Clicks[1].second, Lng, 1e-9);
    EXPECT_NEAR(Clicks[1].second, 4.23 + 100.0 * 360.0 / 131072.0, 1e-9);
    EXPECT_GT(Clicks[1].first, 44.37);
}

TEST_F(TTileMapView, DragPansWithoutClicking)
{
    double StartLat = 0.0, StartLng = 0.0;
    Map.PixelToLatLng(QPointF(300, 200), StartLat, StartLng);
    QTest::mousePress(&Map, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(&Map, QPoint(250, 180));
    QTest::mouseMove(&Map, QPoint(200, 150));
    QTest::mouseRelease(&Map, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_TRUE(Clicks.empty());
    // The position that was under the mouse followed it.
    const QPointF Moved = Map.LatLngToPixel(StartLat, StartLng);
    EXPECT_NEAR(Moved.x(), 200.0, 1e-6);
    EXPECT_NEAR(Moved.y(), 150.0, 1e-6);
}

TEST_F(TTileMapView, ZoomStaysWithinItsLimits)
{
    struct Case { int Asked, Expected; };
    const Case Cases[] = {{20, 15}, {15, 15}, {3, 8}, {-1, 8}, {12, 12}};
    for (const Case& C : Cases) {
        Map.SetZoom(C.Asked);
        EXPECT_EQ(Map.Zoom(), C.Expected) << C.Asked;
    }
    // Lowering the maximum pulls the zoom down; raising the minimum pushes it up.
    Map.SetZoom(15);
    Map.SetMaxZoom(12);
    EXPECT_EQ(Map.Zoom(), 12);
    Map.SetMinZoom(14);
    EXPECT_EQ(Map.MaxZoom(), 14);
    EXPECT_EQ(Map.Zoom(), 14);
    Map.SetMaxZoom(99);
    EXPECT_EQ(Map.MaxZoom(), WebMercator::MaxZoomLevel);
}

TEST_F(TTileMapView, WheelAndDoubleClickZoomAroundTheMouse)
{
    double Lat = 0.0, Lng = 0.0;
    const QPoint Mouse(400, 100);
    Map.PixelToLatLng(Mouse, Lat, Lng);

    QWheelEvent In(QPointF(Mouse), Map.mapToGlobal(QPointF(Mouse)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&Map, &In);
    EXPECT_EQ(Map.Zoom(), 10);
    QPointF Under = Map.LatLngToPixel(Lat, Lng);
    EXPECT_NEAR(Under.x(), Mouse.x(), 1e-6);
    EXPECT_NEAR(Under.y(), Mouse.y(), 1e-6);

    QTest::mouseDClick(&Map, Qt::LeftButton, {}, Mouse);
    EXPECT_EQ(Map.Zoom(), 11);
    Under = Map.LatLngToPixel(Lat, Lng);
    EXPECT_NEAR(Under.x(), Mouse.x(), 1e-6);
    EXPECT_NEAR(Under.y(), Mouse.y(), 1e-6);

    // Wheeling out past the minimum stops at it.
    QWheelEvent Out(QPointF(Mouse), Map.mapToGlobal(QPointF(Mouse)), QPoint(), QPoint(0, -120 * 6), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&Map, &Out);
    EXPECT_EQ(Map.Zoom(), 8);
}

TEST(TTileMapPinch, PinchZoomsByWholeLevelsWithinLimits)
{
    TPinchableMap Map;
    Map.resize(400, 300);
    Map.SetMaxZoom(15);
    Map.SetMinZoom(8);
    Map.SetCenter(44.37, 4.23);
    Map.SetZoom(10);
    struct Case { double Scale; int Expected; };
    const Case Cases[] = {{2.0, 11}, {1.2, 11}, {0.5, 10}, {4.0, 12}, {1000.0, 15}, {0.0, 15}, {0.001, 8}};
    for (const Case& C : Cases) {
        Map.PinchZoom(C.Scale, QPointF(200, 150));
        EXPECT_EQ(Map.Zoom(), C.Expected) << C.Scale;
    }
}

TEST_F(TTileMapView, RefusedCentreIsIgnored)
{
    Map.SetCenter(std::nan(""), 4.0);
    EXPECT_DOUBLE_EQ(Map.Latitude(), 44.37);
    Map.SetCenter(89.0, 190.0);
    EXPECT_NEAR(Map.Latitude(), WebMercator::MaxLatitude, 1e-12);
    EXPECT_NEAR(Map.Longitude(), -170.0, 1e-12);
}

TEST_F(TTileMapView, GroupsHoldMarkersAndPolygons)
{
    TMapShapeGroup* Pos = Map.Group("POS");
    EXPECT_EQ(Map.Group("POS"), Pos);
    EXPECT_NE(Map.Group("COM"), Pos);
    TMapMarker* Marker = Pos->AddMarker(44.37, 4.23);
    Marker->SetPicture(SolidPicture(Qt::blue, 32));
    Marker->SetDescription("O");
    Marker->SetZIndex(1000);
    EXPECT_EQ(Marker->Width(), 32);
    EXPECT_EQ(Pos->MarkerCount(), 1);
    EXPECT_THROW(Pos->AddPolygon({44.0, 4.0, 44.1}), EArgumentException);
    EXPECT_THROW(Pos->AddPolygon({44.0, std::nan("")}), EArgumentException);
    EXPECT_THROW(Pos->AddMarker(std::nan(""), 4.0), EArgumentException);
    EXPECT_THROW(Pos->Marker(1), ERangeError);
    TMapPolygon* Ring = Map.Group("COM")->AddPolygon({44.3, 4.1, 44.3, 4.3, 44.4, 4.3, 44.4, 4.1});
    ASSERT_EQ(Ring->Points().size(), 4u);
    EXPECT_EQ(Ring->Points()[1], QPointF(4.3, 44.3));
    Pos->Clear();
    EXPECT_EQ(Pos->MarkerCount(), 0);
    EXPECT_EQ(Map.Group("COM")->PolygonCount(), 1);
}

TEST_F(TTileMapView, ShapesArePaintedInPlaceAndInOrder)
{
    Map.BeginUpdate();
    TMapPolygon* Ring = Map.Group("COM")->AddPolygon({44.3, 4.1, 44.3, 4.3, 44.4, 4.3, 44.4, 4.1});
    Ring->SetFillColor(QColor(0xFF, 0, 0));
    Ring->SetFillOpacity(1.0);
    Ring->SetBorderWidth(4);
    Ring->SetBorderColor(QColor(0, 0, 0xFF));
    TMapMarker* Low = Map.Group("POS")->AddMarker(44.37, 4.23);
    Low->SetPicture(SolidPicture(QColor(0, 0xFF, 0), 20));
    Low->SetZIndex(1000);
    TMapMarker* High = Map.Group("A")->AddMarker(44.37, 4.23);
    High->SetPicture(SolidPicture(QColor(0xFF, 0xFF, 0), 10));
    High->SetZIndex(2000);
    Map.EndUpdate();

    // The polygon's inside away from the markers is red; its border blue.
    const QPointF Inside = Map.LatLngToPixel(44.32, 4.15);
    EXPECT_EQ(PixelAt(int(Inside.x()), int(Inside.y())), QColor(0xFF, 0, 0));
    const QPointF West = Map.LatLngToPixel(44.35, 4.1);
    EXPECT_EQ(PixelAt(int(West.x()), int(West.y())), QColor(0, 0, 0xFF));
    // The higher marker covers the lower one at their shared centre; the lower
    // one shows around it.
    EXPECT_EQ(PixelAt(256, 192), QColor(0xFF, 0xFF, 0));
    EXPECT_EQ(PixelAt(256 + 8, 192), QColor(0, 0xFF, 0));
    // Outside the polygon only the map's background.
    const QColor Background = PixelAt(5, 5);
    High->SetZIndex(0);
    EXPECT_EQ(PixelAt(256, 192), QColor(0, 0xFF, 0));
    Map.Group("COM")->SetVisible(false);
    EXPECT_EQ(PixelAt(int(Inside.x()), int(Inside.y())), Background);
    Map.grab().save("/tmp/F-map-shapes.png");
}

TEST_F(TTileMapView, HoveredPolygonTakesItsHoverColour)
{
    TMapPolygon* Ring = Map.Group("COM")->AddPolygon({44.3, 4.1, 44.3, 4.3, 44.4, 4.3, 44.4, 4.1});
    Ring->SetFillOpacity(0.0);
    Ring->SetBorderWidth(4);
    Ring->SetBorderColor(QColor(0, 0, 0xFF));
    Ring->SetHoverColor(QColor(0xFF, 0, 0xFF));
    const QPointF West = Map.LatLngToPixel(44.35, 4.1);
    const QPointF Inside = Map.LatLngToPixel(44.35, 4.2);
    EXPECT_EQ(Map.PolygonAt(Inside), Ring);
    EXPECT_EQ(Map.PolygonAt(QPointF(2, 2)), nullptr);
    EXPECT_EQ(PixelAt(int(West.x()), int(West.y())), QColor(0, 0, 0xFF));
    QTest::mouseMove(&Map, Inside.toPoint());
    EXPECT_EQ(PixelAt(int(West.x()), int(West.y())), QColor(0xFF, 0, 0xFF));
    Map.Group("COM")->Clear();
    EXPECT_EQ(Map.PolygonAt(Inside), nullptr);
}

TEST_F(TTileMapView, ClickGoesToTheClickableShapeUnderItOrElseToTheMap)
{
    // A commune-like outline around the centre and a 32-pixel marker on it.
    TMapPolygon* Ring = Map.Group("COM")->AddPolygon({44.3, 4.1, 44.3, 4.3, 44.4, 4.3, 44.4, 4.1});
    TMapMarker* Marker = Map.Group("POS")->AddMarker(44.37, 4.23);
    Marker->SetPicture(SolidPicture(Qt::blue, 32));
    std::vector<QString> Hits;
    Ring->OnClick = [&](TMapPolygon* P) { Hits.push_back("polygon " + P->Name()); };
    Ring->SetName("30189");
    Marker->OnClick = [&](TMapMarker* M) { Hits.push_back("marker " + M->Description()); };
    Marker->SetDescription("O");
    const QPoint OnMarker(256 + 10, 192);
    const QPoint InRingOnly = Map.LatLngToPixel(44.32, 4.15).toPoint();
    const QPoint Outside(5, 5);

    struct Case {
        const char* Where;
        bool MarkerClickable, MarkerVisible, RingClickable;
        QPoint At;
        const char* Hit; // empty: the map's click event
    };
    const Case Cases[] = {
        {"nothing clickable, on the marker", false, true, false, OnMarker, ""},
        {"nothing clickable, in the outline", false, true, false, InRingOnly, ""},
        {"clickable outline, on the marker", false, true, true, OnMarker, "polygon 30189"},
        {"clickable outline, in it", false, true, true, InRingOnly, "polygon 30189"},
        {"clickable outline, outside it", false, true, true, Outside, ""},
        {"clickable marker over clickable outline", true, true, true, OnMarker, "marker O"},
        {"clickable marker, beside it", true, true, false, InRingOnly, ""},
        {"hidden clickable marker", true, false, false, OnMarker, ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Where);
        Marker->SetClickable(C.MarkerClickable);
        Marker->SetVisible(C.MarkerVisible);
        Ring->SetClickable(C.RingClickable);
        Hits.clear();
        Clicks.clear();
        QTest::mouseClick(&Map, Qt::LeftButton, {}, C.At);
        if (*C.Hit) {
            ASSERT_EQ(Hits.size(), 1u);
            EXPECT_EQ(Hits[0], C.Hit);
            EXPECT_TRUE(Clicks.empty());
        } else {
            EXPECT_TRUE(Hits.empty());
            ASSERT_EQ(Clicks.size(), 1u);
            double Lat = 0.0, Lng = 0.0;
            Map.PixelToLatLng(C.At, Lat, Lng);
            EXPECT_NEAR(Clicks[0].first, Lat, 1e-9);
            EXPECT_NEAR(Clicks[0].second, Lng, 1e-9);
        }
    }

    // A clickable shape without a handler still takes the click; a handler may
    // free its own shape.
    Marker->SetClickable(true);
    Marker->SetVisible(true);
    Marker->OnClick = nullptr;
    Clicks.clear();
    QTest::mouseClick(&Map, Qt::LeftButton, {}, OnMarker);
    EXPECT_TRUE(Clicks.empty());
    Marker->OnClick = [](TMapMarker* M) { M->Group()->Clear(); };
    QTest::mouseClick(&Map, Qt::LeftButton, {}, OnMarker);
    EXPECT_EQ(Map.Group("POS")->MarkerCount(), 0);
    EXPECT_EQ(Map.MarkerAt(OnMarker), nullptr);
}

TEST_F(TTileMapView, MarkerColourRotationAndHit)
{
    // Without a picture: a disc of the default size in its colour, in its hover
    // colour under the mouse.
    TMapMarker* Dot = Map.Group("POS")->AddMarker(44.37, 4.23);
    Dot->SetColor(QColor(0, 0, 0xFF));
    Dot->SetHoverColor(QColor(0xFF, 0, 0xFF));
    EXPECT_EQ(PixelAt(256, 192), QColor(0, 0, 0xFF));
    EXPECT_EQ(Map.MarkerAt(QPointF(256 + TTileMap::DefaultMarkerSize / 2 - 1, 192)), Dot);
    EXPECT_EQ(Map.MarkerAt(QPointF(256 + TTileMap::DefaultMarkerSize, 192)), nullptr);
    QTest::mouseMove(&Map, QPoint(256, 192));
    EXPECT_EQ(PixelAt(256, 192), QColor(0xFF, 0, 0xFF));
    Map.Group("POS")->Clear();

    // A 40 x 8 bar turned a quarter clockwise stands upright.
    TMapMarker* Bar = Map.Group("POS")->AddMarker(44.37, 4.23);
    QImage Picture(40, 8, QImage::Format_ARGB32);
    Picture.fill(QColor(0xFF, 0, 0));
    Bar->SetPicture(Picture);
    EXPECT_EQ(PixelAt(256 + 15, 192), QColor(0xFF, 0, 0));
    const QColor Background = PixelAt(256, 192 + 15);
    EXPECT_NE(Background, QColor(0xFF, 0, 0));
    Bar->SetRotation(90.0);
    EXPECT_EQ(Bar->Rotation(), 90.0);
    EXPECT_EQ(PixelAt(256, 192 + 15), QColor(0xFF, 0, 0));
    EXPECT_EQ(PixelAt(256 + 15, 192), Background);
}

TEST_F(TTileMapView, PolygonHintShowsOnlyWhenAsked)
{
    TMapPolygon* Ring = Map.Group("COM")->AddPolygon({44.3, 4.1, 44.3, 4.3, 44.4, 4.3, 44.4, 4.1});
    Ring->SetHint("Nîmes");
    EXPECT_FALSE(Ring->ShowHint());
    const QPoint Inside = Map.LatLngToPixel(44.32, 4.15).toPoint();
    const QPoint Outside(5, 5);
    for (bool Show : {false, true}) {
        SCOPED_TRACE(Show);
        Ring->SetShowHint(Show);
        QTest::mouseMove(&Map, Outside);
        EXPECT_EQ(Map.toolTip(), QString());
        QTest::mouseMove(&Map, Inside);
        EXPECT_EQ(Map.toolTip(), Show ? QStringLiteral("Nîmes") : QString());
    }
    Map.Group("COM")->Clear();
    EXPECT_EQ(Map.toolTip(), QString());
}
