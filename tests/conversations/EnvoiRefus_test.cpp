// A message is either delivered once or visibly not delivered, with the
// reason: a refusal for good never holds the outbox back and waits for the
// operator (send again, delete), across restarts; transient failures are
// retried; an accepted message is never posted again; a new conversation is
// asked for off the UI thread and never made twice.
#include "CacheTenu.h"
#include "EnvoiFixture.h"

#include "InfoBulles.h"
#include "UiGuard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>
#include <QToolTip>


#include <algorithm>
#include <iostream>

namespace {

using dravo::testserver::FaultKind;
const QString KEnvoi = QStringLiteral("nouveaumessages_conversation");

class EnvoiRefusTest : public EnvoiFixture {
protected:
    // The server answers the next ACount sends with AStatus, without
    // storing them.
    void Refuse(int AStatus, int ACount = 1, const QByteArray& ARaison = {})
    {
        AjouteFaute(KEnvoi, FaultKind::Refuse, AStatus, ACount, ARaison);
    }
    int Posts() const
    {
        int N = 0;
        for (const auto& E : Server->Log())
            N += E.Target.contains(QStringLiteral("/") + KEnvoi + QStringLiteral("?"));
        return N;
    }
    // Refused sends in the outbox.
    int Refuses() const { return Compte(QStringLiteral("boite_envoi where refuse <> 0")); }
    // The bubble of a refused send (its id is the outbox row's, negated).
    // A send still under way has such a bubble too, until the server's
    // answer turns it into the refused one.
    TLbiChat* BulleRefusee() const
    {
        for (auto It = Ecran->FrameListeChat->ListeParId.cbegin(); It != Ecran->FrameListeChat->ListeParId.cend(); ++It)
            if (It.key() < 0 && It.value()->FrameChat()->TextDroite->text() == QStringLiteral("Non envoyé"))
                return It.value();
        return nullptr;
    }
};

// ---- Refused for good ---------------------------------------------------------------------------

TEST_F(EnvoiRefusTest, ARefusedMessageDoesNotHoldTheOthersBackAndWaitsForTheOperator)
{
    Prepare();
    Refuse(400);
    EnvoieTexte(QStringLiteral("refusé"));
    EnvoieTexte(QStringLiteral("deuxième"));
    EnvoieTexte(QStringLiteral("troisième"));
    ASSERT_TRUE(WaitUntil([&] { return Bulles(QStringLiteral("troisième")).size() == 1u && EnAttente() == 1; },
                          10000));
    EXPECT_EQ(OrdreSurServeur({"refusé", "deuxième", "troisième"}), (QStringList{"deuxième", "troisième"}));
    EXPECT_EQ(Refuses(), 1);
    // Shown where it was written, marked, with the counts apart.
    ASSERT_TRUE(WaitUntil([&] { return BulleRefusee() != nullptr; }, 10000 * KLenteurSanitizer));
    EXPECT_EQ(BulleRefusee()->FrameChat()->Texte(), QStringLiteral("refusé"));
    EXPECT_EQ(BulleRefusee()->FrameChat()->TextDroite->text(), QStringLiteral("Non envoyé"));
    EXPECT_EQ(BulleRefusee()->ChatPosition(), TChatPosition::cpRight);
    EXPECT_EQ(Ecran->TextEnAttente->text(), QStringLiteral("1 message(s) non envoyé(s)"));
    // One attempt: a refusal for good is not retried.
    EXPECT_EQ(Posts(), 3);

    // After a restart it is still there.
    Ecran.reset();
    Prepare();
    ASSERT_TRUE(WaitUntil([&] { return BulleRefusee() != nullptr; }, 10000 * KLenteurSanitizer));
    EXPECT_EQ(Ecran->TextEnAttente->text(), QStringLiteral("1 message(s) non envoyé(s)"));

    // A tap says why; "Renvoyer" once the cause is gone sends it, once.
    TapeBulle(BulleRefusee()->FrameChat()->FidMessage);
    ASSERT_FALSE(Ecran->LayoutMenu->isHidden());
    EXPECT_TRUE(Ecran->TextRefus->text().contains(QStringLiteral("400"))) << Ecran->TextRefus->text().toStdString();
    EXPECT_FALSE(Ecran->btRenvoyer->isHidden());
    EXPECT_FALSE(Ecran->btSupprimer->isHidden());
    EXPECT_TRUE(Ecran->btReponseA->isHidden());
    Capture(*Ecran, QStringLiteral("envoi-refuse"));
    // Pressed from the keyboard: with its menu gone, the focus is on the
    // bubbles, not lost behind a hidden button.
    Ecran->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Ecran.get()));
    Ecran->btRenvoyer->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Ecran->btRenvoyer, Qt::Key_Space);
    EXPECT_TRUE(Ecran->LayoutMenu->isHidden());
    EXPECT_NE(qobject_cast<TLbiChat*>(QApplication::focusWidget()), nullptr)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "no focus");
    ASSERT_TRUE(WaitUntil([&] { return Bulles(QStringLiteral("refusé")).size() == 1u && EnAttente() == 0; }, 10000));
    EXPECT_EQ(SurServeur(QStringLiteral("refusé")).size(), 1u);
    EXPECT_EQ(BulleRefusee(), nullptr);
    EXPECT_FALSE(Ecran->TextEnAttente->isVisibleTo(Ecran.get()));
    EXPECT_EQ(Compte(QStringLiteral("conversation_messages where message='refusé'")), 1);
}

// A server's reason of a megabyte: the tap shows a readable beginning, the
// list, the memo and the buttons stay on the page, the tooltip is as short,
// and the log keeps a bounded copy. Each reason is one endless word, or
// lines of words.
TEST_F(EnvoiRefusTest, AMegabyteReasonIsCutAndLeavesThePageInPlace)
{
    struct Cas {
        const char* Nom;
        QByteArray Raison;
    };
    const Cas cas[] = {
        {"one endless word", QByteArray(1 << 20, 'r')},
        {"lines of words", QByteArray("motif refus\n").repeated((1 << 20) / 12)},
    };
    // A megabyte answer takes seconds to come under a sanitizer on a busy
    // machine: a post that timed out would be posted again, and accepted.
    Prepare(60000);
    Ecran->resize(1000, 700);
    QCoreApplication::processEvents();
    const QRect page = Ecran->rect();
    int n = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        Refuse(400, 1, c.Raison);
        const QString texte = QStringLiteral("refusé %1").arg(++n);
        EnvoieTexte(texte);
        ASSERT_TRUE(WaitUntil([&] { return BulleRefusee() != nullptr; }, 10000 * KLenteurSanitizer));
        TFrameChat* bulle = BulleRefusee()->FrameChat();
        TapeBulle(bulle->FidMessage);
        ASSERT_FALSE(Ecran->LayoutMenu->isHidden());
        QCoreApplication::processEvents();
        const QString raison = Ecran->TextRefus->text();
        EXPECT_TRUE(raison.startsWith(QStringLiteral("Non envoyé : refusé par le serveur (400)")));
        EXPECT_TRUE(raison.endsWith(QChar(0x2026)) || raison.endsWith(QChar(0x2069)));
        EXPECT_LT(raison.size(), 400);
        EXPECT_FALSE(raison.contains(u'\n'));
        for (QWidget* w : {static_cast<QWidget*>(Ecran->FrameListeChat), static_cast<QWidget*>(Ecran->MemoChat2),
                           static_cast<QWidget*>(Ecran->btEnvoiMessage), static_cast<QWidget*>(Ecran->btRenvoyer),
                           static_cast<QWidget*>(Ecran->btSupprimer)}) {
            const QRect zone(w->mapTo(Ecran.get(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(w->isVisibleTo(Ecran.get())) << w->objectName().toStdString();
            EXPECT_TRUE(page.contains(zone)) << w->objectName().toStdString();
            EXPECT_GT(zone.height(), 10) << w->objectName().toStdString();
        }
        EXPECT_LT(Ecran->LayoutMenu->height(), page.height() / 3);
        // Hovering the bubble shows as short a tooltip.
        QHelpEvent survol(QEvent::ToolTip, QPoint(5, 5), bulle->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(bulle, &survol);
        EXPECT_LT(InfoBulleBrute(bulle->toolTip()).size(), 1000);
        if (QToolTip::isVisible()) {
            EXPECT_LT(QToolTip::text().size(), 1000);
        }
        QToolTip::hideText();
        // The send is deleted for the next case.
        QTest::mouseClick(Ecran->btSupprimer, Qt::LeftButton);
        QMessageBox* boite = Ecran->ConfirmationSuppression();
        ASSERT_NE(boite, nullptr);
        QTest::mouseClick(boite->button(QMessageBox::Yes), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return Refuses() == 0 && BulleRefusee() == nullptr; }, 5000));
    }
    qsizetype plus = 0;
    for (const TLigne& L : Lignes())
        plus = std::max(plus, L.Texte.size());
    EXPECT_LT(plus, 3000);
}

TEST_F(EnvoiRefusTest, SupprimerAsksWithoutBlockingThenDeletesOnlyWhenConfirmed)
{
    Prepare();
    Refuse(404);
    EnvoieTexte(QStringLiteral("à supprimer"));
    ASSERT_TRUE(WaitUntil([&] { return BulleRefusee() != nullptr; }, 10000 * KLenteurSanitizer));
    const auto Demande = [&] {
        TapeBulle(BulleRefusee()->FrameChat()->FidMessage);
        QTest::mouseClick(Ecran->btSupprimer, Qt::LeftButton);
        QMessageBox* Boite = Ecran->ConfirmationSuppression();
        EXPECT_NE(Boite, nullptr);
        EXPECT_FALSE(Boite->isModal());
        return Boite;
    };
    // "Garder": nothing changes.
    QMessageBox* Boite = Demande();
    ASSERT_NE(Boite, nullptr);
    // Refused for good: the server does not hold it, and the box says so.
    EXPECT_TRUE(Boite->text().contains(QStringLiteral("non envoyé"))) << Boite->text().toStdString();
    QTest::mouseClick(Boite->button(QMessageBox::No), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Ecran->ConfirmationSuppression() == nullptr; }, 2000));
    EXPECT_EQ(Refuses(), 1);
    EXPECT_NE(BulleRefusee(), nullptr);
    // "Supprimer": gone from the outbox and from the list.
    Boite = Demande();
    ASSERT_NE(Boite, nullptr);
    QTest::mouseClick(Boite->button(QMessageBox::Yes), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Refuses() == 0; }, 2000));
    EXPECT_EQ(BulleRefusee(), nullptr);
    EXPECT_EQ(EnAttente(), 0);
    EXPECT_FALSE(Ecran->TextEnAttente->isVisibleTo(Ecran.get()));
    EXPECT_TRUE(SurServeur(QStringLiteral("à supprimer")).empty());
}

TEST_F(EnvoiRefusTest, ATextTooLongForTheServerIsRefusedNotRetried)
{
    Prepare();
    // Longer than the server's request line.
    const QString Long(dravo::testserver::TestServer::KMaxRequestLine + 100, QLatin1Char('x'));
    Ecran->MemoChat2->setPlainText(Long);
    Envoie();
    EnvoieTexte(QStringLiteral("après le long"));
    ASSERT_TRUE(WaitUntil([&] { return SurServeur(QStringLiteral("après le long")).size() == 1u; }, 10000));
    EXPECT_EQ(Refuses(), 1);
    // The log holds the failure once, and never the whole text again.
    qsizetype Plus = 0;
    for (const TLigne& L : Lignes())
        Plus = std::max(Plus, L.Texte.size());
    EXPECT_LT(Plus, 2000);
}

// ---- Transient failures -------------------------------------------------------------------------

TEST_F(EnvoiRefusTest, TransientFailuresAreRetriedUntilTheMessageGoesOnce)
{
    Prepare();
    for (int Statut : {503, 500, 408, 429})
        Refuse(Statut);
    EnvoieTexte(QStringLiteral("passera"));
    ASSERT_TRUE(WaitUntil([&] { return Bulles(QStringLiteral("passera")).size() == 1u && EnAttente() == 0; },
                          15000));
    EXPECT_EQ(Refuses(), 0);
    EXPECT_EQ(Posts(), 5);
    EXPECT_EQ(Bulles(QStringLiteral("passera")).size(), 1u);
}

// ---- Accepted is never posted again ---------------------------------------------------------------

TEST_F(EnvoiRefusTest, AnAcceptedMessageIsPostedOnceThoughTheCacheCannotStoreItForAWhile)
{
    Prepare();
    // The server takes its time, and meanwhile another program holds the
    // cache for longer than its busy wait (5 s).
    Faute(KEnvoi, FaultKind::Delay, 1, 600);
    EnvoieTexte(QStringLiteral("une seule fois"));
    ASSERT_EQ(EnAttente(), 1);
    TCacheTenu Autre(CheminCache());
    ASSERT_TRUE(Autre.Tenu());
    ASSERT_TRUE(WaitUntil([&] { return SurServeur(QStringLiteral("une seule fois")).size() == 1u; }, 5000));
    // The first attempt to store it waits out its busy wait and fails; the
    // next, 500 ms later, waits in its own until the lock goes.
    ASSERT_TRUE(AttendLigne(QStringLiteral("database is locked"), 20000 * KLenteurSanitizer));
    Autre.Relache();
    ASSERT_TRUE(WaitUntil([&] { return EnAttente() == 0 && Bulles(QStringLiteral("une seule fois")).size() == 1u; },
                          15000));
    EXPECT_EQ(Posts(), 1);
    EXPECT_EQ(Compte(QStringLiteral("conversation_messages where message='une seule fois'")), 1);
}

// ---- Starting a conversation -----------------------------------------------------------------------

TEST_F(EnvoiRefusTest, StartingAConversationNeverFreezesTheWindowNorMakesItTwice)
{
    Prepare(800 * KLenteurSanitizer);
    const auto Compte = [&](const QString& ATitre) {
        int N = 0;
        for (const QJsonValue& V : Server->Store().Table(QStringLiteral("conversations")))
            N += V.toObject().value(QStringLiteral("titre")).toString() == ATitre;
        return N;
    };
    const auto Demarre = [&] {
        QTest::mouseClick(Ecran->btNouvelleConversation, Qt::LeftButton);
        for (int i = 0; i < Ecran->lvAppareils->count(); ++i)
            if (Ecran->lvAppareils->item(i)->data(TFrameConversations::RoleTag).toInt() == 102)
                Ecran->lvAppareilsItemClick(Ecran->lvAppareils->item(i));
        Ecran->EditTitre->setText(QStringLiteral("Départ de feu"));
        ASSERT_TRUE(Ecran->btDemarrerConversation->isEnabled());
        QTest::mouseClick(Ecran->btDemarrerConversation, Qt::LeftButton);
    };
    // The server makes the conversation only after the client has stopped
    // waiting: its answer is lost.
    Faute(QStringLiteral("NouvelleConversation"), FaultKind::Delay, 1, 2000 * KLenteurSanitizer);
    TLatenceUi Latence;
    Demarre();
    Latence.Demarre();
    // The button waits for the answer; the window goes on meanwhile.
    EXPECT_TRUE(Ecran->CreationEnCours());
    EXPECT_FALSE(Ecran->btDemarrerConversation->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return !Ecran->CreationEnCours(); }, 10000 * KLenteurSanitizer));
    Latence.Arrete();
    const qint64 Pire = Latence.Pire();
    std::cout << "UI latency while creating: worst " << Pire << " ms over " << Latence.Ecarts().size() << " ticks"
              << std::endl;
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
    // A window that waited for the server would stall for the whole time-out.
    ASSERT_GT(Latence.Ecarts().size(), 10u);
    EXPECT_LT(Pire, 400);
#endif
    ASSERT_NE(LastGuardUiMessageBox(), nullptr);
    EXPECT_TRUE(LastGuardUiMessageBox()->text().contains(QStringLiteral("peut-être"))) << LastGuardUiMessageBox()->text().toStdString();

    // The operator asks again once the server has made it: found, not made twice.
    ASSERT_TRUE(WaitUntil([&] { return Compte(QStringLiteral("Départ de feu")) == 1; }, 5000 * KLenteurSanitizer));
    Demarre();
    ASSERT_TRUE(WaitUntil([&] { return !Ecran->CreationEnCours(); }, 10000 * KLenteurSanitizer));
    ASSERT_TRUE(AttendCompteStable([&] { return Compte(QStringLiteral("Départ de feu")); }));
    EXPECT_EQ(Compte(QStringLiteral("Départ de feu")), 1);
}

}  // namespace
