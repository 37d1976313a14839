// The refresh of the conversations screen seen from the screen: starting and
// stopping the refresh thread, rebuilding the counters from the cache, the
// total badge and the rows' counts.
#include "TFrameConversations.h"

#include "TCacheConversations.h"
#include "TDbField.h"
#include "TFrameConversationLbi.h"
#include "TLbiConversation.h"
#include "TListBox.h"
#include "TNotificationCenter.h"
#include "TRqAuto.h"
#include "TRqConversation.h"
#include "TRunThreadPool.h"
#include "TStopSignal.h"
#include "TThreadRefresh.h"
#include "ThreadHandOver.h"

#include <QDateEdit>
#include <QFrame>
#include <QLabel>

void TFrameConversations::DemarreRefresh()
{
    if (FRefreshDemarre)
        return;
    FRefreshDemarre = true;
    // The thread polls the day picked now and follows later picks.
    FJourRefresh = DatePickerConversation->date().toJulianDay();
    EstDemarre = true;
    ThreadRefresh = std::make_unique<TThreadRefresh>(this);
    if (FOnDemarreRefresh)
        FOnDemarreRefresh();
}

void TFrameConversations::ArreteRefresh()
{
    // The thread cancels a hand-over the UI thread has not taken yet, so
    // waiting for it here, on the UI thread, cannot block; it clears
    // EstDemarre on its way out.
    if (!ThreadRefresh)
        return;
    ThreadRefresh->Terminate();
    ThreadRefresh->WaitFor();
}

void TFrameConversations::RechargeStats()
{
    const QDateTime Jour = DatePickerConversation->date().startOfDay();
    const std::shared_ptr<TCacheConversations> Cache = FCache;
    const std::shared_ptr<TStopSignal> Stop = FStop;
    TFrameConversations* Ecran = this;
    TaskRun(QStringLiteral("RechargeStats"), [Cache, Stop, Ecran, Jour] {
        std::lock_guard<std::recursive_mutex> Base(Cache->ProtectionBaseSqlite);
        // The destructor takes this lock after stopping: past this test the
        // screen lives until the lock is released.
        if (Stop->Stopped())
            return;
        const std::unique_ptr<TRqAuto> Q =
            Cache->DBConversation()->rq_stats_conversations(std::make_unique<TPdt_dateheure>(Jour));
        std::lock_guard<std::recursive_mutex> Compteurs(Ecran->ProtectionRefresh);
        Ecran->ListeStat.clear();
        const TDbField& Id = Q->FieldByName(QStringLiteral("idconversation"));
        const TDbField& Nb = Q->FieldByName(QStringLiteral("nbmessages"));
        const TDbField& NonLus = Q->FieldByName(QStringLiteral("nonlus"));
        for (Q->First(); !Q->Eof(); Q->Next()) {
            auto Stat = std::make_unique<TStat>(Id.AsInteger());
            Stat->SetnbMessagesInternes(Nb.AsInteger());
            Stat->Setnonlus(NonLus.AsInteger());
            Ecran->ListeStat[Stat->IdConversation()] = std::move(Stat);
        }
        // The open conversation's counter follows the rebuilt counters (the
        // final step of a load shows it before this task has run). Posted,
        // never waited for: this task holds the store lock.
        HandOverPost(Ecran);
        QMetaObject::invokeMethod(
            Ecran,
            [Ecran, Stop] {
                HandOverTake(Ecran);
                if (!Stop->Stopped())
                    Ecran->RechargeIndicateurNonLus(Ecran->IdConversationCourante);
            },
            Qt::QueuedConnection);
    });
}

void TFrameConversations::MajTotConversations(int NbN)
{
    CircleQTOT->setVisible(NbN > 0);
    TextQTOT->setVisible(NbN > 0);
    TextQTOT->setText(QString::number(NbN));
    if (FOnMajTotConversations)
        FOnMajTotConversations(NbN);
    if (NotificationCenter1->AuthorizationStatus() == TAuthorizationStatus::Authorized)
        NotificationCenter1->SetApplicationIconBadgeNumber(NbN);
}

void TFrameConversations::RefreshIndicateurConversations()
{
    std::lock_guard<std::recursive_mutex> Guard(ProtectionRefresh);
    for (int i = 0; i < lbConversations->Count(); ++i) {
        auto* Ligne = qobject_cast<TLbiConversation*>(lbConversations->ListItems(i));
        TFrameConversationLbi* Frame = Ligne ? Ligne->FrameConversationLbi() : nullptr;
        if (!Frame)
            continue;
        const auto Stat = ListeStat.find(Frame->idConversation());
        if (Stat == ListeStat.end())
            continue;
        const int Compte = Stat->second->nonlus() + Stat->second->Acharger();
        if (Frame->NbNonLus() != Compte)
            Frame->SetNbNonLus(Compte);
    }
}
