// Cost of a log call with the file sink (sustained, and in a burst that fits
// in the queue), and of handing a task to the worker
// pool, each next to a bare baseline:
//   - a message dropped by the threshold, and a synchronous write + flush of
//     the same line to a file (what the asynchronous appender spares callers);
//   - starting and joining a fresh thread per task.
// The live stream is switched off here so that standard error stays readable.
#include "TRunThreadPool.h"
#include "TZandrelLogger.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

TZandrelLoggerSettings BenchSettings(const QString& AFolder)
{
    TZandrelLoggerSettings s;
    s.Folder = AFolder;
    s.ExecutableFileName = AFolder + "/bench";
    s.LiveStream = [](const QString&) {};
    return s;
}

void BM_LogCallFileSink(benchmark::State& state)
{
    QTemporaryDir dir;
    TZandrelLogger logger(BenchSettings(dir.path()));
    for (auto _ : state)
        logger.Send(QStringLiteral("Chargement"), QStringLiteral("conversation 42"), logReduit);
    logger.Flush();   // after the timed loop: not counted
}
// Sustained: the loop outruns the writer thread, so calls end up paced by it
// once the queue is full.
BENCHMARK(BM_LogCallFileSink);
// A burst that fits in the queue: the cost the caller pays while the writer
// keeps up.
BENCHMARK(BM_LogCallFileSink)->Name("BM_LogCallFileSinkBurst")->Iterations(20000);

void BM_Baseline_LogCallDropped(benchmark::State& state)
{
    QTemporaryDir dir;
    TZandrelLogger logger(BenchSettings(dir.path()));
    for (auto _ : state)
        logger.Send(QStringLiteral("Chargement"), QStringLiteral("conversation 42"), logEtendu);
}
BENCHMARK(BM_Baseline_LogCallDropped);

void BM_Baseline_SynchronousFileWrite(benchmark::State& state)
{
    QTemporaryDir dir;
    std::FILE* f = std::fopen(QFile::encodeName(dir.filePath("direct.log")).constData(), "ab");
    if (!f) {
        state.SkipWithError("cannot open the file");
        return;
    }
    const QString line = QStringLiteral("2024-03-05 14:07:09:123  [TID 12345   ][DEBUG   ] Chargement=conversation 42 []\n");
    for (auto _ : state) {
        const QByteArray bytes = line.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
        std::fflush(f);
    }
    std::fclose(f);
}
BENCHMARK(BM_Baseline_SynchronousFileWrite);

// Time from TaskRun to the task running on its worker.
void BM_TaskRunHandOver(benchmark::State& state)
{
    QTemporaryDir dir;
    TZandrelLogger logger(BenchSettings(dir.path()));
    TRunThreadPool pool(10, &logger);
    std::atomic<bool> started{false};
    for (auto _ : state) {
        started.store(false, std::memory_order_relaxed);
        pool.Run(QStringLiteral("Bench"), [&started] { started.store(true, std::memory_order_release); });
        while (!started.load(std::memory_order_acquire))
            std::this_thread::yield();
    }
    state.counters["workers"] = pool.Count();
}
BENCHMARK(BM_TaskRunHandOver)->UseRealTime();

void BM_Baseline_ThreadPerTask(benchmark::State& state)
{
    for (auto _ : state) {
        std::atomic<bool> started{false};
        std::thread t([&started] { started.store(true, std::memory_order_release); });
        while (!started.load(std::memory_order_acquire))
            std::this_thread::yield();
        t.join();
    }
}
BENCHMARK(BM_Baseline_ThreadPerTask)->UseRealTime();

} // namespace
