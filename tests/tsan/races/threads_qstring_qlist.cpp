// A race for the report filter's tests: two plain threads, one rewriting a
// QString and appending to a QList, the other reading both, with nothing
// ordering them.
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

QString Texte;
QList<int> Liste;
std::atomic<bool> Fin{false};
std::atomic<qsizetype> Total{0};

int main()
{
    std::thread Ecrivain([] {
        for (int i = 0; !Fin; ++i) {
            Texte = QStringLiteral("message %1").arg(i);
            Liste.append(i);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::thread Lecteur([] {
        qsizetype Lu = 0;
        while (!Fin) {
            Lu += Texte.size() + Liste.size();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        Total = Lu;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Fin = true;
    Ecrivain.join();
    Lecteur.join();
    return Total >= 0 ? 0 : 1;
}
