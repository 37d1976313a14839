// A race for the report filter's tests: a QByteArray member of an object the
// program allocated on the heap, edited in place by a worker (insert, remove)
// while the UI thread edits it and takes parts of it (insert, remove, mid),
// with nothing ordering them. Every access runs inside Qt's compiled code, on
// a payload Qt allocated when the program's own code called it: the
// program's memory, so the race counts.
//
// Qt is built without frame pointers, so a stack through Qt loses the frame
// that called Qt and shows the one that called that frame: the program's
// steps are functions of their own, as in the program, for its frames to
// show on the stacks.
#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

struct TJournal {
    QByteArray Octets;
};

[[gnu::noinline]] void Reserve(TJournal& AJournal)
{
    AJournal.Octets.reserve(4096);
}

[[gnu::noinline]] std::unique_ptr<TJournal> NouveauJournal()
{
    auto Journal = std::make_unique<TJournal>();
    Reserve(*Journal);
    return Journal;
}

[[gnu::noinline]] void EditeEnTete(TJournal& AJournal)
{
    AJournal.Octets.insert(0, "travailleur ");
    if (AJournal.Octets.size() > 2048)
        AJournal.Octets.remove(0, 1024);
}

[[gnu::noinline]] void Travaille(TJournal& AJournal, const std::atomic<bool>& AFin)
{
    while (!AFin) {
        EditeEnTete(AJournal);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

[[gnu::noinline]] qsizetype EditeAuMilieu(TJournal& AJournal)
{
    AJournal.Octets.insert(AJournal.Octets.size() / 2, "interface ");
    const QByteArray Partie = AJournal.Octets.mid(4, 64);
    if (AJournal.Octets.size() > 2048)
        AJournal.Octets.remove(1024, 512);
    return Partie.size();
}

[[gnu::noinline]] void Affiche(TJournal& AJournal, qsizetype& ALu)
{
    ALu += EditeAuMilieu(AJournal);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    const std::unique_ptr<TJournal> Journal = NouveauJournal();
    std::atomic<bool> Fin{false};
    std::thread Travailleur([&] { Travaille(*Journal, Fin); });
    qsizetype Lu = 0;
    QTimer Minuterie;
    QObject::connect(&Minuterie, &QTimer::timeout, &App, [&] { Affiche(*Journal, Lu); });
    Minuterie.start(1);
    QTimer::singleShot(300, &App, &QCoreApplication::quit);
    App.exec();
    Fin = true;
    Travailleur.join();
    return Lu >= 0 ? 0 : 1;
}
