// A stop flag that retry loops and their sleeps observe.
//
// Tasks that retry against the server (sending, the reference-data loaders,
// the update stamps) would keep the program alive for ever when the server is
// unreachable. They sleep through WaitFor instead of a plain sleep, so they
// wake as soon as their owner (a screen) or the program stops.
//
// A signal made with a parent stops when its parent stops; the root is the
// program's own signal, set when the program stops (the application object is
// destroyed, or the shared pool is freed).
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class TStopSignal {
public:
    // A null parent makes the signal a child of the program's signal.
    explicit TStopSignal(std::shared_ptr<TStopSignal> AParent = nullptr);
    ~TStopSignal();

    TStopSignal(const TStopSignal&) = delete;
    TStopSignal& operator=(const TStopSignal&) = delete;

    // Sets the flag and wakes every waiter of this signal and of its children.
    void Stop();
    // True once this signal or one of its ancestors has stopped.
    bool Stopped() const;
    // Sleeps up to AMilliseconds. True when stopped (at once when already
    // stopped), false when the time elapsed.
    bool WaitFor(int AMilliseconds) const;

private:
    struct TRoot {};
    explicit TStopSignal(TRoot);
    friend std::shared_ptr<TStopSignal> ProgramStopSignal();

    void Wake();

    std::shared_ptr<TStopSignal> FParent;
    std::atomic<bool> FStopped{false};
    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;
    std::mutex FChildrenLock;
    std::vector<TStopSignal*> FChildren;
};

// The program's signal, the root of every other one.
std::shared_ptr<TStopSignal> ProgramStopSignal();
// True once the program is stopping.
bool ProgramStopping();
// Sleeps up to AMilliseconds unless the program stops; false when it is stopping.
bool SleepUnlessStopping(int AMilliseconds);
