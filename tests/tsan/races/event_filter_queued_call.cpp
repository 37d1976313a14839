// A queued call read by the project's application-wide event filter: a
// worker asks, in bursts, for a function to run on the UI thread through
// Qt's queue, and the program's event filter looks at the type of every event
// it sees. Qt makes the call's event on the worker and hands it to the UI
// thread under its own queue lock, which ThreadSanitizer does not see in a Qt
// built without it: the filter's read of the event looks unordered with its
// making, though Qt orders them.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

class TFiltre : public QObject {
public:
    int Appels = 0;

protected:
    bool eventFilter(QObject* AObjet, QEvent* AEvenement) override
    {
        if (AEvenement->type() == QEvent::MetaCall)
            ++Appels;
        return QObject::eventFilter(AObjet, AEvenement);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    TFiltre Filtre;
    App.installEventFilter(&Filtre);
    QObject Cible;
    std::atomic<bool> Fin{false};
    std::thread Demandeur([&] {
        while (!Fin) {
            for (int i = 0; i < 5; ++i)
                QMetaObject::invokeMethod(&Cible, [] {}, Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    QTimer::singleShot(300, &App, &QCoreApplication::quit);
    App.exec();
    Fin = true;
    Demandeur.join();
    return Filtre.Appels > 0 ? 0 : 1;
}
