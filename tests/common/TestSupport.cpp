#include "TestSupport.h"
#include "TRunThreadPool.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

bool WaitUntil(const std::function<bool()>& Condition, int TimeoutMs)
{
    QDeadlineTimer deadline(TimeoutMs);
    while (!Condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

bool AttendPoolLibre(int TimeoutMs)
{
    return WaitUntil(
        [] {
            TRunThreadPool* Pool = ThreadPool();
            for (int i = 0; i < Pool->Count(); ++i)
                if (Pool->Worker(i)->GetRunning())
                    return false;
            return true;
        },
        TimeoutMs);
}
