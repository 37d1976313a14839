// The conversations screen under load, against the test server on loopback:
// the real screen, its refresh thread and its tasks.
//
//  PremierChargement/50000   the first message load of a day that brings
//                            50,000 messages, while the UI thread keeps
//                            using the store (a short read every 10 ms):
//                            the UI thread's longest stall (stall_max_ms: the
//                            worst gap between two runs of a 0 ms timer;
//                            goal: 50 ms at most) and the load's rate
//                            (msg_per_s).
//  PremierChargementUnLot/50000  the same with the whole load stored in one
//                            transaction and one hold of the lock, as the
//                            store did before it was cut into batches: the
//                            baseline of the rate (goal: batches keep at
//                            least 80 % of it) and of the stall.
//  DixMilleConversations     10,000 new conversations of the device on the
//                            server, the refresh polling every 2 s: the time
//                            until all are listed; the most participants
//                            requests for one conversation (fetch_max; goal:
//                            1), the most conversation loads at once
//                            (loads_max; goal: 1), the pool's threads
//                            (threads; goal: at most its 10 first ones plus
//                            the loads' own), the resident memory
//                            (rss_MB, with the test server's store and what
//                            the benchmarks before left) and what the screen
//                            added to it (rss_added_MB: its rows, cache and
//                            answers; goal: 100 MB at most).
//  ArriveePendantEchecs      another device's message to the open
//                            conversation while the send lane retries a post
//                            that the server keeps refusing (503), the
//                            refresh polling every 2 s as the program does:
//                            the delay from the post to its bubble (time)
//                            and that delay in polls (polls: the delay over
//                            the pause; goal: 2 at most).
//  FermetureServeurMuet      closing a started screen while the server holds
//                            every answer (a poll and a send waiting); goal:
//                            1 s at most.
//  EnvoyerCacheTenu          "Envoyer" pressed while another program holds
//                            the cache for writing (an open write
//                            transaction on a connection of its own, longer
//                            than the cache's 5 s busy wait), the refresh
//                            polling every 2 s as the program does: the UI
//                            thread's longest stall (stall_max_ms, a 0 ms
//                            timer's worst gap, while the store is read
//                            every 10 ms) from the press until the message
//                            is sent, the cache freed 1.5 s after the press;
//                            goal: 50 ms at most. press_max_ms: the press's
//                            own time on the UI thread; time: press to the
//                            sent bubble.
#include "BenchSupport.h"
#include "TCacheConversations.h"
#include "TFrameChat.h"
#include "TFrameListeChat.h"
#include "TLbiChat.h"
#include "TDbConnection.h"
#include "TDravoConnexion.h"
#include "TFrameConversations.h"
#include "TLbiConversation.h"
#include "TListBox.h"
#include "TRunThreadPool.h"
#include "TThreadRefresh.h"
#include "TZandrelLogger.h"
#include "TestServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

QString Aujourdhui(int AHeure, int AMinute = 0, int ASeconde = 0)
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
           QTime(AHeure, AMinute, ASeconde).toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(".000");
}

// A started conversations screen of device 101 on a cache of its own,
// talking to an in-process test server.
struct TBanc : TBancEcran {
    ~TBanc()
    {
        OnUiThread([&] { Ecran.reset(); });
        AttendPoolLibre();
    }
    // Makes the screen and runs its start to the conversation list.
    void Demarre(int APause)
    {
        CreeEcran(101);
        OnUiThread([&] {
            Ecran->SetPauseRefresh(APause);
            Ecran->resize(800, 700);
            Ecran->Go();
        });
        // The screen starts at once; the update page comes with the stamps.
        Attend([&] { return Ecran->TamponsRecus(); }, 30000);
        OnUiThread([&] {
            if (Ecran->ListeMajProc)
                Ecran->btPlustard->click();
        });
        Attend([&] { return Ecran->OkDemarre; }, 30000);
    }
    // Once the list shows, opens conversation AId as a tap on its row does.
    void OuvreConversation(int AId)
    {
        Attend([&] { return Ecran->lbConversations->Count() > 0; }, 10000);
        OnUiThread([&] {
            if (TLbiConversation* L = Rangee(AId))
                Ecran->LbiConversationsClick(L);
        });
    }
    static void AttendPoolLibre()
    {
        for (int i = 0; i < 1000; ++i) {
            bool Libre = true;
            TRunThreadPool* Pool = ThreadPool();
            for (int w = 0; w < Pool->Count(); ++w)
                Libre &= !Pool->Worker(w)->GetRunning();
            if (Libre)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

// The UI thread's longest stall while it runs: the worst gap between two
// runs of a 0 ms timer; a 10 ms timer reads the store meanwhile, as taps and
// reads do.
class TMesureBlocage {
public:
    explicit TMesureBlocage(TCacheConversations& ACache)
    {
        OnUiThread([&] {
            FPasse = std::make_unique<QTimer>();
            FPasse->setInterval(0);
            QObject::connect(FPasse.get(), &QTimer::timeout, [this] {
                const qint64 Maintenant = FHorloge.nsecsElapsed();
                if (FDernier >= 0)
                    FPire = std::max(FPire.load(), Maintenant - FDernier);
                FDernier = Maintenant;
            });
            FLecture = std::make_unique<QTimer>();
            FLecture->setInterval(10);
            QObject::connect(FLecture.get(), &QTimer::timeout, [&ACache] { ACache.MaxIdMessages(); });
            FHorloge.start();
            FPasse->start();
            FLecture->start();
        });
    }
    ~TMesureBlocage()
    {
        OnUiThread([&] {
            FPasse.reset();
            FLecture.reset();
        });
    }
    double PireMs() const { return double(FPire.load()) / 1e6; }

private:
    std::unique_ptr<QTimer> FPasse;
    std::unique_ptr<QTimer> FLecture;
    QElapsedTimer FHorloge;
    qint64 FDernier = -1;
    std::atomic<qint64> FPire{0};
};

void ChargementMessages(benchmark::State& State, int ATailleLot)
{
    const int Nombre = int(State.range(0));
    TBanc Banc;
    Banc.Serveur->Store().WithTables([&](dravo::testserver::Tables& T) {
        for (int i = 0; i < Nombre; ++i)
            T.Append(QStringLiteral("conversation_messages"),
                     QJsonObject{{"idconversation_messages", 1000 + i}, {"idappareils", i % 3 ? 104 : 101},
                                 {"idconversation", 1}, {"dateheure", Aujourdhui(8, (i / 60) % 60, i % 60)},
                                 {"message", QStringLiteral("Point de situation n°%1 : feu fixé, 2 CCF sur zone").arg(i)},
                                 {"latitude", 0}, {"longitude", 0}, {"reponsea", 0}});
    });
    // A poll every hour: only the loads this benchmark starts run.
    Banc.Demarre(3600000);
    TBanc::AttendPoolLibre();
    TCacheConversations& Cache = Banc.Ecran->Cache();
    Banc.Ecran->Etat()->TailleLotMessages = ATailleLot;
    double Blocage = 0;
    double Debit = 0;
    for (auto _ : State) {
        State.PauseTiming();
        {
            const TCacheConversations::TAcces Acces(Cache);
            sqlite3_exec(Cache.SqliteConnexion()->Handle(), "delete from conversation_messages", nullptr, nullptr,
                         nullptr);
        }
        Banc.Ecran->Etat()->MaxIdMessages = -1;
        State.ResumeTiming();
        QElapsedTimer Duree;
        Duree.start();
        {
            TMesureBlocage Mesure(Cache);
            OnUiThread([&] { Banc.Ecran->RechargeReponse(); });
            while (Cache.MaxIdMessages() < 1000 + Nombre - 1 || Banc.Ecran->Etat()->ChargeMessages.EnCours())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Blocage = std::max(Blocage, Mesure.PireMs());
        }
        Debit = double(Nombre) / (double(Duree.nsecsElapsed()) / 1e9);
        State.SetIterationTime(double(Duree.nsecsElapsed()) / 1e9);
        State.PauseTiming();
        TBanc::AttendPoolLibre();
        State.ResumeTiming();
    }
    State.counters["stall_max_ms"] = Blocage;
    State.counters["msg_per_s"] = Debit;
}

void PremierChargement(benchmark::State& State)
{
    ChargementMessages(State, 500);
}
BENCHMARK(PremierChargement)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

void PremierChargementUnLot(benchmark::State& State)
{
    ChargementMessages(State, 1 << 30);
}
BENCHMARK(PremierChargementUnLot)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

void DixMilleConversations(benchmark::State& State)
{
    const int Nombre = 10000;
    for (auto _ : State) {
        State.PauseTiming();
        TBanc Banc;
        Banc.Serveur->Store().WithTables([&](dravo::testserver::Tables& T) {
            for (int i = 0; i < Nombre; ++i) {
                const int Id = 10000 + i;
                T.Append(QStringLiteral("conversations"),
                         QJsonObject{{"idconversation", Id}, {"idappareils", 104},
                                     {"dateheure", Aujourdhui(10, (i / 60) % 60, i % 60)},
                                     {"titre", QStringLiteral("Intervention %1").arg(i)}});
                T.Append(QStringLiteral("participants"), QJsonObject{{"idconversation", Id}, {"idappareils", 104}});
                T.Append(QStringLiteral("participants"), QJsonObject{{"idconversation", Id}, {"idappareils", 101}});
            }
        });
        auto Demandes = std::make_shared<std::map<QString, int>>();
        auto Verrou = std::make_shared<std::mutex>();
        Banc.Serveur->SetOnRequest([Demandes, Verrou](const dravo::testserver::RequestLogEntry& E) {
            if (!E.Target.contains(QStringLiteral("/participants_conversation?")))
                return;
            std::lock_guard<std::mutex> Guard(*Verrou);
            ++(*Demandes)[E.Target];
        });
        const double RssServeur = ResidentMB();
        State.ResumeTiming();
        QElapsedTimer Duree;
        Duree.start();
        Banc.Demarre(2000);
        int ChargesMax = 0;
        const bool Liste = Attend(
            [&] {
                int Charges = 0;
                TRunThreadPool* Pool = ThreadPool();
                for (int w = 0; w < Pool->Count(); ++w)
                    Charges += Pool->Worker(w)->GetRunning() &&
                               Pool->Worker(w)->ProcName() == QStringLiteral("Charge conversations");
                ChargesMax = std::max(ChargesMax, Charges);
                return Banc.Ecran->lbConversations->Count() >= Nombre + 1;
            },
            300000);
        State.SetIterationTime(double(Duree.nsecsElapsed()) / 1e9);
        State.PauseTiming();
        int FetchMax = 0;
        {
            std::lock_guard<std::mutex> Guard(*Verrou);
            for (const auto& [Cible, N] : *Demandes)
                FetchMax = std::max(FetchMax, N);
        }
        State.counters["listed"] = Liste ? 1 : 0;
        State.counters["fetch_max"] = FetchMax;
        State.counters["loads_max"] = ChargesMax;
        State.counters["threads"] = ThreadPool()->Count();
        State.counters["rss_MB"] = ResidentMB();
        State.counters["rss_server_MB"] = RssServeur;
        State.counters["rss_added_MB"] = ResidentMB() - RssServeur;
        Banc.Serveur->SetOnRequest(nullptr);
        State.ResumeTiming();
    }
}
BENCHMARK(DixMilleConversations)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

void ArriveePendantEchecs(benchmark::State& State)
{
    constexpr int KPause = 2000;
    TBanc Banc;
    Banc.Demarre(KPause);
    Banc.OuvreConversation(1);
    // Every post refused with 503 before the server does anything with it.
    dravo::testserver::Fault F;
    F.Operation = QStringLiteral("nouveaumessages_conversation");
    F.Kind = dravo::testserver::FaultKind::Refuse;
    F.Status = 503;
    Banc.Serveur->AddFault(F);
    OnUiThread([&] {
        Banc.Ecran->MemoChat2->setPlainText(QStringLiteral("en souffrance"));
        Banc.Ecran->btEnvoiMessage->click();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    double Pire = 0;
    int N = 0;
    for (auto _ : State) {
        const QString Texte = QStringLiteral("arrivée %1").arg(++N);
        QElapsedTimer Duree;
        Duree.start();
        Banc.Serveur->PostMessage(104, 1, Texte);
        Attend(
            [&] {
                for (auto* L : Banc.Ecran->FrameListeChat->ListeParId)
                    if (L->FrameChat()->Texte() == Texte)
                        return true;
                return false;
            },
            30000);
        const double S = double(Duree.nsecsElapsed()) / 1e9;
        Pire = std::max(Pire, S);
        State.SetIterationTime(S);
    }
    State.counters["polls"] = Pire * 1000.0 / KPause;
    Banc.Serveur->ClearFaults();
}
BENCHMARK(ArriveePendantEchecs)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

void FermetureServeurMuet(benchmark::State& State)
{
    for (auto _ : State) {
        State.PauseTiming();
        TBanc Banc;
        Banc.Demarre(20);
        Attend([&] { return Banc.Ecran->lbConversations->Count() > 0; }, 10000);
        OnUiThread([&] {
            for (int i = 0; i < Banc.Ecran->lbConversations->Count(); ++i)
                if (auto* L = qobject_cast<TLbiConversation*>(Banc.Ecran->lbConversations->ListItems(i)))
                    Banc.Ecran->LbiConversationsClick(L);
        });
        // From now on the server keeps every answer for 5 s.
        dravo::testserver::Fault F;
        F.Operation = QStringLiteral("*");
        F.Kind = dravo::testserver::FaultKind::Delay;
        F.DelayMs = 5000;
        Banc.Serveur->AddFault(F);
        OnUiThread([&] {
            Banc.Ecran->MemoChat2->setPlainText(QStringLiteral("au moment de fermer"));
            Banc.Ecran->btEnvoiMessage->click();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        State.ResumeTiming();
        QElapsedTimer Duree;
        Duree.start();
        OnUiThread([&] { Banc.Ecran.reset(); });
        State.SetIterationTime(double(Duree.nsecsElapsed()) / 1e9);
        State.PauseTiming();
        Banc.Serveur->ClearFaults();
        State.ResumeTiming();
    }
}
BENCHMARK(FermetureServeurMuet)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

void EnvoyerCacheTenu(benchmark::State& State)
{
    TBanc Banc;
    Banc.Demarre(2000);
    Banc.OuvreConversation(1);
    TBanc::AttendPoolLibre();
    TCacheConversations& Cache = Banc.Ecran->Cache();
    const QByteArray Chemin = QDir(Banc.Dossier.path()).filePath(QStringLiteral("conversations.sdb")).toUtf8();
    double Blocage = 0;
    double Appui = 0;
    int N = 0;
    for (auto _ : State) {
        const QString Texte = QStringLiteral("cache tenu %1").arg(++N);
        sqlite3* Autre = nullptr;
        sqlite3_open(Chemin.constData(), &Autre);
        sqlite3_exec(Autre, "begin immediate", nullptr, nullptr, nullptr);
        QElapsedTimer Duree;
        bool Envoye = false;
        {
            TMesureBlocage Mesure(Cache);
            OnUiThread([&] {
                Banc.Ecran->MemoChat2->setPlainText(Texte);
                QElapsedTimer Clic;
                Clic.start();
                Duree.start();
                Banc.Ecran->btEnvoiMessage->click();
                Appui = std::max(Appui, double(Clic.nsecsElapsed()) / 1e6);
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            sqlite3_exec(Autre, "commit", nullptr, nullptr, nullptr);
            sqlite3_close(Autre);
            Envoye = Attend(
                [&] {
                    for (auto It = Banc.Ecran->FrameListeChat->ListeParId.cbegin();
                         It != Banc.Ecran->FrameListeChat->ListeParId.cend(); ++It)
                        if (It.key() > 0 && It.value()->FrameChat()->Texte() == Texte)
                            return true;
                    return false;
                },
                30000);
            Blocage = std::max(Blocage, Mesure.PireMs());
        }
        State.SetIterationTime(double(Duree.nsecsElapsed()) / 1e9);
        if (!Envoye)
            State.SkipWithError("the message was not sent once the cache was freed");
    }
    State.counters["stall_max_ms"] = Blocage;
    State.counters["press_max_ms"] = Appui;
}
BENCHMARK(EnvoyerCacheTenu)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
