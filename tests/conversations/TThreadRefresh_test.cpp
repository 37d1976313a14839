// The refresh thread and the per-conversation counters: the counters rule,
// the hand-overs and their order, the error strip, the heartbeat, termination.
#include "ChargementFixture.h"

#include <QFrame>

namespace {

using ThreadRefreshTest = ChargementFixture;

// A row of the conversation list made by hand, with a count.
TFrameConversationLbi* AjouteLigne(TFrameConversations& AEcran, int AId, int ACompte)
{
    auto* Lbi = new TLbiConversation(AEcran.lbConversations);
    auto* Frame = new TFrameConversationLbi(Lbi);
    Lbi->SetFrameConversationLbi(Frame);
    Frame->SetidConversation(AId);
    Frame->SetNbNonLus(ACompte);
    Lbi->SetHauteur(Frame->height());
    AEcran.lbConversations->AddItem(Lbi);
    return Frame;
}

// Conversation 1 of device 101 holds 5 messages on the server (demo seed).
struct CasCompteurs {
    const char* Nom;
    bool StatExiste;
    int Internes, NonLus, Acharger, Maj;   // before the poll
    int AchargerApres;
    bool MajApres;
    int NbN;
    bool ChargeMessages;
    bool ChargeConversations;
};

class RegleDesCompteurs : public ChargementFixture, public ::testing::WithParamInterface<CasCompteurs> {};

TEST_P(RegleDesCompteurs, OnePollMarksAndCounts)
{
    const CasCompteurs& Cas = GetParam();
    EcranArrete();
    if (Cas.StatExiste)
        MetStat(1, Cas.Internes, Cas.NonLus, Cas.Acharger, Cas.Maj);
    TFrameConversationLbi* Rangee = AjouteLigne(*Ecran, 1, 9);
    std::vector<int> Totaux;
    Ecran->SetOnMajTotConversations([&](int NbN) { Totaux.push_back(NbN); });
    Server->ClearLog();

    TThreadRefresh Passe(Ecran.get(), false);
    ASSERT_TRUE(Passe.Passe());
    QCoreApplication::processEvents();   // the steps handed over
    // Read before any load's final step can rebuild the counters.
    const std::optional<TStat> S = Stat(1);
    ASSERT_TRUE(S);
    EXPECT_EQ(S->NbMessagesDistants(), 5);
    EXPECT_EQ(S->Acharger(), Cas.AchargerApres);
    EXPECT_EQ(S->Maj(), Cas.MajApres);
    EXPECT_EQ(Totaux, std::vector<int>{Cas.NbN});
    EXPECT_EQ(!Ecran->CircleQTOT->isHidden(), Cas.NbN > 0);
    EXPECT_EQ(Ecran->TextQTOT->text(), QString::number(Cas.NbN));
    EXPECT_EQ(Rangee->NbNonLus(), Cas.NonLus + Cas.AchargerApres);
    EXPECT_EQ(Ecran->IndicatorVisible(), Cas.ChargeConversations);

    ASSERT_TRUE(AttendChargements());
    EXPECT_EQ(Requetes(QStringLiteral("messages_conversation")) > 0, Cas.ChargeMessages);
    EXPECT_EQ(Requetes(QStringLiteral("Conversations")) > 0, Cas.ChargeConversations);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, RegleDesCompteurs,
    ::testing::Values(
        CasCompteurs{"NewToTheCountersAsksBothLoads", false, 0, 0, 0, false, 0, true, 0, true, true},
        CasCompteurs{"FiveOnServerThreeLocalOneUnreadAfterARebuild", true, 3, 1, 0, false, 2, true, 3, true, false},
        CasCompteurs{"SameCountsBeforeARebuildStillAskAgain", true, 3, 1, 2, true, 2, true, 3, true, false},
        CasCompteurs{"UpToDateAsksNothing", true, 5, 0, 0, false, 0, false, 0, false, false},
        CasCompteurs{"UnreadOnlyShowsWithoutALoad", true, 5, 2, 0, false, 0, false, 2, false, false}),
    [](const ::testing::TestParamInfo<CasCompteurs>& I) { return std::string(I.param.Nom); });

TEST_F(ThreadRefreshTest, AnAnswerWithoutConversationsHidesTheBadgeAndAsksNothing)
{
    EcranArrete();
    Ecran->DatePickerConversation->setDate(QDate::currentDate().addDays(1));   // nothing dated tomorrow
    Ecran->DatePickerConversationDateSelected();
    TFrameConversationLbi* Rangee = AjouteLigne(*Ecran, 1, 4);
    Ecran->MajTotConversations(7);
    Server->ClearLog();
    TThreadRefresh Passe(Ecran.get(), false);
    ASSERT_TRUE(Passe.Passe());
    QCoreApplication::processEvents();
    EXPECT_TRUE(Ecran->CircleQTOT->isHidden());
    EXPECT_EQ(Rangee->NbNonLus(), 4);
    ASSERT_TRUE(AttendChargements());
    EXPECT_EQ(Requetes(QStringLiteral("stats_conversations")), 1);
    EXPECT_EQ(Requetes(QStringLiteral("messages_conversation")), 0);
    EXPECT_EQ(Requetes(QStringLiteral("Conversations")), 0);
}

TEST_F(ThreadRefreshTest, TwoFailedPollsThenAGoodOne)
{
    EcranArrete();
    TThreadRefresh Passe(Ecran.get(), false);
    struct Etape {
        std::optional<dravo::testserver::FaultKind> Faute;
        bool ErreurVisible;
        int HauteurBandeau;
        const char* Alive;
    };
    const Etape Etapes[] = {{dravo::testserver::FaultKind::Status, true, 80, "0"},
                            {dravo::testserver::FaultKind::Malformed, true, 80, "1"},
                            {std::nullopt, false, 20, "2"}};
    QString Precedente;
    for (const Etape& E : Etapes) {
        if (E.Faute)
            Faute(QStringLiteral("stats_conversations"), *E.Faute, 1);
        ASSERT_TRUE(Passe.Passe());
        QCoreApplication::processEvents();
        EXPECT_EQ(Ecran->TextErreur->isVisibleTo(Ecran.get()), E.ErreurVisible);
        EXPECT_EQ(Ecran->LayoutData->minimumHeight(), E.HauteurBandeau);
        EXPECT_EQ(Ecran->TextAlive->text(), QString::fromLatin1(E.Alive));
        if (E.ErreurVisible) {
            // Each failure shows its own message.
            EXPECT_FALSE(Ecran->TextErreur->text().isEmpty());
            EXPECT_NE(Ecran->TextErreur->text(), Precedente);
            Precedente = Ecran->TextErreur->text();
        }
    }
    EXPECT_EQ(LignesAvec(QStringLiteral("refresh")).size(), 2u);
}

TEST_F(ThreadRefreshTest, FirstPassLoadsMessagesFirstThenShowsThreeRowsNewestFirst)
{
    // Device 101 takes part in conversation 1 (08:00, 5 messages) and in two more.
    AjouteConversation(21, "10:00", QStringLiteral("Relève"), {102, 101});
    AjouteConversation(22, "07:00", QStringLiteral("Essai radio"), {101, 105});
    std::vector<int> Totaux;
    Ecran = NouvelEcran(101, 30);
    Ecran->resize(800, 700);
    Ecran->SetPauseRefresh(20);
    Ecran->SetOnMajTotConversations([&](int NbN) { Totaux.push_back(NbN); });
    MetToutAJour(*Ecran);
    ASSERT_TRUE(WaitUntil([&] { return Ecran->lbConversations->Count() == 3 && Compte("conversation_messages") == 5; }, 15000));
    ASSERT_TRUE(AttendChargements());
    ASSERT_TRUE(WaitUntil([&] { return Totaux.size() >= 2; }, 5000));

    // The first total counts no message twice: 0 when the first poll found
    // every conversation new, or the 5 messages still to load when the
    // start's conversation load and its counters' rebuild came before it.
    EXPECT_TRUE(Totaux.front() == 0 || Totaux.front() == 5) << Totaux.front();

    std::vector<int> Ordre;
    for (TFrameConversationLbi* L : Lignes())
        Ordre.push_back(L->idConversation());
    EXPECT_EQ(Ordre, (std::vector<int>{21, 1, 22}));
    EXPECT_EQ(Colonne(QStringLiteral("select participants from conversations where idconversation=21")),
              QStringList{NomAppareil(102) + QLatin1Char(',') + NomAppareil(101)});
    EXPECT_EQ(Compte(QStringLiteral("participants")), 4 + 2 + 2);
    // Four messages of other devices are unread; the own one is read.
    EXPECT_EQ(Colonne(QStringLiteral("select group_concat(idconversation_messages) from conversation_messages where nonlu=1")),
              QStringList{QStringLiteral("1,3,4,5")});
    ASSERT_TRUE(WaitUntil([&] { return Ligne(1)->FrameConversationLbi()->NbNonLus() == 4; }, 5000));
    EXPECT_EQ(Ligne(21)->FrameConversationLbi()->NbNonLus(), 0);
    // The total follows on the pass after the counters were rebuilt (a pass
    // may run between the two loads and still count every conversation as new).
    ASSERT_TRUE(WaitUntil([&] { return Totaux.back() == 4; }, 5000));
    EXPECT_EQ(Ecran->TextQTOT->text(), QStringLiteral("4"));
    EXPECT_FALSE(Ecran->CircleQTOT->isHidden());
    EXPECT_FALSE(Ecran->IndicatorVisible());
    if (Notifications.Actif()) {
        ASSERT_TRUE(WaitUntil([&] { return !Notifications.Badges().isEmpty() &&
                                       Notifications.Badges().back().Properties.value("count").toInt() == 4; }, 5000));
    }
}

TEST_F(ThreadRefreshTest, FirstPassHandsTheMessageLoadOverBeforeTheConversationLoad)
{
    // Both loads wait at the server, so both tasks are seen running; the
    // pool gives each new task its lowest idle worker, in the order handed.
    EcranArrete();
    ASSERT_TRUE(AttendChargements());
    Faute(QStringLiteral("messages_conversation"), dravo::testserver::FaultKind::Delay, 1, 400);
    Faute(QStringLiteral("Conversations"), dravo::testserver::FaultKind::Delay, 1, 400);
    TThreadRefresh Passe(Ecran.get(), false);
    ASSERT_TRUE(Passe.Passe());
    ASSERT_TRUE(WaitUntil([] { return TacheEnCours(QStringLiteral("Charge Reponses")) &&
                                      TacheEnCours(QStringLiteral("Charge conversations")); }, 2000));
    QStringList Ordre;
    TRunThreadPool* Pool = ThreadPool();
    for (int i = 0; i < Pool->Count(); ++i)
        if (Pool->Worker(i)->GetRunning() && Pool->Worker(i)->ProcName().startsWith(QStringLiteral("Charge")))
            Ordre << Pool->Worker(i)->ProcName();
    EXPECT_EQ(Ordre, (QStringList{"Charge Reponses", "Charge conversations"}));
    // No conversation was current: every message of the day was asked for.
    EXPECT_EQ(Ecran->IdConversationCourante, 0);
    ASSERT_TRUE(AttendChargements());
    EXPECT_EQ(Compte(QStringLiteral("conversation_messages")), 5);
}

TEST_F(ThreadRefreshTest, TerminationDuringACallThatThenSucceedsRunsNoStep)
{
    // The first poll waits 800 ms at the server, then succeeds.
    Faute(QStringLiteral("stats_conversations"), dravo::testserver::FaultKind::Delay, 1, 800);
    int Totaux = 0;
    Ecran = NouvelEcran(101, 30);
    Ecran->SetPauseRefresh(20);
    Ecran->SetOnMajTotConversations([&](int) { ++Totaux; });
    // The polls start with the screen, before the update stamps.
    Ecran->Go();
    ASSERT_TRUE(WaitUntil([&] { return Ecran->EstDemarre.load(); }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return Server->Delayed() == 1; }, 5000));   // the call is under way
    Ecran->ThreadRefresh->Terminate();
    ASSERT_TRUE(WaitUntil([&] { return !Ecran->EstDemarre; }, 5000));
    ASSERT_TRUE(WaitUntil([&] { return Requetes(QStringLiteral("stats_conversations")) == 1; }, 2000));
    for (const auto& E : Server->Log())
        if (E.Target.contains(QStringLiteral("/stats_conversations?"))) {
            EXPECT_EQ(E.Status, 200);
        }
    EXPECT_EQ(Totaux, 0);
    EXPECT_TRUE(Ecran->TextAlive->text().isEmpty());
    // The poll's counts were not taken (the start's conversation load may
    // have made the conversation's counters from the cache).
    const std::optional<TStat> Compteurs = Stat(1);
    EXPECT_TRUE(!Compteurs || Compteurs->NbMessagesDistants() == 0);
    EXPECT_FALSE(TacheEnCours(QStringLiteral("Charge Reponses")));
}

TEST_F(ThreadRefreshTest, DestroyingTheScreenWhilePollsFailEndsPromptly)
{
    // Every answer is slow and fails: the thread is always either in a call
    // or handing the error over when the screen goes.
    Faute(QStringLiteral("stats_conversations"), dravo::testserver::FaultKind::Status, -1, 30);
    EcranDemarre(0);
    ASSERT_TRUE(WaitUntil([&] { return Ecran->TextAlive->text().toInt() >= 3; }, 10000));
    QElapsedTimer Duree;
    Duree.start();
    Ecran.reset();
    EXPECT_LT(Duree.elapsed(), 2000);
}

}  // namespace
