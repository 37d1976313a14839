// Composing and sending: the text a send produces, the compose area, the
// drawer, the answer, and the send lane with its outbox (server down, lost
// answers, order, resumed sends, a process ended or killed mid-send).
#include "CacheTenu.h"
#include "EnvoiFixture.h"

#include "TFonctionsGPS.h"
#include "TMessageDecode.h"
#include "UiGuard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QUrlQuery>


#include <algorithm>
#include <iostream>

namespace {

using dravo::testserver::FaultKind;
const QString KEnvoi = QStringLiteral("nouveaumessages_conversation");

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int KFacteurLenteur = 6;   // sanitizer builds run several times slower
#else
constexpr int KFacteurLenteur = 1;
#endif

using EnvoiTest = EnvoiFixture;

// ---- What the send button sends --------------------------------------------------

struct CasEnvoi {
    const char* Nom;
    bool Position;          // a position picked on the map
    bool RetirePosition;    // ... then removed with its button
    bool Repond;            // answering a message of another device
    bool RetireReponse;     // ... then the answer removed
};

TEST_F(EnvoiTest, TheSendButtonFormsTheTextAndTheAnswerAsTheOperatorLeftThem)
{
    Prepare();
    const CasEnvoi Cas[] = {
        {"position attached: jsonmc with the typed text", true, false, false, false},
        {"position removed first: plain text", true, true, false, false},
        {"answer then removed: answered id 0", false, false, true, true},
        {"answer kept: own bubble quotes it", false, false, true, false},
    };
    int N = 0;
    for (const CasEnvoi& C : Cas) {
        SCOPED_TRACE(C.Nom);
        const QString Tape_ = QStringLiteral("Engin sur place n°%1 à l'œuvre").arg(++N);
        qint32 IdRecu = 0;
        if (C.Repond) {
            IdRecu = MessageRecu(QStringLiteral("Besoin d'eau %1 ?").arg(N));
            TapeBulle(IdRecu);
            ASSERT_TRUE(Ecran->LayoutMenu->isVisibleTo(Ecran.get()));
            ASSERT_TRUE(Ecran->btReponseA->isVisibleTo(Ecran.get()));
            QTest::mouseClick(Ecran->btReponseA, Qt::LeftButton);
            EXPECT_FALSE(Ecran->LayoutMenu->isVisibleTo(Ecran.get()));
            EXPECT_TRUE(Ecran->LayoutReponseA->isVisibleTo(Ecran.get()));
            ASSERT_NE(Ecran->FrameChatReponseA, nullptr);
            EXPECT_EQ(Ecran->FrameChatReponseA->Texte(), QStringLiteral("Besoin d'eau %1 ?").arg(N));
            EXPECT_TRUE(Ecran->FrameChatReponseA->EstReponse());
            EXPECT_TRUE(Ecran->FrameChatReponseA->IndicateurNonLu->isHidden());
            if (C.RetireReponse)
                QTest::mouseClick(Ecran->btEffaceReponseA, Qt::LeftButton);
        }
        if (C.Position) {
            Ecran->SetCoordonnees(44.1245, 4.0812, QStringLiteral("KD 42 D 5.3"), QStringLiteral("Alès"),
                                  QStringLiteral("Rochebelle"));
            EXPECT_TRUE(Ecran->LayoutInfosCoordonnees->isVisibleTo(Ecran.get()));
            EXPECT_EQ(Ecran->TextLatitude2->text(), TFonctionsGPS::DegresDecimaux(true, true, " S, N, E, O", 44.1245));
            EXPECT_EQ(Ecran->TextDFCI2->text(), QStringLiteral("KD 42 D 5.3"));
            if (C.RetirePosition)
                QTest::mouseClick(Ecran->btEffaceCoordonnees, Qt::LeftButton);
        }
        Tape(Tape_);
        Envoie();
        EXPECT_TRUE(Ecran->MemoChat2->toPlainText().isEmpty());
        EXPECT_FALSE(Ecran->LayoutInfosCoordonnees->isVisibleTo(Ecran.get()));
        EXPECT_FALSE(Ecran->LayoutReponseA->isVisibleTo(Ecran.get()));
        EXPECT_EQ(Ecran->idReponseA, 0);

        const bool AttendPosition = C.Position && !C.RetirePosition;
        const bool AttendReponse = C.Repond && !C.RetireReponse;
        ASSERT_TRUE(WaitUntil([&] { return Ecran->EnvoisEnAttente() == 0; }, 10000));
        std::vector<QJsonObject> Envoyes;
        for (const QJsonValue& V : Server->Store().Table(QStringLiteral("conversation_messages"))) {
            const QJsonObject O = V.toObject();
            const TMessageDecode D = DecodeMessage(O.value("message").toString());
            const QString Saisi = D.Coordonnees ? D.Coordonnees->mt() : O.value("message").toString();
            if (O.value("idappareils").toInt() == KAppareil && Saisi == Tape_)
                Envoyes.push_back(O);
        }
        ASSERT_EQ(Envoyes.size(), 1u);
        const QString Texte = Envoyes[0].value("message").toString();
        EXPECT_EQ(Envoyes[0].value("reponsea").toInt(), AttendReponse ? IdRecu : 0);
        if (AttendPosition) {
            ASSERT_TRUE(Texte.startsWith(QStringLiteral("jsonmc:")));
            const TMessageDecode D = DecodeMessage(Texte);
            ASSERT_TRUE(D.Coordonnees);
            EXPECT_EQ(D.Coordonnees->mt(), Tape_);
            EXPECT_EQ(D.Coordonnees->insee(), QString());
            EXPECT_TRUE(Texte.contains(QStringLiteral("\"insee\":\"\"")));
            EXPECT_EQ(D.Coordonnees->com(), QStringLiteral("Alès"));
            EXPECT_EQ(D.Coordonnees->ld(), QStringLiteral("Rochebelle"));
            EXPECT_EQ(D.Coordonnees->dfci(), QStringLiteral("KD 42 D 5.3"));
            EXPECT_DOUBLE_EQ(D.Coordonnees->lat(), 44.1245);
            EXPECT_DOUBLE_EQ(D.Coordonnees->long_(), 4.0812);
        } else {
            EXPECT_EQ(Texte, Tape_);
        }

        // Stored as read, with the server's id; one own bubble on the right.
        const qint32 Id = Envoyes[0].value("idconversation_messages").toInt();
        EXPECT_EQ(Colonne(QStringLiteral("select nonlu||','||idappareils||','||coalesce(reponsea,0) from"
                                         " conversation_messages where idconversation_messages=%1")
                              .arg(Id)),
                  QStringList{QStringLiteral("0,101,%1").arg(AttendReponse ? IdRecu : 0)});
        ASSERT_TRUE(WaitUntil([&] { return Bulles(Texte).size() == 1; }));
        TLbiChat* Ligne = Ecran->FrameListeChat->ListeParId.value(Id);
        ASSERT_NE(Ligne, nullptr);
        TFrameChat* Bulle = Ligne->FrameChat();
        EXPECT_EQ(Ligne->ChatPosition(), TChatPosition::cpRight);
        EXPECT_EQ(Bulle->TextGauche->text(), QStringLiteral("101 VSAV 1"));
        EXPECT_FALSE(Bulle->IndicateurNonLu->isVisibleTo(Bulle));
        EXPECT_EQ(Bulle->LayoutReponseA->isVisibleTo(Bulle), AttendReponse);
        if (AttendReponse) {
            EXPECT_EQ(Bulle->NomReponseA(), QStringLiteral("PC Colonne Cévennes"));
            EXPECT_EQ(Bulle->TexteReponseA(), QStringLiteral("Besoin d'eau %1 ?").arg(N));
        }
    }
}

TEST_F(EnvoiTest, TheCompositionAreaWithAPositionAndAnAnswerLooksRight)
{
    Prepare();
    const qint32 Id = MessageRecu(QStringLiteral("Pouvez-vous confirmer la position du point d'eau ?"));
    TapeBulle(Id);
    QTest::mouseClick(Ecran->btReponseA, Qt::LeftButton);
    Ecran->SetCoordonnees(44.1245, 4.0812, QStringLiteral("KD 42 D 5.3"), QStringLiteral("Alès"),
                          QStringLiteral("Rochebelle"));
    Tape(QStringLiteral("Point d'eau ici\nAccès par la piste"));
    QCoreApplication::processEvents();
    EXPECT_EQ(Ecran->LayoutSaisie->height(),
              Ecran->MemoChat2->height() + 3 + Ecran->LayoutInfosCoordonnees->height() + Ecran->LayoutReponseA->height());
    const QString Chemin = Capture(*Ecran, QStringLiteral("envoi-saisie"));
    std::cout << "capture: " << Chemin.toStdString() << std::endl;
    EXPECT_TRUE(QFileInfo::exists(Chemin));
}

// ---- The compose area -------------------------------------------------------------

TEST_F(EnvoiTest, TheMemoGrowsWithItsLinesAndTheSendButtonFollowsItsText)
{
    Prepare();
    const double Ligne = QFontMetricsF(Ecran->MemoChat2->font()).height();
    struct Cas {
        const char* Nom;
        QString Texte;
        int Hauteur;
        bool Envoi;
    } Table[] = {
        {"empty", QString(), 50, false},
        {"one short line", QStringLiteral("ok"), 50, true},
        {"five short lines", QStringLiteral("a\nb\nc\nd\ne"), std::max(50, int(std::ceil(5 * Ligne))), true},
        {"cleared again", QString(), 50, false},
    };
    ASSERT_GT(5 * Ligne, 50);
    for (const Cas& C : Table) {
        SCOPED_TRACE(C.Nom);
        Ecran->MemoChat2->setPlainText(C.Texte);
        EXPECT_EQ(Ecran->MemoChat2->height(), C.Hauteur);
        EXPECT_EQ(Ecran->LayoutSaisie->height(), C.Hauteur + 3);
        EXPECT_EQ(Ecran->btEnvoiMessage->isEnabled(), C.Envoi);
    }
}

TEST_F(EnvoiTest, TheDrawerOffersQuickMessagesAndThePositionRequest)
{
    Prepare();
    int Demandes = 0;
    Ecran->SetOnCoordonneesDemandees([&](QObject* S) {
        EXPECT_EQ(S, Ecran.get());
        ++Demandes;
    });
    ASSERT_TRUE(Ecran->btMultiView1->isVisibleTo(Ecran.get()));
    Tape(QStringLiteral("texte en cours"));

    QTest::mouseClick(Ecran->btMultiView1, Qt::LeftButton);
    ASSERT_TRUE(Ecran->MultiView1->isVisibleTo(Ecran.get()));
    EXPECT_EQ(Ecran->TabControlMultiView1->currentWidget(), Ecran->TabSelection);
    EXPECT_EQ(Ecran->MultiView1->width(), 300);
    QTest::mouseClick(Ecran->btMessages_raccourcis, Qt::LeftButton);
    EXPECT_EQ(Ecran->TabControlMultiView1->currentWidget(), Ecran->TabMessagesCourts);
    EXPECT_EQ(Ecran->MultiView1->width(), int(Ecran->width() * 0.8));
    ASSERT_GT(Ecran->lvMessagesCourts->count(), 0);
    QListWidgetItem* Item = Ecran->lvMessagesCourts->item(0);
    const QString Rapide = Item->text();
    QTest::mouseClick(Ecran->lvMessagesCourts->viewport(), Qt::LeftButton, {},
                      Ecran->lvMessagesCourts->visualItemRect(Item).center());
    EXPECT_FALSE(Ecran->MultiView1->isVisibleTo(Ecran.get()));
    EXPECT_EQ(Ecran->MemoChat2->toPlainText(), Rapide);   // replaced, not appended
    EXPECT_TRUE(Ecran->btEnvoiMessage->isEnabled());

    // Opening again starts on the entry page.
    QTest::mouseClick(Ecran->btMultiView1, Qt::LeftButton);
    EXPECT_EQ(Ecran->TabControlMultiView1->currentWidget(), Ecran->TabSelection);
    QTest::mouseClick(Ecran->btEnvoyerCoordonnees, Qt::LeftButton);
    EXPECT_FALSE(Ecran->MultiView1->isVisibleTo(Ecran.get()));
    EXPECT_EQ(Demandes, 1);
    EXPECT_EQ(Requetes(KEnvoi), 0);   // nothing was sent
}

TEST_F(EnvoiTest, FromTheKeyboardTheFocusLandsWhereTheOperatorGoesOn)
{
    Prepare();
    Ecran->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Ecran.get()));
    const auto Focus = [] { return QApplication::focusWidget(); };
    const auto Touche = [&](int AKey) {
        ASSERT_NE(Focus(), nullptr);
        QTest::keyClick(Focus(), Qt::Key(AKey));
        QCoreApplication::processEvents();
    };

    // "Envoyer" pressed from the keyboard: the memo, emptied, has the focus
    // again for the next message.
    Ecran->MemoChat2->setFocus(Qt::TabFocusReason);
    Tape(QStringLiteral("premier"));
    Touche(Qt::Key_Tab);
    ASSERT_EQ(Focus(), Ecran->btEnvoiMessage);
    Touche(Qt::Key_Space);
    EXPECT_TRUE(Ecran->MemoChat2->toPlainText().isEmpty());
    EXPECT_EQ(Focus(), Ecran->MemoChat2);

    // Escape closes the drawer, on either of its pages; from inside it the
    // focus goes back to its button, from the memo it stays there.
    const struct {
        const char* Cas;
        bool MessagesCourts;   // on its quick-message page
        bool DepuisLeMemo;
        QWidget* Ensuite;
    } Cas[] = {
        {"from its entry page", false, false, Ecran->btMultiView1},
        {"from its quick messages", true, false, Ecran->btMultiView1},
        {"with the focus on the memo", false, true, Ecran->MemoChat2},
    };
    for (const auto& C : Cas) {
        SCOPED_TRACE(C.Cas);
        Ecran->btMultiView1->setFocus(Qt::TabFocusReason);
        Touche(Qt::Key_Space);
        ASSERT_TRUE(Ecran->MultiView1->isVisible());
        ASSERT_TRUE(Ecran->MultiView1->isAncestorOf(Focus()));
        if (C.MessagesCourts) {
            Ecran->btMessages_raccourcis->setFocus(Qt::TabFocusReason);
            Touche(Qt::Key_Space);
            ASSERT_EQ(Ecran->TabControlMultiView1->currentWidget(), Ecran->TabMessagesCourts);
        }
        if (C.DepuisLeMemo)
            Ecran->MemoChat2->setFocus(Qt::MouseFocusReason);
        Touche(Qt::Key_Escape);
        EXPECT_FALSE(Ecran->MultiView1->isVisible());
        EXPECT_EQ(Focus(), C.Ensuite);
    }
    EXPECT_TRUE(Ecran->MemoChat2->toPlainText().isEmpty());   // no quick message was taken
}

TEST_F(EnvoiTest, ThePositionOfATappedPositionMessageIsShownOnTheMap)
{
    Prepare();
    TMessageCoordonnes P;
    P.Setmt(QStringLiteral("Départ de feu"));
    P.Setlat(44.13);
    P.Setlong(4.09);
    P.Setcom(QStringLiteral("Alès"));
    const qint32 Id = MessageRecu(TexteMessageCoordonnees(P));
    std::vector<std::pair<double, double>> Vues;
    Ecran->SetOnVoirPosition([&](double ALat, double ALng) { Vues.emplace_back(ALat, ALng); });
    TapeBulle(Id);
    ASSERT_TRUE(Ecran->btVoirPosition->isVisibleTo(Ecran.get()));
    QTest::mouseClick(Ecran->btVoirPosition, Qt::LeftButton);
    ASSERT_EQ(Vues.size(), 1u);
    EXPECT_DOUBLE_EQ(Vues[0].first, 44.13);
    EXPECT_DOUBLE_EQ(Vues[0].second, 4.09);

    // Once the list is emptied the tapped bubble is gone: nothing to show.
    Ecran->FrameListeChat->Clear();
    QTest::mouseClick(Ecran->btVoirPosition, Qt::LeftButton);
    EXPECT_EQ(Vues.size(), 1u);
}

// ---- The send lane -----------------------------------------------------------------

TEST_F(EnvoiTest, WithTheServerDownTheMessageWaitsIsRetriedTwiceASecondThenShowsOnce)
{
    Prepare();
    Faute(KEnvoi, FaultKind::Drop);
    const QString Texte = QStringLiteral("Renfort demandé");
    Tape(Texte);
    Envoie();
    EXPECT_TRUE(Ecran->MemoChat2->toPlainText().isEmpty());
    EXPECT_EQ(EnAttente(), 1);
    EXPECT_TRUE(Ecran->TextEnAttente->isVisibleTo(Ecran.get()));
    // (followed by why, once the first attempt has failed)
    EXPECT_TRUE(Ecran->TextEnAttente->text().startsWith(QStringLiteral("1 message(s) en attente")))
        << Ecran->TextEnAttente->text().toStdString();

    // The failure is logged in full once, and the request line of the first
    // attempt only: the next attempts are summarised, not written each.
    const auto Tentatives = [&] {
        std::vector<TLigne> R;
        for (const TLigne& L : LignesAvec(QStringLiteral("/") + KEnvoi + QStringLiteral("?")))
            if (L.Texte.contains(QStringLiteral("] GET ")))
                R.push_back(L);
        return R;
    };
    ASSERT_TRUE(WaitUntil([&] { return Requetes(KEnvoi) >= 4; }, 10000));
    EXPECT_EQ(Tentatives().size(), 1u);
    EXPECT_EQ(LignesAvec(QStringLiteral("envoimessage")).size(), 1u);
    // The strip says why the message waits.
    EXPECT_TRUE(Ecran->TextEnAttente->text().startsWith(QStringLiteral("1 message(s) en attente : le serveur ne peut "
                                                                       "pas être joint")))
        << Ecran->TextEnAttente->text().toStdString();

    // At the extended level every attempt is written: they go out twice a
    // second.
    Logger->SetNiveauDeLog(logEtendu);
    ASSERT_TRUE(WaitUntil([&] { return Tentatives().size() >= 5; }, 10000));
    const auto Lignes = Tentatives();
    for (size_t i = 2; i < Lignes.size(); ++i) {
        const qint64 Ecart = Lignes[i].Ms - Lignes[i - 1].Ms;
        EXPECT_GE(Ecart, 450);
        EXPECT_LE(Ecart, 1000 * KFacteurLenteur);
    }
    EXPECT_TRUE(Bulles(Texte).empty());
    EXPECT_TRUE(SurServeur(Texte).empty());

    Server->ClearFaults();
    ASSERT_TRUE(WaitUntil([&] { return EnAttente() == 0 && Bulles(Texte).size() == 1; }, 10000));
    EXPECT_EQ(SurServeur(Texte).size(), 1u);
    EXPECT_EQ(EnAttente(), 0);
    EXPECT_FALSE(Ecran->TextEnAttente->isVisibleTo(Ecran.get()));
    EXPECT_EQ(Compte(QStringLiteral("conversation_messages where message='Renfort demandé'")), 1);
    AttendCalme();
    EXPECT_EQ(Bulles(Texte).size(), 1u);
}

TEST_F(EnvoiTest, AMessageWhoseFirstPostFailsShowsAtOnceAsAGreyWaitingBubble)
{
    Prepare();
    // "En attente" and its action come after this wait (a minute in the program).
    Ecran->SetAttenteMontree(3000 * KFacteurLenteur);
    Faute(KEnvoi, FaultKind::Drop);
    const QString Texte = QStringLiteral("Point de situation : feu fixé");
    Tape(Texte);
    Envoie();
    EXPECT_TRUE(Ecran->MemoChat2->toPlainText().isEmpty());

    // Once the first post has failed: the text in a grey bubble of its own,
    // with the strip's reason; not a message of the conversation.
    const auto Prefixe = QStringLiteral("1 message(s) en attente : ");
    ASSERT_TRUE(WaitUntil(
        [&] { return BullesBoite(Texte).size() == 1u && Ecran->TextEnAttente->text().startsWith(Prefixe); }, 10000));
    TFrameChat* Bulle = BullesBoite(Texte).front();
    const QString Raison = Ecran->TextEnAttente->text().mid(Prefixe.size());
    EXPECT_TRUE(Raison.startsWith(QStringLiteral("le serveur ne peut pas être joint"))) << Raison.toStdString();
    EXPECT_EQ(Bulle->toolTip(), QStringLiteral("En attente : ") + Raison);
    EXPECT_EQ(Bulle->Couleur(), QColor(0xA9, 0xA9, 0xA9));
    EXPECT_NE(Bulle->TextDroite->text(), QStringLiteral("En attente"));
    EXPECT_TRUE(Bulles(Texte).empty());
    // A tap tells why; nothing is offered yet.
    TapeBulle(Bulle->FidMessage);
    EXPECT_FALSE(Ecran->LayoutMenu->isHidden());
    EXPECT_EQ(Ecran->TextRefus->text(), Bulle->toolTip());
    EXPECT_TRUE(Ecran->btSupprimer->isHidden());
    EXPECT_TRUE(Ecran->btRenvoyer->isHidden());

    // After the wait: "En attente", and "Supprimer" on a tap.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return BullesBoite(Texte).size() == 1u &&
                   BullesBoite(Texte).front()->TextDroite->text() == QStringLiteral("En attente");
        },
        10000 * KFacteurLenteur));
    TapeBulle(BullesBoite(Texte).front()->FidMessage);
    EXPECT_FALSE(Ecran->btSupprimer->isHidden());
    EXPECT_TRUE(Ecran->btRenvoyer->isHidden());

    // The server back: the message in its place, once, its waiting bubble gone.
    Server->ClearFaults();
    ASSERT_TRUE(WaitUntil(
        [&] { return EnAttente() == 0 && Bulles(Texte).size() == 1u && BullesBoite(Texte).empty(); }, 10000));
    EXPECT_EQ(SurServeur(Texte).size(), 1u);
    EXPECT_FALSE(Ecran->TextEnAttente->isVisibleTo(Ecran.get()));
}

TEST_F(EnvoiTest, EnvoyerOnACacheHeldByAnotherProgramNeverFreezesTheWindowAndSendsOnceItIsFreed)
{
    Prepare();
    // A message the server refused for good, waiting for the operator.
    dravo::testserver::Fault Refus;
    Refus.Operation = KEnvoi;
    Refus.Kind = FaultKind::Refuse;
    Refus.Status = 400;
    Refus.Count = 1;
    Server->AddFault(Refus);
    const QString Refuse = QStringLiteral("Texte refusé");
    Tape(Refuse);
    Envoie();
    ASSERT_TRUE(WaitUntil([&] { return BullesBoite(Refuse).size() == 1u && Ecran->EnvoisRefuses() == 1; }, 10000));
    // Another program holds the cache for writing, longer than its busy wait (5 s).
    TCacheTenu Autre(CheminCache());
    ASSERT_TRUE(Autre.Tenu());
    const int Posts = Requetes(KEnvoi);
    const QStringList Textes = {QStringLiteral("Demande de renfort"), QStringLiteral("Deux CCF en route")};
    qint64 PlusLong = 0;
    for (const QString& T : Textes) {
        Tape(T);
        QElapsedTimer Duree;
        Duree.start();
        Envoie();
        PlusLong = std::max(PlusLong, Duree.elapsed());
    }
    std::cout << "Envoyer on a held cache: longest press " << PlusLong << " ms" << std::endl;
    // The window waited for none of them (a wait for the cache would last its 5 s).
    EXPECT_LT(PlusLong, 1000 * KFacteurLenteur);
    EXPECT_EQ(LastGuardUiMessageBox(), nullptr);
    // Each text stays on screen as a waiting bubble, and the strip says why.
    EXPECT_TRUE(Ecran->MemoChat2->toPlainText().isEmpty());
    for (const QString& T : Textes)
        EXPECT_EQ(BullesBoite(T).size(), 1u) << T.toStdString();
    EXPECT_EQ(Ecran->TextEnAttente->text(),
              QStringLiteral("2 message(s) en attente : le cache local est occupé par un autre programme, envoi dès "
                             "qu'il sera libéré · 1 message(s) non envoyé(s)"));

    // "Renvoyer" and a confirmed "Supprimer" on the refused one wait no
    // longer; each says that nothing changed, and nothing did.
    const auto Occupe = QStringLiteral("Le cache local est occupé par un autre programme : rien n'a été changé. "
                                       "Réessayez dans un instant.");
    TapeBulle(BullesBoite(Refuse).front()->FidMessage);
    QElapsedTimer Acte;
    Acte.start();
    QTest::mouseClick(Ecran->btRenvoyer, Qt::LeftButton);
    ASSERT_NE(Ecran->AvisEnvoi(), nullptr);
    EXPECT_EQ(Ecran->AvisEnvoi()->text(), Occupe);
    Ecran->AvisEnvoi()->close();
    TapeBulle(BullesBoite(Refuse).front()->FidMessage);
    QTest::mouseClick(Ecran->btSupprimer, Qt::LeftButton);
    ASSERT_NE(Ecran->ConfirmationSuppression(), nullptr);
    QTest::mouseClick(Ecran->ConfirmationSuppression()->button(QMessageBox::Yes), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Ecran->AvisEnvoi() != nullptr; }, 2000));
    EXPECT_EQ(Ecran->AvisEnvoi()->text(), Occupe);
    EXPECT_LT(Acte.elapsed(), 1000 * KFacteurLenteur);
    EXPECT_EQ(Ecran->EnvoisRefuses(), 1);
    EXPECT_EQ(BullesBoite(Refuse).size(), 1u);

    // The retry that sentence announces happens: the lane keeps trying
    // while the cache is held, and sends nothing meanwhile.
    ASSERT_TRUE(AttendLigne(QStringLiteral("envoimessage"), 10000, 3));
    EXPECT_EQ(Requetes(KEnvoi), Posts);
    Autre.Relache();

    // Freed: both go, in their order, each once, and show as sent.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Ecran->EnvoisEnAttente() == 0 && Bulles(Textes[0]).size() == 1u &&
                   Bulles(Textes[1]).size() == 1u && BullesBoite(Textes[0]).empty() && BullesBoite(Textes[1]).empty();
        },
        15000));
    EXPECT_EQ(OrdreSurServeur(Textes), Textes);
    EXPECT_EQ(Ecran->TextEnAttente->text(), QStringLiteral("1 message(s) non envoyé(s)"));
    EXPECT_TRUE(SurServeur(Refuse).empty());
}

TEST_F(EnvoiTest, AnAnswerLostToATimeOutIsRepeatedWithTheSameDateAndStoredOnce)
{
    Prepare(800);
    // The server stores the message after the client has given up waiting.
    Faute(KEnvoi, FaultKind::Delay, 1, 1500);
    const QString Texte = QStringLiteral("Message à réponse perdue");
    Tape(Texte);
    Envoie();
    ASSERT_TRUE(WaitUntil([&] { return Bulles(Texte).size() == 1; }, 15000));
    EXPECT_GE(LignesAvec(QStringLiteral("envoimessage")).size(), 1u);
    // The delayed first request has been served too.
    ASSERT_TRUE(WaitUntil([&] { return Requetes(KEnvoi) >= 2 && Server->Delayed() == 0; }, 5000 * KFacteurLenteur));
    EXPECT_EQ(SurServeur(Texte).size(), 1u);

    QStringList Dates;
    for (const auto& E : Server->Log())
        if (E.Target.contains(QStringLiteral("/") + KEnvoi + QStringLiteral("?")))
            Dates << QUrlQuery(QUrl(E.Target).query()).queryItemValue(QStringLiteral("DateHeure"));
    ASSERT_GE(Dates.size(), 2);
    Dates.removeDuplicates();
    EXPECT_EQ(Dates.size(), 1);
    EXPECT_EQ(Compte(QStringLiteral("conversation_messages where message='Message à réponse perdue'")), 1);
}

TEST_F(EnvoiTest, ThreeSendsDuringAnOutageReachTheServerInOrderEachOnce)
{
    Prepare();
    Faute(KEnvoi, FaultKind::Drop);
    const QStringList Textes = {QStringLiteral("premier"), QStringLiteral("deuxième"), QStringLiteral("troisième")};
    for (const QString& T : Textes) {
        Tape(T);
        Envoie();
    }
    // (followed by why, once the first attempt has failed)
    EXPECT_TRUE(Ecran->TextEnAttente->text().startsWith(QStringLiteral("3 message(s) en attente")))
        << Ecran->TextEnAttente->text().toStdString();
    ASSERT_TRUE(AttendLigne(QStringLiteral("/") + KEnvoi + QStringLiteral("?"), 10000, 2));
    Server->ClearFaults();
    ASSERT_TRUE(WaitUntil([&] { return EnAttente() == 0 && Bulles(Textes.last()).size() == 1; }, 15000));
    EXPECT_EQ(OrdreSurServeur(Textes), Textes);
    QStringList Montrees;
    for (int i = 0; i < Ecran->FrameListeChat->lbChat->Count(); ++i)
        if (auto* L = dynamic_cast<TLbiChat*>(Ecran->FrameListeChat->lbChat->ListItems(i)))
            if (Textes.contains(L->FrameChat()->Texte()))
                Montrees << L->FrameChat()->Texte();
    EXPECT_EQ(Montrees, Textes);
}

TEST_F(EnvoiTest, PendingSendsResumeInOrderAfterTheStartBeforeNewOnesAndOnlyForTheirDevice)
{
    // Left by an earlier run: two sends of this device, one of device 102.
    NouvelEcran(KAppareil, 30).reset();
    Execute(QStringLiteral(
        "insert into boite_envoi (idappareils, idconversation, reponsea, message, dateheure) values"
        " (101, 1, 0, 'ancien 1', '2024-05-02 08:00:00.100'),"
        " (102, 1, 0, 'autre appareil', '2024-05-02 08:00:00.200'),"
        " (101, 1, 0, 'ancien 2', '2024-05-02 08:00:01.300')"));
    Ecran = EcranSur(Server->BaseUrl() + QStringLiteral("/dravobase"), 1500);
    Ecran->show();
    OuvreConversation(*Ecran);
    AttendCalme();
    EXPECT_EQ(Requetes(KEnvoi), 0);   // nothing leaves before the start
    MetToutAJour(*Ecran);
    OuvreConversation(*Ecran);
    Tape(QStringLiteral("nouveau"));
    Envoie();
    ASSERT_TRUE(WaitUntil([&] { return Ecran->EnvoisEnAttente() == 0; }, 15000));
    const QStringList Attendu = {QStringLiteral("ancien 1"), QStringLiteral("ancien 2"), QStringLiteral("nouveau")};
    EXPECT_EQ(OrdreSurServeur(Attendu), Attendu);
    // The pending send of device 102 is neither sent nor dropped.
    bool Autre = false;
    for (const QJsonValue& V : Server->Store().Table(QStringLiteral("conversation_messages")))
        Autre = Autre || V.toObject().value("message").toString() == QStringLiteral("autre appareil");
    EXPECT_FALSE(Autre);
    EXPECT_EQ(Colonne(QStringLiteral("select idappareils||':'||message from boite_envoi")),
              QStringList{QStringLiteral("102:autre appareil")});
    // Sent with the date-time of the first attempt.
    const auto Ancien = SurServeur(QStringLiteral("ancien 2"));
    ASSERT_EQ(Ancien.size(), 1u);
    EXPECT_TRUE(Ancien[0].value("dateheure").toString().startsWith(QStringLiteral("2024-05-02T08:00:01.3")));
}

TEST_F(EnvoiTest, TheOutboxIsNoSchemaStepAndOutlivesTheWipeOfADeviceChange)
{
    NouvelEcran(KAppareil, 30).reset();
    EXPECT_EQ(Colonne(QStringLiteral("select max(noversion) from version")), QStringList{QStringLiteral("10014")});
    Execute(QStringLiteral("insert into boite_envoi (idappareils, idconversation, reponsea, message, dateheure)"
                           " values (101, 1, 0, 'en attente', '2024-05-02 08:00:00.000');"
                           "insert into infos (idinfos, idappareils, idsdis) values (1, 101, 30);"));
    // Another device on this machine: the cache is wiped, the outbox is kept.
    Ecran = NouvelEcran(102, 30);
    Ecran->Go();
    EXPECT_EQ(Compte(QStringLiteral("boite_envoi")), 1);
    EXPECT_EQ(Ecran->EnvoisEnAttente(), 0);
    Ecran.reset();
    Ecran = NouvelEcran(KAppareil, 30);
    EXPECT_EQ(Ecran->DatabaseVersion(), 10014);
    Ecran->Go();
    EXPECT_EQ(Ecran->EnvoisEnAttente(), 1);
}

TEST_F(EnvoiTest, ClosingTheScreenDuringARetryEndsTheSendTaskAndKeepsTheMessage)
{
    Prepare();
    Faute(KEnvoi, FaultKind::Drop);
    Tape(QStringLiteral("fermeture en cours d'envoi"));
    Envoie();
    ASSERT_TRUE(AttendLigne(QStringLiteral("envoimessage")));
    ASSERT_TRUE(TacheEnCours(QStringLiteral("EnvoiMessage")));
    QElapsedTimer Duree;
    Duree.start();
    Ecran.reset();
    EXPECT_LT(Duree.elapsed(), 1000 * KFacteurLenteur);
    EXPECT_TRUE(WaitUntil([] { return !TacheEnCours(QStringLiteral("EnvoiMessage")); }, 2000 * KFacteurLenteur));
    EXPECT_EQ(EnAttente(), 1);
}

// ---- The UI thread stays free ----------------------------------------------------------

TEST_F(EnvoiTest, TheUiThreadStaysResponsiveWhileASendRetriesAgainstASlowFailingServer)
{
    Prepare();
    // Each attempt waits 1.2 s for an error.
    Faute(KEnvoi, FaultKind::Drop, -1, 1200);
    const qint32 Id = MessageRecu(QStringLiteral("Message à toucher"));

    // The UI thread's event latency: the gaps between the ticks of a 5 ms
    // timer while the operator works.
    TLatenceUi Latence(5);
    Tape(QStringLiteral("envoi bloqué"));
    Envoie();
    Latence.Demarre();
    const auto Pause = [] { QTest::qWait(30); };
    for (int Tour = 0; Tour < 4; ++Tour) {
        TapeBulle(Id);
        Pause();
        Tape(QStringLiteral("x"));
        Pause();
        QTest::mouseClick(Ecran->btRetourListe, Qt::LeftButton);
        Pause();
        Ecran->TabControlMain->setCurrentWidget(Ecran->TabMessages);
        Pause();
        Envoie();   // a second send queues behind the first
        Pause();
        QTest::qWait(400);
    }
    Latence.Arrete();
    EXPECT_GE(LignesAvec(QStringLiteral("envoimessage")).size(), 1u);
    EXPECT_GT(EnAttente(), 0);
    ASSERT_GT(Latence.Ecarts().size(), 100u);
    const qint64 P95 = Latence.Centile(95);
    const qint64 Pire = Latence.Pire();
    std::cout << "UI latency: p95 " << P95 << " ms, worst " << Pire << " ms over " << Latence.Ecarts().size() << " ticks"
              << std::endl;
    // Nearly every event is served within 50 ms. A UI thread that waited for
    // a send would stall for a whole attempt (1.2 s); the worst gap stays far
    // below that, whatever hiccup a loaded machine adds.
#if defined(__SANITIZE_THREAD__)
    // Under ThreadSanitizer the run exercises the threads; its timings
    // measure the tool, not the program.
    GTEST_SKIP() << "latency not judged under ThreadSanitizer";
#endif
    EXPECT_LT(P95, 50 * KFacteurLenteur);
    EXPECT_LT(Pire, 600 * KFacteurLenteur);
}

// ---- A process ended during a send ------------------------------------------------------

// The child side, run by the tests below in a process of its own.
TEST_F(EnvoiTest, ChildProcessRole)
{
    const QByteArray Role = qgetenv("DRAVO_ENVOI_ROLE");
    if (Role.isEmpty())
        GTEST_SKIP() << "run as a child process by the durability test";
    const QString Dossier = QString::fromLocal8Bit(qgetenv("DRAVO_ENVOI_DOSSIER"));
    const QString Uri = QString::fromLocal8Bit(qgetenv("DRAVO_ENVOI_URI"));
    const QString Texte = QString::fromUtf8(qgetenv("DRAVO_ENVOI_TEXTE"));
    Ecran = std::make_unique<TFrameConversations>(nullptr, Dossier);
    Ecran->SetLogger(Logger);
    Ecran->SetFabriqueConnexion([Uri, L = Logger] {
        auto C = std::make_shared<TDravoConnexion>(TInstanceOwnership::Entities, QStringList(), L.get());
        C->ClientDravoBase().SetUri(Uri);
        return C;
    });
    Ecran->SetMonIdAppareil(KAppareil);
    Ecran->SetMonIdSdis(30);
    Ecran->SetNomAppareil(QStringLiteral("VSAV 1"));
    Ecran->resize(1000, 700);
    Ecran->show();
    // The child works on the parent's cache folder.
    const auto Ouvre = [&] { OuvreConversation(*Ecran); };
    Ecran->SetPauseRefresh(3600000);
    if (Role == "envoie" || Role == "envoie-attend") {
        MetToutAJour(*Ecran);
        AttendPremierPassage(*Ecran);
        Ouvre();
        Ecran->TabControlMain->setCurrentWidget(Ecran->TabMessages);
        Tape(Texte);
        QTest::mouseClick(Ecran->btEnvoiMessage, Qt::LeftButton);
        ASSERT_TRUE(AttendLigne(QStringLiteral("envoimessage"), 15000));
        std::cout << "EN ATTENTE" << std::endl;
        if (Role == "envoie-attend")
            QTest::qWait(60000);   // ended by the parent
        return;                    // a normal end of the program
    }
    // "reprend": the same device starts again.
    Ouvre();
    Ecran->TabControlMain->setCurrentWidget(Ecran->TabMessages);
    MetToutAJour(*Ecran);
    ASSERT_TRUE(WaitUntil([&] { return Ecran->EnvoisEnAttente() == 0; }, 15000));
    ASSERT_TRUE(WaitUntil([&] { return Bulles(Texte).size() == 1; }, 5000));
    AttendCalme();
    EXPECT_EQ(Bulles(Texte).size(), 1u);
    std::cout << "BULLES " << Bulles(Texte).size() << std::endl;
}

struct CasFin {
    const char* Nom;
    bool Tue;   // SIGKILL instead of a normal end
};

class EnvoiDurable : public EnvoiFixture, public ::testing::WithParamInterface<CasFin> {
protected:
    // Runs the child role ARole on this test's cache folder and server.
    std::unique_ptr<QProcess> Enfant(const char* ARole, const QString& ATexte)
    {
        auto P = std::make_unique<QProcess>();
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert(QStringLiteral("DRAVO_ENVOI_ROLE"), QString::fromLatin1(ARole));
        Env.insert(QStringLiteral("DRAVO_ENVOI_DOSSIER"), Dossier());
        Env.insert(QStringLiteral("DRAVO_ENVOI_URI"), Server->BaseUrl() + QStringLiteral("/dravobase"));
        Env.insert(QStringLiteral("DRAVO_ENVOI_TEXTE"), ATexte);
        Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        P->setProcessEnvironment(Env);
        P->setProcessChannelMode(QProcess::MergedChannels);
        P->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=EnvoiTest.ChildProcessRole")});
        EXPECT_TRUE(P->waitForStarted(10000));
        return P;
    }
};

TEST_P(EnvoiDurable, AMessageSentWhenTheProgramEndsReachesTheServerOnceAtTheNextStart)
{
    const CasFin& Cas = GetParam();
    // The cache of device 101 with conversation 1.
    NouvelEcran(KAppareil, 30).reset();
    Execute(QStringLiteral("insert into infos (idinfos, idappareils, idsdis) values (1, 101, 30);"
                           "insert into conversations (idconversation, dateheure, titre) values (1, '%1', 'Feu')")
                .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))));
    const QString Texte = QStringLiteral("Durable (%1) é œ").arg(QString::fromLatin1(Cas.Nom));
    Faute(KEnvoi, FaultKind::Drop);

    auto Premier = Enfant(Cas.Tue ? "envoie-attend" : "envoie", Texte);
    if (Cas.Tue) {
        QByteArray Sortie;
        ASSERT_TRUE(WaitUntil(
            [&] {
                Sortie += Premier->readAll();
                return Sortie.contains("EN ATTENTE") || Premier->state() == QProcess::NotRunning;
            },
            60000));
        ASSERT_TRUE(Sortie.contains("EN ATTENTE")) << Sortie.toStdString();
        Premier->kill();
        Premier->waitForFinished(10000);
    } else {
        ASSERT_TRUE(WaitUntil([&] { return Premier->state() == QProcess::NotRunning; }, 60000));
        const QString Sortie = QString::fromUtf8(Premier->readAll());
        EXPECT_EQ(Premier->exitStatus(), QProcess::NormalExit) << Sortie.toStdString();
        EXPECT_EQ(Premier->exitCode(), 0) << Sortie.toStdString();
    }
    EXPECT_TRUE(SurServeur(Texte).empty());
    EXPECT_EQ(Compte(QStringLiteral("boite_envoi")), 1);

    Server->ClearFaults();
    auto Second = Enfant("reprend", Texte);
    ASSERT_TRUE(WaitUntil([&] { return Second->state() == QProcess::NotRunning; }, 60000));
    const QString Sortie = QString::fromUtf8(Second->readAll());
    EXPECT_EQ(Second->exitCode(), 0) << Sortie.toStdString();
    EXPECT_TRUE(Sortie.contains(QStringLiteral("BULLES 1"))) << Sortie.toStdString();
    EXPECT_EQ(SurServeur(Texte).size(), 1u);
    EXPECT_EQ(Compte(QStringLiteral("boite_envoi")), 0);
    EXPECT_EQ(Colonne(QStringLiteral("select count(*) from conversation_messages where message='%1'").arg(Texte)),
              QStringList{QStringLiteral("1")});
}

INSTANTIATE_TEST_SUITE_P(Fins, EnvoiDurable,
                         ::testing::Values(CasFin{"normal", false}, CasFin{"sigkill", true}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Nom); });

}  // namespace

TEST_F(EnvoiTest, EscapeClosesTheQuickMessagesAndABubblesMenu)
{
    Prepare();
    Ecran->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Ecran.get()));
    const qint32 Recu = MessageRecu(QStringLiteral("Besoin d'un VSAV"));
    const auto Echap = [] {
        QWidget* Focus = QApplication::focusWidget();
        ASSERT_NE(Focus, nullptr);
        QTest::keyClick(Focus, Qt::Key_Escape);
    };
    const auto OuvreMessagesCourts = [&] {
        QTest::mouseClick(Ecran->btMultiView1, Qt::LeftButton);
        QTest::mouseClick(Ecran->btMessages_raccourcis, Qt::LeftButton);
        ASSERT_TRUE(Ecran->MultiView1->isVisible());
        ASSERT_EQ(Ecran->TabControlMultiView1->currentWidget(), Ecran->TabMessagesCourts);
    };

    // The quick messages, the operator in their list: closed, back on the
    // button that opened them.
    OuvreMessagesCourts();
    Ecran->lvMessagesCourts->setFocus();
    Echap();
    EXPECT_TRUE(Ecran->MultiView1->isHidden());
    EXPECT_TRUE(Ecran->btMultiView1->hasFocus());
    EXPECT_TRUE(Ecran->MemoChat2->toPlainText().isEmpty()) << "nothing picked";

    // The quick messages, the operator in the memo: closed, the memo keeps it.
    OuvreMessagesCourts();
    Ecran->MemoChat2->setFocus();
    Echap();
    EXPECT_TRUE(Ecran->MultiView1->isHidden());
    EXPECT_TRUE(Ecran->MemoChat2->hasFocus());

    // A bubble's menu, the operator in it: closed, back to the memo.
    TapeBulle(Recu);
    ASSERT_TRUE(Ecran->LayoutMenu->isVisible());
    Ecran->btReponseA->setFocus();
    Echap();
    EXPECT_TRUE(Ecran->LayoutMenu->isHidden());
    EXPECT_TRUE(Ecran->MemoChat2->hasFocus());
    EXPECT_EQ(Ecran->idReponseA, 0) << "nothing answered";
}
