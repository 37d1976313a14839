// No race, for the report filter's tests: a worker thread fills a heap object
// (a QString and a QByteArray member) and hands it to the UI thread through
// the program's marked hand-over (ThreadHandOver.h), which reads, copies and
// appends to it there. Qt's queue lock is invisible to ThreadSanitizer; the
// marks make the hand-over visible, so nothing is reported.
#include "ThreadHandOver.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

struct TResultat {
    QString Texte;
    QByteArray Octets;
};

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    std::atomic<bool> Fin{false};
    qsizetype Lu = 0;
    std::thread Travailleur([&] {
        for (int i = 0; !Fin; ++i) {
            auto R = std::make_shared<TResultat>();
            R->Texte = QStringLiteral("message %1").arg(i);
            R->Octets.append("octets ");
            PostHandedOver(&App, [R, &Lu] {
                const QString Copie = R->Texte;
                R->Octets.append(Copie.toUtf8());
                Lu += Copie.size() + R->Octets.size();
            });
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    QTimer::singleShot(300, &App, &QCoreApplication::quit);
    App.exec();
    Fin = true;
    Travailleur.join();
    return Lu >= 0 ? 0 : 1;
}
