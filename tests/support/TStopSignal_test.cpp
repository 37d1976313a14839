#include "TRunThreadPool.h"
#include "TStopSignal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace {

// A retry loop as the program's tasks write it: try, fail, sleep, again.
void RetryForEver(std::atomic<int>* AAttempts)
{
    do {
        try {
            ++*AAttempts;
            throw std::runtime_error("server unreachable");
        } catch (const std::exception&) {
        }
    } while (SleepUnlessStopping(500));
}

} // namespace

TEST(StopSignal, AChildStopsWithItsParentAndWakesItsSleepers)
{
    auto Parent = std::make_shared<TStopSignal>();
    auto Child = std::make_shared<TStopSignal>(Parent);
    EXPECT_FALSE(Child->Stopped());
    EXPECT_FALSE(Child->WaitFor(10));

    // The sleeper would sleep 20 s: woken by the stop, it returns at once.
    std::atomic<bool> Started{false};
    std::atomic<bool> Woken{false};
    std::thread Sleeper([&] {
        Started = true;
        Woken = Child->WaitFor(20000);
    });
    while (!Started)
        std::this_thread::yield();
    // Into its wait (a stop before it would be seen at once, and prove nothing).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    QElapsedTimer Reveil;
    Reveil.start();
    Parent->Stop();
    Sleeper.join();
    EXPECT_TRUE(Woken);
    EXPECT_LT(Reveil.elapsed(), 5000) << "the sleeper woke at the end of its sleep, not at the stop";
    EXPECT_TRUE(Child->Stopped());
    EXPECT_TRUE(Child->WaitFor(60000));   // already stopped: returns at once

    // Stopping a child leaves its parent and siblings running.
    auto Other = std::make_shared<TStopSignal>();
    auto Sibling = std::make_shared<TStopSignal>(Other);
    auto Stopped = std::make_shared<TStopSignal>(Other);
    Stopped->Stop();
    EXPECT_FALSE(Other->Stopped());
    EXPECT_FALSE(Sibling->Stopped());
}

TEST(StopSignal, AChildFreedBeforeItsParentStopsIsForgotten)
{
    auto Parent = std::make_shared<TStopSignal>();
    { TStopSignal Gone(Parent); }
    Parent->Stop();   // must not touch the freed child
    EXPECT_TRUE(Parent->Stopped());
}

// Child halves of the shutdown tests: each leaves a task running in the shared
// pool and returns from main; the parent checks that the process ends.
TEST(PoolShutdownChild, RetryLoopRunning)
{
    if (qEnvironmentVariableIsEmpty("DRAVO_POOL_CHILD"))
        GTEST_SKIP() << "runs as the child of PoolShutdown tests";
    static std::atomic<int> Attempts{0};
    TaskRun("Retry", [] { RetryForEver(&Attempts); });
    while (Attempts == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(PoolShutdownChild, TaskIgnoringTheSignal)
{
    if (qEnvironmentVariableIsEmpty("DRAVO_POOL_CHILD"))
        GTEST_SKIP() << "runs as the child of PoolShutdown tests";
    static std::atomic<bool> Started{false};
    TaskRun("Sourde", [] {
        Started = true;
        std::this_thread::sleep_for(std::chrono::minutes(10));
    });
    while (!Started)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(PoolShutdown, TheProcessEndsPromptlyWhateverItsTasksDo)
{
    for (const char* Child : {"RetryLoopRunning", "TaskIgnoringTheSignal"}) {
        SCOPED_TRACE(Child);
        QProcess P;
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert("DRAVO_POOL_CHILD", "1");
        P.setProcessEnvironment(Env);
        P.setProcessChannelMode(QProcess::MergedChannels);
        P.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PoolShutdownChild.") + Child});
        // Before the stop signal, both children waited for their task for ever.
        const bool Ended = P.waitForFinished(15000);
        if (!Ended)
            P.kill(), P.waitForFinished();
        ASSERT_TRUE(Ended);
        EXPECT_EQ(P.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(P.exitCode(), 0) << P.readAll().toStdString();
    }
}
