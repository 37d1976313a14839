// Test entry point: one QApplication per process (the UI thread is the main
// thread), offscreen unless the caller chose a platform.
#include "TRunThreadPool.h"
#include "TestSupport.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {
// Tasks a test left running (a load still answering a closed screen) end
// while the application lives: a task that ends during the exit would free
// its connection after the event loops are gone.
void AttendFinDesTaches()
{
    WaitUntil(
        [] {
            TRunThreadPool* Pool = ThreadPool();
            for (int i = 0; i < Pool->Count(); ++i)
                if (Pool->Worker(i)->GetRunning())
                    return false;
            return true;
        },
        10000);
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int Result = RUN_ALL_TESTS();
    AttendFinDesTaches();
    return Result;
}
