// Test entry point: one QApplication per process (the UI thread is the main
// thread), offscreen unless the caller chose a platform.
#include "TestSupport.h"
#include "TypesReseau.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnregistreTypesReseau();
    ::testing::InitGoogleTest(&argc, argv);
    const int Result = RUN_ALL_TESTS();
    // Tasks a test left running (a load still answering a closed screen) end
    // while the application lives: a task that ends during the exit would
    // free its connection after the event loops are gone.
    AttendPoolLibre(10000);
    return Result;
}
