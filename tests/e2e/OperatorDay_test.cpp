// An operator's day with the whole program, then a restart for the same
// device: every step checks what the operator sees and what the server got.
// Then the positions an operator sends from the map page, whatever the
// look-ups did: each message describes one place.
#include "OperatorDayFixture.h"

#include "TEditOnBoard.h"
#include "TFrameCarteDravo.h"
#include "TFrameChampsString.h"
#include "TFrameMasqueDeSaisie.h"
#include "TFrameRechercheCommune.h"
#include "TFrameRechercheLieuxDits.h"
#include "TMapButton.h"
#include "TMessageCoordonnes.h"
#include "TMessageDecode.h"
#include "TTileMap.h"

#include <QDateEdit>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <iostream>

namespace {

// Demo data: the device of the day and the others it meets.
constexpr int KMoi = 104;                 // "PC Colonne Cévennes", SDIS du Gard
const QString KMonNom = QStringLiteral("PC Colonne Cévennes");
constexpr int KRochebelle = 1;            // today, 3 unread messages for 104
constexpr int KCevennes = 2;              // today, 2 unread messages for 104
constexpr int KVeille = 3;                // yesterday, 104 joins it below
const QString KTitreRochebelle = QStringLiteral("Feu de forêt Rochebelle");
const QString KTitreCevennes = QStringLiteral("Point de situation Cévennes");
const QString KTitreVeille = QStringLiteral("Essai démo");
const QString KTitreNouvelle = QStringLiteral("Feu de broussailles Anduze");
constexpr double KAlesLat = 44.125, KAlesLng = 4.081;   // inside the outline of Alès
constexpr double KPrivatLat = 44.148, KPrivatLng = 4.135;   // inside Saint-Privat-des-Vieux
constexpr qint32 KMessagePosition = 3;                      // a position message in Rochebelle's conversation
constexpr double KPositionLat = 44.1322, KPositionLng = 4.0683;   // its position, in Alès

class OperatorDay : public OperatorDayFixture {
protected:
    void SetUp() override
    {
        OperatorDayFixture::SetUp();
        // Device 104 also took part in yesterday's conversation: picking
        // yesterday's date brings it.
        Server->Store().WithTables([](dravo::testserver::Tables& T) {
            T.Append(QStringLiteral("participants"), QJsonObject{{"idconversation", KVeille}, {"idappareils", KMoi}});
        });
    }

    // ---- Steps ----------------------------------------------------------------------------

    // The login page is filled with the demo account; the operator confirms.
    void SeConnecte()
    {
        ASSERT_EQ(Main()->TabControlMain->currentWidget(), Main()->TabSelectionUtilisateur);
        Clique(Main()->findChild<QPushButton*>("btOk"));
        ASSERT_TRUE(WaitUntil([&] { return Main()->ListesEnCours() == 0; }, 10000 * KLent));
        ASSERT_EQ(Main()->TabControlMain->currentWidget(), Main()->TabSelectionExpediteur);
        auto* Sdis = Main()->findChild<QComboBox*>("cbSdis");
        QStringList Noms;
        for (int i = 0; i < Sdis->count(); ++i)
            Noms << Sdis->itemText(i);
        EXPECT_TRUE(Noms.contains("SDIS du Gard") && Noms.contains(QStringLiteral("SDIS de démonstration"))) << Noms.join(", ").toStdString();
    }

    // SDIS, device, "Charger les infos": the conversations screen of the device.
    void ChoisitLAppareil()
    {
        Choisit(Main()->findChild<QComboBox*>("cbSdis"), QStringLiteral("SDIS du Gard"));
        ASSERT_TRUE(WaitUntil([&] { return Main()->ListesEnCours() == 0; }, 10000 * KLent));
        Choisit(Main()->findChild<QComboBox*>("ComboBox1"), QStringLiteral("104 PC Colonne Céven"));
        Clique(Main()->findChild<QPushButton*>("btChargerInfos"));
        ASSERT_NE(Ecran(), nullptr);
        Ecran()->SetPauseRefresh(KPauseRefresh);
        EXPECT_EQ(Main()->TabControlMain->currentWidget(), Main()->TabConversations);
        EXPECT_EQ(Ecran()->TextNom->text(), KMonNom);
        EXPECT_FALSE(Main()->btChargerInfos->isEnabled());
    }

    // A first start lists every reference table; "Mettre à jour" loads them
    // all, each row ticked as its table is loaded, then the list shows.
    void MetAJour()
    {
        ASSERT_TRUE(WaitUntil([&] { return Page() == Ecran()->TabMaj; }, 20000 * KLent));
        QListWidget* Tables = Ecran()->CheckedListBox;
        EXPECT_GE(Tables->count(), 6);
        Clique(Ecran()->findChild<QPushButton*>("btMaj"));
        ASSERT_TRUE(WaitUntil([&] { return Page() == Ecran()->TabListeConversations; }, 30000 * KLent));
        // Every table the program knows is ticked; the server also stamps a
        // table the program does not know, listed as such and left unticked.
        for (int i = 0; i < Tables->count(); ++i) {
            const QString Libelle = Tables->item(i)->text();
            const bool Inconnue = Libelle == QStringLiteral("zones_interdites ????");
            EXPECT_EQ(Tables->item(i)->checkState(), Inconnue ? Qt::Unchecked : Qt::Checked) << Libelle.toStdString();
        }
        for (const char* Operation : {"appareils_sdis", "Masquedesaisie", "Champssaisie", "ElementsChoix",
                                      "messages_raccourcis", "pelicandromes"})
            EXPECT_EQ(Requetes(QString::fromLatin1(Operation)), 1) << Operation;
    }

    // The day's conversations, newest first, with their unread messages; the
    // five unread messages are announced by one summary.
    void VoitLesConversationsDuJour()
    {
        const QStringList Attendu{KTitreCevennes + ": 2", KTitreRochebelle + ": 3"};
        ASSERT_TRUE(WaitUntil([&] { return ListeVue() == Attendu; }, 20000 * KLent)) << ListeVue().join(" / ").toStdString();
        EXPECT_TRUE(ListeDeLaPlusRecente());
        ASSERT_TRUE(WaitUntil([&] { return BadgeTotal() == "5"; }, 5000 * KLent)) << BadgeTotal().toStdString();
        ASSERT_TRUE(WaitUntil([&] { return !Notifications.Notified().isEmpty(); }, 5000 * KLent));
        EXPECT_EQ(Annonces(), QStringList{"Nouveaux messages | Vous avez 5 nouveaux messages"});
        EXPECT_EQ(Ligne(KTitreRochebelle)->FrameConversationLbi()->TextDestinataires->text(),
                  QStringLiteral("PC Colonne Cévennes,CCF Alès 1,CCF Alès 2,VLHR Alès"));
    }

    // Another device asks a question in conversation ADans: announced on
    // its own, counted on its row. Returns the message's id.
    qint32 UneQuestionArrive(int ADans, const QString& ATexte)
    {
        const int Avant = Notifications.Notified().size();
        const qint32 Id = Server->PostMessage(103, ADans, ATexte);
        EXPECT_TRUE(WaitUntil([&] { return Notifications.Notified().size() == Avant + 1; }, 10000 * KLent));
        EXPECT_EQ(Annonces().value(Avant), QStringLiteral("VLHR Alès | ") + ATexte);
        EXPECT_TRUE(WaitUntil([&] { return ListeVue().contains(KTitreRochebelle + ": 4"); }, 10000 * KLent))
            << ListeVue().join(" / ").toStdString();
        EXPECT_TRUE(WaitUntil([&] { return BadgeTotal() == "6"; }, 5000 * KLent)) << BadgeTotal().toStdString();
        return Id;
    }

    // Tapping a row opens its messages: every bubble, own ones on the right.
    void OuvreLaConversation(const QString& ATitre, int ABulles)
    {
        ASSERT_NE(Ligne(ATitre), nullptr) << ATitre.toStdString();
        // Looked up again at every check: a load that ends meanwhile rebuilds the rows.
        EXPECT_TRUE(TapeAuCentre(
            [&]() -> QWidget* {
                TLbiConversation* L = Ligne(ATitre);
                if (L)
                    L->ListBox()->ScrollTo(L);
                return L;
            },
            5000 * KLent))
            << ATitre.toStdString() << " not under the finger";
        ASSERT_EQ(Page(), Ecran()->TabMessages);
        ASSERT_TRUE(WaitUntil([&] { return NombreDeBulles() == ABulles; }, 5000 * KLent)) << NombreDeBulles();
        QSet<qint32> Miens;
        for (const QJsonObject& O : MessagesServeurDe(KMoi))
            Miens << O.value("idconversation_messages").toInt();
        for (TLbiChat* L : Ecran()->FrameListeChat->ListeParId)
            EXPECT_EQ(L->ChatPosition(),
                      Miens.contains(L->FrameChat()->idMessage()) ? TChatPosition::cpRight : TChatPosition::cpLeft)
                << L->FrameChat()->Texte().toStdString();
    }

    // Tapping an unread bubble reads it: its dot goes, the counter goes
    // down, its notification is withdrawn.
    void LitLeMessage(qint32 AId, const QString& ACompteApres)
    {
        TFrameChat* Bulle_ = Bulle(AId)->FrameChat();
        ASSERT_TRUE(Bulle_->IndicateurNonLu->isVisibleTo(Bulle_));
        const uint Notification = Ecran()->NotificationCenter1->IdOf(QStringLiteral("NM%1").arg(AId));
        ASSERT_NE(Notification, 0u);
        TapeBulle(AId);
        EXPECT_FALSE(Bulle_->IndicateurNonLu->isVisibleTo(Bulle_));
        EXPECT_EQ(BadgeConversation(), ACompteApres);
        EXPECT_EQ(Cache(QStringLiteral("select nonlu+0 from conversation_messages where idconversation_messages=%1").arg(AId)),
                  QStringList{"0"});
        ASSERT_TRUE(WaitUntil([&] { return Notifications.Closed().contains(Notification); }, 5000 * KLent));
    }

    // Two more polls have come and gone, with what they handed to the UI
    // thread and the loads they asked for: whatever they would change has
    // changed.
    void AttendDeuxPassages()
    {
        const int Depart = Ecran()->TextAlive->text().toInt();
        ASSERT_TRUE(WaitUntil([&] { return Ecran()->TextAlive->text().toInt() >= Depart + 2; }, 10000 * KLent));
        ASSERT_TRUE(AttendPoolLibre(10000 * KLent));
        QCoreApplication::processEvents();
    }

    // "Répondre", a text, send: the server gets the answer, an own bubble
    // quotes the question.
    void RepondAuMessage(qint32 AId, const QString& AQuestion, const QString& AReponse)
    {
        // The tap that read the message opened its menu; reading it asked
        // the next poll for a message load: the menu stays open through it.
        ASSERT_TRUE(Ecran()->LayoutMenu->isVisibleTo(Ecran()));
        AttendDeuxPassages();
        ASSERT_TRUE(Ecran()->LayoutMenu->isVisibleTo(Ecran()));
        ASSERT_TRUE(Ecran()->btReponseA->isVisibleTo(Ecran()));
        Clique(Ecran()->btReponseA);
        ASSERT_TRUE(Ecran()->LayoutReponseA->isVisibleTo(Ecran()));
        ASSERT_NE(Ecran()->FrameChatReponseA, nullptr);
        EXPECT_EQ(Ecran()->FrameChatReponseA->Texte(), AQuestion);
        Envoie(AReponse);
        EXPECT_FALSE(Ecran()->LayoutReponseA->isVisibleTo(Ecran()));
        const QJsonObject Envoye = AttendEnvoi(AReponse);
        EXPECT_EQ(Envoye.value("reponsea").toInt(), AId);
        EXPECT_EQ(Envoye.value("idconversation").toInt(), KRochebelle);
        TFrameChat* Propre = AttendBulle(Envoye);
        ASSERT_NE(Propre, nullptr);
        EXPECT_EQ(Propre->TextGauche->text(), QString::number(KMoi) + " " + KMonNom);
        EXPECT_EQ(Propre->NomReponseA(), QStringLiteral("VLHR Alès"));
        EXPECT_EQ(Propre->TexteReponseA(), AQuestion);
    }

    // The drawer's "send a position": the map page shows.
    void OuvreLaCarte()
    {
        Clique(Ecran()->btMultiView1);
        Clique(Ecran()->btEnvoyerCoordonnees);
        ASSERT_EQ(Main()->TabControlMain->currentWidget(), Main()->TabCarte);
    }
    // The operator brings a place into view and clicks on it.
    void CliqueSurLaCarte(double ALat, double ALng)
    {
        TTileMap* Carte = Main()->Map();
        Carte->SetZoom(13);
        Carte->SetCenter(ALat, ALng);
        QCoreApplication::processEvents();
        QTest::mouseClick(Carte, Qt::LeftButton, {}, Carte->LatLngToPixel(ALat, ALng).toPoint());
    }
    // The look-ups of the position shown have answered.
    bool AttendLaCarte() { return WaitUntil([&] { return Main()->RecherchesCarteEnCours() == 0; }, 10000 * KLent); }
    // Taps a position bubble once: its menu shows and stays through the
    // polls that follow; then "Voir la position".
    void VoitLaPosition(qint32 AId)
    {
        TapeBulle(AId);
        ASSERT_TRUE(Ecran()->btVoirPosition->isVisibleTo(Ecran()));
        AttendDeuxPassages();
        ASSERT_TRUE(Ecran()->btVoirPosition->isVisibleTo(Ecran()));
        Clique(Ecran()->btVoirPosition);
        ASSERT_EQ(Main()->TabControlMain->currentWidget(), Main()->TabCarte);
    }

    // The drawer's "send a position" opens the map page; a click on the map
    // looks the place up; "Envoyer" brings it back under the memo; the
    // message goes out with the position.
    void EnvoieUnePositionChoisieSurLaCarte(const QString& ATexte)
    {
        OuvreLaCarte();
        CliqueSurLaCarte(KAlesLat, KAlesLng);
        ASSERT_TRUE(WaitUntil([&] { return Main()->RecherchesCarteEnCours() == 0 && !Main()->FDfci.isEmpty(); },
                              10000 * KLent));
        EXPECT_EQ(Main()->TextCommune->text(), QStringLiteral("30100 Alès"));
        const double Lat = Main()->FLatitude, Lng = Main()->FLongitude;
        EXPECT_NEAR(Lat, KAlesLat, 0.001);
        EXPECT_NEAR(Lng, KAlesLng, 0.001);
        const QString Dfci = Main()->TextDFCI->text();

        Clique(Main()->btEnvoyerCoordonnees);
        ASSERT_EQ(Main()->TabControlMain->currentWidget(), Main()->TabConversations);
        ASSERT_EQ(Page(), Ecran()->TabMessages);
        EXPECT_TRUE(Ecran()->LayoutInfosCoordonnees->isVisibleTo(Ecran()));
        EXPECT_EQ(Ecran()->TextDFCI2->text(), Dfci);
        Envoie(ATexte);
        EXPECT_FALSE(Ecran()->LayoutInfosCoordonnees->isVisibleTo(Ecran()));

        const QJsonObject Envoye = AttendEnvoi(ATexte);
        const TMessageDecode D = DecodeMessage(Envoye.value("message").toString());
        ASSERT_TRUE(D.Coordonnees) << Envoye.value("message").toString().toStdString();
        EXPECT_EQ(D.Coordonnees->mt(), ATexte);
        EXPECT_EQ(D.Coordonnees->com(), QStringLiteral("30100 Alès"));
        EXPECT_EQ(D.Coordonnees->dfci(), Dfci);
        EXPECT_DOUBLE_EQ(D.Coordonnees->lat(), Lat);
        EXPECT_DOUBLE_EQ(D.Coordonnees->long_(), Lng);
        TFrameChat* Propre = AttendBulle(Envoye);
        ASSERT_NE(Propre, nullptr);
        EXPECT_NE(Propre->Coordonnees(), nullptr);
    }

    // The drawer's forms: "Point de situation" filled and validated goes
    // out as a form and shows as one.
    void EnvoieUnFormulaire(const QString& AAdresse)
    {
        Clique(Ecran()->btMultiView1);
        Clique(Ecran()->btMasques);
        QListWidget& Masques = *Ecran()->lvMasqueDeSaisie;
        const auto Items = Masques.findItems(QStringLiteral("Point de situation"), Qt::MatchExactly);
        ASSERT_EQ(Items.size(), 1);
        Clique(Masques, Items.front());
        ASSERT_EQ(Page(), Ecran()->TabMasque);
        TFrameMasqueDeSaisie* Saisie = Ecran()->FrameMasqueDeSaisie;
        ASSERT_NE(Saisie, nullptr);
        bool Rempli = false;
        for (TFrameChampsBase* F : Saisie->ListFrames())
            if (F->Champ()->libelle == QStringLiteral("Adresse")) {
                auto* Champ = qobject_cast<TFrameChampsString*>(F);
                ASSERT_NE(Champ, nullptr);
                QTest::keyClicks(Champ->Edit1, AAdresse);
                Rempli = true;
            }
        ASSERT_TRUE(Rempli);
        Clique(Saisie->findChild<QAbstractButton*>("btValiderSaisieMasque"));
        ASSERT_EQ(Page(), Ecran()->TabMessages);

        QJsonObject Envoye;
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (const QJsonObject& O : MessagesServeurDe(KMoi))
                    if (O.value("message").toString().startsWith("jsonms:"))
                        Envoye = O;
                return !Envoye.isEmpty();
            },
            10000 * KLent));
        const QJsonObject Json = QJsonDocument::fromJson(Envoye.value("message").toString().mid(7).toUtf8()).object();
        EXPECT_EQ(Json.value("idmasquedesaisie").toInt(), 1);
        EXPECT_EQ(Json.value("idappareils").toInt(), KMoi);
        bool Adresse = false;
        for (const QJsonValue& C : Json.value("champs").toArray())
            Adresse |= C.toObject().value("nom") == "adresse" && C.toObject().value("valeur") == AAdresse;
        EXPECT_TRUE(Adresse) << Envoye.value("message").toString().toStdString();
        TFrameChat* Propre = AttendBulle(Envoye);
        ASSERT_NE(Propre, nullptr);
        EXPECT_NE(Propre->MasqueJSON(), nullptr);
    }

    // "Nouvelle conversation", two recipients ticked, a title, "Démarrer":
    // the server makes it; the next poll brings its row. Returns its id.
    int DemarreUneConversation(int ADestinataire1, int ADestinataire2, const QString& ATitre)
    {
        RetourALaListe();
        Clique(Ecran()->btNouvelleConversation);
        EXPECT_EQ(Page(), Ecran()->TabDestinataires);
        QListWidget& Appareils = *Ecran()->lvAppareils;
        for (int Id : {ADestinataire1, ADestinataire2})
            for (int i = 0; i < Appareils.count(); ++i)
                if (Appareils.item(i)->data(TFrameConversations::RoleTag).toInt() == Id)
                    Clique(Appareils, Appareils.item(i));
        EXPECT_EQ(Ecran()->Destinataires(), QStringLiteral("%1,%2").arg(ADestinataire1).arg(ADestinataire2));
        QTest::keyClicks(Ecran()->EditTitre, ATitre);
        Clique(Ecran()->btDemarrerConversation);
        EXPECT_EQ(Page(), Ecran()->TabListeConversations);
        // Asked off the UI thread; the button waits for the answer.
        EXPECT_FALSE(Ecran()->btDemarrerConversation->isEnabled());
        EXPECT_TRUE(WaitUntil([&] { return !Ecran()->CreationEnCours(); }, 10000 * KLent));

        const QJsonObject Cree = Server->Store().Table(QStringLiteral("conversations")).last().toObject();
        EXPECT_EQ(Cree.value("titre").toString(), ATitre);
        EXPECT_EQ(Cree.value("idappareils").toInt(), KMoi);
        const int Id = Cree.value("idconversation").toInt();
        EXPECT_EQ(ParticipantsServeur(Id), (QList<int>{KMoi, ADestinataire1, ADestinataire2}));
        EXPECT_TRUE(WaitUntil([&] { return Ligne(ATitre) != nullptr; }, 10000 * KLent));
        EXPECT_TRUE(ListeDeLaPlusRecente());
        if (TLbiConversation* Rangee = Ligne(ATitre)) {
            EXPECT_EQ(Rangee->FrameConversationLbi()->TextDestinataires->text(),
                      QStringLiteral("PC Colonne Cévennes,CCF Alès 1,CCF Anduze 1"));
        }
        return Id;
    }

    // With the conversation open, another device posts three messages: three
    // notifications, three unread bubbles on the left.
    void UnAutreAppareilEnvoieTroisMessages(int AConversation, const QStringList& ATextes)
    {
        OuvreLaConversation(KTitreNouvelle, 0);
        const int Avant = Notifications.Notified().size();
        std::vector<qint32> Ids;
        for (const QString& T : ATextes)
            Ids.push_back(Server->PostMessage(105, AConversation, T));
        ASSERT_TRUE(WaitUntil([&] { return NombreDeBulles() == 3; }, 10000 * KLent)) << NombreDeBulles();
        ASSERT_TRUE(WaitUntil([&] { return Notifications.Notified().size() >= Avant + 3; }, 5000 * KLent));
        QStringList Attendu;
        for (const QString& T : ATextes)
            Attendu << QStringLiteral("CCF Anduze 1 | ") + T;
        EXPECT_EQ(Annonces().mid(Avant), Attendu);
        for (qint32 Id : Ids) {
            ASSERT_NE(Bulle(Id), nullptr) << Id;
            EXPECT_EQ(Bulle(Id)->ChatPosition(), TChatPosition::cpLeft);
            TFrameChat* F = Bulle(Id)->FrameChat();
            EXPECT_TRUE(F->IndicateurNonLu->isVisibleTo(F));
            EXPECT_EQ(F->TextGauche->text(), QStringLiteral("CCF Anduze 1"));
        }
        EXPECT_TRUE(WaitUntil([&] { return BadgeConversation() == "3"; }, 5000 * KLent)) << BadgeConversation().toStdString();
    }

    // Picking yesterday brings yesterday's conversation and announces its two
    // messages, and nothing that was announced already; back to today.
    void ChangeLaDate()
    {
        RetourALaListe();
        const int Avant = Notifications.Notified().size();
        Ecran()->DatePickerConversation->setDate(QDate::currentDate().addDays(-1));
        ASSERT_TRUE(WaitUntil([&] { return ListeVue().contains(KTitreVeille + ": 2"); }, 10000 * KLent))
            << ListeVue().join(" / ").toStdString();
        EXPECT_EQ(Lignes().size(), 4u);
        EXPECT_TRUE(ListeDeLaPlusRecente());
        ASSERT_TRUE(WaitUntil([&] { return Notifications.Notified().size() >= Avant + 2; }, 5000 * KLent));
        AttendDeuxPassages();   // nothing more comes
        EXPECT_EQ(Annonces().mid(Avant),
                  (QStringList{QStringLiteral("CCF Démo 1 | Message de démonstration"),
                               QStringLiteral("PC Démo | Reçu \"5 sur 5\"")}));

        Ecran()->DatePickerConversation->setDate(QDate::currentDate());
        ASSERT_TRUE(WaitUntil([&] { return Lignes().size() == 3u && !Ligne(KTitreVeille); }, 10000 * KLent))
            << ListeVue().join(" / ").toStdString();
    }

    // ---- Small waits ------------------------------------------------------------------------

    // The server's message of this device whose text (or position text) is ATexte.
    QJsonObject AttendEnvoi(const QString& ATexte)
    {
        QJsonObject Trouve;
        int Nombre = 0;
        WaitUntil(
            [&] {
                Nombre = 0;
                for (const QJsonObject& O : MessagesServeurDe(KMoi)) {
                    const QString Texte = O.value("message").toString();
                    const TMessageDecode D = DecodeMessage(Texte);
                    if ((D.Coordonnees ? D.Coordonnees->mt() : Texte) == ATexte) {
                        Trouve = O;
                        ++Nombre;
                    }
                }
                return Nombre > 0 && Ecran()->EnvoisEnAttente() == 0;
            },
            10000 * KLent);
        EXPECT_EQ(Nombre, 1) << ATexte.toStdString();
        return Trouve;
    }
    // The own bubble of a sent message, once shown.
    TFrameChat* AttendBulle(const QJsonObject& AEnvoye)
    {
        const qint32 Id = AEnvoye.value("idconversation_messages").toInt();
        if (!WaitUntil([&] { return Bulle(Id) != nullptr; }, 10000 * KLent))
            return nullptr;
        EXPECT_EQ(Bulle(Id)->ChatPosition(), TChatPosition::cpRight);
        EXPECT_EQ(Bulle(Id)->FrameChat()->Texte(), AEnvoye.value("message").toString());
        return Bulle(Id)->FrameChat();
    }
};

// What the operator saw before closing, to find it again after the restart.
struct TEtatVu {
    QStringList Liste;
    QString Badge;
    QStringList Annonces;
    QString MessagesEnCache;
    QString NonLusEnCache;
};

TEST_F(OperatorDay, ADayOfWorkThenARestartForTheSameDevice)
{
    QElapsedTimer Chrono;
    Chrono.start();
    DemarreProgramme();
    SeConnecte();
    ChoisitLAppareil();
    MetAJour();
    VoitLesConversationsDuJour();
    if (HasFatalFailure())
        return;

    const QString Question = QStringLiteral("Besoin d'eau au point 12 ?");
    const qint32 IdQuestion = UneQuestionArrive(KRochebelle, Question);
    OuvreLaConversation(KTitreRochebelle, 6);
    // The open conversation's badge: its unread messages, once the question
    // is counted among them.
    EXPECT_TRUE(WaitUntil([&] { return BadgeConversation() == "4"; }, 5000 * KLent)) << BadgeConversation().toStdString();
    LitLeMessage(IdQuestion, "3");
    RepondAuMessage(IdQuestion, Question, QStringLiteral("Citerne en route, arrivée dans 10 min"));
    EnvoieUnePositionChoisieSurLaCarte(QStringLiteral("Point de transit des engins"));
    EnvoieUnFormulaire(QStringLiteral("Chemin de Rochebelle"));
    EXPECT_EQ(NombreDeBulles(), 9);
    if (HasFatalFailure())
        return;

    const int Nouvelle = DemarreUneConversation(101, 105, KTitreNouvelle);
    UnAutreAppareilEnvoieTroisMessages(
        Nouvelle, {QStringLiteral("Feu fixé à 14 h"), QStringLiteral("Reprise possible côté est"),
                   QStringLiteral("Demande d'un groupe d'intervention")});
    ChangeLaDate();
    if (HasFatalFailure())
        return;

    // The day as the operator leaves it.
    const QStringList ListeDuSoir{KTitreNouvelle + ": 3", KTitreCevennes + ": 2", KTitreRochebelle + ": 3"};
    ASSERT_TRUE(WaitUntil([&] { return ListeVue().size() == 3 && BadgeTotal() == "8"; }, 5000 * KLent))
        << ListeVue().join(" / ").toStdString() << " total " << BadgeTotal().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return BadgeLanceur() == "8"; }, 5000 * KLent)) << BadgeLanceur().toStdString();
    const QStringList ListeVueLeSoir = ListeVue();
    EXPECT_EQ(QSet<QString>(ListeVueLeSoir.begin(), ListeVueLeSoir.end()),
              QSet<QString>(ListeDuSoir.begin(), ListeDuSoir.end()));
    const TEtatVu Soir{ListeVue(), BadgeTotal(), Annonces(),
                       Cache("select group_concat(idconversation_messages) from conversation_messages").value(0),
                       Cache("select group_concat(idconversation_messages) from conversation_messages where nonlu=1").value(0)};
    EXPECT_EQ(Soir.Annonces.size(), 7);
    const qint64 DureeJournee = Chrono.elapsed();
    FermeProgramme();

    // ---- The next start, same device, same folder ----------------------------------------
    const size_t DebutLog = Server->Log().size();
    Chrono.restart();
    DemarreProgramme();
    SeConnecte();
    ChoisitLAppareil();
    // The tables loaded in the morning are not offered again; only the one
    // the program does not know is, and the operator leaves it for later.
    ASSERT_TRUE(WaitUntil([&] { return Page() == Ecran()->TabMaj; }, 10000 * KLent));
    ASSERT_EQ(Ecran()->CheckedListBox->count(), 1);
    EXPECT_EQ(Ecran()->CheckedListBox->item(0)->text(), QStringLiteral("zones_interdites ????"));
    Clique(Ecran()->findChild<QPushButton*>("btPlustard"));
    EXPECT_EQ(Page(), Ecran()->TabListeConversations);
    // The list is the evening's, from the cache: it shows once the first
    // poll's counts and its conversation load have been answered (the
    // screen's counters start empty), and every conversation load answered
    // by then asked only from the cache's newest conversation of the day on
    // (asked again to check that the server holds the cache's history).
    ASSERT_TRUE(WaitUntil([&] { return ListeVue() == Soir.Liste; }, 10000 * KLent))
        << ListeVue().join(" / ").toStdString();
    const qint64 DureeListe = Chrono.elapsed();
    const auto LogListe = Server->Log();
    int ListesDuServeur = 0;
    for (size_t i = DebutLog; i < LogListe.size(); ++i)
        if (LogListe[i].Target.contains(QStringLiteral("/Conversations?"))) {
            ++ListesDuServeur;
            EXPECT_EQ(LogListe[i].Status, 200) << LogListe[i].Line().toStdString();
            EXPECT_TRUE(LogListe[i].Target.contains(QStringLiteral("idConversation=%1&").arg(Nouvelle - 1)))
                << LogListe[i].Line().toStdString();
        }
    EXPECT_GE(ListesDuServeur, 1);
    ASSERT_TRUE(WaitUntil([&] { return BadgeTotal() == Soir.Badge; }, 5000 * KLent)) << BadgeTotal().toStdString();
    ASSERT_TRUE(AttendPassages(3));
    EXPECT_EQ(BadgeLanceur(), Soir.Badge);

    // Nothing announced twice, nothing wiped, nothing fetched again.
    EXPECT_EQ(Annonces(), Soir.Annonces);
    EXPECT_EQ(Cache("select group_concat(idconversation_messages) from conversation_messages").value(0),
              Soir.MessagesEnCache);
    EXPECT_EQ(Cache("select group_concat(idconversation_messages) from conversation_messages where nonlu=1").value(0),
              Soir.NonLusEnCache);
    for (const char* Operation : {"appareils_sdis", "Masquedesaisie", "Champssaisie", "ElementsChoix",
                                  "messages_raccourcis", "pelicandromes", "participants_conversation"})
        EXPECT_EQ(Requetes(QString::fromLatin1(Operation), DebutLog), 0) << Operation;
    const QStringList Chargements = Cibles(QStringLiteral("Conversations"), DebutLog);
    ASSERT_FALSE(Chargements.isEmpty());
    EXPECT_TRUE(Chargements.front().contains(QStringLiteral("idConversation=%1&").arg(Nouvelle - 1)))
        << Chargements.front().toStdString();

    // The morning's conversation is there as it was left.
    OuvreLaConversation(KTitreRochebelle, 9);
    EXPECT_TRUE(WaitUntil([&] { return BadgeConversation() == "3"; }, 5000 * KLent)) << BadgeConversation().toStdString();
    FermeProgramme();

    std::cout << "day: " << DureeJournee << " ms; restart to the list: " << DureeListe << " ms" << std::endl;
}

// What the server's tools find at a position, written as the map page shows
// it: the texts of one place.
struct TLieu {
    QString Commune, LieuDit, Dfci;
};
TLieu LieuSelonLeServeur(double ALat, double ALng)
{
    const std::shared_ptr<TDravoConnexion> Cnx = GetConnexion(TInstanceOwnership::None, true);
    TLieu L;
    if (const auto C = Cnx->DravoToolService().GetCommune(ALat, ALng)) {
        L.Commune = C->code_postaux() + QLatin1Char(' ') + C->nom_commune();
        if (!C->LieuxDit().isEmpty())
            L.LieuDit = QStringLiteral("%1 ~%2 m").arg(C->LieuxDit()).arg(C->DistanceLieuxDit());
    }
    if (const auto D = Cnx->DravoToolService().GetDFCI(ALat, ALng))
        L.Dfci = D->coordonneesDFCI();
    return L;
}

TEST_F(OperatorDay, APositionMessageDescribesOnePlace)
{
    // A commune and a lieu-dit of Alès that the server knows without a position.
    Server->Store().WithTables([](dravo::testserver::Tables& T) {
        T.Append(QStringLiteral("communes"),
                 QJsonObject{{"codeinsee", "30998"}, {"nom_commune", "Saint-Ailleurs"}, {"code_postaux", "30998"},
                             {"numero_departement", "30"}});
        T.Append(QStringLiteral("lieux_dits"),
                 QJsonObject{{"idtoponymie", 98}, {"codeinsee", "30007"}, {"graphie", "Aven perdu"},
                             {"idnaturetopo", 2}, {"naturetopo", "Lieu-dit habité"}});
    });
    DemarreProgramme();
    SeConnecte();
    ChoisitLAppareil();
    MetAJour();
    // The whole list first: a row tapped while the other still arrives may
    // have moved under the finger.
    const QStringList Liste{KTitreCevennes + ": 2", KTitreRochebelle + ": 3"};
    ASSERT_TRUE(WaitUntil([&] { return ListeVue() == Liste; }, 20000 * KLent)) << ListeVue().join(" / ").toStdString();
    OuvreLaConversation(KTitreRochebelle, 5);
    if (HasFatalFailure())
        return;

    const auto Faute = [&](const char* AOperation, dravo::testserver::FaultKind AKind, int ADelaiMs = 0) {
        dravo::testserver::Fault F;
        F.Operation = QString::fromLatin1(AOperation);
        F.Kind = AKind;
        F.DelayMs = ADelaiMs;
        F.Count = 1;
        Server->AddFault(F);
    };
    // A click on Alès, its look-ups, then AAvant and a click on Saint-Privat.
    const auto DAlesASaintPrivat = [&](const std::function<void()>& AAvant) {
        OuvreLaCarte();
        CliqueSurLaCarte(KAlesLat, KAlesLng);
        ASSERT_TRUE(AttendLaCarte());
        AAvant();
        CliqueSurLaCarte(KPrivatLat, KPrivatLng);
    };
    using dravo::testserver::FaultKind;
    const struct {
        const char* Cas;
        std::function<void()> Etapes;   // from the open conversation to the map page showing the place
        double Lat, Lng;                // the place that goes out (to within a click)
        bool SansCommune, SansDfci;     // a failed look-up: its texts go out empty
    } Cas[] = {
        {"un clic puis Envoyer",
         [&] {
             OuvreLaCarte();
             CliqueSurLaCarte(KAlesLat, KAlesLng);
         },
         KAlesLat, KAlesLng, false, false},
        {"deux clics, Envoyer pressé avant les réponses du second",
         [&] {
             DAlesASaintPrivat([&] {
                 Faute("GetCommune", FaultKind::Delay, 700);
                 Faute("GetDFCI", FaultKind::Delay, 700);
             });
             // The press does nothing while Saint-Privat is looked up.
             EXPECT_FALSE(Main()->btEnvoyerCoordonnees->isEnabled());
             QTest::mouseClick(Main()->btEnvoyerCoordonnees, Qt::LeftButton);
             EXPECT_EQ(Main()->TabControlMain->currentWidget(), Main()->TabCarte);
             EXPECT_FALSE(Ecran()->LayoutInfosCoordonnees->isVisibleTo(Ecran()));
         },
         KPrivatLat, KPrivatLng, false, false},
        {"contour en échec",
         [&] { DAlesASaintPrivat([&] { Faute("GetContoursCommune", FaultKind::Status); }); },
         KPrivatLat, KPrivatLng, false, false},
        {"commune en échec",
         [&] { DAlesASaintPrivat([&] { Faute("GetCommune", FaultKind::Malformed); }); },
         KPrivatLat, KPrivatLng, true, false},
        {"DFCI en échec",
         [&] { DAlesASaintPrivat([&] { Faute("GetDFCI", FaultKind::Status); }); },
         KPrivatLat, KPrivatLng, false, true},
        {"Voir la position puis Envoyer",
         [&] {
             OuvreLaCarte();
             CliqueSurLaCarte(KPrivatLat, KPrivatLng);
             ASSERT_TRUE(AttendLaCarte());
             Clique(Main()->Button1);
             VoitLaPosition(KMessagePosition);
         },
         KPositionLat, KPositionLng, false, false},
        {"une ligne sans coordonnées",
         [&] {
             OuvreLaCarte();
             CliqueSurLaCarte(KAlesLat, KAlesLng);
             ASSERT_TRUE(AttendLaCarte());
             // The commune search lists the commune without a position greyed:
             // neither a double click nor Ok chooses it.
             Clique(Main()->FrameCarteDravo->btRecherche);
             auto* Communes = Main()->findChild<TFrameRechercheCommune*>();
             ASSERT_NE(Communes, nullptr);
             QTest::keyClicks(Communes->Edit1, "Ailleurs");
             QTest::keyClick(Communes->Edit1, Qt::Key_Return);
             ASSERT_TRUE(WaitUntil(
                 [&] { return Communes->StringGrid1->isEnabled() && Communes->StringGrid1->rowCount() == 1; },
                 10000 * KLent))
                 << Communes->StringGrid1->rowCount();
             QCoreApplication::processEvents();
             const QRect Cellule = Communes->StringGrid1->visualItemRect(Communes->StringGrid1->item(0, 1));
             QTest::mouseDClick(Communes->StringGrid1->viewport(), Qt::LeftButton, {}, Cellule.center());
             QTest::mouseClick(Communes->btValidePhoto, Qt::LeftButton);
             EXPECT_FALSE(Communes->Repondu());
             Clique(Communes->Button2);
             // The same for the lieu-dit without a position.
             ASSERT_TRUE(WaitUntil([&] { return !Main()->findChild<TFrameRecherche*>(); }, 3000 * KLent));
             Clique(Main()->FrameCarteDravo->btLieuxDits);
             auto* Lieux = Main()->findChild<TFrameRechercheLieuxDits*>();
             ASSERT_NE(Lieux, nullptr);
             ASSERT_TRUE(WaitUntil([&] { return !Lieux->Timer2->isActive() && !Lieux->AniIndicator1->Enabled(); },
                                   10000 * KLent));
             QListWidgetItem* Aven = Lieux->ListView1->findItems(QStringLiteral("Aven perdu"), Qt::MatchExactly).value(0);
             ASSERT_NE(Aven, nullptr);
             QTest::mouseClick(Lieux->ListView1->viewport(), Qt::LeftButton, {},
                               Lieux->ListView1->visualItemRect(Aven).center());
             EXPECT_FALSE(Lieux->Repondu());
             Clique(Lieux->Button2);
             ASSERT_TRUE(WaitUntil([&] { return !Main()->findChild<TFrameRecherche*>(); }, 3000 * KLent));
         },
         KAlesLat, KAlesLng, false, false},
    };
    for (const auto& C : Cas) {
        SCOPED_TRACE(C.Cas);
        Server->ClearFaults();
        C.Etapes();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(AttendLaCarte());
        Server->ClearFaults();

        const QString Texte = QStringLiteral("Cas : ") + QString::fromUtf8(C.Cas);
        Clique(Main()->btEnvoyerCoordonnees);
        ASSERT_EQ(Main()->TabControlMain->currentWidget(), Main()->TabConversations);
        ASSERT_TRUE(Ecran()->LayoutInfosCoordonnees->isVisibleTo(Ecran()));
        Envoie(Texte);
        const TMessageDecode D = DecodeMessage(AttendEnvoi(Texte).value("message").toString());
        ASSERT_TRUE(D.Coordonnees);

        // The place: where the operator clicked or asked to see.
        const TMessageCoordonnes& P = *D.Coordonnees;
        EXPECT_NEAR(P.lat(), C.Lat, 0.001);
        EXPECT_NEAR(P.long_(), C.Lng, 0.001);
        // Its texts: those of that same place, empty for a failed look-up.
        const TLieu L = LieuSelonLeServeur(P.lat(), P.long_());
        ASSERT_FALSE(L.Commune.isEmpty());
        ASSERT_FALSE(L.Dfci.isEmpty());
        EXPECT_EQ(P.com(), C.SansCommune ? QString() : L.Commune);
        EXPECT_EQ(P.ld(), C.SansCommune ? QString() : L.LieuDit);
        EXPECT_EQ(P.dfci(), C.SansDfci ? QString() : L.Dfci);
        EXPECT_EQ(P.mt(), Texte);
    }
}

}  // namespace
