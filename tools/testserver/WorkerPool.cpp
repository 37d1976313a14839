#include "WorkerPool.h"

#include <chrono>

namespace dravo::testserver {

namespace {

// The pool whose worker the calling thread is, if any.
thread_local WorkerPool* GCurrentPool = nullptr;

// How long a worker beyond the minimum stays idle before it leaves.
constexpr auto KIdleTime = std::chrono::seconds(5);

}  // namespace

WorkerPool::WorkerPool(size_t AMinimum, size_t AMaximum)
    : FMinimum(AMinimum), FMaximum(std::max(AMinimum, AMaximum))
{
    std::lock_guard<std::mutex> Guard(FLock);
    for (size_t I = 0; I < FMinimum; ++I)
        StartWorkerLocked();
}

WorkerPool::~WorkerPool()
{
    shutdown();
}

void WorkerPool::enqueue(std::function<void()> AJob)
{
    std::lock_guard<std::mutex> Guard(FLock);
    JoinFinishedLocked();
    FJobs.push_back(std::move(AJob));
    if (FJobs.size() > FIdle && CountedLocked() < FMaximum && !FShutdown)
        StartWorkerLocked();
    FWake.notify_one();
}

void WorkerPool::shutdown()
{
    {
        std::lock_guard<std::mutex> Guard(FLock);
        FShutdown = true;
    }
    FWake.notify_all();
    for (;;) {
        std::vector<std::thread> Workers;
        {
            std::lock_guard<std::mutex> Guard(FLock);
            for (auto& [Id, Thread] : FThreads)
                Workers.push_back(std::move(Thread));
            FThreads.clear();
            for (std::thread& Thread : FFinished)
                Workers.push_back(std::move(Thread));
            FFinished.clear();
        }
        if (Workers.empty())
            return;
        for (std::thread& Thread : Workers)
            Thread.join();
    }
}

size_t WorkerPool::Threads() const
{
    std::lock_guard<std::mutex> Guard(FLock);
    return FIdle + FBusy;
}

void WorkerPool::StartWorkerLocked()
{
    ++FIdle;
    std::thread Worker([this] { Run(); });
    const std::thread::id Id = Worker.get_id();
    FThreads.emplace(Id, std::move(Worker));
}

void WorkerPool::JoinFinishedLocked()
{
    // A finished worker has nothing left to do but return.
    for (std::thread& Thread : FFinished)
        Thread.join();
    FFinished.clear();
}

void WorkerPool::Run()
{
    GCurrentPool = this;
    std::unique_lock<std::mutex> Lock(FLock);
    for (;;) {
        const bool Woken = FWake.wait_for(Lock, KIdleTime, [this] { return FShutdown || !FJobs.empty(); });
        if (FJobs.empty()) {
            if (FShutdown)
                break;
            if (!Woken && CountedLocked() > FMinimum)
                break;
            continue;
        }
        std::function<void()> Job = std::move(FJobs.front());
        FJobs.pop_front();
        --FIdle;
        ++FBusy;
        Lock.unlock();
        Job();
        Job = nullptr;
        Lock.lock();
        --FBusy;
        ++FIdle;
    }
    --FIdle;
    // Hand this thread over to be joined, unless shutdown already took it.
    const auto It = FThreads.find(std::this_thread::get_id());
    if (It != FThreads.end()) {
        FFinished.push_back(std::move(It->second));
        FThreads.erase(It);
    }
    GCurrentPool = nullptr;
}

WorkerPool::Parked::Parked()
{
    WorkerPool* Pool = GCurrentPool;
    if (!Pool)
        return;
    std::lock_guard<std::mutex> Guard(Pool->FLock);
    if (Pool->FParked >= KMaxParked)
        return;
    FPool = Pool;
    ++Pool->FParked;
    if (Pool->FJobs.size() > Pool->FIdle && Pool->CountedLocked() < Pool->FMaximum && !Pool->FShutdown)
        Pool->StartWorkerLocked();
}

WorkerPool::Parked::~Parked()
{
    if (!FPool)
        return;
    std::lock_guard<std::mutex> Guard(FPool->FLock);
    --FPool->FParked;
}

}  // namespace dravo::testserver
