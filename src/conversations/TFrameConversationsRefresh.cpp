// The refresh of the conversations screen seen from the screen: starting and
// stopping the refresh thread, rebuilding the counters from the cache, the
// total badge and the rows' counts.
#include "TFrameConversations.h"

#include "TCacheConversations.h"
#include "TFrameConversationLbi.h"
#include "TJetonUi.h"
#include "TLbiConversation.h"
#include "TListBox.h"
#include "TNotificationCenter.h"
#include "TRunThreadPool.h"
#include "TStopSignal.h"
#include "TThreadRefresh.h"
#include "TZandrelLogger.h"

#include <QDateEdit>
#include <QFrame>
#include <QLabel>

#include <map>

void TFrameConversations::DemarreRefresh()
{
    if (FRefreshDemarre)
        return;
    FRefreshDemarre = true;
    // The thread polls the day shown and follows later picks.
    FEtat->Jour = FJour.toJulianDay();
    EstDemarre = true;
    ThreadRefresh = std::make_unique<TThreadRefresh>(this);
    if (FOnDemarreRefresh)
        FOnDemarreRefresh();
}

void TFrameConversations::ArreteRefresh()
{
    // The thread hands its steps over without waiting for them, and its
    // server call ends with the screen's stop signal: joining it here, on the
    // UI thread, is short. It clears EstDemarre on its way out.
    if (!ThreadRefresh)
        return;
    ThreadRefresh->Terminate();
    ThreadRefresh->WaitFor();
}

namespace {

// One round of the counters' rebuild from the cache.
void RondeStats(const TContexteTache& C)
{
    const QDate Jour = C.Jour();
    TEtatTaches& E = *C.Etat;
    try {
        C.Cache->Compteurs(Jour, [&](const std::vector<TCompteConversation>& AComptes) {
            // Still under the store's lock: no message is stored meanwhile.
            std::lock_guard<std::recursive_mutex> Compteurs(E.ProtectionRefresh);
            // Counts of a day no longer shown are not the counters.
            if (QDate::fromJulianDay(E.Jour.load()) != Jour)
                return;
            // What is left to load is worked out again from the last poll's
            // server counts: a poll that then finds the same counts asks no
            // load (a shortfall no load fills would otherwise cost one at
            // every poll). A surplus the counters did not show yet (the
            // cache holds more than the server counted: a load brought
            // messages the server may not have) is left out, so that the
            // next poll that still finds it asks a load, whose check of the
            // cache's newest message tells whether the cache now holds
            // another history; once shown, the same surplus asks nothing
            // more.
            const bool ComptesDuJour = E.JourComptesServeur == Jour;
            std::map<int, int> Precedents;
            for (const auto& [Id, Ancien] : E.ListeStat)
                Precedents[Id] = Ancien->Acharger();
            E.ListeStat.clear();
            for (const TCompteConversation& Compte : AComptes) {
                auto Stat = std::make_unique<TStat>(Compte.IdConversation);
                Stat->SetnbMessagesInternes(Compte.NbMessages);
                Stat->Setnonlus(Compte.NonLus);
                const auto Serveur = E.ComptesServeur.find(Compte.IdConversation);
                if (ComptesDuJour && Serveur != E.ComptesServeur.end()) {
                    const auto Abandon = E.MessagesAbandonnes.find(Compte.IdConversation);
                    Stat->SetNbMessagesDistants(Serveur->second);
                    const int Acharger = Serveur->second - Compte.NbMessages -
                                         (Abandon == E.MessagesAbandonnes.end() ? 0 : Abandon->second);
                    const auto Precedent = Precedents.find(Compte.IdConversation);
                    const bool SurplusMontre = Precedent != Precedents.end() && Precedent->second == Acharger;
                    Stat->SetAcharger(Acharger >= 0 || SurplusMontre ? Acharger : 0);
                }
                E.ListeStat[Compte.IdConversation] = std::move(Stat);
            }
        });
        RemetUi(
            C.Jeton, QStringLiteral("RechargeStats"),
            [Jeton = C.Jeton] {
                if (auto* Ecran = TFrameConversations::EcranDe(Jeton))
                    Ecran->FinRechargeStats();
            },
            C.Logger);
    } catch (const std::exception& Erreur) {
        C.Logger->SendException(QStringLiteral("RechargeStats"), Erreur);
    }
}

}  // namespace

void TFrameConversations::RechargeStats()
{
    if (!FEtat->ChargeStats.Demande())
        return;
    const TContexteTache C = Contexte();
    TaskRun(QStringLiteral("RechargeStats"), [C] {
        do {
            if (C.Stop->Stopped())
                break;
            RondeStats(C);
        } while (!C.Stop->Stopped() && C.Etat->ChargeStats.Encore());
        if (C.Stop->Stopped())
            C.Etat->ChargeStats.Abandonne();
    });
}

void TFrameConversations::FinRechargeStats()
{
    // The open conversation's counter follows the rebuilt counters (the
    // final step of a load shows it before the rebuild has run).
    RechargeIndicateurNonLus(IdConversationCourante);
}

void TFrameConversations::MajTotConversations(int NbN)
{
    CircleQTOT->setVisible(NbN > 0);
    TextQTOT->setVisible(NbN > 0);
    TextQTOT->setText(TexteNonLus(NbN));
    if (FOnMajTotConversations)
        FOnMajTotConversations(NbN);
    if (NotificationCenter1->AuthorizationStatus() == TAuthorizationStatus::Authorized)
        NotificationCenter1->SetApplicationIconBadgeNumber(NbN);
}

void TFrameConversations::RefreshIndicateurConversations()
{
    std::lock_guard<std::recursive_mutex> Guard(ProtectionRefresh());
    for (int i = 0; i < lbConversations->Count(); ++i) {
        auto* Ligne = qobject_cast<TLbiConversation*>(lbConversations->ListItems(i));
        if (!Ligne)
            continue;
        const auto Stat = ListeStat().find(Ligne->idConversation());
        if (Stat == ListeStat().end())
            continue;
        const int Compte = FEtat->CompteAffiche(*Stat->second);
        if (Ligne->NbNonLus() != Compte)
            Ligne->SetNbNonLus(Compte);
    }
}
