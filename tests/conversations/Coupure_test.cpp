// No single message cuts the device off: incoming messages never wait for
// the outbox, an odd answer to a post never blocks it, the history comes back
// whole after a restart, bubbles stand in the order of their time, an
// opened conversation stays open, a start never dies on a held cache, and
// the operator's acts on the outbox apply to the message as it is when
// confirmed. Driven with the real refresh thread against the test server.
#include "CacheTenu.h"
#include "EnvoiFixture.h"

#include "TCacheConversations.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>


namespace {

using dravo::testserver::Fault;
using dravo::testserver::FaultKind;
const QString KEnvoi = QStringLiteral("nouveaumessages_conversation");
const QString KMessages = QStringLiteral("messages_conversation");

class CoupureTest : public EnvoiFixture {
protected:
    void FauteEnvoi(FaultKind AKind, int AStatus = 503, int ACount = -1, const QByteArray& ABody = {})
    {
        AjouteFaute(KEnvoi, AKind, AStatus, ACount, ABody);
    }
    int Posts(const QString& ATexte = QString()) const
    {
        int N = 0;
        for (const auto& E : Server->Log())
            N += E.Target.contains(QStringLiteral("/") + KEnvoi + QStringLiteral("?")) &&
                 (ATexte.isEmpty() || QUrl::fromPercentEncoding(E.Target.toUtf8()).contains(ATexte));
        return N;
    }
    // The texts of the bubbles, top to bottom.
    QStringList Ordre() const
    {
        QStringList R;
        for (int i = 0; i < Ecran->FrameListeChat->lbChat->Count(); ++i)
            R << static_cast<TLbiChat*>(Ecran->FrameListeChat->lbChat->ListItems(i))->FrameChat()->Texte();
        return R;
    }
    TLbiChat* BulleBoite() const
    {
        for (auto It = Ecran->FrameListeChat->ListeParId.cbegin(); It != Ecran->FrameListeChat->ListeParId.cend(); ++It)
            if (It.key() < 0)
                return It.value();
        return nullptr;
    }
    TLbiConversation* Ligne(int AId) const
    {
        for (int i = 0; i < Ecran->lbConversations->Count(); ++i) {
            auto* L = static_cast<TLbiConversation*>(Ecran->lbConversations->ListItems(i));
            if (L->FrameConversationLbi()->idConversation() == AId)
                return L;
        }
        return nullptr;
    }
};

// ---- Incoming never waits for the outbox ------------------------------------------------------

TEST_F(CoupureTest, PostsTheServerKeepsFailingHoldNothingIncomingBack)
{
    ConversationServeur(4, QStringLiteral("Secteur nord"));
    PrepareVivant();
    // Every post answered 503 before the server does anything with it.
    FauteEnvoi(FaultKind::Refuse, 503);
    EnvoieTexte(QStringLiteral("en souffrance"));
    ASSERT_TRUE(WaitUntil([&] { return Posts() >= 3; }, 10000));

    // Another device posts into the open conversation and into another one
    // while every post fails: both come, the badges move.
    Server->PostMessage(104, KConversation, QStringLiteral("ici"));
    Server->PostMessage(104, 4, QStringLiteral("ailleurs"));
    ASSERT_TRUE(WaitUntil([&] { return Bulles(QStringLiteral("ici")).size() == 1u; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return Compte(QStringLiteral("conversation_messages where message='ailleurs'")) == 1; },
                          10000));
    ASSERT_TRUE(WaitUntil([&] { return Ecran->TextQTOT->text().toInt() >= 1; }, 10000));
    // Still waiting, and the strip says why.
    EXPECT_EQ(EnAttente(), 1);
    EXPECT_TRUE(SurServeur(QStringLiteral("en souffrance")).empty());
    EXPECT_TRUE(Ecran->TextEnAttente->text().contains(QStringLiteral("erreur 503")))
        << Ecran->TextEnAttente->text().toStdString();

    // The fault clears: the message goes once, its bubble shows once.
    Server->ClearFaults();
    ASSERT_TRUE(WaitUntil([&] { return EnAttente() == 0 && Bulles(QStringLiteral("en souffrance")).size() == 1u; },
                          10000));
    EXPECT_EQ(SurServeur(QStringLiteral("en souffrance")).size(), 1u);
    EXPECT_EQ(Compte(QStringLiteral("conversation_messages where message='en souffrance'")), 1);
}

// ---- Odd answers to a post ----------------------------------------------------------------------

struct CasReponse {
    const char* Nom;
    const char* Corps;
};

class ReponseDouteuse : public CoupureTest, public ::testing::WithParamInterface<CasReponse> {};

TEST_P(ReponseDouteuse, IsNeverPostedTwiceAndHoldsNothingBack)
{
    PrepareVivant();
    FauteEnvoi(FaultKind::Answer, 200, 1, GetParam().Corps);
    EnvoieTexte(QStringLiteral("douteux"));
    EnvoieTexte(QStringLiteral("suivant"));
    Server->PostMessage(104, KConversation, QStringLiteral("entrant"));
    // The next message goes and incoming goes on.
    ASSERT_TRUE(WaitUntil([&] { return Bulles(QStringLiteral("suivant")).size() == 1u; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return Bulles(QStringLiteral("entrant")).size() == 1u; }, 10000));
    // The doubtful one reached the server once (the server stored it before
    // its odd answer): a load brings it and completes its outbox entry.
    ASSERT_TRUE(WaitUntil([&] { return Bulles(QStringLiteral("douteux")).size() == 1u && EnAttente() == 0; }, 10000));
    EXPECT_EQ(SurServeur(QStringLiteral("douteux")).size(), 1u);
    EXPECT_EQ(SurServeur(QStringLiteral("suivant")).size(), 1u);
    EXPECT_EQ(Posts(QStringLiteral("douteux")), 1);
    EXPECT_EQ(Compte(QStringLiteral("conversation_messages where message='douteux'")), 1);
    // One sender text for the operator's messages, whoever stored them.
    EXPECT_EQ(Bulles(QStringLiteral("douteux")).front()->TextGauche->text(), QStringLiteral("101 VSAV 1"));
    EXPECT_EQ(Bulles(QStringLiteral("suivant")).front()->TextGauche->text(), QStringLiteral("101 VSAV 1"));
}

INSTANTIATE_TEST_SUITE_P(Cas, ReponseDouteuse,
                         ::testing::Values(CasReponse{"MinusOne", R"({"value":-1})"},
                                           CasReponse{"Zero", R"({"value":0})"},
                                           CasReponse{"NotANumber", R"({"value":"dix"})"},
                                           CasReponse{"NoValue", R"({})"}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Nom); });

// ---- The history is complete ---------------------------------------------------------------------

TEST_F(CoupureTest, AMessageMissedBeforeARestartComesBackAfterIt)
{
    PrepareVivant();
    // Message loads fail; another device posts, then the operator answers:
    // the own message is stored above the one not loaded.
    Fault F;
    F.Operation = KMessages;
    F.Kind = FaultKind::Status;
    Server->AddFault(F);
    Server->PostMessage(104, KConversation, QStringLiteral("manqué"));
    EnvoieTexte(QStringLiteral("le mien"));
    ASSERT_TRUE(WaitUntil([&] { return Bulles(QStringLiteral("le mien")).size() == 1u; }, 10000));
    EXPECT_TRUE(Bulles(QStringLiteral("manqué")).empty());
    Ecran.reset();

    Server->ClearFaults();
    PrepareVivant();
    ASSERT_TRUE(WaitUntil([&] { return Bulles(QStringLiteral("manqué")).size() == 1u; }, 10000));
    EXPECT_EQ(Compte(QStringLiteral("conversation_messages where message='manqué'")), 1);
    // In the order they were posted, with one sender text for the own one.
    EXPECT_LT(Ordre().indexOf(QStringLiteral("manqué")), Ordre().indexOf(QStringLiteral("le mien")));
    EXPECT_EQ(Bulles(QStringLiteral("le mien")).front()->TextGauche->text(), QStringLiteral("101 VSAV 1"));
}

TEST_F(CoupureTest, AStartOnANewCacheWithACarriedOverPendingMessageShowsTheWholeDay)
{
    {
        // A cache made anew (a damaged one moved aside) that kept one
        // pending send: it goes out at the start, before any load.
        TCacheConversations Cache;
        Cache.Ouvre(CheminCache());
        Cache.VerifieAppareil(KAppareil, 30);
        TEnvoi Envoi;
        Envoi.IdAppareil = KAppareil;
        Envoi.IdConversation = KConversation;
        Envoi.Texte = QStringLiteral("repris");
        Envoi.DateHeure = QDateTime::currentDateTime();
        Cache.AjouteEnvoi(Envoi);
    }
    PrepareVivant();
    ASSERT_TRUE(WaitUntil([&] { return Bulles(QStringLiteral("repris")).size() == 1u; }, 10000));
    // The day's five earlier messages of the conversation come too.
    ASSERT_TRUE(WaitUntil([&] { return Compte(QStringLiteral("conversation_messages where idconversation=1")) == 6; },
                          10000));
    ASSERT_TRUE(WaitUntil([&] { return Ecran->FrameListeChat->lbChat->Count() == 6; }, 10000));
}

// ---- Order ------------------------------------------------------------------------------------------

TEST_F(CoupureTest, ALateMessageTakesItsPlaceAndTheViewKeepsTheOperatorsPlace)
{
    PrepareVivant();
    EnvoieTexte(QStringLiteral("réponse"));
    ASSERT_TRUE(WaitUntil([&] { return Bulles(QStringLiteral("réponse")).size() == 1u; }, 10000));
    // A question posted a few seconds before the answer reaches the client
    // after it.
    Server->Store().WithTables([&](dravo::testserver::Tables& T) {
        T.Append(QStringLiteral("conversation_messages"),
                 QJsonObject{{"idconversation_messages", 900},
                             {"idappareils", 104},
                             {"idconversation", KConversation},
                             {"dateheure", QDateTime::currentDateTime().addSecs(-5).toString(Qt::ISODateWithMs)},
                             {"message", "question"},
                             {"latitude", 0},
                             {"longitude", 0},
                             {"reponsea", 0}});
    });
    ASSERT_TRUE(WaitUntil([&] { return Bulles(QStringLiteral("question")).size() == 1u; }, 10000));
    EXPECT_EQ(Ordre().indexOf(QStringLiteral("question")) + 1, Ordre().indexOf(QStringLiteral("réponse")))
        << Ordre().join(QLatin1Char('|')).toStdString();

    // The operator reads the top of a long conversation: new messages do not
    // take the view away.
    for (int k = 0; k < 12; ++k)
        Server->PostMessage(104, KConversation, QStringLiteral("rempli %1").arg(k));
    ASSERT_TRUE(WaitUntil([&] { return Bulles(QStringLiteral("rempli 11")).size() == 1u; }, 10000));
    // The scroll to the end, when there is one, comes 500 ms after the
    // bubbles: the watch lasts longer.
    QScrollBar* Barre = Ecran->FrameListeChat->lbChat->verticalScrollBar();
    ASSERT_TRUE(AttendCompteStable([&] { return Barre->value(); }));
    ASSERT_GT(Barre->maximum(), 0);
    Barre->setValue(0);
    Server->PostMessage(104, KConversation, QStringLiteral("plus tard"));
    ASSERT_TRUE(WaitUntil([&] { return Bulles(QStringLiteral("plus tard")).size() == 1u; }, 10000));
    ASSERT_TRUE(AttendCompteStable([&] { return Barre->value(); }));
    EXPECT_EQ(Barre->value(), 0);
}

// ---- An opened conversation is open ----------------------------------------------------------------

TEST_F(CoupureTest, ADatePickedThenARowTappedAtOnceOpensTheRow)
{
    PrepareVivant();
    Ecran->TabControlMain->setCurrentWidget(Ecran->TabListeConversations);
    ASSERT_TRUE(WaitUntil([&] { return Ligne(KConversation) != nullptr; }, 10000));
    // A day picked, and a row tapped before the day has settled.
    Ecran->DatePickerConversation->setDate(QDate::currentDate().addDays(-1));
    TLbiConversation* L = Ligne(KConversation);
    ASSERT_NE(L, nullptr);
    Ecran->lbConversations->ScrollTo(L);
    ASSERT_TRUE(TapeAuCentre(L, 5000));
    QTest::qWait(TFrameConversations::KDelaiDate + 300);
    // The tap wins over the unsettled pick: the row's day stays the day shown.
    EXPECT_EQ(Ecran->JourAffiche(), QDate::currentDate());
    EXPECT_EQ(Ecran->DatePickerConversation->date(), QDate::currentDate());
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabMessages);
    EXPECT_EQ(Ecran->IdConversationCourante, KConversation);
    EXPECT_EQ(Ecran->Text2->text(), QString::fromUtf8("Feu de forêt Rochebelle"));
    ASSERT_TRUE(WaitUntil([&] { return Ecran->FrameListeChat->lbChat->Count() >= 5; }, 10000));
    EnvoieTexte(QStringLiteral("après la date"));
    ASSERT_TRUE(WaitUntil([&] { return Bulles(QStringLiteral("après la date")).size() == 1u; }, 10000));
    EXPECT_EQ(SurServeur(QStringLiteral("après la date")).size(), 1u);
}

// ---- A start on a held cache -------------------------------------------------------------------------

TEST_F(CoupureTest, AFirstStartOnACacheHeldByAnotherProgramCompletesOnceItLetsGo)
{
    // The cache served another device, and another program holds it for
    // writing: the device check must wait for it.
    NouvelEcran(102, 30).reset();
    Execute(QStringLiteral("insert into infos (idinfos, idappareils, idsdis) values (1, 102, 30)"));
    TCacheTenu Autre(CheminCache());
    ASSERT_TRUE(Autre.Tenu());

    Ecran = NouvelEcran(101, 30);
    Ecran->SetPauseRefresh(20);
    // The UI thread's longest wait, seen by a timer that should fire at once.
    qint64 PlusLong = 0;
    QElapsedTimer Depuis;
    Depuis.start();
    QTimer Regard;
    Regard.setInterval(0);
    QObject::connect(&Regard, &QTimer::timeout, [&] {
        PlusLong = std::max(PlusLong, Depuis.restart());
    });
    Regard.start();
    Ecran->Go();
    ASSERT_TRUE(WaitUntil([&] { return Ecran->TextErreur->text().startsWith(QStringLiteral("Le cache local est occupé")); },
                          15000))
        << Ecran->TextErreur->text().toStdString();
    EXPECT_EQ(Colonne(QStringLiteral("select idappareils from infos")), QStringList{QStringLiteral("102")});

    // While the cache was held the window never waited for it (the cache's
    // busy wait is 5 s; a timer of 0 ms was at most a scheduler's hiccup late).
    Regard.stop();
    EXPECT_LE(PlusLong, 100 * KLenteurSanitizer);

    Autre.Relache();
    ASSERT_TRUE(WaitUntil([&] { return Ecran->TamponsRecus(); }, 15000));
    EXPECT_EQ(Colonne(QStringLiteral("select idappareils from infos")), QStringList{QStringLiteral("101")});
    EXPECT_TRUE(Ecran->TextErreur->isHidden());
}

// ---- The operator's acts on the outbox -------------------------------------------------------------

TEST_F(CoupureTest, SupprimerConfirmedAfterRenvoyerActsOnTheMessageAsItIsThen)
{
    PrepareVivant();
    // "Supprimer" asked on a refused message and, while its box is open,
    // "Renvoyer" chosen; then the deletion confirmed. Returns the box.
    const auto SupprimerPuisRenvoyer = [&](const QString& ATexte) -> QMessageBox* {
        EnvoieTexte(ATexte);
        // (a waiting bubble may come first, when a post fails before the refusal)
        EXPECT_TRUE(WaitUntil(
            [&] { return BulleBoite() && BulleBoite()->FrameChat()->TextDroite->text() == QStringLiteral("Non envoyé"); },
            10000));
        if (!BulleBoite())
            return nullptr;
        TapeBulle(BulleBoite()->FrameChat()->FidMessage);
        QTest::mouseClick(Ecran->btSupprimer, Qt::LeftButton);
        QMessageBox* Boite = Ecran->ConfirmationSuppression();
        EXPECT_NE(Boite, nullptr);
        TapeBulle(BulleBoite()->FrameChat()->FidMessage);
        QTest::mouseClick(Ecran->btRenvoyer, Qt::LeftButton);
        return Boite;
    };

    // Sent again and refused again: the deletion takes it.
    FauteEnvoi(FaultKind::Refuse, 404, 2);
    QMessageBox* Boite = SupprimerPuisRenvoyer(QStringLiteral("à effacer"));
    ASSERT_NE(Boite, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Posts(QStringLiteral("à effacer")) == 2 && BulleBoite() != nullptr; }, 10000));
    QTest::mouseClick(Boite->button(QMessageBox::Yes), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return EnAttente() == 0; }, 2000));
    EXPECT_EQ(BulleBoite(), nullptr);
    EXPECT_EQ(Ecran->AvisEnvoi(), nullptr);
    EXPECT_TRUE(SurServeur(QStringLiteral("à effacer")).empty());

    // Being posted when the operator confirms: kept, and the operator told.
    FauteEnvoi(FaultKind::Refuse, 404, 1);
    Fault Lent;
    Lent.Operation = KEnvoi;
    Lent.Kind = FaultKind::Delay;
    Lent.DelayMs = 1500;
    Lent.Count = 1;
    Server->AddFault(Lent);
    Boite = SupprimerPuisRenvoyer(QStringLiteral("en route"));
    ASSERT_NE(Boite, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Ecran->EnvoisRefuses() == 0; }, 10000));
    QTest::qWait(300);   // the delayed post is under way
    QTest::mouseClick(Boite->button(QMessageBox::Yes), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Ecran->AvisEnvoi() != nullptr; }, 2000));
    EXPECT_TRUE(Ecran->AvisEnvoi()->text().contains(QStringLiteral("en cours d'envoi")))
        << Ecran->AvisEnvoi()->text().toStdString();
    Ecran->AvisEnvoi()->close();
    ASSERT_TRUE(WaitUntil([&] { return Bulles(QStringLiteral("en route")).size() == 1u && EnAttente() == 0; }, 10000));
    EXPECT_EQ(SurServeur(QStringLiteral("en route")).size(), 1u);

    // Already sent when the operator confirms: kept, and the operator told.
    FauteEnvoi(FaultKind::Refuse, 404, 1);
    Boite = SupprimerPuisRenvoyer(QStringLiteral("à garder"));
    ASSERT_NE(Boite, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Bulles(QStringLiteral("à garder")).size() == 1u && EnAttente() == 0; }, 10000));
    QTest::mouseClick(Boite->button(QMessageBox::Yes), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Ecran->AvisEnvoi() != nullptr; }, 2000));
    EXPECT_TRUE(Ecran->AvisEnvoi()->text().contains(QStringLiteral("déjà été envoyé")))
        << Ecran->AvisEnvoi()->text().toStdString();
    EXPECT_EQ(SurServeur(QStringLiteral("à garder")).size(), 1u);
    EXPECT_EQ(Bulles(QStringLiteral("à garder")).size(), 1u);
}

TEST_F(CoupureTest, DeletingAMessageTheServerMayHoldSaysSoAndALoadThatBringsItShowsItSent)
{
    PrepareVivant();
    Ecran->SetAttenteMontree(300);
    // The loads fail for now: the message comes back only after the deletion.
    Faute(KMessages, FaultKind::Drop);
    // The first post is stored by the server after the client has stopped
    // waiting for it; the next ones fail.
    Faute(KEnvoi, FaultKind::Delay, 1, 2500);
    FauteEnvoi(FaultKind::Drop);
    const QString Texte = QStringLiteral("Secteur nord dégagé");
    EnvoieTexte(Texte);
    ASSERT_TRUE(WaitUntil(
        [&] { return BulleBoite() && BulleBoite()->FrameChat()->TextDroite->text() == QStringLiteral("En attente"); },
        10000));
    ASSERT_TRUE(WaitUntil([&] { return SurServeur(Texte).size() == 1u; }, 10000));

    TapeBulle(BulleBoite()->FrameChat()->FidMessage);
    QTest::mouseClick(Ecran->btSupprimer, Qt::LeftButton);
    QMessageBox* Boite = Ecran->ConfirmationSuppression();
    ASSERT_NE(Boite, nullptr);
    EXPECT_TRUE(Boite->text().contains(QStringLiteral("peut-être déjà reçu"))) << Boite->text().toStdString();
    EXPECT_FALSE(Boite->text().contains(QStringLiteral("non envoyé"))) << Boite->text().toStdString();
    QTest::mouseClick(Boite->button(QMessageBox::Yes), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return EnAttente() == 0 && BulleBoite() == nullptr; }, 2000));

    // The server answers again: the load brings it, and it shows as sent.
    Server->ClearFaults();
    ASSERT_TRUE(WaitUntil([&] { return Bulles(Texte).size() == 1u; }, 10000));
    TFrameChat* Envoye = Bulles(Texte).front();
    EXPECT_NE(Envoye->TextDroite->text(), QStringLiteral("En attente"));
    EXPECT_NE(Envoye->Couleur(), QColor(0xA9, 0xA9, 0xA9));
    EXPECT_EQ(BulleBoite(), nullptr);
    EXPECT_EQ(SurServeur(Texte).size(), 1u);
}

}  // namespace
