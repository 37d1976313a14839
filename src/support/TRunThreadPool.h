// The shared worker pool and the hand-over onto the UI thread.
//
// TaskRun runs a named procedure on a worker thread and returns at once;
// ThreadSynchronize runs a named procedure on the UI thread (the thread of the
// application object) and returns when it has ended. Both log what the
// procedure raises, with its name, and never let it reach the caller.
//
// The pool starts with 10 workers numbered from 1 and adds one whenever a task
// arrives while every worker is busy; there is no queue of waiting tasks. The
// lowest-numbered idle worker takes the next task. Workers live until the pool
// is freed; its destructor sets the program's stop signal (retry loops and
// their sleeps watch it), asks the workers to stop and waits for them at most
// two seconds in all. A task still running then is logged by name and left to
// end on its own, so closing the program never hangs on a retry loop.
#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TZandrelLogger;

using TProc = std::function<void()>;

// One worker thread of the pool. The logger given (or ZandrelLog() when null)
// receives the failures of its procedures.
class TRunThread {
public:
    TRunThread(int AId, TZandrelLogger* ALogger = nullptr);
    // Asks the thread to terminate and waits for it.
    ~TRunThread();

    TRunThread(const TRunThread&) = delete;
    TRunThread& operator=(const TRunThread&) = delete;

    // Hands proc over: start tick, running mark, then the start event.
    void Setproc(TProc proc);

    bool GetRunning() const;
    // Under the worker's lock: resets the start event and stores the mark.
    void SetRunning(bool AValue);

    int Id() const;
    void SetId(int AValue);
    quint32 StartTick() const;
    void SetStartTick(quint32 AValue);
    QString ProcName() const;
    void SetProcName(const QString& AValue);

    // Asks the thread to end once its current procedure (if any) has ended.
    void Terminate();
    // Waits for the thread to end (after Terminate).
    void WaitFor();
    // Waits up to AMilliseconds for the thread to end; true when it has ended.
    bool WaitFor(int AMilliseconds);
    // Lets the thread end on its own; the object must then outlive it.
    void Detach();

private:
    void Execute();
    void RunHandedOver();  // runs the procedure handed over, logging its failure
    bool WaitForStart();   // true when the start event was set, false on termination

    TProc Fproc;
    // Manual-reset start event.
    std::mutex FEventLock;
    std::condition_variable FEventChanged;
    bool FEventSet = false;

    mutable std::recursive_mutex FProtect;
    bool FRunning = false;
    int FId = 0;
    quint32 FStartTick = 0;
    QString FProcName;

    std::atomic<bool> FTerminated{false};
    bool FEnded = false;   // under FEventLock; set when Execute returns
    TZandrelLogger* FLogger = nullptr;
    std::thread FThread;   // started last, once every member above exists
};

class TRunThreadPool {
public:
    // NbThread workers numbered 1 to NbThread, started at once.
    explicit TRunThreadPool(int NbThread, TZandrelLogger* ALogger = nullptr);
    // Sets the program's stop signal, asks every worker to terminate, then
    // waits for them at most StopTimeoutMs in all.
    ~TRunThreadPool();

    static constexpr int StopTimeoutMs = 2000;

    TRunThreadPool(const TRunThreadPool&) = delete;
    TRunThreadPool& operator=(const TRunThreadPool&) = delete;

    // Hands proc to the lowest-numbered idle worker, or to a new one.
    void Run(const QString& ProcName, TProc proc);

    // Value of the "Avant Task run" trace: the name, " TC:" and the tick
    // count as a signed 32-bit number.
    static QString TraceValue(const QString& ProcName, quint32 TC);

    // Workers in creation order (index 0 is worker 1).
    int Count() const;
    TRunThread* Worker(int AIndex) const;

private:
    mutable std::recursive_mutex FProtect;
    std::vector<std::unique_ptr<TRunThread>> FThreads;
    TZandrelLogger* FLogger = nullptr;
    bool FClosing = false;
};

// The shared pool, made with 10 workers on first use.
TRunThreadPool* ThreadPool();

// Runs proc on a worker of the shared pool; returns as soon as it is handed over.
void TaskRun(const QString& ProcName, TProc proc);

// Runs proc on the UI thread and returns when it has ended: in place on the UI
// thread or when there is no application object, otherwise posted to the
// application object while the caller blocks. A failure is logged as
// "TThread.synchronize <name> <message>" (to ALogger, or ZandrelLog() when null).
void ThreadSynchronize(const QString& ProcName, const TProc& proc, TZandrelLogger* ALogger = nullptr);

// Writes the stack trace recorded for the calling thread's last exception.
// No trace source is attached, so it writes nothing; it never raises.
void DumpLastException(const QString& StopAt) noexcept;
