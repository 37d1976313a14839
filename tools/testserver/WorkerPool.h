// The serving threads of the test server. A connection holds its worker for
// as long as it stays open, and a fault delay holds it while it waits, so a
// fixed pool would leave new connections (the test controls among them)
// queued behind idle keep-alive connections and armed delays. This pool starts
// a worker whenever a connection arrives and none is idle, up to a maximum of
// busy workers; a worker waiting in a fault delay does not count against that
// maximum (up to KMaxParked of them). Workers beyond the minimum leave after a
// few idle seconds.
#pragma once
#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace dravo::testserver {

class WorkerPool final : public httplib::TaskQueue
{
public:
    // Waiting workers that do not count against the maximum; beyond them a
    // waiting worker counts as busy.
    static constexpr size_t KMaxParked = 1024;

    WorkerPool(size_t AMinimum, size_t AMaximum);
    ~WorkerPool() override;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void enqueue(std::function<void()> AJob) override;
    // Runs the jobs already queued, then stops and joins every worker.
    void shutdown() override;

    // The number of worker threads alive (for tests).
    size_t Threads() const;

    // While it lives, the calling worker waits without holding a serving slot:
    // another worker takes new connections in its place. Does nothing on a
    // thread that is not a pool's worker.
    class Parked
    {
    public:
        Parked();
        ~Parked();
        Parked(const Parked&) = delete;
        Parked& operator=(const Parked&) = delete;

    private:
        WorkerPool* FPool = nullptr;
    };

private:
    void Run();
    void StartWorkerLocked();
    void JoinFinishedLocked();
    size_t CountedLocked() const { return FIdle + FBusy - FParked; }

    const size_t FMinimum;
    const size_t FMaximum;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FJobs;
    std::map<std::thread::id, std::thread> FThreads;
    std::vector<std::thread> FFinished;  // workers that left, still to join
    size_t FIdle = 0;
    size_t FBusy = 0;
    size_t FParked = 0;
    bool FShutdown = false;
};

}  // namespace dravo::testserver
