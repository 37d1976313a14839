// A race for the report filter's tests: a QString member of an object the
// program allocated on the heap, appended to by one thread while another
// copies it, with nothing ordering them.
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

struct TTampon {
    QString Texte;
};

int main()
{
    auto Tampon = std::make_unique<TTampon>();
    std::atomic<bool> Fin{false};
    std::atomic<qsizetype> Total{0};
    std::thread Ecrivain([&] {
        while (!Fin) {
            Tampon->Texte.append(QStringLiteral("texte "));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::thread Copieur([&] {
        qsizetype Lu = 0;
        while (!Fin) {
            const QString Copie = Tampon->Texte;
            Lu += Copie.size();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        Total = Lu;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Fin = true;
    Ecrivain.join();
    Copieur.join();
    return Total >= 0 ? 0 : 1;
}
