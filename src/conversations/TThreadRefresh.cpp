#include "TThreadRefresh.h"

#include "Exception.h"
#include "IDravoBaseService.h"
#include "RecordsServeur.h"
#include "TDravoConnexion.h"
#include "TFrameConversations.h"
#include "TJetonUi.h"
#include "TStat.h"
#include "TStopSignal.h"
#include "ThreadHandOver.h"
#include "TZandrelLogger.h"

#include <QLabel>

#include <chrono>
#include <mutex>

TThreadRefresh::TThreadRefresh(TFrameConversations* AFrameConversations, bool ADemarre)
    : FFrameConversations(AFrameConversations),
      FContexte(AFrameConversations->Contexte()),
      FStop(std::make_shared<TStopSignal>(AFrameConversations->StopSignal()))
{
    // The thread's server calls end when it is terminated, not only when the
    // screen stops.
    FContexte.Stop = FStop;
    // The start and the end of the thread are hand-overs, marked for
    // ThreadSanitizer like the program's others (ThreadHandOver.h).
    HandOverPost(this);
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
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) {
        FThread.join();
        HandOverTake(this);
    }
}

void TThreadRefresh::Execute()
{
    // Whatever ends the loop, the screen learns that the refresh has stopped
    // (the screen's destructor joins this thread before it goes).
    HandOverTake(this);
    struct TFin {
        TFrameConversations* Ecran;
        ~TFin() { Ecran->EstDemarre = false; }
    } Fin{FFrameConversations};
    try {
        while (!Terminated()) {
            Passe();
            // The period is the pass's own duration plus the pause.
            FStop->WaitFor(FContexte.Etat->PauseRefresh.load());
        }
    } catch (const std::exception& E) {
        // Not a failed poll (those are caught inside the pass): the loop ends.
        FContexte.Logger->SendException(QStringLiteral("refresh"), E);
    } catch (...) {
        FContexte.Logger->SendError(QStringLiteral("refresh"), QStringLiteral("erreur inconnue"));
    }
    HandOverPost(this);
}

bool TThreadRefresh::Passe()
{
    const TContexteTache& C = FContexte;
    TEtatTaches& E = *C.Etat;
    const std::weak_ptr<TJetonUi> Jeton = C.Jeton;
    bool ChargeMessages = false;
    bool NouvelleConversation = false;
    NbN = 0;
    try {
        const QDate Jour = C.Jour();
        quint64 Debut = 0;
        {
            std::lock_guard<std::recursive_mutex> Guard(E.ProtectionRefresh);
            Debut = ++E.Generation;
        }
        TListeArray<Tstats_conversations> Stats;
        {
            // A connection of this pass only, freed before the hand-overs.
            const std::shared_ptr<TDravoConnexion> Cnx = C.Connexion();
            Stats = Cnx->DravoBaseService().stats_conversations(Jour.startOfDay(), C.MonIdAppareil);
        }
        if (Terminated())
            return false;
        {
            std::lock_guard<std::recursive_mutex> Guard(E.ProtectionRefresh);
            // Counts of a day no longer shown are not the counters: the next
            // pass polls the day shown.
            if (C.Jour() == Jour) {
                // Own messages stored before this poll began are in both
                // counts now: they need no leaving out any more.
                for (auto It = E.EnvoisPropres.begin(); It != E.EnvoisPropres.end();)
                    It = It->second.StockeA != 0 && It->second.StockeA < Debut ? E.EnvoisPropres.erase(It) : std::next(It);
                E.ComptesServeur.clear();
                E.JourComptesServeur = Jour;
                const auto Maintenant = std::chrono::steady_clock::now();
                for (const Tstats_conversations& Ligne : Stats) {
                    const int N = Ligne.nbmessages;
                    E.ComptesServeur[Ligne.idconversation] = N;
                    const auto Abandon = E.MessagesAbandonnes.find(Ligne.idconversation);
                    const int Abandonnes = Abandon == E.MessagesAbandonnes.end() ? 0 : Abandon->second;
                    TStat* Stat = nullptr;
                    const auto Trouve = E.ListeStat.find(Ligne.idconversation);
                    if (Trouve != E.ListeStat.end()) {
                        Stat = Trouve->second.get();
                        Stat->SetNbMessagesDistants(N);
                        const int Acharger = N - Stat->nbMessagesInternes() - Abandonnes;
                        if (Acharger != Stat->Acharger()) {
                            Stat->SetAcharger(Acharger);
                            Stat->SetMaj(true);
                        } else if (Acharger > 0 && E.ReparationPermise(Ligne.idconversation, Maintenant)) {
                            // Still missing after the last load: asked again
                            // when its whole fetch may be made again.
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
                        E.ListeStat.emplace(Ligne.idconversation, std::move(Nouveau));
                        ChargeMessages = true;
                        NouvelleConversation = true;
                    }
                    if (Stat->Maj())
                        ChargeMessages = true;
                    NbN += E.CompteAffiche(*Stat);
                }
            } else {
                for (const auto& [Id, Stat] : E.ListeStat)
                    NbN += E.CompteAffiche(*Stat);
            }
        }
        if (Terminated())
            return false;
        const int Total = NbN;
        RemetUi(
            Jeton, QString(),
            [Jeton, Total, ChargeMessages, NouvelleConversation] {
                TFrameConversations* Ecran = TFrameConversations::EcranDe(Jeton);
                if (!Ecran)
                    return;
                Ecran->MasqueErreur();
                Ecran->MajTotConversations(Total);
                if (ChargeMessages)
                    Ecran->RechargeReponse();
                if (NouvelleConversation)
                    Ecran->RechargeConversations();
                Ecran->RefreshIndicateurConversations();
            },
            C.Logger);
    } catch (const Exception& Erreur) {
        if (Terminated())
            return false;
        C.Logger->SendException(QStringLiteral("refresh"), Erreur);
        // A sentence for the strip; the technical text is in the log.
        const QString Message = QStringLiteral("Mise à jour des conversations impossible : ") +
                                TexteOperateur(Erreur).left(1).toLower() + TexteOperateur(Erreur).mid(1);
        RemetUi(
            Jeton, QString(),
            [Jeton, Message] {
                if (TFrameConversations* Ecran = TFrameConversations::EcranDe(Jeton))
                    Ecran->AfficheErreur(Message);
            },
            C.Logger);
    }
    if (Terminated())
        return false;
    const int Beat = FNbBeat++;
    RemetUi(
        Jeton, QString(),
        [Jeton, Beat] {
            if (TFrameConversations* Ecran = TFrameConversations::EcranDe(Jeton))
                Ecran->TextAlive->setText(QString::number(Beat));
        },
        C.Logger);
    return true;
}
