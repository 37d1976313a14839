// A race for the report filter's tests: a worker thread rewrites a QString
// while a timer handler of the UI thread reads it, with nothing ordering them.
#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

QString Etat = QStringLiteral("rien");
std::atomic<bool> Fin{false};

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    std::thread Travailleur([] {
        for (int i = 0; !Fin; ++i) {
            Etat = QString::number(i);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    qsizetype Lu = 0;
    QTimer Minuterie;
    QObject::connect(&Minuterie, &QTimer::timeout, [&] { Lu += Etat.size(); });
    Minuterie.start(1);
    QTimer::singleShot(300, &App, &QCoreApplication::quit);
    App.exec();
    Fin = true;
    Travailleur.join();
    return Lu > 0 ? 0 : 1;
}
