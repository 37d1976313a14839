#include "TThreadRefresh.h"

#include "Exception.h"
#include "IDravoBaseService.h"
#include "TDravoConnexion.h"
#include "TFrameConversations.h"
#include "TStat.h"
#include "TStopSignal.h"
#include "TZandrelLogger.h"
#include "ThreadHandOver.h"

#include <QCoreApplication>
#include <QLabel>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

TThreadRefresh::TThreadRefresh(TFrameConversations* AFrameConversations, bool ADemarre)
    : FFrameConversations(AFrameConversations),
      FFabriqueConnexion(AFrameConversations->FabriqueConnexion()),
      FLogger(AFrameConversations->Logger()),
      FStop(std::make_shared<TStopSignal>(AFrameConversations->StopSignal())),
      FIdAppareil(AFrameConversations->MonIdAppareil())
{
    if (ADemarre)
        FThread = std::thread([this] { Execute(); });
}

TThreadRefresh::~TThreadRefresh()
{
    Terminate();
    WaitFor();
}

void TThreadRefresh::Terminate()
{
    FStop->Stop();
}

bool TThreadRefresh::Terminated() const
{
    return FStop->Stopped();
}

void TThreadRefresh::WaitFor()
{
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

void TThreadRefresh::Execute()
{
    // Whatever ends the loop, the screen learns that the refresh has stopped.
    struct TFin {
        TFrameConversations* Ecran;
        ~TFin() { Ecran->EstDemarre = false; }
    } Fin{FFrameConversations};
    try {
        while (!Terminated()) {
            if (!FFrameConversations) {
                FStop->WaitFor(500);
                continue;
            }
            Passe();
            // The period is the pass's own duration plus the pause.
            FStop->WaitFor(FFrameConversations->PauseRefresh());
        }
    } catch (const std::exception& E) {
        // Not a failed poll (those are caught inside the pass): the loop ends.
        FLogger->SendException(QStringLiteral("refresh"), E);
    } catch (...) {
        FLogger->SendError(QStringLiteral("refresh"), QStringLiteral("erreur inconnue"));
    }
}

bool TThreadRefresh::Passe()
{
    TFrameConversations* Ecran = FFrameConversations;
    bool ChargeMessages = false;
    bool NouvelleConversation = false;
    NbN = 0;
    try {
        // No send lies between its acceptance by the server and its storing
        // in the cache while the server's counts are read and compared with
        // the local ones (else the sent message would count as one to load).
        // Released before any hand-over.
        std::unique_lock<std::mutex> Envoi(Ecran->ProtectionEnvoi());
        TListeArray<Tstats_conversations> Stats;
        {
            // A connection of this pass only, freed before the hand-overs.
            const std::shared_ptr<TDravoConnexion> Cnx = FFabriqueConnexion();
            Stats = Cnx->DravoBaseService().stats_conversations(Ecran->JourRefresh().startOfDay(), FIdAppareil);
        }
        if (!Terminated()) {
            std::lock_guard<std::recursive_mutex> Guard(Ecran->ProtectionRefresh);
            for (const Tstats_conversations& Ligne : Stats) {
                const int N = Ligne.nbmessages;
                TStat* Stat = nullptr;
                const auto Trouve = Ecran->ListeStat.find(Ligne.idconversation);
                if (Trouve != Ecran->ListeStat.end()) {
                    Stat = Trouve->second.get();
                    Stat->SetNbMessagesDistants(N);
                    if (N - Stat->nbMessagesInternes() != Stat->Acharger()) {
                        Stat->SetAcharger(N - Stat->nbMessagesInternes());
                        Stat->SetMaj(true);
                    }
                } else {
                    auto Nouveau = std::make_unique<TStat>(Ligne.idconversation);
                    Nouveau->SetnbMessagesInternes(0);
                    Nouveau->Setnonlus(0);
                    Nouveau->SetNbMessagesDistants(N);
                    Nouveau->SetAcharger(0);
                    Nouveau->SetMaj(true);
                    Stat = Nouveau.get();
                    Ecran->ListeStat.emplace(Ligne.idconversation, std::move(Nouveau));
                    ChargeMessages = true;
                    NouvelleConversation = true;
                }
                if (Stat->Maj())
                    ChargeMessages = true;
                NbN += Stat->nonlus() + Stat->Acharger();
            }
        }
        Envoi.unlock();
        if (Terminated())
            return false;
        Synchronise([&] {
            Ecran->LayoutData->setFixedHeight(20);
            Ecran->TextErreur->hide();
            Ecran->MajTotConversations(NbN);
        });
        if (ChargeMessages)
            Synchronise([&] { Ecran->RechargeReponse(); });
        if (NouvelleConversation)
            Synchronise([&] { Ecran->RechargeConversations(); });
        Synchronise([&] { Ecran->RefreshIndicateurConversations(); });
    } catch (const Exception& E) {
        FLogger->SendException(QStringLiteral("refresh"), E);
        FErreur = E.Message();
        Synchronise([&] {
            Ecran->LayoutData->setFixedHeight(80);
            Ecran->TextErreur->setText(FErreur);
            Ecran->TextErreur->show();
        });
    }
    if (Terminated())
        return false;
    Synchronise([&] {
        Ecran->TextAlive->setText(QString::number(FNbBeat.load()));
        ++FNbBeat;
    });
    return true;
}

bool TThreadRefresh::Synchronise(const std::function<void()>& AProc)
{
    const std::shared_ptr<TZandrelLogger> Logger = FLogger;
    auto Execute = [Logger](const std::function<void()>& AProcedure) {
        try {
            AProcedure();
        } catch (const std::exception& E) {
            Logger->SendException(QStringLiteral("TThread.synchronize "), E);
        } catch (...) {
            Logger->SendError(QStringLiteral("TThread.synchronize "), QStringLiteral("erreur inconnue"));
        }
    };
    QCoreApplication* App = QCoreApplication::instance();
    if (!App || QThread::currentThread() == App->thread()) {
        Execute(AProc);
        return true;
    }
    if (Terminated())
        return false;

    // Waiting: 0; running: 1; done: 2; cancelled before it ran: 3.
    struct TPassage {
        std::mutex Verrou;
        std::condition_variable Fini;
        int Etat = 0;
    };
    const auto Passage = std::make_shared<TPassage>();
    const std::function<void()>* Procedure = &AProc;
    // Held while posting: the UI thread takes the hand-over only after this
    // thread's first release of the lock, so what this thread wrote before is
    // seen there (a happens-before that does not rest on Qt's event queue).
    std::unique_lock<std::mutex> Guard(Passage->Verrou);
    HandOverPost(Passage.get());
    QMetaObject::invokeMethod(
        App,
        [Passage, Procedure, Execute] {
            HandOverTake(Passage.get());
            {
                std::lock_guard<std::mutex> Guard(Passage->Verrou);
                if (Passage->Etat == 3)
                    return;   // the thread has given up: AProc is gone
                Passage->Etat = 1;
            }
            Execute(*Procedure);
            {
                std::lock_guard<std::mutex> Guard(Passage->Verrou);
                Passage->Etat = 2;
            }
            Passage->Fini.notify_all();
        },
        Qt::QueuedConnection);
    while (Passage->Etat != 2) {
        if (Passage->Etat == 0 && Terminated()) {
            Passage->Etat = 3;
            return false;
        }
        Passage->Fini.wait_for(Guard, std::chrono::milliseconds(20));
    }
    return true;
}
