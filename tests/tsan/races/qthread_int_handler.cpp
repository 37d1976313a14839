// A race for the report filter's tests: a QThread counts in a plain int that
// a timer handler of the UI thread reads, with nothing ordering them.
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>

class TCompteur : public QThread {
public:
    int Valeur = 0;
    std::atomic<bool> Fin{false};

protected:
    void run() override
    {
        while (!Fin) {
            ++Valeur;
            msleep(1);
        }
    }
};

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    TCompteur Compteur;
    Compteur.start();
    long Somme = 0;
    QTimer Minuterie;
    QObject::connect(&Minuterie, &QTimer::timeout, [&] { Somme += Compteur.Valeur; });
    Minuterie.start(1);
    QTimer::singleShot(300, &App, &QCoreApplication::quit);
    App.exec();
    Compteur.Fin = true;
    Compteur.wait();
    return Somme >= 0 ? 0 : 1;
}
