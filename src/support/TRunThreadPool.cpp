#include "TRunThreadPool.h"
#include "ThreadHandOver.h"

#include "TStopSignal.h"
#include "TZandrelLogger.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace {

// Milliseconds since an arbitrary start, wrapping at 32 bits.
quint32 TickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return quint32(quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u);
}

// Logs the failure of a procedure: "<context> <message>" as one ERROR line.
// A failing logger is not allowed to turn this into a new failure.
void LogFailure(TZandrelLogger* ALogger, const QString& AContext, const std::exception* AError) noexcept
{
    try {
        TZandrelLogger* log = ALogger ? ALogger : ZandrelLog();
        if (AError)
            log->SendException(AContext, *AError);
        else
            log->SendError(AContext + QStringLiteral(" unknown exception"), logReduit);
    } catch (...) {
    }
}

// Runs proc; what it raises is logged as "<context> <message>" (the context
// is built only then) and goes no further.
template <class TContext>
void RunLogged(const TProc& proc, TZandrelLogger* ALogger, const TContext& AContext, const QString& AStopAt) noexcept
{
    try {
        if (proc)
            proc();
    } catch (const std::exception& E) {
        LogFailure(ALogger, AContext(), &E);
        DumpLastException(AStopAt);
    } catch (...) {
        LogFailure(ALogger, AContext(), nullptr);
        DumpLastException(AStopAt);
    }
}

} // namespace

// ---------------------------------------------------------------- TRunThread

TRunThread::TRunThread(int AId, TZandrelLogger* ALogger)
    : FId(AId), FLogger(ALogger)
{
    FThread = std::thread([this] { Execute(); });
}

TRunThread::~TRunThread()
{
    Terminate();
    WaitFor();
}

void TRunThread::Setproc(TProc proc)
{
    {
        std::lock_guard<std::recursive_mutex> l(FProtect);
        Fproc = std::move(proc);
        FStartTick = TickCount();
    }
    SetRunning(true);
    // The hand-over to the worker, marked for ThreadSanitizer like the
    // program's other hand-overs (ThreadHandOver.h): everything written
    // before, the task's captures included, is seen by the task. The locks
    // here are pthread ones, which it sees as well.
    HandOverPost(this);
    {
        std::lock_guard<std::mutex> l(FEventLock);
        FEventSet = true;
    }
    FEventChanged.notify_all();
}

bool TRunThread::GetRunning() const
{
    std::lock_guard<std::recursive_mutex> l(FProtect);
    return FRunning;
}

void TRunThread::SetRunning(bool AValue)
{
    std::lock_guard<std::recursive_mutex> l(FProtect);
    {
        std::lock_guard<std::mutex> e(FEventLock);
        FEventSet = false;
    }
    FRunning = AValue;
}

int TRunThread::Id() const
{
    std::lock_guard<std::recursive_mutex> l(FProtect);
    return FId;
}

void TRunThread::SetId(int AValue)
{
    std::lock_guard<std::recursive_mutex> l(FProtect);
    FId = AValue;
}

quint32 TRunThread::StartTick() const
{
    std::lock_guard<std::recursive_mutex> l(FProtect);
    return FStartTick;
}

void TRunThread::SetStartTick(quint32 AValue)
{
    std::lock_guard<std::recursive_mutex> l(FProtect);
    FStartTick = AValue;
}

QString TRunThread::ProcName() const
{
    std::lock_guard<std::recursive_mutex> l(FProtect);
    return FProcName;
}

void TRunThread::SetProcName(const QString& AValue)
{
    std::lock_guard<std::recursive_mutex> l(FProtect);
    FProcName = AValue;
}

void TRunThread::Terminate()
{
    {
        std::lock_guard<std::mutex> l(FEventLock);
        FTerminated = true;
    }
    FEventChanged.notify_all();
}

void TRunThread::WaitFor()
{
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

bool TRunThread::WaitFor(int AMilliseconds)
{
    {
        std::unique_lock<std::mutex> l(FEventLock);
        if (!FEventChanged.wait_for(l, std::chrono::milliseconds(std::max(0, AMilliseconds)), [this] { return FEnded; }))
            return false;
    }
    WaitFor();
    return true;
}

void TRunThread::Detach()
{
    if (FThread.joinable())
        FThread.detach();
}

bool TRunThread::WaitForStart()
{
    std::unique_lock<std::mutex> l(FEventLock);
    // An idle worker sleeps until a task or the end arrives: no periodic wake-up.
    FEventChanged.wait(l, [this] { return FEventSet || FTerminated.load(); });
    return FEventSet;
}

void TRunThread::Execute()
{
    while (!FTerminated.load()) {
        if (!WaitForStart())
            continue;
        RunHandedOver();
        SetRunning(false);
    }
    {
        std::lock_guard<std::mutex> l(FEventLock);
        FEnded = true;
    }
    FEventChanged.notify_all();
}

void TRunThread::RunHandedOver()
{
    TProc proc;
    QString name;
    int id = 0;
    {
        std::lock_guard<std::recursive_mutex> l(FProtect);
        HandOverTake(this);
        proc = std::move(Fproc);
        Fproc = nullptr;
        name = FProcName;
        id = FId;
    }
    RunLogged(
        proc, FLogger, [&] { return QStringLiteral("Exception task Id:%1 %2").arg(QString::number(id), name); },
        QStringLiteral("FMX.Task.TRunThread.Execute"));
    // What the task captured is released here, on the worker, before the
    // worker counts as idle again.
}

// ---------------------------------------------------------------- TRunThreadPool

TRunThreadPool::TRunThreadPool(int NbThread, TZandrelLogger* ALogger)
    : FLogger(ALogger)
{
    std::lock_guard<std::recursive_mutex> l(FProtect);
    for (int i = 1; i <= NbThread; ++i)
        FThreads.push_back(std::make_unique<TRunThread>(i, FLogger));
}

TRunThreadPool::~TRunThreadPool()
{
    // Retry loops of the tasks still running watch this signal and end.
    ProgramStopSignal()->Stop();
    {
        std::lock_guard<std::recursive_mutex> l(FProtect);
        FClosing = true;
        for (auto& t : FThreads)
            t->Terminate();
    }
    // Not under the lock: a task still running may call Run, which then finds
    // the pool closing and returns.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(StopTimeoutMs);
    for (auto& t : FThreads) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (t->WaitFor(int(left.count())))
            continue;
        try {
            (FLogger ? FLogger : ZandrelLog())
                ->SendError(QStringLiteral("Arrêt : la tâche %1 (Id:%2) ne s'est pas terminée").arg(t->ProcName(), QString::number(t->Id())),
                            logReduit);
        } catch (...) {
        }
        // The worker still runs its task: it keeps its object, which is never freed.
        t->Detach();
        (void)t.release();
    }
    FThreads.clear();
}

void TRunThreadPool::Run(const QString& ProcName, TProc proc)
{
    const quint32 tc = TickCount();
    (FLogger ? FLogger : ZandrelLog())->Send(QStringLiteral("Avant Task run"), TraceValue(ProcName, tc), logEtendu);

    std::lock_guard<std::recursive_mutex> l(FProtect);
    if (FClosing)
        return;
    TRunThread* chosen = nullptr;
    for (auto& t : FThreads) {
        bool running = true;
        try {
            running = t->GetRunning();
        } catch (...) {
            running = true;
        }
        if (!running) {
            chosen = t.get();
            break;
        }
    }
    if (!chosen) {
        FThreads.push_back(std::make_unique<TRunThread>(int(FThreads.size()) + 1, FLogger));
        chosen = FThreads.back().get();
    }
    chosen->SetStartTick(tc);
    chosen->SetProcName(ProcName);
    chosen->Setproc(std::move(proc));
}

QString TRunThreadPool::TraceValue(const QString& ProcName, quint32 TC)
{
    return ProcName + QStringLiteral(" TC:") + QString::number(qint32(TC));
}

int TRunThreadPool::Count() const
{
    std::lock_guard<std::recursive_mutex> l(FProtect);
    return int(FThreads.size());
}

TRunThread* TRunThreadPool::Worker(int AIndex) const
{
    std::lock_guard<std::recursive_mutex> l(FProtect);
    if (AIndex < 0 || AIndex >= int(FThreads.size()))
        return nullptr;
    return FThreads[size_t(AIndex)].get();
}

// ---------------------------------------------------------------- unit functions

TRunThreadPool* ThreadPool()
{
    // The logger is made first so that it outlives the pool at exit.
    static TRunThreadPool pool((ZandrelLog(), 10));
    return &pool;
}

void TaskRun(const QString& ProcName, TProc proc) { ThreadPool()->Run(ProcName, std::move(proc)); }

void ThreadSynchronize(const QString& ProcName, const TProc& proc, TZandrelLogger* ALogger)
{
    auto closure = [&] {
        RunLogged(
            proc, ALogger, [&] { return QStringLiteral("TThread.synchronize ") + ProcName; },
            QStringLiteral("FMX.task.ThreadSynchronize"));
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        closure();
        return;
    }
    // Marked for ThreadSanitizer both ways: what this thread wrote before is
    // seen by the procedure, what the procedure wrote is seen here after.
    PostHandedOver(app, closure, Qt::BlockingQueuedConnection);
}

void DumpLastException(const QString& StopAt) noexcept
{
    // No stack-trace source is attached to the program, so there is never a
    // recorded trace to write.
    Q_UNUSED(StopAt);
}
