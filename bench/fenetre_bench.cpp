// Long conversations on a real window: the conversations screen shown by the
// platform the process runs on (scripts/bench runs this program under a
// virtual X server, QT_QPA_PLATFORM=xcb; offscreen skips nothing but hides
// the cost of real windows). A started screen of device 101 (refresh thread
// polling every 50 ms) against the test server on loopback.
//
//  Ouvre/N      conversation 1 holds N messages of device 104, all cached;
//               the operator taps its row. Time: the UI thread's time in
//               the tap. Counters: the UI thread's longest stall from the
//               tap until every row is listed and a second more
//               (stall_max_ms), the resident memory added meanwhile at its
//               highest (rss_added_MB); then "Retour": its UI-thread time
//               (close_ms), the longest stall over the second after it
//               (close_stall_ms) and the memory still added a second later
//               (rss_kept_MB); bubbles made (bubbles_made) of the rows
//               listed (rows).
//  Arrivee/N    conversation 1 open (one message); N messages of device 104
//               posted at once. Time: from the post until every row is
//               listed. Counters as above, stall_max_ms from the post until
//               a second after the last row.
// Goals: every stall at most 100 ms, "Retour" at most 1 s, the memory of
// the bubbles given back.
//
// Widgets live on the thread of the application object: the measured steps
// run there; the benchmark thread only posts and waits.
#include "BenchSupport.h"
#include "TCacheConversations.h"
#include "TDravoConnexion.h"
#include "TFrameConversations.h"
#include "TFrameListeChat.h"
#include "TLbiChat.h"
#include "TLbiConversation.h"
#include "TFrameConversationLbi.h"
#include "TListBox.h"
#include "TZandrelLogger.h"
#include "TestServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

// Messages as a long operation writes them: mostly short, some wrapping.
QString Texte(int AIndex)
{
    if (AIndex % 5 == 0)
        return QStringLiteral("Point %1 : feu de broussailles en progression lente vers le nord, deux engins sur "
                              "zone, pas de menace pour les habitations, prochain point dans 30 minutes")
            .arg(AIndex);
    return QStringLiteral("Message %1 : bien reçu").arg(AIndex);
}

struct TEcranDemarre : TBancEcran {
    // Started, conversation 1 listed and its AMessages messages cached;
    // false (with the reason) otherwise.
    bool Demarre(size_t AMessages, const char*& AErreur)
    {
        CreeEcran(101);
        OnUiThread([&] {
            Ecran->SetPauseRefresh(50);
            Ecran->resize(1000, 700);
            Ecran->show();
            Ecran->Go();
        });
        if (!Attend([&] { return Ecran->OkDemarre || Ecran->CheckedListBox->count() > 0; }, 60000)) {
            AErreur = "the screen did not start";
            return false;
        }
        OnUiThread([&] {
            if (!Ecran->OkDemarre)
                Ecran->btMaj->click();
        });
        if (!Attend([&] { return Ecran->OkDemarre && Rangee(1) != nullptr; }, 120000) ||
            !Attend([&] { return Ecran->Cache().MessagesConversation(1).size() >= AMessages; }, 300000)) {
            AErreur = "the screen did not list and cache conversation 1";
            return false;
        }
        QThread::msleep(1000);
        return true;
    }
    int Rangees() const { return Ecran->FrameListeChat->lbChat->Count(); }
    int BullesFaites() const
    {
        int n = 0;
        for (int i = 0; i < Rangees(); ++i)
            n += static_cast<TLbiChat*>(Ecran->FrameListeChat->lbChat->ListItems(i))->FrameChatFaite() != nullptr;
        return n;
    }

    // "Retour" from the open conversation: its UI-thread time, the longest
    // stall over the second after, the memory a second later.
    void Quitte(benchmark::State& state, double AAvantMB)
    {
        OnUiThread([&] {
            QEventLoop boucle;
            TBattement battement;
            double tempsMs = 0;
            QTimer::singleShot(5, &boucle, [&] {
                QElapsedTimer chrono;
                chrono.start();
                Ecran->btRetourListe->click();
                tempsMs = double(chrono.nsecsElapsed()) * 1e-6;
                QTimer::singleShot(1000, &boucle, &QEventLoop::quit);
            });
            boucle.exec();
            state.counters["close_ms"] = tempsMs;
            state.counters["close_stall_ms"] = battement.RetardMaxMs;
            state.counters["rss_kept_MB"] = ResidentMB() - AAvantMB;
        });
    }
};

bool AvecFenetres(benchmark::State& state)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    state.SkipWithError("widgets need a QApplication");
    return false;
}

void Ouvre(benchmark::State& state)
{
    if (!AvecFenetres(state))
        return;
    const int n = int(state.range(0));
    TEcranDemarre banc;
    for (int i = 0; i < n; ++i)
        banc.Serveur->PostMessage(104, 1, Texte(i));
    const char* erreur = nullptr;
    if (!banc.Demarre(size_t(n), erreur)) {
        state.SkipWithError(erreur);
        return;
    }
    for (auto _ : state) {
        double avant = 0;
        double pic = 0;
        OnUiThread([&] {
            avant = ResidentMB();
            pic = avant;
            QEventLoop boucle;
            TBattement battement;
            QTimer sonde;
            sonde.setInterval(20);
            bool liste = false;
            QObject::connect(&sonde, &QTimer::timeout, &boucle, [&] {
                pic = std::max(pic, ResidentMB());
                if (!liste && banc.Rangees() >= n) {
                    liste = true;
                    QTimer::singleShot(1000, &boucle, &QEventLoop::quit);
                }
            });
            QTimer::singleShot(5, &boucle, [&] {
                QElapsedTimer chrono;
                chrono.start();
                if (TLbiConversation* rangee = banc.Rangee(1))
                    banc.Ecran->LbiConversationsClick(rangee);
                state.SetIterationTime(double(chrono.nsecsElapsed()) * 1e-9);
                sonde.start();
            });
            QTimer::singleShot(60000, &boucle, &QEventLoop::quit);
            boucle.exec();
            state.counters["stall_max_ms"] = battement.RetardMaxMs;
            state.counters["rows"] = banc.Rangees();
            state.counters["bubbles_made"] = banc.BullesFaites();
            state.counters["rss_added_MB"] = pic - avant;
        });
        banc.Quitte(state, avant);
    }
}

void Arrivee(benchmark::State& state)
{
    if (!AvecFenetres(state))
        return;
    const int n = int(state.range(0));
    TEcranDemarre banc;
    banc.Serveur->PostMessage(104, 1, QStringLiteral("Début de l'opération"));
    const char* erreur = nullptr;
    if (!banc.Demarre(1, erreur)) {
        state.SkipWithError(erreur);
        return;
    }
    OnUiThread([&] {
        if (TLbiConversation* rangee = banc.Rangee(1))
            banc.Ecran->LbiConversationsClick(rangee);
    });
    QThread::msleep(1000);
    for (auto _ : state) {
        double avant = 0;
        int debut = 0;
        std::unique_ptr<TBattement> battement;
        OnUiThread([&] {
            avant = ResidentMB();
            debut = banc.Rangees();
            battement = std::make_unique<TBattement>();
        });
        double pic = avant;
        QElapsedTimer chrono;
        chrono.start();
        for (int i = 0; i < n; ++i)
            banc.Serveur->PostMessage(104, 1, Texte(i));
        const bool liste = Attend([&] { return banc.Rangees() >= debut + n; }, 300000,
                                  [&] { pic = std::max(pic, ResidentMB()); });
        state.SetIterationTime(double(chrono.nsecsElapsed()) * 1e-9);
        // A second more: the bubbles near the view made, the paint.
        for (QElapsedTimer apres; !apres.isValid() || apres.elapsed() < 1000; QThread::msleep(20)) {
            if (!apres.isValid())
                apres.start();
            pic = std::max(pic, ResidentMB());
        }
        OnUiThread([&] {
            state.counters["stall_max_ms"] = battement->RetardMaxMs;
            battement.reset();
            state.counters["rows"] = banc.Rangees();
            state.counters["bubbles_made"] = banc.BullesFaites();
        });
        state.counters["rss_added_MB"] = pic - avant;
        if (!liste) {
            state.SkipWithError("the messages did not all arrive");
            return;
        }
        banc.Quitte(state, avant);
    }
}

} // namespace

BENCHMARK(Ouvre)->Name("Ouvre")->Arg(5000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Arrivee)->Name("Arrivee")->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
