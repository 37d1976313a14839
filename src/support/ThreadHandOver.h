// Marks, for ThreadSanitizer, work handed from one thread to another through
// Qt's event queue. Qt locks its queue with its own futex-based mutex, which
// ThreadSanitizer does not see (Debian's Qt is not built with it): without
// these marks, everything the posting thread wrote before posting looks
// unordered with what the receiving thread reads. In other builds the marks
// are empty.
//
// PostHandedOver(Target, Work, Type) posts Work to Target's thread and marks
// it all: the work (its captures) is released once Qt has moved it into the
// call object it posts, the last thing the posting side writes, and taken
// first thing when it runs and again before it is destroyed; with
// Qt::BlockingQueuedConnection the caller also takes what the work wrote.
// The marks use the work's own address, so the receiving side reads nothing
// of it before taking it.
//
// HandOverPost(Key) / HandOverTake(Key) are the bare marks, for a hand-over
// of another kind (the pool's queue, a thread's start and end): the posting
// thread releases Key after its last write, the receiving thread acquires Key
// before its first read.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <type_traits>
#include <utility>

// GCC says it builds with ThreadSanitizer through __SANITIZE_THREAD__, Clang
// through __has_feature(thread_sanitizer).
#if defined(__SANITIZE_THREAD__)
#define DRAVO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define DRAVO_THREAD_SANITIZER 1
#endif
#endif

#if defined(DRAVO_THREAD_SANITIZER)
extern "C" void __tsan_acquire(void* AAddress);
extern "C" void __tsan_release(void* AAddress);
inline void HandOverPost(const void* AKey) { __tsan_release(const_cast<void*>(AKey)); }
inline void HandOverTake(const void* AKey) { __tsan_acquire(const_cast<void*>(AKey)); }
#else
inline void HandOverPost(const void*) {}
inline void HandOverTake(const void*) {}
#endif

// Work posted through Qt's queue, with its marks (see above).
template <class F>
class THandedOver {
public:
    THandedOver(F AWork, const void* AReturnKey) : FWork(std::move(AWork)), FReturnKey(AReturnKey) {}
    // Qt moves the work into its call object: the end of the posting side.
    THandedOver(THandedOver&& AOther) noexcept(std::is_nothrow_move_constructible_v<F>)
        : FWork(std::move(AOther.FWork)), FReturnKey(AOther.FReturnKey)
    {
        HandOverPost(this);
    }
    THandedOver(const THandedOver& AOther) : FWork(AOther.FWork), FReturnKey(AOther.FReturnKey)
    {
        HandOverPost(this);
    }
    THandedOver& operator=(const THandedOver&) = delete;
    THandedOver& operator=(THandedOver&&) = delete;
    // Before the captures go, whichever thread frees Qt's call object.
    ~THandedOver() { HandOverTake(this); }

    void operator()()
    {
        HandOverTake(this);
        FWork();
        // The last read of this object comes before its release: the
        // posting thread may free it as soon as it sees the work done.
        if (FReturnKey)
            HandOverPost(FReturnKey);
        HandOverPost(this);
    }

private:
    F FWork;
    const void* FReturnKey;
};

// Runs AWork in ATarget's thread through Qt's queue: later with
// Qt::QueuedConnection, before returning with Qt::BlockingQueuedConnection
// (never from ATarget's own thread). Returns what invokeMethod returns.
template <class F>
bool PostHandedOver(QObject* ATarget, F&& AWork, Qt::ConnectionType AType = Qt::QueuedConnection)
{
    const char Retour = 0;
    const bool Blocking = AType == Qt::BlockingQueuedConnection;
    const bool Posted = QMetaObject::invokeMethod(
        ATarget, THandedOver<std::decay_t<F>>(std::forward<F>(AWork), Blocking ? &Retour : nullptr), AType);
    if (Blocking)
        HandOverTake(&Retour);
    return Posted;
}
