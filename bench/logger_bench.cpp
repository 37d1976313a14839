// Cost of a log call as the program makes it (the live stream on standard
// error, which is on by default, and the file sink), sustained and in a burst
// that fits in the queue, and of handing a task to the worker pool, each next
// to a bare baseline:
//   - a message dropped by the threshold; a synchronous write of the same live
//     line to standard error, and a synchronous write + flush of the same file
//     line (what the asynchronous appender spares callers);
//   - starting and joining a fresh thread per task.
// While a benchmark logs, standard error goes to /dev/null or to a pipe that a
// thread drains (as a terminal or a journal would), so the output stays readable.
#include "TRunThreadPool.h"
#include "TZandrelLogger.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// Standard error sent elsewhere for the life of the object: to /dev/null, or
// to a pipe whose other end a thread reads and discards.
class TStderrRedirect {
public:
    enum TKind { DevNull, DrainedPipe };

    explicit TStderrRedirect(TKind AKind)
    {
        std::fflush(stderr);
        FSaved = ::dup(STDERR_FILENO);
        int target = -1;
        if (AKind == DevNull) {
            target = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        } else {
            int fds[2];
            if (::pipe2(fds, O_CLOEXEC) == 0) {
                target = fds[1];
                FDrain = std::thread([fd = fds[0]] {
                    char buf[65536];
                    while (::read(fd, buf, sizeof buf) > 0) {
                    }
                    ::close(fd);
                });
            }
        }
        FOk = FSaved >= 0 && target >= 0 && ::dup2(target, STDERR_FILENO) >= 0;
        if (target >= 0)
            ::close(target);
    }
    ~TStderrRedirect()
    {
        std::fflush(stderr);
        if (FSaved >= 0) {
            ::dup2(FSaved, STDERR_FILENO);   // closes the last write end: the drain thread sees the end
            ::close(FSaved);
        }
        if (FDrain.joinable())
            FDrain.join();
    }
    bool Ok() const { return FOk; }

private:
    int FSaved = -1;
    bool FOk = false;
    std::thread FDrain;
};

// The program's settings, in a folder of the benchmark's own; the live stream
// goes to standard error unless ALive is false.
TZandrelLoggerSettings BenchSettings(const QString& AFolder, bool ALive = false)
{
    TZandrelLoggerSettings s;
    s.Folder = AFolder;
    s.ExecutableFileName = AFolder + "/bench";
    if (!ALive)
        s.LiveStream = [](const QString&) {};
    return s;
}

// The call every benchmark makes: a DEBUG line with a value.
void LogOnce(TZandrelLogger& ALogger, TLogNiveau ANiveau = logReduit)
{
    ALogger.Send(QStringLiteral("Chargement"), QStringLiteral("conversation 42"), ANiveau);
}

// Both sinks, as the program logs by default. The redirection outlives the
// logger, whose destructor writes out what is still queued.
void BM_LogCallLiveAndFile(benchmark::State& state)
{
    const TStderrRedirect redirect(state.range(0) == 0 ? TStderrRedirect::DevNull : TStderrRedirect::DrainedPipe);
    if (!redirect.Ok()) {
        state.SkipWithError("cannot redirect standard error");
        return;
    }
    QTemporaryDir dir;
    TZandrelLogger logger(BenchSettings(dir.path(), true));
    for (auto _ : state)
        LogOnce(logger);
    logger.Flush();   // after the timed loop: not counted
    state.SetLabel(state.range(0) == 0 ? "stderr=/dev/null" : "stderr=drained pipe");
}
// Sustained: the loop outruns the writer thread, so calls end up paced by it
// once the queue is full.
BENCHMARK(BM_LogCallLiveAndFile)->Arg(0)->Arg(1);
// A burst that fits in the queue.
BENCHMARK(BM_LogCallLiveAndFile)->Name("BM_LogCallLiveAndFileBurst")->Arg(0)->Arg(1)->Iterations(20000);

// The live line written at the call, as a synchronous live stream would.
void BM_Baseline_SynchronousLiveLine(benchmark::State& state)
{
    const TStderrRedirect redirect(state.range(0) == 0 ? TStderrRedirect::DevNull : TStderrRedirect::DrainedPipe);
    if (!redirect.Ok()) {
        state.SkipWithError("cannot redirect standard error");
        return;
    }
    const QString line = QStringLiteral("[Message] Chargement = conversation 42");
    for (auto _ : state) {
        const QByteArray bytes = line.toLocal8Bit() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    }
    state.SetLabel(state.range(0) == 0 ? "stderr=/dev/null" : "stderr=drained pipe");
}
BENCHMARK(BM_Baseline_SynchronousLiveLine)->Arg(0)->Arg(1);

void BM_LogCallFileSink(benchmark::State& state)
{
    QTemporaryDir dir;
    TZandrelLogger logger(BenchSettings(dir.path()));
    for (auto _ : state)
        LogOnce(logger);
    logger.Flush();   // after the timed loop: not counted
}
// The file sink alone (live stream switched off).
BENCHMARK(BM_LogCallFileSink);
BENCHMARK(BM_LogCallFileSink)->Name("BM_LogCallFileSinkBurst")->Iterations(20000);

void BM_Baseline_LogCallDropped(benchmark::State& state)
{
    QTemporaryDir dir;
    TZandrelLogger logger(BenchSettings(dir.path()));
    for (auto _ : state)
        LogOnce(logger, logEtendu);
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
