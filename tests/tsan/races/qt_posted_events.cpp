// A report that lies wholly inside Qt, for the report filter's tests: a
// worker thread asks for a slot of a Qt object of the UI thread through Qt's
// queue. Qt makes, posts, runs and frees the call under its own locks, which
// ThreadSanitizer does not see in a Qt built without it; the project's code
// shares nothing with the UI thread.
#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    QTimer Minuterie;
    std::atomic<bool> Fin{false};
    std::thread Demandeur([&] {
        while (!Fin) {
            // In bursts: only the first call of a burst wakes the UI thread
            // through its event file descriptor, which ThreadSanitizer takes
            // as an ordering; the others reach it through Qt's queue alone.
            for (int i = 0; i < 5; ++i)
                QMetaObject::invokeMethod(&Minuterie, "stop", Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    QTimer::singleShot(300, &App, &QCoreApplication::quit);
    App.exec();
    Fin = true;
    Demandeur.join();
    return 0;
}
