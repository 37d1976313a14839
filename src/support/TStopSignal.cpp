#include "TStopSignal.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>

TStopSignal::TStopSignal(TRoot) {}

TStopSignal::TStopSignal(std::shared_ptr<TStopSignal> AParent)
    : FParent(AParent ? std::move(AParent) : ProgramStopSignal())
{
    std::lock_guard<std::mutex> l(FParent->FChildrenLock);
    FParent->FChildren.push_back(this);
}

TStopSignal::~TStopSignal()
{
    if (!FParent)
        return;
    std::lock_guard<std::mutex> l(FParent->FChildrenLock);
    auto& c = FParent->FChildren;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

void TStopSignal::Stop()
{
    FStopped = true;
    Wake();
}

void TStopSignal::Wake()
{
    {
        // Taking the lock orders the wake-up after a waiter's check of the flags.
        std::lock_guard<std::mutex> l(FLock);
    }
    FChanged.notify_all();
    std::lock_guard<std::mutex> l(FChildrenLock);
    for (TStopSignal* child : FChildren)
        child->Wake();
}

bool TStopSignal::Stopped() const
{
    for (const TStopSignal* s = this; s; s = s->FParent.get())
        if (s->FStopped.load())
            return true;
    return false;
}

bool TStopSignal::WaitFor(int AMilliseconds) const
{
    std::unique_lock<std::mutex> l(FLock);
    return FChanged.wait_for(l, std::chrono::milliseconds(std::max(0, AMilliseconds)), [this] { return Stopped(); });
}

std::shared_ptr<TStopSignal> ProgramStopSignal()
{
    // Never freed: tasks still running at exit may read it after static destruction began.
    static auto* root = [] {
        auto* s = new std::shared_ptr<TStopSignal>(new TStopSignal(TStopSignal::TRoot{}));
        // The program stops when its application object goes.
        qAddPostRoutine([] { ProgramStopSignal()->Stop(); });
        return s;
    }();
    return *root;
}

bool ProgramStopping() { return ProgramStopSignal()->Stopped(); }

bool SleepUnlessStopping(int AMilliseconds) { return !ProgramStopSignal()->WaitFor(AMilliseconds); }
