// What the conversations screen shows is what the operator chose, whatever
// the timing: the open conversation and the day shown against loads that end
// in any order, the answer being prepared, the store shared with a big load,
// closing against a silent server, a message that can never be stored, polls
// that ask for loads faster than they end, a cache that another program holds
// at start, and the bubble menu and quick messages across polls. Driven with
// the real refresh thread against the test server.
#include "CacheTenu.h"
#include "ChargementFixture.h"

#include "EDatabaseError.h"
#include "Exception.h"
#include "RecordsServeur.h"
#include "TCacheConversations.h"
#include "TCircle.h"
#include "TDbConnection.h"
#include "TDbQuery.h"
#include "TStopSignal.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QToolButton>


#include <algorithm>
#include <atomic>
#include <thread>

namespace {

class EtatEcranTest : public ChargementFixture {
protected:
    // The bubbles of the list: conversation and text of each.
    std::vector<std::pair<int, QString>> Bulles() const
    {
        std::vector<std::pair<int, QString>> R;
        for (int i = 0; i < Ecran->FrameListeChat->lbChat->Count(); ++i) {
            auto* L = static_cast<TLbiChat*>(Ecran->FrameListeChat->lbChat->ListItems(i));
            R.emplace_back(L->FrameChat()->FidConversation, L->FrameChat()->Texte());
        }
        return R;
    }
    int BullesAvec(const QString& ATexte) const
    {
        int N = 0;
        for (const auto& [Conversation, Texte] : Bulles())
            N += Texte == ATexte;
        return N;
    }
    // The conversation ids of the rows, top to bottom.
    std::vector<int> IdsLignes() const
    {
        std::vector<int> R;
        for (TFrameConversationLbi* L : Lignes())
            R.push_back(L->idConversation());
        return R;
    }
    // Opens conversation AId from the list, like the operator.
    void Ouvre(int AId)
    {
        Ecran->TabControlMain->setCurrentWidget(Ecran->TabListeConversations);
        ASSERT_TRUE(WaitUntil([&] { return Ligne(AId) != nullptr; }, 10000)) << AId;
        TapeLigne(AId);
        ASSERT_EQ(Ecran->IdConversationCourante, AId);
    }
    // Waits for APasses more passes of the refresh thread.
    bool AttendPasses(int APasses)
    {
        const int Debut = Ecran->ThreadRefresh->NbBeat();
        return WaitUntil([&] { return Ecran->ThreadRefresh->NbBeat() >= Debut + APasses; }, 15000);
    }
    // Picks a day in the date picker and waits until the screen has taken
    // it (the picker's settling wait over, the day shown).
    void ChoisitJour(const QDate& AJour)
    {
        Ecran->DatePickerConversation->setDate(AJour);
        const QTimer* Attente = Ecran->findChild<QTimer*>(QStringLiteral("TimerDate"));
        ASSERT_NE(Attente, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return !Attente->isActive() && Ecran->JourAffiche() == AJour; }, 5000));
    }
};

// ---- The open conversation -------------------------------------------------------------

TEST_F(EtatEcranTest, TheOpenConversationShowsItsOwnNewMessagesWhenAnotherStartsInTheSamePoll)
{
    AjouteConversation(21, "10:00", QStringLiteral("Relève"), {102, 101});
    EcranDemarre(20);
    ASSERT_TRUE(WaitUntil([&] { return Lignes().size() == 2u; }, 15000));
    // Conversation 1 is not the newest row.
    Ouvre(1);
    ASSERT_TRUE(WaitUntil([&] { return Bulles().size() == 5u; }, 5000));

    // Twenty times: in one go, another device starts a conversation (newer
    // than the open one) and posts in it, and posts in the open conversation.
    for (int k = 1; k <= 20; ++k) {
        const int Nouvelle = 100 + k;
        AjouteConversation(Nouvelle, "11:00", QStringLiteral("Nouvelle %1").arg(k), {104, 101});
        Server->PostMessage(104, Nouvelle, QStringLiteral("ailleurs %1").arg(k));
        const QString Ici = QStringLiteral("ici %1").arg(k);
        Server->PostMessage(104, 1, Ici);
        ASSERT_TRUE(WaitUntil([&] { return BullesAvec(Ici) == 1; }, 10000)) << k;
    }
    ASSERT_TRUE(AttendChargements());
    ASSERT_TRUE(AttendPasses(2));
    for (const auto& [Conversation, Texte] : Bulles())
        EXPECT_EQ(Conversation, 1) << Texte.toStdString();
    for (int k = 1; k <= 20; ++k)
        EXPECT_EQ(BullesAvec(QStringLiteral("ici %1").arg(k)), 1) << k;
    EXPECT_EQ(int(Bulles().size()),
              Colonne(QStringLiteral("select count(*) from conversation_messages where idconversation=1")).value(0).toInt());
    EXPECT_EQ(Ecran->IdConversationCourante, 1);
    EXPECT_EQ(Ecran->Text2->text(), QString::fromUtf8("Feu de forêt Rochebelle"));
}

// ---- The day shown ------------------------------------------------------------------------

TEST_F(EtatEcranTest, TwoDayPicksInARowLeaveTheListOnTheLastOne)
{
    EcranDemarre(20);
    ASSERT_TRUE(WaitUntil([&] { return IdsLignes() == std::vector<int>{1}; }, 15000));
    ASSERT_TRUE(AttendChargements());
    const QDate Aujourdhui = QDate::currentDate();

    // Yesterday's load is slow at the server; today is picked again before it ends.
    Faute(QStringLiteral("Conversations"), dravo::testserver::FaultKind::Delay, 1, 800);
    ChoisitJour(Aujourdhui.addDays(-1));
    ChoisitJour(Aujourdhui);
    // The slow load's answer leaves the server; the load then ends.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto Log = Server->Log();
            return std::any_of(Log.begin(), Log.end(), [](const auto& E) { return !E.Fault.isEmpty(); });
        },
        10000));
    ASSERT_TRUE(AttendChargements());
    EXPECT_EQ(Ecran->DatePickerConversation->date(), Aujourdhui);
    EXPECT_EQ(Ecran->JourAffiche(), Aujourdhui);
    EXPECT_EQ(IdsLignes(), std::vector<int>{1});   // yesterday's conversation 3 is not shown

    // Steps of the picker (keys, wheel) load only the day it rests on.
    Server->ClearLog();
    for (int Jours = 1; Jours <= 5; ++Jours)
        Ecran->DatePickerConversation->setDate(Aujourdhui.addDays(-Jours));
    ASSERT_TRUE(WaitUntil([&] { return IdsLignes() == std::vector<int>{1, 3}; }, 10000));
    ASSERT_TRUE(AttendChargements());
    EXPECT_EQ(Ecran->JourAffiche(), Aujourdhui.addDays(-5));
    int Demandes = 0;
    for (const auto& E : Server->Log())
        if (E.Target.contains(QStringLiteral("/Conversations?"))) {
            ++Demandes;
            EXPECT_TRUE(E.Target.contains(Aujourdhui.addDays(-5).toString(Qt::ISODate))) << E.Target.toStdString();
        }
    EXPECT_GE(Demandes, 1);
}

// ---- The answer being prepared ---------------------------------------------------------------

TEST_F(EtatEcranTest, ARowTappedBeforeAPickedDaySettlesOpensAndReceives)
{
    EcranDemarre(20);
    ASSERT_TRUE(WaitUntil([&] { return IdsLignes() == std::vector<int>{1}; }, 15000));
    ASSERT_TRUE(AttendChargements());
    const QDate Aujourdhui = QDate::currentDate();
    // A day to come picked, and at once (well within the picker's wait) the
    // row of today's conversation tapped.
    Ecran->DatePickerConversation->setDate(Aujourdhui.addDays(3));
    Ecran->LbiConversationsClick(Ligne(1));
    ASSERT_EQ(Ecran->IdConversationCourante, 1);
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabMessages);
    // The tap wins: the picked day is dropped, the polls stay on the row's day.
    EXPECT_FALSE(Ecran->findChild<QTimer*>(QStringLiteral("TimerDate"))->isActive());
    EXPECT_EQ(Ecran->DatePickerConversation->date(), Aujourdhui);
    EXPECT_EQ(Ecran->JourAffiche(), Aujourdhui);
    EXPECT_EQ(Ecran->JourRefresh(), Aujourdhui);
    // Another device posts into it: the bubble comes.
    Server->PostMessage(104, 1, QStringLiteral("après le choix du jour"));
    ASSERT_TRUE(WaitUntil([&] { return BullesAvec(QStringLiteral("après le choix du jour")) == 1; }, 10000));
    EXPECT_EQ(Ecran->JourRefresh(), Aujourdhui);
}

TEST_F(EtatEcranTest, AnAnswerStaysWithItsConversationAndItsDay)
{
    AjouteConversation(21, "10:00", QStringLiteral("Relève"), {102, 101});
    EcranDemarre(20);
    ASSERT_TRUE(WaitUntil([&] { return Lignes().size() == 2u; }, 15000));
    const auto Repond = [&](int AIdMessage) {
        Tape(Bulle(AIdMessage));
        ASSERT_FALSE(Ecran->btReponseA->isHidden());
        QTest::mouseClick(Ecran->btReponseA, Qt::LeftButton);
        ASSERT_EQ(Ecran->idReponseA, AIdMessage);
        ASSERT_FALSE(Ecran->LayoutReponseA->isHidden());
    };
    const auto SansReponse = [&] {
        EXPECT_EQ(Ecran->idReponseA, 0);
        EXPECT_TRUE(Ecran->LayoutReponseA->isHidden());
        EXPECT_EQ(Ecran->FrameChatReponseA, nullptr);
    };

    Ouvre(1);
    ASSERT_TRUE(WaitUntil([&] { return Bulle(1) != nullptr; }, 5000));
    Repond(1);
    // Another conversation: the answer does not follow, and what is sent
    // there answers nothing.
    Ouvre(21);
    SansReponse();
    QTest::keyClicks(Ecran->MemoChat2, QStringLiteral("dans la releve"));
    QTest::mouseClick(Ecran->btEnvoiMessage, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Ecran->EnvoisEnAttente() == 0; }, 10000));
    bool Trouve = false;
    for (const QJsonValue& V : Server->Store().Table(QStringLiteral("conversation_messages"))) {
        const QJsonObject O = V.toObject();
        if (O.value(QStringLiteral("message")).toString() == QStringLiteral("dans la releve")) {
            Trouve = true;
            EXPECT_EQ(O.value(QStringLiteral("idconversation")).toInt(), 21);
            EXPECT_EQ(O.value(QStringLiteral("reponsea")).toInt(), 0);
        }
    }
    EXPECT_TRUE(Trouve);

    // Another day: the answer goes.
    Ouvre(1);
    ASSERT_TRUE(WaitUntil([&] { return Bulle(1) != nullptr; }, 5000));
    Repond(1);
    Ecran->TabControlMain->setCurrentWidget(Ecran->TabListeConversations);
    ChoisitJour(QDate::currentDate().addDays(-1));
    SansReponse();

    // A form sent as the answer takes the preview with it.
    ChoisitJour(QDate::currentDate());
    Ouvre(1);
    ASSERT_TRUE(WaitUntil([&] { return Bulle(1) != nullptr; }, 5000));
    Repond(1);
    Ecran->Saisie(2);
    ASSERT_NE(Ecran->FrameMasqueDeSaisie, nullptr);
    Ecran->OnValidationSaisie(nullptr);
    SansReponse();
    ASSERT_TRUE(WaitUntil([&] { return Ecran->EnvoisEnAttente() == 0; }, 10000));
}

// ---- The store shared with a big load -------------------------------------------------------

TEST(CacheConversations, AStoreOfManyMessagesLetsOtherUsersInBetweenItsBatches)
{
    QTemporaryDir Dossier;
    TCacheConversations Cache;
    Cache.Ouvre(Dossier.filePath(QStringLiteral("conversations.sdb")));
    std::vector<Tmessages_conversation> Messages(20000);
    const QDateTime Quand = QDateTime::currentDateTime();
    for (size_t i = 0; i < Messages.size(); ++i) {
        Messages[i].idconversation_messages = int(i) + 1;
        Messages[i].idappareils = 104;
        Messages[i].idconversation = 1;
        Messages[i].dateheure = Quand;
        Messages[i].message = QStringLiteral("message %1").arg(i);
    }
    std::atomic<bool> Fini{false};
    std::thread Chargement([&] {
        Cache.StockeMessages(Messages, 101, nullptr);
        Fini = true;
    });
    // Short steps of another user while the load runs: some of them see the
    // load half done, so they did not wait for all of it.
    std::set<int> Vus;
    while (!Fini)
        Vus.insert(Cache.MaxIdMessages());
    Chargement.join();
    int EnCours = 0;
    for (int Vu : Vus)
        EnCours += Vu > 0 && Vu < 20000;
    EXPECT_GE(EnCours, 1);
    EXPECT_EQ(Cache.MaxIdMessages(), 20000);
}

// A participant's name that sets a direction (an override, right-to-left
// letters) is isolated in the conversation's participants text: it never
// reverses the names after it; plain names stay as they were.
TEST(CacheConversations, AParticipantsNameSettingADirectionKeepsItToItself)
{
    QTemporaryDir Dossier;
    TCacheConversations Cache;
    Cache.Ouvre(Dossier.filePath(QStringLiteral("conversations.sdb")));
    Tconversations Conversation;
    Conversation.idconversation = 7;
    Conversation.dateheure = QDateTime::currentDateTime();
    Conversation.titre = QStringLiteral("Relève");
    TListeArray<Tparticipants> Participants;
    const QString Piege = QStringLiteral("PC ") + QChar(0x202E) + QStringLiteral("Nord");
    for (const QString& Nom : {QStringLiteral("CCF 1"), Piege, QStringLiteral("CCF 2")}) {
        Tparticipants P;
        P.idconversation = 7;
        P.idappareils = 100 + int(Participants.size());
        P.nom = Nom;
        Participants.Ajoute(P);
    }
    ASSERT_TRUE(Cache.StockeConversation(Conversation, Participants));
    ASSERT_EQ(Cache.Conversations(QDate::currentDate()).size(), 1u);
    EXPECT_EQ(Cache.Conversations(QDate::currentDate()).front().Participants,
              QStringLiteral("CCF 1,") + QChar(0x2068) + Piege + QChar(0x2069) + QStringLiteral(",CCF 2"));
}

// What the operator reads when the cache cannot be written.
TEST(CacheConversations, FailuresOfTheCacheAreSaidInPlainWords)
{
    QTemporaryDir Dossier;
    const QString Chemin = Dossier.filePath(QStringLiteral("c.sdb"));
    {
        TCacheConversations Cache;
        Cache.Ouvre(Chemin);
    }
    TDbConnection Lecture;
    Lecture.Params() << QStringLiteral("Database=") + Chemin << QStringLiteral("OpenMode=ReadOnly");
    TDbQuery Q;
    Q.SetConnection(&Lecture);
    Q.SetSQL(QStringLiteral("delete from conversations"));
    try {
        Q.ExecSQL();
        FAIL() << "a read-only connection wrote";
    } catch (const EDatabaseError& E) {
        EXPECT_TRUE(TCacheConversations::TexteErreur(E).startsWith(QStringLiteral("Le cache local est en lecture seule")))
            << ExceptionMessage(E).toStdString();
    }
    const EDatabaseError Occupe(QStringLiteral("database is locked (SQL: insert into majdistant...)"));
    EXPECT_TRUE(TCacheConversations::TexteErreur(Occupe).startsWith(QStringLiteral("Le cache local est occupé")));
}

// ---- Closing ------------------------------------------------------------------------------------

TEST_F(EtatEcranTest, ClosingDoesNotWaitForASilentServer)
{
    EcranDemarre(20);
    ASSERT_TRUE(WaitUntil([&] { return Lignes().size() == 1u; }, 15000));
    Ouvre(1);
    // From now on the server holds every answer for 4 s: the refresh thread
    // waits in a poll and a send waits for its answer.
    Faute(QStringLiteral("*"), dravo::testserver::FaultKind::Delay, -1, 4000);
    QTest::keyClicks(Ecran->MemoChat2, QStringLiteral("au moment de fermer"));
    QTest::mouseClick(Ecran->btEnvoiMessage, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return TacheEnCours(QStringLiteral("EnvoiMessage")); }, 2000));
    // The send and a poll are both held at the server.
    ASSERT_TRUE(WaitUntil([&] { return Server->Delayed() >= 2; }, 5000));
    QElapsedTimer Duree;
    Duree.start();
    Ecran.reset();
    // Well before the first answer could come.
    EXPECT_LT(Duree.elapsed(), 2000);
    EXPECT_TRUE(WaitUntil([] { return !TacheEnCours(QStringLiteral("EnvoiMessage")); }, 2000));
    Server->ClearFaults();
    // The message stays in the outbox for the next start.
    EXPECT_EQ(Compte(QStringLiteral("boite_envoi")), 1);
}

// ---- A message that can never be stored ---------------------------------------------------------

TEST_F(EtatEcranTest, AMessageTheStoreCannotTakeIsToldOnceAndAskedAgainUntilItIsStored)
{
    // Message 6 of conversation 1 comes without a date, at every load.
    Server->Store().WithTables([&](dravo::testserver::Tables& T) {
        T.Append(QStringLiteral("conversation_messages"),
                 QJsonObject{{"idconversation_messages", 6}, {"idappareils", 104}, {"idconversation", 1},
                             {"message", "sans date"}, {"latitude", 0}, {"longitude", 0}, {"reponsea", 0}});
    });
    EcranDemarre(20);
    ASSERT_TRUE(AttendLigne(QStringLiteral("message 6 en attente"), 15000));
    ASSERT_TRUE(AttendPasses(3));
    ASSERT_TRUE(AttendChargements());
    // Told once: no loads without end meanwhile.
    const int Charges = Requetes(QStringLiteral("messages_conversation"));
    ASSERT_TRUE(AttendPasses(10));
    EXPECT_EQ(Requetes(QStringLiteral("messages_conversation")), Charges);
    EXPECT_EQ(LignesAvec(QStringLiteral("message 6 ignoré")).size(), 1u);
    EXPECT_EQ(LignesAvec(QStringLiteral("en attente")).size(), 1u);
    // The strip said it in words (the next good poll hides the strip).
    EXPECT_EQ(Ecran->TextErreur->text(),
              QStringLiteral("Le message 6 du serveur n'a pas pu être enregistré : il est redemandé à chaque chargement."));
    // The counts are those of the stored messages: four unread.
    EXPECT_EQ(Ligne(1)->FrameConversationLbi()->NbNonLus(), 4);
    EXPECT_EQ(Ecran->TextQTOT->text(), QStringLiteral("4"));
    EXPECT_EQ(Compte(QStringLiteral("conversation_messages")), 5);

    // Later messages load as usual, and every load asks again from below
    // the waiting one: not logged, not counted again.
    for (int k = 1; k <= 4; ++k) {
        Server->PostMessage(104, 1, QStringLiteral("après %1").arg(k));
        ASSERT_TRUE(AttendPasses(3));
        ASSERT_TRUE(AttendChargements());
    }
    ASSERT_TRUE(WaitUntil([&] { return Ecran->TextQTOT->text() == QStringLiteral("8"); }, 10000))
        << Ecran->TextQTOT->text().toStdString();
    const int ChargesApres = Requetes(QStringLiteral("messages_conversation"));
    ASSERT_TRUE(AttendPasses(10));
    EXPECT_EQ(Requetes(QStringLiteral("messages_conversation")), ChargesApres);
    EXPECT_EQ(LignesAvec(QStringLiteral("message 6 ignoré")).size(), 1u);
    EXPECT_EQ(LignesAvec(QStringLiteral("en attente")).size(), 1u);
    EXPECT_EQ(Ligne(1)->FrameConversationLbi()->NbNonLus(), 8);
    EXPECT_EQ(Compte(QStringLiteral("conversation_messages")), 9);

    // The server answers it properly again: the next load stores it.
    QJsonArray Lignes;
    for (const QJsonValue& V : Server->Store().Table(QStringLiteral("conversation_messages"))) {
        QJsonObject O = V.toObject();
        if (O.value(QStringLiteral("idconversation_messages")).toInt() == 6)
            O[QStringLiteral("dateheure")] = Aujourdhui("08:40");
        Lignes.append(O);
    }
    Server->Store().SetTable(QStringLiteral("conversation_messages"), Lignes);
    Server->PostMessage(104, 1, QStringLiteral("après 5"));
    ASSERT_TRUE(WaitUntil([&] { return Compte(QStringLiteral("conversation_messages")) == 11; }, 10000))
        << Compte(QStringLiteral("conversation_messages"));
    EXPECT_EQ(Compte(QStringLiteral("conversation_messages where idconversation_messages=6")), 1);
    ASSERT_TRUE(WaitUntil([&] { return Ecran->TextQTOT->text() == QStringLiteral("10"); }, 10000))
        << Ecran->TextQTOT->text().toStdString();
}

TEST_F(EtatEcranTest, MessagesThatCameWhileAnotherProgramHeldTheCacheAreStoredOnceItLetsGo)
{
    EcranDemarre(20);
    ASSERT_TRUE(WaitUntil([&] { return Ecran->TextQTOT->text() == QStringLiteral("4"); }, 15000));
    ASSERT_TRUE(AttendChargements());
    TCacheTenu Autre(CheminCache());
    ASSERT_TRUE(Autre.Tenu());
    const int ChargesAvant = Requetes(QStringLiteral("messages_conversation"));
    Server->PostMessage(104, 1, QStringLiteral("pendant 1"));
    Server->PostMessage(104, 1, QStringLiteral("pendant 2"));
    // More loads than a message may fail before it is given up.
    ASSERT_TRUE(WaitUntil([&] { return Requetes(QStringLiteral("messages_conversation")) >= ChargesAvant + 4; },
                          60000));
    Autre.Relache();

    ASSERT_TRUE(WaitUntil([&] { return Compte(QStringLiteral("conversation_messages")) == 7; }, 15000));
    ASSERT_TRUE(WaitUntil([&] { return Ecran->TextQTOT->text() == QStringLiteral("6"); }, 10000))
        << Ecran->TextQTOT->text().toStdString();
    EXPECT_TRUE(LignesAvec(QStringLiteral("abandonné")).empty());
    EXPECT_EQ(Ligne(1)->FrameConversationLbi()->NbNonLus(), 6);
}

// ---- Polls faster than the loads -------------------------------------------------------------------

TEST_F(EtatEcranTest, PollsNeverPileLoadsUpAndEachConversationIsFetchedOnce)
{
    for (int i = 0; i < 60; ++i)
        AjouteConversation(200 + i, "10:00", QStringLiteral("Nouvelle %1").arg(i), {104, 101});
    // Each participants request takes a while: the load outlasts many polls.
    Faute(QStringLiteral("participants_conversation"), dravo::testserver::FaultKind::Delay, -1, 40);
    EcranDemarre(5);
    int PlusDeChargesALaFois = 0;
    const bool Liste = WaitUntil(
        [&] {
            int Charges = 0;
            TRunThreadPool* Pool = ThreadPool();
            for (int i = 0; i < Pool->Count(); ++i)
                Charges += Pool->Worker(i)->GetRunning() &&
                           Pool->Worker(i)->ProcName() == QStringLiteral("Charge conversations");
            PlusDeChargesALaFois = std::max(PlusDeChargesALaFois, Charges);
            return Lignes().size() == 61u;
        },
        30000);
    Server->ClearFaults();
    ASSERT_TRUE(Liste) << Lignes().size();
    ASSERT_TRUE(AttendChargements());
    EXPECT_EQ(PlusDeChargesALaFois, 1);
    EXPECT_LE(ThreadPool()->Count(), 12);
    for (int i = 0; i < 60; ++i) {
        int Demandes = 0;
        for (const auto& E : Server->Log())
            Demandes += E.Target.contains(QStringLiteral("/participants_conversation?")) &&
                        E.Target.contains(QStringLiteral("idconversation=%1").arg(200 + i));
        EXPECT_EQ(Demandes, 1) << 200 + i;
    }
}

// ---- A shortfall no load fills --------------------------------------------------------------------

// The server counts a message of conversation 1 that no load lists (its
// id, 0, lies below every load's threshold): the shortfall is fetched whole.
void AjouteMessageJamaisListe(dravo::testserver::TestServer& AServeur, const QString& ADateHeure)
{
    AServeur.Store().WithTables([&](dravo::testserver::Tables& T) {
        T.Append(QStringLiteral("conversation_messages"),
                 QJsonObject{{"idconversation_messages", 0}, {"idappareils", 104}, {"idconversation", 1},
                             {"dateheure", ADateHeure}, {"message", "jamais listé"},
                             {"latitude", 0}, {"longitude", 0}, {"reponsea", 0}});
    });
}

TEST_F(EtatEcranTest, AShortfallNoFetchFillsIsFetchedWholeOnceAndAnIdleConversationLoadsNothing)
{
    AjouteMessageJamaisListe(*Server, Aujourdhui("08:45"));
    // Whole fetches of conversation 1, read from the server's log.
    const auto Entieres = [&] {
        int N = 0;
        for (const auto& E : Server->Log())
            N += E.Target.contains(QStringLiteral("/messages_conversation?")) &&
                 QUrlQuery(QUrl(E.Target).query()).queryItemValue(QStringLiteral("idconversation")) == QStringLiteral("1");
        return N;
    };
    EcranDemarre(20);
    Ouvre(1);
    ASSERT_TRUE(WaitUntil([&] { return Bulles().size() == 5u; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return Entieres() == 1; }, 10000));
    ASSERT_TRUE(AttendPasses(3));
    ASSERT_TRUE(AttendChargements());

    // Idle: the polls go on and ask no load.
    const int Charges = Requetes(QStringLiteral("messages_conversation"));
    ASSERT_TRUE(AttendPasses(10));
    EXPECT_EQ(Requetes(QStringLiteral("messages_conversation")), Charges);

    // Messages keep arriving, each with one load; the shortfall is not
    // fetched whole again.
    for (int k = 1; k <= 5; ++k) {
        const QString Texte = QStringLiteral("suite %1").arg(k);
        Server->PostMessage(104, 1, Texte);
        ASSERT_TRUE(WaitUntil([&] { return BullesAvec(Texte) == 1; }, 10000)) << k;
        ASSERT_TRUE(AttendPasses(2));
    }
    ASSERT_TRUE(AttendChargements());
    EXPECT_EQ(Entieres(), 1);
    EXPECT_LE(Requetes(QStringLiteral("messages_conversation")), Charges + 2 * 5);
    const int ChargesApres = Requetes(QStringLiteral("messages_conversation"));
    ASSERT_TRUE(AttendPasses(10));
    EXPECT_EQ(Requetes(QStringLiteral("messages_conversation")), ChargesApres);
    EXPECT_EQ(Entieres(), 1);
    EXPECT_EQ(Compte(QStringLiteral("conversation_messages")), 10);
}

TEST_F(EtatEcranTest, AWholeFetchThatFailsLeavesTheMessagesOfItsRoundAnnounced)
{
    AjouteMessageJamaisListe(*Server, Aujourdhui("08:45"));
    // The first load's own answer comes; the whole fetch of conversation 1
    // that follows it in the same round fails.
    Faute(QStringLiteral("messages_conversation"), dravo::testserver::FaultKind::Delay, 1, 1);
    Faute(QStringLiteral("messages_conversation"), dravo::testserver::FaultKind::Status, 1);
    EcranDemarre(20);
    ASSERT_TRUE(WaitUntil([&] { return Compte(QStringLiteral("conversation_messages")) == 5; }, 10000));
    ASSERT_TRUE(AttendChargements());
    ASSERT_TRUE(Notifications.AttendCalme());
    EXPECT_FALSE(LignesAvec(QStringLiteral("[Error] Charge Reponses")).empty());
    // The four messages of other devices the round stored are announced.
    if (Notifications.Actif()) {
        QStringList Annonces;
        for (const TFakeNotification& N : Notifications.Notified())
            Annonces << N.Body;
        EXPECT_EQ(Annonces.size(), 4) << Annonces.join(QStringLiteral(" / ")).toStdString();
    }
}

// ---- A cache held by another program at start -----------------------------------------------------

TEST_F(EtatEcranTest, AStartStepThatCannotWriteTheCacheIsShownAndRetriedUntilItCan)
{
    // The cache of device 101, which another program holds for writing.
    NouvelEcran(101, 30).reset();
    Execute(QStringLiteral("insert into infos (idinfos, idappareils, idsdis) values (1, 101, 30)"));
    TCacheTenu Autre(CheminCache());
    ASSERT_TRUE(Autre.Tenu());

    Ecran = NouvelEcran(101, 30);
    Ecran->SetPauseRefresh(20);
    Ecran->Go();
    // Past the cache's busy wait the step fails: the strip says why, in words.
    // (The screen runs meanwhile: the sentence also says what it waits for.)
    // The cache's writers take its one connection in turn, each waiting for
    // the other program up to the busy time-out: the screen's first loads,
    // handed over by its first polls, may come before the step's write.
    ASSERT_TRUE(WaitUntil([&] { return Ecran->TextErreur->text().contains(QStringLiteral("Le cache local est occupé")); },
                          60000))
        << Ecran->TextErreur->text().toStdString();
    EXPECT_TRUE(Ecran->TextErreur->isVisibleTo(Ecran.get()));
    EXPECT_EQ(Ecran->LayoutData->minimumHeight(), 80);
    EXPECT_FALSE(LignesAvec(QStringLiteral("RechargeMAJ")).empty());

    // Once the other program lets go, the step succeeds and the start goes on.
    Autre.Relache();
    ASSERT_TRUE(WaitUntil([&] { return Ecran->TamponsRecus(); }, 15000));
    EXPECT_TRUE(Ecran->TextErreur->isHidden());
    EXPECT_GT(Compte(QStringLiteral("majdistant")), 0);
}

TEST_F(EtatEcranTest, AStartStepThatWaitsForTheCacheIsNotOvertakenByALoadGoingRoundAgain)
{
    NouvelEcran(101, 30).reset();
    Execute(QStringLiteral("insert into infos (idinfos, idappareils, idsdis) values (1, 101, 30)"));
    TCacheTenu Autre(CheminCache());
    ASSERT_TRUE(Autre.Tenu());
    // The step's answer comes late: the message load of the first polls has
    // the cache's connection first, fails past the busy wait and goes round
    // again at once, while the step waits for the connection.
    Faute(QStringLiteral("MajConversations"), dravo::testserver::FaultKind::Delay, 1, 1500);
    Ecran = NouvelEcran(101, 30);
    Ecran->SetPauseRefresh(20);
    Ecran->Go();
    ASSERT_TRUE(WaitUntil([&] { return Ecran->TextErreur->text().contains(QStringLiteral("Le cache local est occupé")); },
                          60000));
    // The step had its turn before the load's next round was over.
    QStringList Echecs;
    for (const TLigne& L : EcranConversationsFixture::Lignes())
        if (L.Texte.contains(QStringLiteral("database is locked")))
            Echecs << QString::number(L.Ms) + QLatin1Char(' ') + L.Texte.left(60);
    EXPECT_LE(LignesAvec(QStringLiteral("[Error] Charge Reponses")).size(), 1u) << Echecs.join(QLatin1Char('\n')).toStdString();
}

// ---- Across polls ---------------------------------------------------------------------------------

TEST_F(EtatEcranTest, ABubbleTappedWhileAnotherProgramHoldsTheCacheStaysUnreadAndCanBeReadLater)
{
    EcranDemarre(20);
    Ouvre(1);
    ASSERT_TRUE(WaitUntil([&] { return Bulle(1) != nullptr; }, 5000));
    ASSERT_TRUE(AttendChargements());
    const QString NonLu = QStringLiteral("select count(*) from conversation_messages where idconversation_messages=1 and nonlu");
    ASSERT_EQ(Colonne(NonLu), QStringList{QStringLiteral("1")});
    const QString Compteur = Ecran->TextQC->text();

    // The tap is answered at once, not past the cache's busy wait: nothing
    // changed, and the operator is told why and what to do.
    {
        TCacheTenu Autre(CheminCache());
        ASSERT_TRUE(Autre.Tenu());
        Tape(Bulle(1));
        auto* Avis = Ecran->findChild<QMessageBox*>(QStringLiteral("AvisEnvoi"));
        ASSERT_NE(Avis, nullptr);
        EXPECT_EQ(Avis->text(), QStringLiteral("Le cache local est occupé par un autre programme : rien n'a été "
                                               "changé. Réessayez dans un instant."));
        EXPECT_FALSE(Bulle(1)->FrameChat()->IndicateurNonLu->isHidden());
        EXPECT_EQ(Ecran->TextQC->text(), Compteur);
        EXPECT_EQ(Colonne(NonLu), QStringList{QStringLiteral("1")});
        Avis->close();
    }

    // Once it lets go, the same tap reads the message.
    Tape(Bulle(1));
    EXPECT_TRUE(Bulle(1)->FrameChat()->IndicateurNonLu->isHidden());
    EXPECT_EQ(Colonne(NonLu), QStringList{QStringLiteral("0")});
}

TEST_F(EtatEcranTest, TheBubbleMenuStaysAfterAReadWhilePollsGoOn)
{
    EcranDemarre(20);
    Ouvre(1);
    ASSERT_TRUE(WaitUntil([&] { return Bulle(1) != nullptr; }, 5000));
    Tape(Bulle(1));   // unread: read now, and its menu shows
    ASSERT_FALSE(Ecran->LayoutMenu->isHidden());
    ASSERT_TRUE(AttendPasses(4));
    ASSERT_TRUE(AttendChargements());
    EXPECT_FALSE(Ecran->LayoutMenu->isHidden());
    EXPECT_FALSE(Ecran->btReponseA->isHidden());
}

TEST_F(EtatEcranTest, QuickMessagesFollowAForcedUpdate)
{
    EcranDemarre(20);
    Server->Store().WithTables([&](dravo::testserver::Tables& T) {
        T.Append(QStringLiteral("messages_raccourcis"),
                 QJsonObject{{"idmessages_raccourcis", 40}, {"idsdis", 30}, {"message", "Besoin d'eau"},
                             {"messagedirect", true}, {"actif", true}});
    });
    const size_t Avant = LignesAvec(QStringLiteral("ok messages_raccourcis")).size();
    Ecran->btForcerMajClick();
    ASSERT_TRUE(AttendLigne(QStringLiteral("ok messages_raccourcis"), 30000, Avant + 1));
    ASSERT_TRUE(WaitUntil([&] { return Ecran->ListeMajProc == nullptr; }, 30000));
    Ecran->btMessages_raccourcisClick();
    EXPECT_FALSE(Ecran->lvMessagesCourts->findItems(QStringLiteral("Besoin d'eau"), Qt::MatchExactly).isEmpty());
}

// ---- The own messages ------------------------------------------------------------------------------

TEST_F(EtatEcranTest, OwnMessagesNeverCountAsUnreadEvenForAMoment)
{
    EcranDemarre(10);
    ASSERT_TRUE(WaitUntil([&] { return Ecran->TextQTOT->text() == QStringLiteral("4"); }, 15000));
    Ouvre(1);
    ASSERT_TRUE(AttendChargements());
    // The badges as the operator sees them, at every turn of the event loop.
    int PlusHautTotal = 0;
    int PlusHautLigne = 0;
    QTimer Regard;
    Regard.setInterval(0);
    QObject::connect(&Regard, &QTimer::timeout, [&] {
        PlusHautTotal = std::max(PlusHautTotal, Ecran->TextQTOT->text().toInt());
        if (TLbiConversation* L = Ligne(1))
            PlusHautLigne = std::max(PlusHautLigne, L->NbNonLus());
    });
    Regard.start();
    for (int k = 1; k <= 5; ++k) {
        const QString Texte = QStringLiteral("de moi %1").arg(k);
        QTest::keyClicks(Ecran->MemoChat2, Texte);
        QTest::mouseClick(Ecran->btEnvoiMessage, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return BullesAvec(Texte) == 1; }, 10000)) << k;
        ASSERT_TRUE(AttendPasses(3));
    }
    ASSERT_TRUE(AttendChargements());
    ASSERT_TRUE(AttendPasses(3));
    Regard.stop();
    EXPECT_EQ(PlusHautTotal, 4);
    EXPECT_EQ(PlusHautLigne, 4);
    EXPECT_EQ(Ecran->TextQTOT->text(), QStringLiteral("4"));
}

}  // namespace
