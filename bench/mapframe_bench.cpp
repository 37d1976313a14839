// Panning the map: 100 drag steps of 8 pixels eastwards at zoom 8, each step
// being the mouse move, the events it leaves behind (the tile refresh, tiles
// handed over) and a full repaint. Reported per benchmark, over every step of
// every iteration: median_frame_ms, p99_frame_ms and max_frame_ms (wall
// clock), median_cpu_ms and max_cpu_ms (CPU time of the UI thread), and
// max_step_least_ms: each step's lowest time over the iterations, the highest
// of those. A step that always stalls (tiles decoded on the UI thread) shows
// there; a step that a busy machine slowed once does not.
//
// Two settings:
// - 800 x 600 with every tile already in memory (one untimed pan first), for
//   the map frame and, as the baseline, the bare tile map;
// - 1920 x 1080 with every tile read from the disk cache: each iteration
//   makes a fresh map, so nothing is in memory, and its first timed step is
//   the one that asks for the whole view (goal: slowest step at most 16 ms,
//   median at most 4 ms under the offscreen platform). Two bare widgets
//   painting the same tiles give the bounds in the same run: one draws tiles
//   decoded beforehand (nothing can be faster), the other reads and decodes
//   each tile on the UI thread when it is first drawn (what a map that reads
//   its cache on the UI thread pays).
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
#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int Zoom = 8;
constexpr int Steps = 100;
constexpr int StepPixels = 8;
constexpr double StartLatitude = 44.37;
constexpr double StartLongitude = 4.23;

struct TView {
    int Width;
    int Height;
};
constexpr TView SmallView{800, 600};
constexpr TView FullHdView{1920, 1080};

QPointF StartWorld()
{
    return WebMercator::LatLngToWorld(StartLatitude, StartLongitude, Zoom);
}

QString TileFile(const QString& Base, int X, int Y)
{
    return QDir(Base).filePath(QStringLiteral("cachel/OSM/%1/%2/%3.jpg").arg(Zoom).arg(X).arg(Y));
}

// A tile with about the detail of a real map tile (roads, blocks, text), so
// that decoding it costs what a real one does.
QImage MakeTile(int X, int Y)
{
    QImage Tile(256, 256, QImage::Format_RGB32);
    Tile.fill(QColor(0xEE, 0xEC, 0xE6));
    QRandomGenerator Random(static_cast<quint32>(X * 7919 + Y));
    QPainter Painter(&Tile);
    Painter.setRenderHint(QPainter::Antialiasing);
    for (int I = 0; I < 40; ++I) {
        const QColor Fill = QColor::fromHsv(Random.bounded(360), 30 + Random.bounded(60), 200 + Random.bounded(50));
        Painter.fillRect(QRect(Random.bounded(256), Random.bounded(256), 8 + Random.bounded(40), 8 + Random.bounded(40)),
                         Fill);
    }
    for (int I = 0; I < 25; ++I) {
        QPainterPath Road(QPointF(Random.bounded(256), Random.bounded(256)));
        for (int J = 0; J < 4; ++J)
            Road.lineTo(Random.bounded(256), Random.bounded(256));
        Painter.setPen(QPen(QColor::fromHsv(Random.bounded(60), 120, 230), 1 + Random.bounded(5)));
        Painter.drawPath(Road);
    }
    Painter.setPen(QColor(0x40, 0x40, 0x40));
    for (int I = 0; I < 6; ++I)
        Painter.drawText(Random.bounded(200), 10 + Random.bounded(240), QStringLiteral("Lieu %1").arg(I + X + Y));
    return Tile;
}

// Writes the own-source tiles a pan from the start position eastwards over
// Steps * StepPixels pixels needs for a view of that size, as
// <Base>/cachel/OSM/z/x/y.jpg.
bool FillCache(const QString& Base, const TView& View)
{
    const QPointF Centre = StartWorld();
    const double Left = Centre.x() - View.Width / 2.0 - 256;
    const double Right = Centre.x() + View.Width / 2.0 + Steps * StepPixels + 256;
    const double Top = Centre.y() - View.Height / 2.0 - 256;
    const double Bottom = Centre.y() + View.Height / 2.0 + 256;
    for (int X = int(std::floor(Left / 256)); X <= int(std::floor(Right / 256)); ++X) {
        for (int Y = int(std::floor(Top / 256)); Y <= int(std::floor(Bottom / 256)); ++Y) {
            const QString File = TileFile(Base, X, Y);
            if (!QDir().mkpath(QFileInfo(File).absolutePath()) || !MakeTile(X, Y).save(File, "JPG", 80))
                return false;
        }
    }
    return true;
}

// Bare widget painting the tiles of the view at a centre that a drag moves.
// With Preloaded, every tile is decoded before the pan; otherwise a tile is
// read and decoded on the UI thread when it is first drawn.
class TBareTiles : public QWidget {
public:
    TBareTiles(const QString& Base, const TView& View, bool Preloaded) : FBase(Base), FCenter(StartWorld())
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        if (!Preloaded)
            return;
        const QPointF Centre = StartWorld();
        for (int X = int(std::floor((Centre.x() - View.Width) / 256));
             X <= int(std::floor((Centre.x() + View.Width + Steps * StepPixels) / 256)); ++X)
            for (int Y = int(std::floor((Centre.y() - View.Height) / 256));
                 Y <= int(std::floor((Centre.y() + View.Height) / 256)); ++Y)
                FTiles.insert(Key(X, Y), QImage(TileFile(FBase, X, Y)));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter Painter(this);
        Painter.fillRect(rect(), QColor(0xD8, 0xDE, 0xE4));
        const double Left = FCenter.x() - width() / 2.0;
        const double Top = FCenter.y() - height() / 2.0;
        for (int Y = int(std::floor(Top / 256)); Y <= int(std::floor((Top + height() - 1) / 256)); ++Y)
            for (int X = int(std::floor(Left / 256)); X <= int(std::floor((Left + width() - 1) / 256)); ++X) {
                auto Found = FTiles.find(Key(X, Y));
                if (Found == FTiles.end())
                    Found = FTiles.insert(Key(X, Y), QImage(TileFile(FBase, X, Y)));
                Painter.drawImage(QPoint(int(std::floor(X * 256 - Left)), int(std::floor(Y * 256 - Top))), *Found);
            }
    }
    void mousePressEvent(QMouseEvent* Event) override
    {
        FPress = Event->position();
        FPressCenter = FCenter;
    }
    void mouseMoveEvent(QMouseEvent* Event) override
    {
        FCenter = FPressCenter - (Event->position() - FPress);
        update();
    }

private:
    static quint64 Key(int X, int Y) { return (quint64(quint32(X)) << 32) | quint32(Y); }

    QString FBase;
    QPointF FCenter;
    QPointF FPress;
    QPointF FPressCenter;
    QHash<quint64, QImage> FTiles;
};

// CPU milliseconds the calling thread has used: the work a step does on the
// UI thread, without the time other processes of a busy machine take from it.
double ThreadCpuMs()
{
    timespec Now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
    return Now.tv_sec * 1e3 + Now.tv_nsec / 1e6;
}

// Milliseconds of each timed step: wall clock and UI-thread CPU.
struct TStepTimes {
    std::vector<double> Wall;
    std::vector<double> Cpu;
};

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

// One pan of Steps drag steps on Target (shown inside Shown); returns each
// step's milliseconds. With TimeStart, the centring and the events it leaves
// (the refresh asking for the whole view) and a repaint are timed as a first
// step.
TStepTimes Pan(QWidget* Shown, QWidget* Target, TTileMap* Map, const TView& View, bool TimeStart)
{
    TStepTimes Times;
    Times.Wall.reserve(Steps + 1);
    Times.Cpu.reserve(Steps + 1);
    QElapsedTimer Clock;
    Clock.start();
    double CpuStart = ThreadCpuMs();
    if (Map)
        Map->SetCenter(StartLatitude, StartLongitude);
    QCoreApplication::processEvents();
    if (TimeStart) {
        Shown->repaint();
        Times.Wall.push_back(Clock.nsecsElapsed() / 1e6);
        Times.Cpu.push_back(ThreadCpuMs() - CpuStart);
    }
    QPointF At(View.Width / 2.0, View.Height / 2.0);
    SendMouse(Target, QEvent::MouseButtonPress, At, Qt::LeftButton);
    // Past the drag distance first, so that every timed step is a drag.
    At -= QPointF(2 * QApplication::startDragDistance(), 0);
    SendMouse(Target, QEvent::MouseMove, At, Qt::LeftButton);
    QCoreApplication::processEvents();
    for (int I = 0; I < Steps; ++I) {
        Clock.start();
        CpuStart = ThreadCpuMs();
        At -= QPointF(StepPixels, 0);
        SendMouse(Target, QEvent::MouseMove, At, Qt::LeftButton);
        QCoreApplication::processEvents();
        Shown->repaint();
        Times.Wall.push_back(Clock.nsecsElapsed() / 1e6);
        Times.Cpu.push_back(ThreadCpuMs() - CpuStart);
    }
    SendMouse(Target, QEvent::MouseButtonRelease, At, Qt::NoButton);
    return Times;
}

double Percentile(std::vector<double> Values, double Fraction)
{
    if (Values.empty())
        return 0.0;
    std::sort(Values.begin(), Values.end());
    const size_t At = std::min(Values.size() - 1, static_cast<size_t>(std::ceil(Fraction * Values.size())) - 1);
    return Values[At];
}

double Median(std::vector<double> Values)
{
    if (Values.empty())
        return 0.0;
    std::sort(Values.begin(), Values.end());
    const size_t Half = Values.size() / 2;
    return Values.size() % 2 ? Values[Half] : (Values[Half - 1] + Values[Half]) / 2.0;
}

// What a benchmark pans: the shown widget, the widget that gets the mouse and
// the map inside (none for a bare widget).
struct TPanned {
    std::unique_ptr<QWidget> Shown;
    QWidget* Target = nullptr;
    TTileMap* Map = nullptr;
};
using TMaker = std::function<TPanned(const QString& CacheBase)>;

// Pans what Make builds over a view of that size. Warm: one widget for the
// whole benchmark (a map), shown untimed along the path first, so that every
// tile is in memory.
// Otherwise: a new widget each iteration, nothing in memory, the start timed.
void RunPan(benchmark::State& State, const TMaker& Make, const TView& View, bool Warm)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        State.SkipWithError("widgets need a QApplication; the benchmark entry point made a QCoreApplication");
        return;
    }
    QTemporaryDir Cache;
    bool Ready = Cache.isValid();
    TPanned Panned;
    auto MakeShown = [&] {
        Panned = Make(Cache.path());
        Panned.Shown->resize(View.Width, View.Height);
        Panned.Shown->show();
        if (Panned.Map)
            Panned.Map->SetActive(true);
    };
    OnUiThread([&] {
        // The widget closed at the end of a run must not end the event loop
        // that the next run needs.
        QApplication::setQuitOnLastWindowClosed(false);
        if (!Ready || !FillCache(Cache.path(), View)) {
            Ready = false;
            return;
        }
        if (Warm) {
            MakeShown();
            // Untimed, every view along the path is shown long enough for its
            // tiles (read aside) to arrive through the event loop.
            const QPointF Start = StartWorld();
            for (int Offset = 0; Offset <= Steps * StepPixels + 128; Offset += 128) {
                double Lat = 0.0, Lng = 0.0;
                WebMercator::WorldToLatLng(Start + QPointF(Offset, 0), Zoom, Lat, Lng);
                Panned.Map->SetCenter(Lat, Lng);
                QElapsedTimer Waited;
                Waited.start();
                while (Waited.elapsed() < 150)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
        }
    });
    if (!Ready) {
        State.SkipWithError("cannot write the tile cache");
        return;
    }
    TStepTimes All;
    std::vector<double> LeastPerStep;
    for (auto _ : State) {
        TStepTimes Times;
        OnUiThread([&] {
            if (!Warm)
                MakeShown();
            Times = Pan(Panned.Shown.get(), Panned.Target, Panned.Map, View, !Warm);
            if (!Warm)
                Panned = {};
        });
        double Total = 0.0;
        for (double T : Times.Wall)
            Total += T;
        State.SetIterationTime(Total / 1000.0);
        // The same step of every iteration does the same work: its lowest
        // time is its own cost, without what a busy machine added.
        if (LeastPerStep.empty())
            LeastPerStep = Times.Wall;
        for (size_t I = 0; I < std::min(LeastPerStep.size(), Times.Wall.size()); ++I)
            LeastPerStep[I] = std::min(LeastPerStep[I], Times.Wall[I]);
        All.Wall.insert(All.Wall.end(), Times.Wall.begin(), Times.Wall.end());
        All.Cpu.insert(All.Cpu.end(), Times.Cpu.begin(), Times.Cpu.end());
    }
    auto Max = [](const std::vector<double>& V) { return V.empty() ? 0.0 : *std::max_element(V.begin(), V.end()); };
    State.counters["median_frame_ms"] = Median(All.Wall);
    State.counters["p99_frame_ms"] = Percentile(All.Wall, 0.99);
    State.counters["max_frame_ms"] = Max(All.Wall);
    State.counters["max_step_least_ms"] = Max(LeastPerStep);
    State.counters["median_cpu_ms"] = Median(All.Cpu);
    State.counters["max_cpu_ms"] = Max(All.Cpu);
    OnUiThread([&] { Panned = {}; });
}

// The bare tile map with the frame's own-tile settings.
TPanned MakeTileMap(const QString& CacheBase)
{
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
    return {std::move(Map), Raw, Raw};
}

// ---- 800 x 600, tiles in memory ----

void BM_Baseline_TileMapPan(benchmark::State& State)
{
    RunPan(State, MakeTileMap, SmallView, true);
}
BENCHMARK(BM_Baseline_TileMapPan)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef DRAVO_HAVE_MAP_FRAME
// The map frame: the map with its buttons and compass over it.
TPanned MakeMapFrame(const QString& CacheBase)
{
    auto Frame = std::make_unique<TFrameCarteDravo>();
    // Tiles come from the cache only; the server address is never reached.
    Frame->SetTileServer(QStringLiteral("127.0.0.1"), 9);
    Frame->SetCacheBaseFolder(CacheBase);
    TTileMap* Raw = Frame->Map;
    return {std::move(Frame), Raw, Raw};
}

void BM_MapFramePan(benchmark::State& State)
{
    RunPan(State, MakeMapFrame, SmallView, true);
}
BENCHMARK(BM_MapFramePan)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

// ---- 1920 x 1080, tiles from the disk cache ----

TPanned MakeBare(const QString& CacheBase, bool Preloaded)
{
    auto Bare = std::make_unique<TBareTiles>(CacheBase, FullHdView, Preloaded);
    QWidget* Raw = Bare.get();
    return {std::move(Bare), Raw, nullptr};
}

// Floor: the same tiles, decoded before the pan, drawn by a bare widget.
void BM_Baseline_BareTilesDecodedBefore_FullHd(benchmark::State& State)
{
    RunPan(State, [](const QString& Base) { return MakeBare(Base, true); }, FullHdView, false);
}
BENCHMARK(BM_Baseline_BareTilesDecodedBefore_FullHd)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// Reading and decoding on the UI thread: the cost the map must not pay.
void BM_Baseline_BareTilesDecodedOnUiThread_FullHd(benchmark::State& State)
{
    RunPan(State, [](const QString& Base) { return MakeBare(Base, false); }, FullHdView, false);
}
BENCHMARK(BM_Baseline_BareTilesDecodedOnUiThread_FullHd)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TileMapPanFromDisk_FullHd(benchmark::State& State)
{
    RunPan(State, MakeTileMap, FullHdView, false);
}
BENCHMARK(BM_TileMapPanFromDisk_FullHd)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef DRAVO_HAVE_MAP_FRAME
void BM_MapFramePanFromDisk_FullHd(benchmark::State& State)
{
    RunPan(State, MakeMapFrame, FullHdView, false);
}
BENCHMARK(BM_MapFramePanFromDisk_FullHd)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

} // namespace
