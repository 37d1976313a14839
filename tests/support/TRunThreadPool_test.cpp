#include "TRunThreadPool.h"
#include "TZandrelLogger.h"
#include "Exception.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// A door that blocked tasks wait at until the test opens it (or a safety
// time-out passes, so that a failing test cannot hang).
class TGate {
public:
    void Open()
    {
        {
            std::lock_guard<std::mutex> l(FLock);
            FOpen = true;
        }
        FChanged.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> l(FLock);
        FChanged.wait_for(l, std::chrono::seconds(30), [this] { return FOpen; });
    }

private:
    std::mutex FLock;
    std::condition_variable FChanged;
    bool FOpen = false;
};

class PoolTest : public ::testing::Test {
protected:
    QTemporaryDir FDir;
    std::unique_ptr<TZandrelLogger> FLogger;

    void SetUp() override { FLogger = MakeLogger({}); }

    std::unique_ptr<TZandrelLogger> MakeLogger(const QStringList& AArguments, const QString& ASub = "log")
    {
        TZandrelLoggerSettings s;
        s.Arguments = AArguments;
        s.Folder = FDir.filePath(ASub);
        s.ExecutableFileName = FDir.filePath("app");
        s.LiveStream = [](const QString&) {};
        return std::make_unique<TZandrelLogger>(s);
    }

    static QStringList Lines(TZandrelLogger& ALogger)
    {
        EXPECT_TRUE(ALogger.Flush(10000));
        QFile f(ALogger.FileName(0));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        lines.removeAll(QString());
        return lines;
    }

    static bool HasLineEndingWith(const QStringList& ALines, const QString& AEnd)
    {
        for (const QString& l : ALines)
            if (l.endsWith(AEnd))
                return true;
        return false;
    }

    // Starts one blocking task per gate, named T1, T2..., and waits until all run.
    static void StartBlocked(TRunThreadPool& APool, std::vector<TGate>& AGates, std::atomic<int>& AStarted)
    {
        for (size_t i = 0; i < AGates.size(); ++i) {
            TGate* gate = &AGates[i];
            APool.Run(QString("T%1").arg(i + 1), [gate, &AStarted] {
                ++AStarted;
                gate->Wait();
            });
        }
        ASSERT_TRUE(WaitUntil([&] { return AStarted.load() == int(AGates.size()); }));
    }
};

TEST_F(PoolTest, FirstTaskGoesToWorkerOneOfTen)
{
    TRunThreadPool pool(10, FLogger.get());
    ASSERT_EQ(pool.Count(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pool.Worker(i)->Id(), i + 1);
    std::atomic<bool> ran{false};
    std::thread::id runner;
    pool.Run("Premier", [&] {
        runner = std::this_thread::get_id();
        ran = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return ran.load(); }));
    EXPECT_NE(runner, std::this_thread::get_id());
    EXPECT_EQ(pool.Worker(0)->ProcName(), "Premier");
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(pool.Worker(i)->ProcName(), QString());
    EXPECT_EQ(pool.Count(), 10);
}

TEST_F(PoolTest, GrowsWhenAllAreBusyAndReusesTheLowestIdleWorker)
{
    std::vector<TGate> gates(12);   // outlive the pool
    std::atomic<int> started{0};
    TRunThreadPool pool(10, FLogger.get());
    StartBlocked(pool, gates, started);
    ASSERT_EQ(pool.Count(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(pool.Worker(i)->Id(), i + 1);
        EXPECT_EQ(pool.Worker(i)->ProcName(), QString("T%1").arg(i + 1));
        EXPECT_TRUE(pool.Worker(i)->GetRunning());
    }

    gates[2].Open();
    ASSERT_TRUE(WaitUntil([&] { return !pool.Worker(2)->GetRunning(); }));
    TGate last;
    pool.Run("T13", [&] { last.Wait(); });
    EXPECT_EQ(pool.Worker(2)->ProcName(), "T13");
    EXPECT_TRUE(pool.Worker(2)->GetRunning());
    EXPECT_EQ(pool.Count(), 12);

    last.Open();
    for (auto& g : gates)
        g.Open();
    ASSERT_TRUE(WaitUntil([&] {
        for (int i = 0; i < pool.Count(); ++i)
            if (pool.Worker(i)->GetRunning())
                return false;
        return true;
    }));
}

TEST_F(PoolTest, AFailingTaskIsLoggedAndItsWorkerStaysUsable)
{
    struct Case {
        const char* Name;
        std::function<void()> Throw;
        QString Line;
    };
    const std::vector<Case> cases = {
        {"own exception", [] { throw Exception("boom"); }, "[ERROR   ] Exception task Id:3 EnvoiMessage boom []"},
        {"std exception", [] { throw std::runtime_error("boom"); },
         "[ERROR   ] Exception task Id:3 EnvoiMessage boom []"},
        {"anything else", [] { throw 42; }, "[ERROR   ] Exception task Id:3 EnvoiMessage unknown exception []"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto logger = MakeLogger({}, QString::number(n++));
        std::vector<TGate> gates(2);   // workers 1 and 2 stay busy; outlive the pool
        std::atomic<int> started{0};
        TRunThreadPool pool(10, logger.get());
        StartBlocked(pool, gates, started);

        std::atomic<bool> reached{false};
        pool.Run("EnvoiMessage", [&] {
            reached = true;
            c.Throw();
        });
        EXPECT_EQ(pool.Worker(2)->ProcName(), "EnvoiMessage");
        ASSERT_TRUE(WaitUntil([&] { return reached.load() && !pool.Worker(2)->GetRunning(); }));

        std::atomic<bool> again{false};
        pool.Run("Suite", [&] { again = true; });
        ASSERT_TRUE(WaitUntil([&] { return again.load(); }));
        EXPECT_EQ(pool.Worker(2)->ProcName(), "Suite");
        for (auto& g : gates)
            g.Open();

        const QStringList lines = Lines(*logger);
        EXPECT_TRUE(HasLineEndingWith(lines, c.Line)) << lines.join('\n').toStdString();
        for (const QString& l : lines)
            EXPECT_FALSE(l.contains("] !!")) << l.toStdString();
    }
}

TEST_F(PoolTest, TaskTraceIsWrittenOnlyAtTheExtendedLevel)
{
    struct Case {
        QStringList Args;
        int Expected;
    };
    const std::vector<Case> cases = {{{}, 0}, {{"-log", "1"}, 0}, {{"-log", "3"}, 1}, {{"/log:3"}, 1}};
    static const QRegularExpression trace(R"(\[DEBUG   \] Avant Task run=Maj 12 TC:-?\d+ \[\]$)");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        auto logger = MakeLogger(c.Args, QString::number(n++));
        {
            TRunThreadPool pool(10, logger.get());
            std::atomic<bool> ran{false};
            pool.Run("Maj 12", [&] { ran = true; });
            ASSERT_TRUE(WaitUntil([&] { return ran.load(); }));
        }
        int count = 0;
        for (const QString& l : Lines(*logger))
            count += trace.match(l).hasMatch() ? 1 : 0;
        EXPECT_EQ(count, c.Expected);
    }
}

TEST(PoolTrace, TickCountIsWrittenAsASigned32BitNumber)
{
    struct Case {
        quint32 Tick;
        QString Expected;
    };
    const std::vector<Case> cases = {
        {0u, "Maj 12 TC:0"},
        {123456u, "Maj 12 TC:123456"},
        {0x7FFFFFFFu, "Maj 12 TC:2147483647"},
        {0x80000000u, "Maj 12 TC:-2147483648"},
        {0xFFFFFFFFu, "Maj 12 TC:-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TRunThreadPool::TraceValue("Maj 12", c.Tick), c.Expected);
}

TEST(SharedPool, FirstTaskRunMakesTenWorkersAndUsesWorkerOne)
{
    std::atomic<bool> ran{false};
    TaskRun("Premier", [&] { ran = true; });
    TRunThreadPool* pool = ThreadPool();
    ASSERT_EQ(pool->Count(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pool->Worker(i)->Id(), i + 1);
    EXPECT_EQ(pool->Worker(0)->ProcName(), "Premier");
    EXPECT_TRUE(WaitUntil([&] { return ran.load(); }));
    EXPECT_EQ(ThreadPool(), pool);
}

TEST_F(PoolTest, SynchronizeOnTheUiThreadRunsInPlace)
{
    bool ran = false;
    ThreadSynchronize("", [&] { ran = true; }, FLogger.get());
    EXPECT_TRUE(ran);
}

TEST_F(PoolTest, SynchronizeFromAWorkerBlocksUntilTheUiThreadRanIt)
{
    TRunThreadPool pool(10, FLogger.get());
    std::atomic<bool> procRan{false};
    std::atomic<bool> returned{false};
    std::atomic<bool> ranBeforeReturn{false};
    QThread* ranOn = nullptr;
    std::atomic<bool> calling{false};
    pool.Run("Charge Reponses", [&] {
        calling = true;
        ThreadSynchronize("Charge Messages", [&] {
            ranOn = QThread::currentThread();
            procRan = true;
        }, FLogger.get());
        ranBeforeReturn = procRan.load();
        returned = true;
    });
    // Without the UI thread's event loop the worker stays blocked: once it
    // has made its call, it does not come back (looked at for 200 ms, ended
    // early if it does).
    while (!calling)
        std::this_thread::yield();
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (!returned && std::chrono::steady_clock::now() < fin)
        std::this_thread::yield();
    EXPECT_FALSE(procRan.load());
    EXPECT_FALSE(returned.load());

    ASSERT_TRUE(WaitUntil([&] { return returned.load(); }));
    EXPECT_TRUE(ranBeforeReturn.load());
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST_F(PoolTest, ASynchronizedFailureIsLoggedAndGoesNoFurther)
{
    struct Case {
        QString Name;
        std::function<void()> Throw;
        QString Line;
    };
    const std::vector<Case> cases = {
        {"Charge Messages", [] { throw Exception("boom"); }, "[ERROR   ] TThread.synchronize Charge Messages boom []"},
        {"", [] { throw std::runtime_error("boom"); }, "[ERROR   ] TThread.synchronize  boom []"},
        {"X", [] { throw 1; }, "[ERROR   ] TThread.synchronize X unknown exception []"},
    };
    TRunThreadPool pool(10, FLogger.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line.toStdString());
        // On the UI thread.
        EXPECT_NO_THROW(ThreadSynchronize(c.Name, c.Throw, FLogger.get()));
        // From a worker: the task goes on after the call.
        std::atomic<bool> after{false};
        pool.Run("Tache", [&] {
            ThreadSynchronize(c.Name, c.Throw, FLogger.get());
            after = true;
        });
        ASSERT_TRUE(WaitUntil([&] { return after.load(); }));
        const QStringList lines = Lines(*FLogger);
        EXPECT_EQ(lines.filter(c.Line).size(), 2) << lines.join('\n').toStdString();
    }
    EXPECT_FALSE(HasLineEndingWith(Lines(*FLogger), "Exception task Id:1 Tache boom []"));
}

} // namespace
