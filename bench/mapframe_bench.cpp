// Panning the map with every tile already in the cache: 100 drag steps of 8
// pixels over an 800 x 600 view at zoom 8, each step being the mouse move, the
// events it leaves behind (the tile refresh) and a full repaint. Reported: the
// median time of one step (goal: at most 8 ms under the offscreen platform),
// for the map frame and, as the baseline, for the bare tile map under the
// same tiles.
//
// Widgets live on the thread of the application object, so every step is
// handed to it and timed there; the benchmark thread only waits. Widgets need
// a QApplication: under a plain QCoreApplication the benchmarks report that
// and skip.
#include "TTileMap.h"
#include "WebMercator.h"
#if __has_include("TFrameCarteDravo.h")
#include "TFrameCarteDravo.h"
#define DRAVO_HAVE_MAP_FRAME 1
#endif

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int ViewWidth = 800;
constexpr int ViewHeight = 600;
constexpr int Zoom = 8;
constexpr int Steps = 100;
constexpr int StepPixels = 8;
constexpr double StartLatitude = 44.37;
constexpr double StartLongitude = 4.23;

// Writes the own-source tiles a pan from the start position eastwards over
// Steps * StepPixels pixels needs, as <Cache>/cachel/OSM/z/x/y.jpg.
bool FillCache(const QString& Base)
{
    const QPointF Centre = WebMercator::LatLngToWorld(StartLatitude, StartLongitude, Zoom);
    const double Left = Centre.x() - ViewWidth / 2.0 - 256;
    const double Right = Centre.x() + ViewWidth / 2.0 + Steps * StepPixels + 256;
    const double Top = Centre.y() - ViewHeight / 2.0 - 256;
    const double Bottom = Centre.y() + ViewHeight / 2.0 + 256;
    for (int X = int(std::floor(Left / 256)); X <= int(std::floor(Right / 256)); ++X) {
        for (int Y = int(std::floor(Top / 256)); Y <= int(std::floor(Bottom / 256)); ++Y) {
            QImage Tile(256, 256, QImage::Format_RGB32);
            Tile.fill(QColor(0xEE, 0xEC, 0xE6));
            QPainter Painter(&Tile);
            Painter.setPen(QColor(0x90, 0x90, 0x88));
            for (int I = 0; I < 256; I += 32) {
                Painter.drawLine(I, 0, I, 255);
                Painter.drawLine(0, I, 255, I);
            }
            Painter.drawText(QRect(0, 0, 256, 256), Qt::AlignCenter, QStringLiteral("%1/%2/%3").arg(Zoom).arg(X).arg(Y));
            Painter.end();
            const QString Folder = QDir(Base).filePath(QStringLiteral("cachel/OSM/%1/%2").arg(Zoom).arg(X));
            if (!QDir().mkpath(Folder) || !Tile.save(QDir(Folder).filePath(QStringLiteral("%1.jpg").arg(Y)), "JPG"))
                return false;
        }
    }
    return true;
}

// Runs Work on the application object's thread and waits for it.
void OnUiThread(const std::function<void()>& Work)
{
    QMetaObject::invokeMethod(qApp, Work, Qt::BlockingQueuedConnection);
}

void SendMouse(QWidget* Target, QEvent::Type Type, const QPointF& At, Qt::MouseButtons Buttons)
{
    QMouseEvent Event(Type, At, Target->mapToGlobal(At), Qt::LeftButton, Buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &Event);
}

// One pan of Steps drag steps on Map (shown inside Shown); returns each step's
// milliseconds.
std::vector<double> Pan(QWidget* Shown, TTileMap* Map)
{
    Map->SetCenter(StartLatitude, StartLongitude);
    QCoreApplication::processEvents();
    QPointF At(ViewWidth / 2.0, ViewHeight / 2.0);
    SendMouse(Map, QEvent::MouseButtonPress, At, Qt::LeftButton);
    // Past the drag distance first, so that every timed step is a drag.
    At -= QPointF(2 * QApplication::startDragDistance(), 0);
    SendMouse(Map, QEvent::MouseMove, At, Qt::LeftButton);
    QCoreApplication::processEvents();
    std::vector<double> Times;
    Times.reserve(Steps);
    QElapsedTimer Clock;
    for (int I = 0; I < Steps; ++I) {
        Clock.start();
        At -= QPointF(StepPixels, 0);
        SendMouse(Map, QEvent::MouseMove, At, Qt::LeftButton);
        QCoreApplication::processEvents();
        Shown->repaint();
        Times.push_back(Clock.nsecsElapsed() / 1e6);
    }
    SendMouse(Map, QEvent::MouseButtonRelease, At, Qt::NoButton);
    return Times;
}

double Median(std::vector<double> Values)
{
    if (Values.empty())
        return 0.0;
    std::sort(Values.begin(), Values.end());
    const size_t Half = Values.size() / 2;
    return Values.size() % 2 ? Values[Half] : (Values[Half - 1] + Values[Half]) / 2.0;
}

// Makes the widget to pan (on the UI thread): the shown widget and its map.
using TMaker = std::function<std::pair<std::unique_ptr<QWidget>, TTileMap*>(const QString& CacheBase)>;

void RunPan(benchmark::State& State, const TMaker& Make)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        State.SkipWithError("widgets need a QApplication; the benchmark entry point made a QCoreApplication");
        return;
    }
    QTemporaryDir Cache;
    bool Ready = Cache.isValid();
    std::unique_ptr<QWidget> Shown;
    TTileMap* Map = nullptr;
    OnUiThread([&] {
        // The widget closed at the end of a run must not end the event loop
        // that the next run needs.
        QApplication::setQuitOnLastWindowClosed(false);
        if (!Ready || !FillCache(Cache.path())) {
            Ready = false;
            return;
        }
        auto Made = Make(Cache.path());
        Shown = std::move(Made.first);
        Map = Made.second;
        Shown->resize(ViewWidth, ViewHeight);
        Shown->show();
        Map->SetActive(true);
        // One pan untimed: every tile of the path is read from disk once.
        Pan(Shown.get(), Map);
    });
    if (!Ready) {
        State.SkipWithError("cannot write the tile cache");
        return;
    }
    std::vector<double> All;
    for (auto _ : State) {
        std::vector<double> Times;
        OnUiThread([&] { Times = Pan(Shown.get(), Map); });
        double Total = 0.0;
        for (double T : Times)
            Total += T;
        State.SetIterationTime(Total / 1000.0);
        All.insert(All.end(), Times.begin(), Times.end());
    }
    State.counters["median_frame_ms"] = Median(All);
    State.counters["max_frame_ms"] = All.empty() ? 0.0 : *std::max_element(All.begin(), All.end());
    OnUiThread([&] { Shown.reset(); });
}

// Baseline: the bare tile map with the frame's own-tile settings.
void BM_Baseline_TileMapPan(benchmark::State& State)
{
    RunPan(State, [](const QString& CacheBase) {
        auto Map = std::make_unique<TTileMap>();
        Map->SetMaxZoom(15);
        Map->SetMinZoom(8);
        Map->SetZoom(Zoom);
        Map->SetTileSource(QStringLiteral("OSM"), [](int x, int y, int z) {
            return QStringLiteral("http://127.0.0.1:9/osm/%1/%2/%3").arg(z).arg(x).arg(y);
        }, TTileFormat::tfJPEG);
        Map->SetDaysInCache(300000);
        Map->SetLocalCache(QDir(CacheBase).filePath(QStringLiteral("cachel")));
        TTileMap* Raw = Map.get();
        return std::make_pair(std::unique_ptr<QWidget>(std::move(Map)), Raw);
    });
}
BENCHMARK(BM_Baseline_TileMapPan)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef DRAVO_HAVE_MAP_FRAME
// The map frame: the map with its buttons and compass over it.
void BM_MapFramePan(benchmark::State& State)
{
    RunPan(State, [](const QString& CacheBase) {
        auto Frame = std::make_unique<TFrameCarteDravo>();
        // Tiles come from the cache only; the server address is never reached.
        Frame->SetTileServer(QStringLiteral("127.0.0.1"), 9);
        Frame->SetCacheBaseFolder(CacheBase);
        TTileMap* Raw = Frame->Map;
        return std::make_pair(std::unique_ptr<QWidget>(std::move(Frame)), Raw);
    });
}
BENCHMARK(BM_MapFramePan)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

} // namespace
