// Loading conversations and messages, the desktop notifications, the bubbles
// of the open conversation and the read state, against the test server and a
// fake notification service.
#include "ChargementFixture.h"

#include "Exception.h"
#include "TCacheConversations.h"
#include "TCircle.h"
#include "TDbConnection.h"
#include "TFrameChat.h"
#include "TFrameListeChat.h"
#include "TLbiChat.h"
#include "TListBox.h"

#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QTimer>

#include <set>
#include <thread>

namespace {

using ChargementTest = ChargementFixture;

// ---- Notifications -------------------------------------------------------------------

struct CasAnnonces {
    const char* Nom;
    std::vector<std::pair<int, const char*>> Messages;   // sender device, text (conversation 1)
    std::vector<const char*> Corps;                       // bodies announced, in order ("" + title check)
    const char* Resume;                                   // the summary's body, or null
    const char* NonLus;                                   // ids stored unread
};

// A message whose control characters alone would fill the body.
const std::string AvecCloches = "N6 " + std::string(400, '\a') + "Evacuer";

// Each parameter case runs in a fresh fixture, so its server and cache start from the fixture's
// own state.
class ReglesDesAnnonces : public ChargementFixture, public ::testing::WithParamInterface<CasAnnonces> {};

// One load on a stopped screen must announce messages from other devices. It must also store those
// messages unread and store own messages read. The notification checks run only when the
// notification service is active. The unread ids and the row count are checked in every case.
TEST_P(ReglesDesAnnonces, ALoadAnnouncesOtherDevicesMessages)
{
    const CasAnnonces& Cas = GetParam();
    std::vector<TMessageServeur> Messages;
    int Id = 100;
    for (const auto& [Appareil, Texte] : Cas.Messages)
        Messages.push_back({++Id, Appareil, 1, QString::fromUtf8(Texte)});
    MessagesServeur(Messages);
    EcranArrete();
    Ecran->RechargeReponse();
    ASSERT_TRUE(AttendChargements());
    if (Notifications.Actif()) {
        // A summary replaces the individual notifications, so only one is awaited in that case.
        const int Attendues = Cas.Resume ? 1 : static_cast<int>(Cas.Corps.size());
        ASSERT_TRUE(WaitUntil([&] { return Notifications.Notified().size() >= Attendues; }, 3000));
        // Without waiting for calm, a late extra notification after the count was reached would go
        // unnoticed.
        ASSERT_TRUE(Notifications.AttendCalme());   // nothing more comes
        QStringList Attendu;
        if (Cas.Resume)
            Attendu << QStringLiteral("Nouveaux messages | ") + QString::fromUtf8(Cas.Resume);
        else
            for (const char* C : Cas.Corps)
                Attendu << NomAppareil(104) + QStringLiteral(" | ") + QString::fromUtf8(C);
        EXPECT_EQ(Annonces(), Attendu);
        if (!Cas.Resume) {
            // Each announced message is registered under the key "NM<id>", and IdOf returns 0 for
            // an unregistered key. Device 101 is this device, so its messages must have no entry.
            for (const TMessageServeur& M : Messages)
                EXPECT_EQ(Ecran->NotificationCenter1->IdOf(QStringLiteral("NM%1").arg(M.Id)) != 0, M.Appareil != 101)
                    << M.Id;
        }
    }
    EXPECT_EQ(Colonne(QStringLiteral("select group_concat(idconversation_messages) from conversation_messages "
                                     "where nonlu=1 order by 1")).value(0),
              QString::fromLatin1(Cas.NonLus));
    EXPECT_EQ(Compte(QStringLiteral("conversation_messages")), static_cast<int>(Messages.size()));
}

// Four messages still give one named notification each, while five give one summary, so the switch
// lies between 4 and 5. Lowercase "jsonms:" and "jsonmc:" bodies are shown as "...", but "JSONMS:"
// in capitals is shown as text, so the prefix test is case-sensitive. The 400 BEL characters are
// dropped before the body is cut, so "Evacuer" survives and the body becomes "N6 Evacuer".
INSTANTIATE_TEST_SUITE_P(
    Cas, ReglesDesAnnonces,
    ::testing::Values(
        CasAnnonces{"FourGiveFourNamedNotifications",
                    {{104, "un"}, {104, "deux"}, {104, "trois"}, {104, "quatre"}},
                    {"un", "deux", "trois", "quatre"}, nullptr, "101,102,103,104"},
        CasAnnonces{"FiveGiveOneSummary",
                    {{104, "un"}, {104, "deux"}, {104, "trois"}, {104, "quatre"}, {104, "cinq"}},
                    {}, "Vous avez 5 nouveaux messages", "101,102,103,104,105"},
        CasAnnonces{"FormsAndPositionsShowDotsCapitalsShowTheText",
                    {{104, "jsonms:{\"champs\":[]}"}, {104, "JSONMS:en clair"}, {104, "jsonmc:{}"}},
                    {"...", "JSONMS:en clair", "..."}, nullptr, "101,102,103"},
        CasAnnonces{"ControlCharactersAreLeftOutBeforeTheCut", {{104, AvecCloches.c_str()}}, {"N6 Evacuer"}, nullptr,
                    "101"},
        CasAnnonces{"OwnMessageIsStoredReadAndNotAnnounced",
                    {{101, "de moi"}, {104, "de lui"}},
                    {"de lui"}, nullptr, "102"}),
    [](const ::testing::TestParamInfo<CasAnnonces>& I) { return std::string(I.param.Nom); });

// Six reloads are started before any is awaited, so they overlap. The id list 201,202,203 shows
// that no message was stored twice. Message 203 comes from device 102, which is not this device,
// so all three are announced.
TEST_F(ChargementTest, OverlappingLoadsStoreAndAnnounceEachMessageOnce)
{
    MessagesServeur({{201, 104, 1, "a"}, {202, 104, 1, "b"}, {203, 102, 1, "c"}});
    EcranArrete();
    for (int i = 0; i < 6; ++i)
        Ecran->RechargeReponse();
    ASSERT_TRUE(AttendChargements());
    EXPECT_EQ(Colonne(QStringLiteral("select group_concat(idconversation_messages) from conversation_messages")),
              QStringList{QStringLiteral("201,202,203")});
    if (Notifications.Actif()) {
        ASSERT_TRUE(WaitUntil([&] { return Notifications.Notified().size() >= 3; }, 3000));
        ASSERT_TRUE(Notifications.AttendCalme());
        QStringList Corps;
        for (const TFakeNotification& N : Notifications.Notified())
            Corps << N.Body;
        // Overlapping loads may announce in any order, so the bodies are sorted before the
        // comparison.
        Corps.sort();
        EXPECT_EQ(Corps, (QStringList{"a", "b", "c"}));
    }
}

// Big answers hand their memory back to the system as each load ends, while
// the others still decode and store theirs.
TEST_F(ChargementTest, OverlappingBigLoadsStoreEveryMessageOnceUnderOneSummary)
{
    std::vector<TMessageServeur> Messages;
    for (int i = 1; i <= 1500; ++i)
        Messages.push_back({1000 + i, i % 3 ? 104 : 101, 1, QStringLiteral("lot n°%1").arg(i)});
    MessagesServeur(Messages);
    EcranArrete();
    for (int i = 0; i < 3; ++i)
        Ecran->RechargeReponse();
    // Three loads of 1500 messages each need a longer wait than the default.
    ASSERT_TRUE(AttendChargements(30000));
    // Count equal to distinct count rules out duplicates, and min 1001 with max 2500 rule out
    // losses at either end.
    EXPECT_EQ(Colonne(QStringLiteral("select count(*) || ' ' || count(distinct idconversation_messages) || ' ' || "
                                     "min(idconversation_messages) || ' ' || max(idconversation_messages) "
                                     "from conversation_messages")),
              QStringList{QStringLiteral("1500 1500 1001 2500")});
    if (Notifications.Actif()) {
        ASSERT_TRUE(WaitUntil([&] { return !Notifications.Notified().isEmpty(); }, 3000));
        ASSERT_TRUE(Notifications.AttendCalme());
        // Only the 1000 foreign messages are counted, and they are announced as one summary even
        // though three loads overlapped.
        EXPECT_EQ(Annonces(), QStringList{QStringLiteral("Nouveaux messages | Vous avez 1000 nouveaux messages")});
    }
}

TEST_F(ChargementTest, AMessageThatCannotBeStoredIsSkippedAndLoadedLater)
{
    // Message 302 comes without a date: the others are stored, it is asked again.
    QJsonArray Lignes;
    for (int Id : {301, 302, 303}) {
        QJsonObject L{{"idconversation_messages", Id}, {"idappareils", 104}, {"idconversation", 1},
                      {"message", QStringLiteral("m%1").arg(Id)}, {"latitude", 0}, {"longitude", 0}, {"reponsea", 0}};
        // Only 302 lacks "dateheure", which is the field that makes its storing fail.
        if (Id != 302)
            L.insert(QStringLiteral("dateheure"), Aujourdhui("08:30"));
        Lignes.append(L);
    }
    Server->Store().SetTable(QStringLiteral("conversation_messages"), Lignes);
    EcranArrete();
    Ecran->RechargeReponse();
    ASSERT_TRUE(AttendChargements());
    EXPECT_EQ(Colonne(QStringLiteral("select group_concat(idconversation_messages) from conversation_messages")),
              QStringList{QStringLiteral("301,303")});
    // The skipped message must leave exactly one log line.
    EXPECT_EQ(LignesAvec(QStringLiteral("message 302")).size(), 1u);

    MessagesServeur({{301, 104, 1, "m301"}, {302, 104, 1, "m302"}, {303, 104, 1, "m303"}});
    // Clearing the log here means the later check only sees requests made after the gap was
    // filled.
    Server->ClearLog();
    Ecran->RechargeReponse();
    ASSERT_TRUE(AttendChargements());
    EXPECT_EQ(Colonne(QStringLiteral("select group_concat(idconversation_messages) from conversation_messages")),
              QStringList{QStringLiteral("301,302,303")});
    if (Notifications.Actif()) {
        ASSERT_TRUE(WaitUntil([&] { return Notifications.Notified().size() >= 3; }, 3000));
        ASSERT_TRUE(Notifications.AttendCalme());
        QStringList Corps;
        for (const TFakeNotification& N : Notifications.Notified())
            Corps << N.Body;
        // 302 is announced last because it is stored by the second load, after 301 and 303 were
        // stored by the first.
        EXPECT_EQ(Corps, (QStringList{"m301", "m303", "m302"}));
    }
    // Once stored, the next load asks from the top again.
    Ecran->RechargeReponse();
    ASSERT_TRUE(AttendChargements());
    bool DepuisLeHaut = false;
    // A request naming id 303, the highest stored id, shows that the next load no longer starts
    // from the earlier gap.
    for (const auto& E : Server->Log())
        DepuisLeHaut |= E.Target.contains(QStringLiteral("idconversation_messages=303"));
    EXPECT_TRUE(DepuisLeHaut);
}

// 402 is on the server before this device stores its own 403 locally. The next load must still
// fetch 402, even though a higher id is already in the cache. The own message 403 stays read
// (":0") and 402 arrives unread.
TEST_F(ChargementTest, AMessageStoredByThisDeviceDoesNotHideOlderOnesOfOthers)
{
    MessagesServeur({{401, 104, 1, "avant"}});
    EcranArrete();
    Ecran->RechargeReponse();
    ASSERT_TRUE(AttendChargements());
    // Another device posts 402; this device's 403 is accepted and stored
    // before any load has brought 402.
    MessagesServeur({{401, 104, 1, "avant"}, {402, 104, 1, "pendant"}, {403, 101, 1, "envoyé"}});
    // The arguments are id, device, conversation, time, text, latitude, longitude, name and the
    // answered id. The final listing below shows the last one stored as "reponsea".
    EXPECT_TRUE(Ecran->AjouteMessage(403, 101, 1, QDateTime::currentDateTime(), QStringLiteral("envoyé"), 0, 0,
                                     QStringLiteral("VSAV 1"), 0));
    Ecran->RechargeReponse();
    ASSERT_TRUE(AttendChargements());
    EXPECT_EQ(Colonne(QStringLiteral("select group_concat(idconversation_messages||':'||nonlu) from conversation_messages")),
              QStringList{QStringLiteral("401:1,402:1,403:0")});
}

// ---- AjouteMessage, as sending uses it ------------------------------------------------------

TEST_F(ChargementTest, AjouteMessageTestsTheIdAndRunsTheCallerInTheSameTransaction)
{
    // AjouteMessage returns true when it inserts and false when the id already exists. The
    // caller's callback runs in both cases. When the callback throws, the exception propagates and
    // the insert is undone. The final listing "7:0:moi:0,9:1:gardé:0,13:1:vu:9" shows all of this:
    // 7 was not overwritten by "autre", and 8, 10, 11 and 12 are absent.
    EcranArrete();
    const QDateTime Quand = QDateTime::currentDateTime();
    int Appels = 0;
    // New: stored as read (own device), the caller's work runs.
    EXPECT_TRUE(Ecran->AjouteMessage(7, 101, 1, Quand, QStringLiteral("moi"), 0, 0, QStringLiteral("VSAV 1"), 0,
                                     [&] { ++Appels; }));
    // Already there: nothing stored, the caller's work still runs.
    EXPECT_FALSE(Ecran->AjouteMessage(7, 104, 1, Quand, QStringLiteral("autre"), 0, 0, QStringLiteral("X"), 0,
                                      [&] { ++Appels; }));
    EXPECT_EQ(Appels, 2);
    // The caller's work fails: the message is not kept either.
    EXPECT_THROW(Ecran->AjouteMessage(8, 104, 1, Quand, QStringLiteral("perdu"), 0, 0, QStringLiteral("X"), 0,
                                      [] { throw Exception(QStringLiteral("boîte d'envoi")); }),
                 Exception);
    // Inside a transaction of the caller: only this call is undone.
    {
        // The cache mutex is recursive, so AjouteMessage can lock it again on this same thread
        // while the caller holds it.
        std::lock_guard<std::recursive_mutex> Guard(Ecran->Cache().ProtectionBaseSqlite);
        TTransactionCache Transaction(*Ecran->Cache().SqliteConnexion());
        EXPECT_TRUE(Ecran->AjouteMessage(9, 104, 1, Quand, QStringLiteral("gardé"), 0, 0, QStringLiteral("X"), 0));
        EXPECT_THROW(Ecran->AjouteMessage(10, 104, 1, Quand, QStringLiteral("annulé"), 0, 0,
                                          QStringLiteral("X"), 0, [] { throw Exception(QStringLiteral("non")); }),
                     Exception);
        // Committing the outer transaction keeps 9. The failure of 10 rolled back only its own
        // insert and did not undo the caller's transaction.
        Transaction.Commit();
    }
    // No date, no conversation: refused, nothing stored.
    EXPECT_THROW(Ecran->AjouteMessage(11, 104, 1, QDateTime(), QStringLiteral("x"), 0, 0, QString(), 0),
                 EConvertError);
    EXPECT_THROW(Ecran->AjouteMessage(12, 104, 0, Quand, QStringLiteral("x"), 0, 0, QString(), 0), EConvertError);
    EXPECT_TRUE(Ecran->AjouteMessage(13, 104, 1, Quand, QStringLiteral("vu"), 1.5, 2.5, QStringLiteral("X"), 9));
    EXPECT_EQ(Colonne(QStringLiteral("select group_concat(idconversation_messages||':'||nonlu||':'||message||':'||reponsea) "
                                     "from conversation_messages")),
              QStringList{QString::fromUtf8("7:0:moi:0,9:1:gardé:0,13:1:vu:9")});
}

// ---- Conversation load ------------------------------------------------------------------------

TEST_F(ChargementTest, ConversationLoadStoresParticipantsJoinedByCommas)
{
    // The participants are given as 102 then 101. The stored string keeps that order, joined by
    // commas with no spaces. Conversation 1 brings four participants and 31 brings two, which
    // gives the 6 rows counted below.
    AjouteConversation(31, "11:00", QStringLiteral("A et B"), {102, 101});
    EcranArrete();
    Ecran->RechargeConversations();
    // The indicator shows as soon as the load is started and hides once the load is over.
    EXPECT_TRUE(Ecran->IndicatorVisible());
    ASSERT_TRUE(AttendChargements());
    EXPECT_FALSE(Ecran->IndicatorVisible());
    EXPECT_EQ(Colonne(QStringLiteral("select idconversation||'='||participants from conversations order by 1")),
              (QStringList{QStringLiteral("1=") + QStringList{NomAppareil(104), NomAppareil(101), NomAppareil(102),
                                                               NomAppareil(103)}.join(QLatin1Char(',')),
                           QStringLiteral("31=") + NomAppareil(102) + QLatin1Char(',') + NomAppareil(101)}));
    EXPECT_EQ(Compte(QStringLiteral("participants")), 6);
    ASSERT_EQ(Lignes().size(), 2u);
    EXPECT_EQ(Lignes()[0]->idConversation(), 31);
    EXPECT_EQ(Lignes()[0]->Destinataires(), NomAppareil(102) + QLatin1Char(',') + NomAppareil(101));
    // Opened, its title and participants head the messages page.
    Ecran->TabControlMain->setCurrentWidget(Ecran->TabListeConversations);
    TapeLigne(31);
    EXPECT_EQ(Ecran->Text2->text(), QStringLiteral("A et B"));
    EXPECT_EQ(Ecran->TextParticipants->text(), NomAppareil(102) + QLatin1Char(',') + NomAppareil(101));
}

TEST_F(ChargementTest, AFailedConversationLoadHidesTheIndicatorAndFreesTheHeader)
{
    // The Conversations answer fails with a status error. The load must still hide the indicator,
    // store nothing and log a line, and the next load must succeed.
    Faute(QStringLiteral("Conversations"), dravo::testserver::FaultKind::Status, 1);
    EcranArrete();
    Ecran->RechargeConversations();
    ASSERT_TRUE(AttendChargements());
    EXPECT_FALSE(Ecran->IndicatorVisible());
    EXPECT_EQ(Compte(QStringLiteral("conversations")), 0);
    EXPECT_FALSE(LignesAvec(QStringLiteral("Charge conversations")).empty());
    // The next load works.
    Ecran->RechargeConversations();
    ASSERT_TRUE(AttendChargements());
    EXPECT_EQ(Lignes().size(), 1u);
    EXPECT_FALSE(Ecran->IndicatorVisible());
}

TEST_F(ChargementTest, PickingAnEarlierDayLoadsItsConversationsBelowTheLoadedIds)
{
    // Conversation 3 (yesterday) has a lower id than today's 32.
    AjouteConversation(32, "12:00", QStringLiteral("Plus récente"), {101, 102});
    EcranArrete();
    // Set by hand here because the screen was not started normally.
    Ecran->OkDemarre = true;
    Ecran->RechargeConversations();
    ASSERT_TRUE(AttendChargements());
    ASSERT_EQ(Colonne(QStringLiteral("select group_concat(idconversation) from conversations")),
              QStringList{QStringLiteral("1,32")});
    // Yesterday's conversation 3 has an id below today's 32, which is already loaded. The load for
    // the earlier day must still bring it in.
    Ecran->DatePickerConversation->setDate(QDate::currentDate().addDays(-1));
    ASSERT_TRUE(WaitUntil([&] { return Lignes().size() == 3u; }, 10000));
    ASSERT_TRUE(AttendChargements());
    EXPECT_EQ(Colonne(QStringLiteral("select group_concat(idconversation) from conversations")),
              QStringList{QStringLiteral("1,3,32")});
    EXPECT_EQ(Lignes().size(), 3u);
}

// ---- Bubbles and the read state ------------------------------------------------------------------

// A stopped screen with conversation 1 loaded (5 messages, 4 unread), its
// counters rebuilt and its row shown.
void ChargeConversation1(TFrameConversations& E, const std::function<bool()>& AAttend)
{
    // The messages and conversations loads are awaited before the stats are rebuilt, because the
    // unread counts come from the stored messages. The indicator refresh then shows the row with
    // those counts.
    E.RechargeReponse();
    E.RechargeConversations();
    ASSERT_TRUE(AAttend());
    E.RechargeStats();
    ASSERT_TRUE(AAttend());
    E.RefreshIndicateurConversations();
}

// The first touch marks message 1 read, and the counter goes from 4 to 3. The second touch must
// leave it at 3 and close the notification only once.
TEST_F(ChargementTest, TouchingAnUnreadBubbleTwiceReadsItOnce)
{
    EcranArrete();
    ChargeConversation1(*Ecran, [] { return AttendChargements(); });
    ASSERT_TRUE(Ligne(1));
    EXPECT_EQ(Ligne(1)->FrameConversationLbi()->NbNonLus(), 4);
    if (Notifications.Actif()) {
        ASSERT_TRUE(WaitUntil([&] { return Ecran->NotificationCenter1->IdOf(QStringLiteral("NM1")) != 0; }, 3000));
    }
    // Taken before the touch, because reading the message closes and forgets this notification. It
    // is 0 when the service is inactive.
    const uint IdNotification = Ecran->NotificationCenter1->IdOf(QStringLiteral("NM1"));

    Ecran->TabControlMain->setCurrentWidget(Ecran->TabListeConversations);
    TapeLigne(1);
    ASSERT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabMessages);
    ASSERT_EQ(Ecran->FrameListeChat->lbChat->Count(), 5);
    EXPECT_EQ(Ecran->TextQC->text(), QStringLiteral("4"));
    EXPECT_FALSE(Ecran->CircleQC->isHidden());

    for (int Fois = 0; Fois < 2; ++Fois) {
        Tape(Bulle(1));
        EXPECT_EQ(Colonne(QStringLiteral("select nonlu+0 from conversation_messages where idconversation_messages=1")),
                  QStringList{QStringLiteral("0")});
        ASSERT_TRUE(Stat(1));
        EXPECT_EQ(Stat(1)->nonlus(), 3);
        EXPECT_TRUE(Stat(1)->Maj());
        EXPECT_EQ(Ecran->TextQC->text(), QStringLiteral("3"));
        // Another device's message: the menu offers the answer.
        EXPECT_FALSE(Ecran->LayoutMenu->isHidden());
        EXPECT_FALSE(Ecran->btReponseA->isHidden());
        EXPECT_TRUE(Ecran->btVoirPosition->isHidden());
    }
    if (Notifications.Actif()) {
        ASSERT_TRUE(WaitUntil([&] { return !Notifications.Closed().isEmpty(); }, 3000));
        ASSERT_TRUE(Notifications.AttendCalme());
        EXPECT_EQ(Notifications.Closed(), QVector<uint>{IdNotification});
    }

    // This device's message: no menu; a position of another device: both.
    Tape(Bulle(2));
    EXPECT_TRUE(Ecran->LayoutMenu->isHidden());
    Tape(Bulle(3));
    EXPECT_FALSE(Ecran->LayoutMenu->isHidden());
    EXPECT_FALSE(Ecran->btVoirPosition->isHidden());
    // Leaving the message hides the menu again.
    Ecran->OnMessageExit();
    EXPECT_TRUE(Ecran->LayoutMenu->isHidden());
}

TEST_F(ChargementTest, BubblesAreAddedOnlyWhenTheCountsDiffer)
{
    EcranArrete();
    // Fired on an empty conversation first, to check that the scroll step copes with having
    // nothing to scroll to.
    Ecran->TimerScrollTimer();   // an empty conversation: nothing to scroll to
    ChargeConversation1(*Ecran, [] { return AttendChargements(); });
    Ecran->TabControlMain->setCurrentWidget(Ecran->TabListeConversations);
    TapeLigne(1);
    struct Cas {
        int Presentes;   // bubbles of other messages already shown
        int Apres;
    } const Tableau[] = {{5, 5}, {4, 9}};
    for (const Cas& C : Tableau) {
        Ecran->FrameListeChat->Clear();
        for (int i = 0; i < C.Presentes; ++i)
            Ecran->FrameListeChat->AjouteChat(false, QStringLiteral("x"), QString(), QStringLiteral("autre"), QString(),
                                              QString(), TChatPosition::cpLeft, 900 + i, 1, 0, false);
        Ecran->ChargeChat();
        EXPECT_EQ(Ecran->FrameListeChat->lbChat->Count(), C.Apres) << C.Presentes;
    }
    // Own messages are placed right and other devices' messages left.
    EXPECT_EQ(Bulle(2)->ChatPosition(), TChatPosition::cpRight);
    EXPECT_EQ(Bulle(4)->ChatPosition(), TChatPosition::cpLeft);
    EXPECT_FALSE(LignesAvec(QStringLiteral("Ajoute")).empty());
    // Adding bubbles starts the scroll timer, which must stop by itself.
    ASSERT_TRUE(Ecran->TimerScroll->isActive());
    ASSERT_TRUE(WaitUntil([&] { return !Ecran->TimerScroll->isActive(); }, 2000));
}

// A conversation of a long operation: its rows come in the order of their
// times, the view rests at its end, only the bubbles near the view are made,
// and "Retour" frees them; reopened, the conversation shows whole again.
TEST_F(ChargementTest, ALongConversationOpensAtItsEndInOrderAndLeavingItFreesItsBubbles)
{
    EcranArrete();
    ChargeConversation1(*Ecran, [] { return AttendChargements(); });
    constexpr int KMessages = 1500;
    // Stored by an earlier load, in an order that is not the times' order.
    const QString N = QString::number(KMessages);
    // The 1500 rows get ids 10001 to 11500 and a time of (i×7 mod 1500) seconds after today's
    // midnight. For example, i=1 gives 00:00:07 and i=215 gives 00:00:05. Because 7 and 1500 share
    // no factor, the times cover each second from 0 to 1499 once, in an order unlike the id order.
    Execute(QStringLiteral("insert into conversation_messages (idconversation_messages, idappareils, idconversation,"
                           " dateheure, nom, message, latitude, longitude, nonlu, reponsea)"
                           " with recursive n(i) as (select 1 union all select i + 1 from n where i < ") +
            N +
            QStringLiteral(") select 10000 + i, 104, 1, printf('%s %02d:%02d:%02d.000', date('now', 'localtime'),"
                           " (i * 7 % ") +
            N + QStringLiteral(") / 3600, (i * 7 % ") + N + QStringLiteral(") / 60 % 60, (i * 7 % ") + N +
            QStringLiteral(") % 60), 'PC Colonne', 'message ' || i, 0, 0, 0, 0 from n"));
    const int Total = KMessages + 5;
    TListBox* Liste = Ecran->FrameListeChat->lbChat;
    // Opened twice, to check that leaving and reopening rebuilds the whole list.
    for (int Ouverture = 0; Ouverture < 2; ++Ouverture) {
        SCOPED_TRACE(Ouverture);
        Ecran->TabControlMain->setCurrentWidget(Ecran->TabListeConversations);
        TapeLigne(1);
        // The wait is stretched by KLenteurSanitizer for slower instrumented builds.
        ASSERT_TRUE(WaitUntil([&] { return Liste->Count() == Total && !Ecran->TimerScroll->isActive(); },
                              10000 * KLenteurSanitizer));
        int Faites = 0;
        for (int i = 0; i < Total; ++i) {
            auto* Rangee = static_cast<TLbiChat*>(Liste->ListItems(i));
            // Counts the rows whose bubble widget actually exists.
            Faites += Rangee->FrameChatFaite() != nullptr;
            if (i > 0) {
                const auto* Avant = static_cast<TLbiChat*>(Liste->ListItems(i - 1));
                // Each row must sort before the next and end at or above the next row's top, so no
                // rows overlap.
                EXPECT_TRUE(Avant->Avant(*Rangee)) << i;
                EXPECT_LE(Avant->y() + Avant->Hauteur(), Rangee->y()) << i;
            }
        }
        // The end in view, made and shown; the top hidden; a few bubbles
        // made of all the rows.
        auto* Derniere = static_cast<TLbiChat*>(Liste->ListItems(Total - 1));
        EXPECT_TRUE(Liste->AuBout());
        ASSERT_NE(Derniere->FrameChatFaite(), nullptr);
        EXPECT_TRUE(Derniere->FrameChatFaite()->isVisible());
        // The last bubble's bottom must sit 10 pixels above the viewport's bottom edge.
        EXPECT_EQ(Liste->viewport()->mapFromGlobal(Derniere->FrameChatFaite()->mapToGlobal(QPoint(0, 0))).y() +
                      Derniere->FrameChatFaite()->height(),
                  Liste->viewport()->height() - 10);
        auto* Premiere = static_cast<TLbiChat*>(Liste->ListItems(0));
        EXPECT_FALSE(Premiere->isVisible());
        EXPECT_LT(Faites, 200);

        // The operator goes to the top: the first bubble is made and shown,
        // those of the end are hidden.
        Liste->verticalScrollBar()->setValue(0);
        ASSERT_NE(Premiere->FrameChatFaite(), nullptr);
        EXPECT_TRUE(Premiere->isVisible());
        EXPECT_FALSE(Liste->ListItems(Total - 2)->isVisible());

        // "Retour" must empty both the list and the id index.
        QTest::mouseClick(Ecran->btRetourListe, Qt::LeftButton);
        EXPECT_EQ(Liste->Count(), 0);
        EXPECT_TRUE(Ecran->FrameListeChat->ListeParId.isEmpty());
    }
}

// ---- With the refresh thread running ---------------------------------------------------------------

TEST_F(ChargementTest, AMessagePostedByAnotherDeviceIsShownAnnouncedThenRead)
{
    // With the refresh thread running, the test waits for the thread to show conversation 1 with 4
    // unread before opening it.
    EcranDemarre();
    ASSERT_TRUE(WaitUntil([&] { return Ligne(1) && Ligne(1)->FrameConversationLbi()->NbNonLus() == 4; }, 15000));
    TapeLigne(1);
    ASSERT_EQ(Ecran->FrameListeChat->lbChat->Count(), 5);
    const int Avant = static_cast<int>(Notifications.Notified().size());

    const int Id = Server->PostMessage(104, 1, QStringLiteral("Renfort demandé au PC"));
    ASSERT_TRUE(WaitUntil([&] { return Bulle(Id) != nullptr; }, 10000));
    // The posted message must raise the open conversation's counter from 4 to 5. The
    // notification's title is the sender's name and its body is the text.
    ASSERT_TRUE(WaitUntil([&] { return Ecran->TextQC->text() == QStringLiteral("5"); }, 5000));
    if (Notifications.Actif()) {
        ASSERT_TRUE(WaitUntil([&] { return Notifications.Notified().size() == Avant + 1; }, 3000));
        EXPECT_EQ(Notifications.Notified().back().Summary, NomAppareil(104));
        EXPECT_EQ(Notifications.Notified().back().Body, QStringLiteral("Renfort demandé au PC"));
    }
    EXPECT_FALSE(Bulle(Id)->FrameChat()->IndicateurNonLu->isHidden());
    // The screenshot is taken only after the notifications settle.
    ASSERT_TRUE(Notifications.AttendCalme());
    Ecran->show();
    const QString Chemin = Capture(*Ecran, QStringLiteral("ecran-messages-bulles"));
    EXPECT_TRUE(QFileInfo::exists(Chemin)) << Chemin.toStdString();

    // Touching the new bubble marks it read and closes exactly the notification that announced it.
    Tape(Bulle(Id));
    EXPECT_EQ(Colonne(QStringLiteral("select nonlu+0 from conversation_messages where idconversation_messages=%1").arg(Id)),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(Ecran->TextQC->text(), QStringLiteral("4"));
    if (Notifications.Actif()) {
        ASSERT_TRUE(WaitUntil([&] { return Notifications.Closed().size() == 1; }, 3000));
        EXPECT_EQ(Notifications.Closed().front(), Notifications.Notified().back().Id);
    }
    // The next passes settle on the same count.
    ASSERT_TRUE(WaitUntil([&] { return Ecran->TextQTOT->text() == QStringLiteral("4"); }, 5000));
    EXPECT_EQ(Notifications.Notified().size(), Notifications.Actif() ? Avant + 1 : 0);
}

TEST_F(ChargementTest, FaultSoakStoresAndAnnouncesEveryMessageExactlyOnce)
{
    // The soak waits for the 5 starting messages before counting beats and notifications from this
    // point.
    EcranDemarre(5);
    ASSERT_TRUE(WaitUntil([&] { return Compte("conversation_messages") == 5; }, 15000));
    ASSERT_TRUE(AttendChargements());
    const int Debut = Ecran->ThreadRefresh->NbBeat();
    const int Avant = static_cast<int>(Notifications.Notified().size());

    // One answer in five fails, in every way the server can fail.
    const dravo::testserver::FaultKind Sortes[] = {
        dravo::testserver::FaultKind::Status, dravo::testserver::FaultKind::Malformed,
        dravo::testserver::FaultKind::Truncated, dravo::testserver::FaultKind::Drop, dravo::testserver::FaultKind::Delay};
    quint32 Graine = 7;
    for (auto Sorte : Sortes) {
        dravo::testserver::Fault F;
        // "*" applies each rule to every operation, with a distinct seed per rule. Only the Delay
        // rule gets a delay.
        F.Operation = QStringLiteral("*");
        F.Kind = Sorte;
        F.DelayMs = Sorte == dravo::testserver::FaultKind::Delay ? 150 : 0;
        F.Fraction = 0.045;   // five rules: about 20 % of the answers
        F.Seed = Graine++;
        Server->AddFault(F);
    }
    std::atomic<bool> Fin{false};
    std::vector<int> Postes;
    // Odd k post from device 104 and even k from 103, both foreign, with 8 ms between posts.
    std::thread Autre([&] {
        for (int k = 1; k <= 200; ++k) {
            Postes.push_back(Server->PostMessage(k % 2 ? 104 : 103, 1, QStringLiteral("soak n°%1").arg(k)));
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
        }
        Fin = true;
    });
    bool ErreurVue = false;
    const bool Passes = WaitUntil(
        [&] {
            // The error label must have shown at least once during the faults.
            ErreurVue |= Ecran->TextErreur->isVisibleTo(Ecran.get());
            // The wait ends only when all posts are done and at least 300 refresh beats have
            // passed since the start.
            return Fin && Ecran->ThreadRefresh->NbBeat() - Debut >= 300;
        },
        50000);
    Autre.join();
    Server->ClearFaults();
    ASSERT_TRUE(Passes) << Ecran->ThreadRefresh->NbBeat() - Debut;
    EXPECT_TRUE(ErreurVue);

    // 205 is the 5 starting messages plus the 200 posted.
    ASSERT_TRUE(WaitUntil([&] { return Compte("conversation_messages") == 205; }, 15000))
        << Compte("conversation_messages");
    ASSERT_TRUE(AttendChargements());
    ASSERT_TRUE(WaitUntil([&] { return Ecran->TextErreur->isHidden(); }, 3000));
    // Once the error clears, the data area must return to its normal minimum height.
    EXPECT_EQ(Ecran->LayoutData->minimumHeight(), 20);
    ASSERT_TRUE(Notifications.AttendCalme());

    // Every message once in the cache, every one announced once (alone or in a summary).
    EXPECT_EQ(Colonne(QStringLiteral("select count(distinct message) from conversation_messages where message like 'soak%'")),
              QStringList{QStringLiteral("200")});
    std::multiset<QString> Seuls;
    int DansResumes = 0;
    for (const TFakeNotification& N : Notifications.Notified().mid(Avant)) {
        if (N.Summary == QStringLiteral("Nouveaux messages"))
            DansResumes += N.Body.split(QLatin1Char(' ')).value(2).toInt();
        else
            Seuls.insert(N.Body);
    }
    for (const QString& B : Seuls)
        EXPECT_EQ(Seuls.count(B), 1u) << B.toStdString();
    if (Notifications.Actif()) {
        // The messages announced alone plus those counted in summaries must equal the 200 posted,
        // with no message announced twice.
        EXPECT_EQ(static_cast<int>(Seuls.size()) + DansResumes, 200);
    }
}

}  // namespace
