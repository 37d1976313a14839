// The program on an operator's desktop: the keyboard alone takes the
// operator from the login to a sent message and to a sent form; every text of
// every page reads (contrast measured on grabs of the real pages); a screen
// reader finds each form editor by its field's label, each conversation row
// with its text and a press action, and no internal page name; dates are
// French whatever the system's locale.
#include "OperatorDayFixture.h"

#include "Contraste.h"
#include "TCoordonnees.h"
#include "TDelegueLigneDetail.h"
#include "TFrameChampsBase.h"
#include "TFrameChampsString.h"
#include "TFrameMasqueDeSaisie.h"
#include "TListeChamps.h"
#include "TFrameCarteDravo.h"
#include "TTileMap.h"
#include "TFrameRechercheCommune.h"
#include "TFrameRechercheLieuxDits.h"
#include "TMapButton.h"

#include <QAccessible>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QJsonDocument>
#include <QLineEdit>
#include <QLocale>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

namespace {

constexpr int KMoi = 104;   // "PC Colonne Cévennes", SDIS du Gard
const QString KTitreRochebelle = QStringLiteral("Feu de forêt Rochebelle");

// What a screen reader reads as a widget's name.
QString NomLu(QObject* AObjet)
{
    QAccessibleInterface* I = QAccessible::queryAccessibleInterface(AObjet);
    return I ? I->text(QAccessible::Name) : QString();
}

// Every node of the accessibility tree under AInterface.
void Noeuds(QAccessibleInterface* AInterface, QList<QAccessibleInterface*>& ANoeuds, int AProfondeur = 0)
{
    if (!AInterface || AProfondeur > 60)
        return;
    ANoeuds << AInterface;
    for (int i = 0; i < AInterface->childCount(); ++i)
        Noeuds(AInterface->child(i), ANoeuds, AProfondeur + 1);
}

class PosteOperateur : public OperatorDayFixture {
protected:
    void TearDown() override
    {
        OperatorDayFixture::TearDown();
        QLocale::setDefault(FLocaleAvant);
    }

    void Demarre()
    {
        DemarreProgramme();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }

    static QWidget* Focus() { return QApplication::focusWidget(); }
    static QString Nom(const QWidget* AWidget)
    {
        return AWidget ? AWidget->objectName() + QStringLiteral(" (") + AWidget->metaObject()->className() +
                             QStringLiteral(")")
                       : QStringLiteral("(no focus)");
    }
    // One key, as the operator presses it, to the widget that has the focus.
    void Touche(int AKey)
    {
        QWidget* Cible = Focus() ? Focus() : Form.get();
        QTest::keyClick(Cible, Qt::Key(AKey));
        QCoreApplication::processEvents();
    }
    // A place where Tab may stop: shown, enabled, named for a screen reader,
    // never a tab list.
    static bool ArretValide(QWidget* AWidget, QString& APourquoi)
    {
        if (!AWidget)
            APourquoi = QStringLiteral("no focus");
        else if (!AWidget->isVisible())
            APourquoi = QStringLiteral("hidden");
        else if (!AWidget->isEnabled())
            APourquoi = QStringLiteral("disabled");
        else if (qobject_cast<QTabBar*>(AWidget))
            APourquoi = QStringLiteral("a tab list");
        else if (NomLu(AWidget).trimmed().isEmpty())
            APourquoi = QStringLiteral("no name");
        else
            return true;
        return false;
    }
    // Presses Tab until AEstCible holds for the focus; every stop on the way
    // is a valid one. The stops, for messages.
    bool TabJusqua(const std::function<bool(QWidget*)>& AEstCible, int AMax = 60)
    {
        FArrets.clear();
        for (int i = 0; i < AMax; ++i) {
            if (Focus() && AEstCible(Focus()))
                return true;
            Touche(Qt::Key_Tab);
            QString Pourquoi;
            FArrets << Nom(Focus());
            if (!ArretValide(Focus(), Pourquoi)) {
                ADD_FAILURE() << "Tab stopped on " << Nom(Focus()).toStdString() << ": " << Pourquoi.toStdString()
                              << "\nstops: " << FArrets.join(QStringLiteral(", ")).toStdString();
                return false;
            }
        }
        ADD_FAILURE() << "never reached; stops: " << FArrets.join(QStringLiteral(", ")).toStdString();
        return false;
    }
    bool TabJusqua(QWidget* ACible) { return TabJusqua([ACible](QWidget* W) { return W == ACible; }); }
    QString Arrets() const { return FArrets.join(QStringLiteral(", ")); }

    void Grab(const char* ANom)
    {
        Form->grab().save(QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(ANom) + ".png"));
    }

    // ---- The walk, keys only -----------------------------------------------------

    void ConnexionAuClavier()
    {
        ASSERT_EQ(Main()->TabControlMain->currentWidget(), Main()->TabSelectionUtilisateur);
        ASSERT_TRUE(TabJusqua(Main()->btOk));
        Touche(Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&] { return Main()->ListesEnCours() == 0 &&
                                           Main()->TabControlMain->currentWidget() == Main()->TabSelectionExpediteur; },
                              10000 * KLent));
        // The page shown has the focus on its first list.
        EXPECT_EQ(Focus(), Main()->cbSdis) << Nom(Focus()).toStdString();
        ChoisitAuClavier(Main()->cbSdis, QStringLiteral("SDIS du Gard"));
        ASSERT_TRUE(TabJusqua(Main()->ComboBox1));
        ChoisitAuClavier(Main()->ComboBox1, QStringLiteral("104 PC Colonne Céven"));
        ASSERT_TRUE(TabJusqua(Main()->btChargerInfos));
        Touche(Qt::Key_Return);
        ASSERT_NE(Ecran(), nullptr);
        Ecran()->SetPauseRefresh(KPauseRefresh);
    }
    // Down (or Up) on the focused combo until it shows ATexte.
    void ChoisitAuClavier(QComboBox* ACombo, const QString& ATexte)
    {
        ASSERT_EQ(Focus(), ACombo);
        for (int i = 0; i < ACombo->count() && ACombo->currentText() != ATexte; ++i) {
            Touche(ACombo->findText(ATexte) > ACombo->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
            ASSERT_TRUE(WaitUntil([&] { return Main()->ListesEnCours() == 0; }, 10000 * KLent));
        }
        ASSERT_EQ(ACombo->currentText(), ATexte);
    }

    // The same start with the mouse: login, SDIS, device, update, list.
    void DemarreALaSouris()
    {
        Demarre();
        Clique(Main()->btOk);
        ASSERT_TRUE(WaitUntil([&] { return Main()->ListesEnCours() == 0 && Main()->cbSdis->count() > 0; },
                              10000 * KLent));
        Choisit(Main()->cbSdis, QStringLiteral("SDIS du Gard"));
        ASSERT_TRUE(WaitUntil([&] { return Main()->ListesEnCours() == 0; }, 10000 * KLent));
        Choisit(Main()->ComboBox1, QStringLiteral("104 PC Colonne Céven"));
        Clique(Main()->btChargerInfos);
        ASSERT_NE(Ecran(), nullptr);
        Ecran()->SetPauseRefresh(KPauseRefresh);
        ASSERT_TRUE(WaitUntil([&] { return Page() == Ecran()->TabMaj; }, 20000 * KLent));
        Clique(Ecran()->btMaj);
        ASSERT_TRUE(WaitUntil([&] { return Page() == Ecran()->TabListeConversations; }, 30000 * KLent));
        ASSERT_TRUE(WaitUntil([&] { return Ligne(KTitreRochebelle) != nullptr; }, 20000 * KLent));
    }

    void MiseAJourAuClavier()
    {
        ASSERT_TRUE(WaitUntil([&] { return Page() == Ecran()->TabMaj; }, 20000 * KLent));
        Grab("ClavierMaj");
        // Both actions of the page are reached, "Plus tard" first.
        ASSERT_TRUE(TabJusqua(Ecran()->btPlustard)) << Arrets().toStdString();
        ASSERT_TRUE(TabJusqua(Ecran()->btMaj)) << Arrets().toStdString();
        Touche(Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&] { return Page() == Ecran()->TabListeConversations; }, 30000 * KLent));
        ASSERT_TRUE(WaitUntil([&] { return Ligne(KTitreRochebelle) != nullptr; }, 20000 * KLent));
    }

    // Tab reaches the rows as one stop; Down goes to the row asked for.
    void OuvreAuClavier(const QString& ATitre)
    {
        ASSERT_TRUE(TabJusqua([&](QWidget* W) { return qobject_cast<TLbiConversation*>(W) != nullptr; }))
            << Arrets().toStdString();
        for (int i = 0; i < 10 && Focus() != Ligne(ATitre); ++i)
            Touche(Qt::Key_Down);
        ASSERT_EQ(Focus(), Ligne(ATitre)) << Nom(Focus()).toStdString();
        Grab("ClavierListe");
        Touche(Qt::Key_Return);
        ASSERT_EQ(Page(), Ecran()->TabMessages);
        ASSERT_TRUE(WaitUntil([&] { return NombreDeBulles() > 0; }, 5000 * KLent));
    }

    QJsonObject AttendMessageServeur(const std::function<bool(const QString&)>& ALeMessage)
    {
        QJsonObject Trouve;
        WaitUntil(
            [&] {
                for (const QJsonObject& O : MessagesServeurDe(KMoi))
                    if (ALeMessage(O.value("message").toString()))
                        Trouve = O;
                return !Trouve.isEmpty();
            },
            10000 * KLent);
        return Trouve;
    }

    QStringList FArrets;
    QLocale FLocaleAvant;
};

TEST_F(PosteOperateur, FromTheLoginToASentMessageAndASentFormWithKeysOnly)
{
    ASSERT_NO_FATAL_FAILURE(Demarre());
    ASSERT_NO_FATAL_FAILURE(ConnexionAuClavier());
    ASSERT_NO_FATAL_FAILURE(MiseAJourAuClavier());
    ASSERT_NO_FATAL_FAILURE(OuvreAuClavier(KTitreRochebelle));

    // The memo: typed into, then Tab goes on to "Envoyer" (no tab typed),
    // and Return sends.
    ASSERT_TRUE(TabJusqua(Ecran()->MemoChat2)) << Arrets().toStdString();
    QTest::keyClicks(Ecran()->MemoChat2, QStringLiteral("Message au clavier"));
    Touche(Qt::Key_Tab);
    EXPECT_EQ(Focus(), Ecran()->btEnvoiMessage) << Nom(Focus()).toStdString();
    EXPECT_EQ(Ecran()->MemoChat2->toPlainText(), QStringLiteral("Message au clavier"));
    Touche(Qt::Key_Return);
    EXPECT_TRUE(Ecran()->MemoChat2->toPlainText().isEmpty());
    EXPECT_FALSE(AttendMessageServeur([](const QString& M) { return M == QStringLiteral("Message au clavier"); })
                     .isEmpty());

    // An answer: the bubbles are one Tab stop (the newest first), Up goes to
    // an older one, Return shows its menu, "Répondre" is reached with Tab.
    TListBox* Bulles = Ecran()->FrameListeChat->lbChat;
    const auto BulleEnvoyee = [&]() -> TLbiChat* {
        for (int i = 0; i < Bulles->Count(); ++i) {
            auto* B = static_cast<TLbiChat*>(Bulles->ListItems(i));
            if (B->FrameChat()->Texte() == QStringLiteral("Message au clavier"))
                return B;
        }
        return nullptr;
    };
    ASSERT_TRUE(WaitUntil([&] { return BulleEnvoyee() != nullptr; }, 10000 * KLent));
    QAccessibleInterface* IBulle = QAccessible::queryAccessibleInterface(BulleEnvoyee());
    ASSERT_NE(IBulle, nullptr);
    EXPECT_TRUE(IBulle->text(QAccessible::Name).contains(QStringLiteral("Message au clavier")))
        << IBulle->text(QAccessible::Name).toStdString();
    ASSERT_TRUE(TabJusqua([](QWidget* W) { return qobject_cast<TLbiChat*>(W) != nullptr; })) << Arrets().toStdString();
    EXPECT_EQ(Focus(), Bulles->ListItems(Bulles->Count() - 1)) << "not the newest bubble";
    // Up to the newest message of another device.
    for (int i = 0; i < 10 && qobject_cast<TLbiChat*>(Focus()) &&
                    static_cast<TLbiChat*>(Focus())->ChatPosition() != TChatPosition::cpLeft;
         ++i)
        Touche(Qt::Key_Up);
    auto* Question = qobject_cast<TLbiChat*>(Focus());
    ASSERT_NE(Question, nullptr);
    ASSERT_EQ(Question->ChatPosition(), TChatPosition::cpLeft);
    // Return opens its menu, with the focus on "Répondre" (reading it may
    // start a load that closes the menu: Return again, as an operator would).
    for (int i = 0; i < 5 && Focus() != Ecran()->btReponseA; ++i) {
        Question->setFocus();
        Touche(Qt::Key_Return);
        WaitUntil([&] { return Ecran()->btReponseA->isVisible(); }, 300 * KLent);
    }
    ASSERT_EQ(Focus(), Ecran()->btReponseA) << Nom(Focus()).toStdString();
    Touche(Qt::Key_Return);
    ASSERT_TRUE(Ecran()->LayoutReponseA->isVisible());
    const qint32 IdQuestion = Question->FrameChat()->idMessage();
    ASSERT_TRUE(TabJusqua(Ecran()->MemoChat2)) << Arrets().toStdString();
    QTest::keyClicks(Ecran()->MemoChat2, QStringLiteral("Reponse au clavier"));
    Touche(Qt::Key_Tab);
    EXPECT_EQ(Focus(), Ecran()->btEnvoiMessage) << Nom(Focus()).toStdString();
    Touche(Qt::Key_Space);
    const QJsonObject Reponse =
        AttendMessageServeur([](const QString& M) { return M == QStringLiteral("Reponse au clavier"); });
    ASSERT_FALSE(Reponse.isEmpty());
    EXPECT_EQ(Reponse.value("reponsea").toInt(), IdQuestion);

    // The drawer, its forms, "Point de situation".
    ASSERT_TRUE(TabJusqua(Ecran()->btMultiView1)) << Arrets().toStdString();
    Touche(Qt::Key_Return);
    ASSERT_TRUE(Ecran()->MultiView1->isVisible());
    ASSERT_TRUE(TabJusqua(Ecran()->btMasques)) << Arrets().toStdString();
    Touche(Qt::Key_Space);
    EXPECT_EQ(Focus(), Ecran()->lvMasqueDeSaisie) << Nom(Focus()).toStdString();
    for (int i = 0; i < 5 && Ecran()->lvMasqueDeSaisie->currentItem()->text() != QStringLiteral("Point de situation"); ++i)
        Touche(Qt::Key_Down);
    Touche(Qt::Key_Return);
    ASSERT_EQ(Page(), Ecran()->TabMasque);
    TFrameMasqueDeSaisie* Saisie = Ecran()->FrameMasqueDeSaisie;
    ASSERT_NE(Saisie, nullptr);
    const QList<TFrameChampsBase*> Editeurs = Saisie->ListFrames();
    ASSERT_GE(Editeurs.size(), 7);
    Grab("ClavierFormulaire");

    // The first field has the focus; Tab goes through the fields in the
    // form's order, each at least once.
    const auto EditeurDe = [&](QWidget* W) {
        for (int i = 0; i < Editeurs.size(); ++i)
            if (Editeurs[i]->isAncestorOf(W))
                return i;
        return -1;
    };
    ASSERT_EQ(EditeurDe(Focus()), 0) << Nom(Focus()).toStdString();
    QTest::keyClicks(Focus(), QStringLiteral("Route de Rochebelle"));
    QList<int> Ordre{0};
    for (int i = 0; i < 40 && Ordre.last() < Editeurs.size() - 1; ++i) {
        Touche(Qt::Key_Tab);
        QString Pourquoi;
        ASSERT_TRUE(ArretValide(Focus(), Pourquoi)) << Nom(Focus()).toStdString() << ": " << Pourquoi.toStdString();
        const int E = EditeurDe(Focus());
        ASSERT_GE(E, Ordre.last()) << "from field " << Ordre.last() << " to " << Nom(Focus()).toStdString();
        if (E != Ordre.last())
            Ordre << E;
    }
    QList<int> Tous;
    for (int i = 0; i < Editeurs.size(); ++i)
        Tous << i;
    EXPECT_EQ(Ordre, Tous);

    // Validated from the keyboard: the form goes out.
    ASSERT_TRUE(TabJusqua(Saisie->btValiderSaisieMasque)) << Arrets().toStdString();
    Touche(Qt::Key_Return);
    ASSERT_EQ(Page(), Ecran()->TabMessages);
    const QJsonObject Formulaire = AttendMessageServeur([](const QString& M) { return M.startsWith("jsonms:"); });
    ASSERT_FALSE(Formulaire.isEmpty());
    const QJsonObject Json =
        QJsonDocument::fromJson(Formulaire.value("message").toString().mid(7).toUtf8()).object();
    bool Adresse = false;
    for (const QJsonValue& C : Json.value("champs").toArray())
        Adresse |= C.toObject().value("nom") == "adresse" && C.toObject().value("valeur") == "Route de Rochebelle";
    EXPECT_TRUE(Adresse) << Formulaire.value("message").toString().toStdString();
}

TEST_F(PosteOperateur, TheMapButtonsAreReachedWithTab)
{
    ASSERT_NO_FATAL_FAILURE(Demarre());
    ASSERT_NO_FATAL_FAILURE(ConnexionAuClavier());
    ASSERT_NO_FATAL_FAILURE(MiseAJourAuClavier());
    ASSERT_NO_FATAL_FAILURE(OuvreAuClavier(KTitreRochebelle));
    ASSERT_TRUE(TabJusqua(Ecran()->btMultiView1)) << Arrets().toStdString();
    Touche(Qt::Key_Return);
    ASSERT_TRUE(TabJusqua(Ecran()->btEnvoyerCoordonnees)) << Arrets().toStdString();
    Touche(Qt::Key_Return);
    ASSERT_EQ(Main()->TabControlMain->currentWidget(), Main()->TabCarte);
    // Every button of the map frame is a Tab stop, with a name.
    const QList<TMapButton*> Boutons = Main()->TabCarte->findChildren<TMapButton*>();
    ASSERT_FALSE(Boutons.isEmpty());
    int Atteints = 0;
    for (TMapButton* B : Boutons) {
        if (!B->isVisible() || !B->isEnabled())
            continue;
        ++Atteints;
        SCOPED_TRACE(B->objectName().toStdString());
        EXPECT_TRUE(TabJusqua(B)) << Arrets().toStdString();
        EXPECT_FALSE(NomLu(B).isEmpty());
    }
    EXPECT_GE(Atteints, 4);

    // The commune search, keys only: opened on the focus, Return searches,
    // Tab reaches the results and leaves them, Return chooses.
    TFrameCarteDravo* Carte = Main()->FrameCarteDravo;
    ASSERT_TRUE(TabJusqua(Carte->btRecherche)) << Arrets().toStdString();
    Touche(Qt::Key_Return);
    auto* Commune = Main()->findChild<TFrameRechercheCommune*>();
    ASSERT_NE(Commune, nullptr);
    ASSERT_EQ(Focus(), Commune->Edit1) << Nom(Focus()).toStdString();
    QTest::keyClicks(Commune->Edit1, QStringLiteral("Al"));
    Commune->Edit1->insert(QStringLiteral("ès"));   // as an input method enters it
    Touche(Qt::Key_Return);
    ASSERT_TRUE(WaitUntil([&] { return Commune->StringGrid1->isEnabled() && Commune->StringGrid1->rowCount() == 2; },
                          10000 * KLent));
    ASSERT_TRUE(TabJusqua(Commune->StringGrid1)) << Arrets().toStdString();
    // Tab leaves the grid for the next control, and the controls it reaches
    // are the overlay's: nothing behind the veil.
    Touche(Qt::Key_Tab);
    EXPECT_EQ(Focus(), Commune->btValidePhoto) << Nom(Focus()).toStdString();
    for (int i = 0; i < 6; ++i) {
        Touche(Qt::Key_Tab);
        EXPECT_TRUE(Commune->isAncestorOf(Focus())) << Nom(Focus()).toStdString();
    }
    ASSERT_TRUE(TabJusqua(Commune->StringGrid1)) << Arrets().toStdString();
    Touche(Qt::Key_Return);   // Alès, the current row
    EXPECT_DOUBLE_EQ(Main()->Map()->Latitude(), 44.125);
    EXPECT_EQ(Focus(), Carte->btRecherche) << Nom(Focus()).toStdString();
    ASSERT_TRUE(WaitUntil([&] { return Carte->btLieuxDits->isEnabled(); }, 10000 * KLent));

    // The lieu-dit search: its search box has the focus, Tab reaches the
    // list once loaded, Down and Return choose; Escape cancels a second one.
    ASSERT_TRUE(TabJusqua(Carte->btLieuxDits)) << Arrets().toStdString();
    Touche(Qt::Key_Return);
    auto* Lieux = Main()->findChild<TFrameRechercheLieuxDits*>();
    ASSERT_NE(Lieux, nullptr);
    EXPECT_EQ(Focus(), Lieux->ListView1Recherche) << Nom(Focus()).toStdString();
    ASSERT_TRUE(WaitUntil([&] { return Lieux->ListView1->isEnabled() && Lieux->ListView1->count() > 0; },
                          10000 * KLent));
    ASSERT_TRUE(TabJusqua(Lieux->ListView1)) << Arrets().toStdString();
    for (int i = 0; i < 10 && Lieux->ListView1->currentItem()->text() != QStringLiteral("Tamaris"); ++i)
        Touche(Qt::Key_Down);
    Touche(Qt::Key_Return);
    EXPECT_DOUBLE_EQ(Main()->PositionCourante->Latitude(), 44.123);
    // Back on the map page (its lieu-dit button waits for the new place's
    // commune), never left in the overlay that goes.
    EXPECT_TRUE(Main()->TabCarte->isAncestorOf(Focus()) && !Lieux->isAncestorOf(Focus())) << Nom(Focus()).toStdString();
    ASSERT_TRUE(WaitUntil([&] { return Main()->findChild<TFrameRechercheLieuxDits*>() == nullptr; }, 5000 * KLent));
    ASSERT_TRUE(WaitUntil([&] { return Carte->btLieuxDits->isEnabled(); }, 10000 * KLent));
    ASSERT_TRUE(TabJusqua(Carte->btLieuxDits)) << Arrets().toStdString();
    Touche(Qt::Key_Return);
    Lieux = Main()->findChild<TFrameRechercheLieuxDits*>();
    ASSERT_NE(Lieux, nullptr);
    Touche(Qt::Key_Escape);
    EXPECT_TRUE(Lieux->Repondu());
    EXPECT_DOUBLE_EQ(Main()->PositionCourante->Latitude(), 44.123);
    EXPECT_EQ(Focus(), Carte->btLieuxDits) << Nom(Focus()).toStdString();
}

// ---- Contrast of the texts of each page ----------------------------------------

TEST_F(PosteOperateur, EveryTextOfEveryPageReads)
{
    ASSERT_NO_FATAL_FAILURE(DemarreALaSouris());
    ASSERT_TRUE(WaitUntil([&] { return BadgeTotal() != "-"; }, 10000 * KLent));

    struct TTexte {
        const char* Page;
        const char* Texte;
        std::function<QWidget*()> Widget;
    };
    const auto Rangee = [&]() { return Ligne(KTitreRochebelle)->FrameConversationLbi(); };
    const auto Mesure = [&](const TTexte& T) {
        SCOPED_TRACE(std::string(T.Page) + ": " + T.Texte);
        QWidget* W = T.Widget();
        ASSERT_NE(W, nullptr);
        ASSERT_TRUE(W->isVisible());
        int Encre = 0;
        const double C = ContrasteDuTexte(Form.get(), W, &Encre);
        EXPECT_GT(Encre, 5) << "no text drawn";
        EXPECT_GE(C, 4.5);
    };

    // A selected row's text: white on the selection colour.
    const auto MesureLigne = [&](const char* APage, QAbstractItemView* AVue, const QModelIndex& ALigne) {
        SCOPED_TRACE(std::string(APage) + ": selected row");
        ASSERT_TRUE(AVue->selectionModel()->isSelected(ALigne));
        int Encre = 0;
        EXPECT_GE(ContrasteDeLaCellule(AVue, ALigne, &Encre), 4.5);
        EXPECT_GT(Encre, 5) << "no text drawn";
    };
    // A focus mark, reached with Tab as the operator reaches it: against
    // what was there, at least a line around half the control at 3:1.
    const auto MesureMarque = [&](const char* APage, QWidget* AControle) {
        SCOPED_TRACE(std::string(APage) + ": focus mark of " + AControle->objectName().toStdString());
        // Back on a page, the focus may already be where the operator left
        // it: the mark is measured against the control without it.
        if (AControle->hasFocus())
            AControle->clearFocus();
        ASSERT_FALSE(AControle->hasFocus());
        const QRect Zone(AControle->mapTo(Form.get(), QPoint(0, 0)), AControle->size());
        const QImage Sans = Form->grab(Zone).toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_TRUE(TabJusqua(AControle)) << Arrets().toStdString();
        const QImage Avec = Form->grab(Zone).toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_GE(PixelsDeLaMarque(Avec, Sans), AControle->width() + AControle->height());
    };

    // The conversation list: title, participants, date, time, row badge,
    // total badge, status strip.
    const TTexte Liste[] = {
        {"list", "device name", [&] { return static_cast<QWidget*>(Ecran()->TextNom); }},
        {"list", "total badge", [&] { return static_cast<QWidget*>(Ecran()->TextQTOT); }},
        {"list", "row title", [&] { return static_cast<QWidget*>(Rangee()->TextTitre); }},
        {"list", "row participants", [&] { return static_cast<QWidget*>(Rangee()->TextDestinataires); }},
        {"list", "row time", [&] { return static_cast<QWidget*>(Rangee()->TextHeure); }},
        {"list", "row badge", [&] { return static_cast<QWidget*>(Rangee()->TextQ); }},
        {"list", "byte counters", [&] { return static_cast<QWidget*>(Ecran()->TextData); }},
    };
    // The counters of a poll have reached the row (its badge shows).
    ASSERT_TRUE(WaitUntil(
        [&] {
            return !Ecran()->TextData->text().isEmpty() && Ligne(KTitreRochebelle) &&
                   Rangee()->TextQ->isVisible();
        },
        10000 * KLent));
    Grab("ContrasteListe");
    for (const TTexte& T : Liste)
        Mesure(T);

    // The error strip, when a poll fails.
    dravo::testserver::Fault F;
    F.Operation = QStringLiteral("stats_conversations");
    F.Kind = dravo::testserver::FaultKind::Status;
    F.Status = 503;
    F.Count = 1000;
    Server->AddFault(F);
    ASSERT_TRUE(WaitUntil([&] { return !Ecran()->TextErreur->text().isEmpty(); }, 10000 * KLent));
    Grab("ContrasteErreur");
    Mesure({"list", "error strip", [&] { return static_cast<QWidget*>(Ecran()->TextErreur); }});
    Server->ClearFaults();

    // New conversation: each recipient's device id, drawn at the right of
    // its row (grabbed with and without the ids).
    QTest::mouseClick(Ecran()->btNouvelleConversation, Qt::LeftButton);
    ASSERT_EQ(Page(), Ecran()->TabDestinataires);
    QCoreApplication::processEvents();
    Grab("ContrasteDestinataires");
    {
        SCOPED_TRACE("recipients: device ids");
        QListWidget* L = Ecran()->lvAppareils;
        ASSERT_GT(L->count(), 0);
        const QRect Zone = TDelegueLigneDetail::RectDetail(L->visualItemRect(L->item(0)));
        const QImage Avec = L->viewport()->grab(Zone).toImage().convertToFormat(QImage::Format_RGB32);
        const QVariant Id = L->item(0)->data(TFrameConversations::RoleDetail);
        L->item(0)->setData(TFrameConversations::RoleDetail, QString());
        const QImage Sans = L->viewport()->grab(Zone).toImage().convertToFormat(QImage::Format_RGB32);
        L->item(0)->setData(TFrameConversations::RoleDetail, Id);
        int Encre = 0;
        EXPECT_GE(ContrasteDesGrabs(Avec, Sans, &Encre), 4.5);
        EXPECT_GT(Encre, 5);
    }
    {
        // A recipient tapped: its row selected.
        QListWidget* L = Ecran()->lvAppareils;
        Clique(*L, L->item(0));
        MesureLigne("recipients", L, L->model()->index(0, 0));
        Clique(*L, L->item(0));
    }
    MesureMarque("recipients", Ecran()->btRetourListe);
    MesureMarque("recipients", Ecran()->EditTitre);
    RetourALaListe();
    // The rows are one Tab stop: the row that holds it.
    for (int i = 0; i < Ecran()->lbConversations->Count(); ++i)
        if (Ecran()->lbConversations->ListItems(i)->focusPolicy() == Qt::StrongFocus)
            MesureMarque("list", Ecran()->lbConversations->ListItems(i));

    // The date picker's calendar: every day, the day names, the week numbers,
    // the selected day, the weekend, the month bar.
    {
        QDateEdit* Date = Ecran()->DatePickerConversation;
        QCalendarWidget* Calendrier = Date->calendarWidget();
        Date->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Date, Qt::Key_F4);
        ASSERT_TRUE(Calendrier->isVisible());
        QCoreApplication::processEvents();
        Calendrier->grab().save(QDir(QCoreApplication::applicationDirPath()).filePath("ContrasteCalendrier.png"));
        auto* Jours = Calendrier->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        ASSERT_NE(Jours, nullptr);
        int Cellules = 0;
        for (int Ligne = 0; Ligne < Jours->model()->rowCount(); ++Ligne)
            for (int Colonne = 0; Colonne < Jours->model()->columnCount(); ++Colonne) {
                const QModelIndex Cellule = Jours->model()->index(Ligne, Colonne);
                const QString Texte = Cellule.data(Qt::DisplayRole).toString();
                if (Texte.isEmpty())
                    continue;
                ++Cellules;
                SCOPED_TRACE("calendar: \"" + Texte.toStdString() + "\" at " + std::to_string(Ligne) + ", " +
                             std::to_string(Colonne) + (Jours->selectionModel()->isSelected(Cellule) ? " (selected)" : ""));
                int Encre = 0;
                EXPECT_GE(ContrasteSurLeFond(Jours->viewport()->grab(Jours->visualRect(Cellule)).toImage(), &Encre), 4.5);
                EXPECT_GT(Encre, 5);
            }
        EXPECT_GE(Cellules, 42);
        EXPECT_EQ(Jours->selectionModel()->selectedIndexes().size(), 1);
        for (const char* Bouton : {"qt_calendar_monthbutton", "qt_calendar_yearbutton"}) {
            SCOPED_TRACE(std::string("calendar: ") + Bouton);
            auto* B = Calendrier->findChild<QToolButton*>(QString::fromLatin1(Bouton));
            ASSERT_NE(B, nullptr);
            int Encre = 0;
            EXPECT_GE(ContrasteDuTexte(Calendrier, B, &Encre), 4.5);
            EXPECT_GT(Encre, 5);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([&] { return !Calendrier->isVisible(); }, 2000));
    }

    // The form page: each field's label and unit.
    ASSERT_NE(Ligne(KTitreRochebelle), nullptr);
    Tape(Ligne(KTitreRochebelle));
    ASSERT_EQ(Page(), Ecran()->TabMessages);
    MesureMarque("messages", Ecran()->btMultiView1);
    MesureMarque("messages", Ecran()->btRetourListe);
    MesureMarque("messages", Ecran()->MemoChat2);
    Clique(Ecran()->btMultiView1);
    Clique(Ecran()->btMasques);
    const auto Items = Ecran()->lvMasqueDeSaisie->findItems(QStringLiteral("Point de situation"), Qt::MatchExactly);
    ASSERT_EQ(Items.size(), 1);
    // The forms' list, a row selected from the keyboard.
    Ecran()->lvMasqueDeSaisie->setFocus(Qt::TabFocusReason);
    Ecran()->lvMasqueDeSaisie->setCurrentItem(Items.front());
    MesureLigne("forms", Ecran()->lvMasqueDeSaisie, Ecran()->lvMasqueDeSaisie->indexFromItem(Items.front()));
    Clique(*Ecran()->lvMasqueDeSaisie, Items.front());
    ASSERT_EQ(Page(), Ecran()->TabMasque);
    QCoreApplication::processEvents();
    Grab("ContrasteFormulaire");
    int Unites = 0;
    for (TFrameChampsBase* E : Ecran()->FrameMasqueDeSaisie->ListFrames()) {
        if (!E->isVisible())
            continue;   // below the view
        Mesure({"form", "field label", [E] { return static_cast<QWidget*>(E->xTextNomParametre); }});
        if (!E->xtextCommentaire->text().isEmpty() && E->xtextCommentaire->width() > 0) {
            ++Unites;
            Mesure({"form", "field unit", [E] { return static_cast<QWidget*>(E->xtextCommentaire); }});
        }
    }
    EXPECT_GE(Unites, 2);   // "ha", "km/h"
}

// ---- Screen reader ----------------------------------------------------------------

TEST_F(PosteOperateur, AScreenReaderFindsEachFormEditorByItsLabelAndNoInternalPageName)
{
    ASSERT_NO_FATAL_FAILURE(DemarreALaSouris());

    QAccessibleInterface* Racine = QAccessible::queryAccessibleInterface(Form.get());
    ASSERT_NE(Racine, nullptr);
    const QStringList PagesInternes{"TabMaj", "TabListeConversations", "TabMessages", "TabMasque", "TabDestinataires",
                                    "TabSelection", "TabMessagesCourts", "TabMasquedeSaisie", "TabListe",
                                    "TabChoixMultiples"};
    const auto AucunNomInterne = [&] {
        QList<QAccessibleInterface*> Tous;
        Noeuds(Racine, Tous);
        for (QAccessibleInterface* I : Tous)
            EXPECT_FALSE(PagesInternes.contains(I->text(QAccessible::Name)))
                << "read: " << I->text(QAccessible::Name).toStdString();
    };
    AucunNomInterne();

    // A conversation row: its text and a press action, which opens it.
    TLbiConversation* Rangee = Ligne(KTitreRochebelle);
    ASSERT_NE(Rangee, nullptr);
    QAccessibleInterface* IRangee = QAccessible::queryAccessibleInterface(Rangee);
    ASSERT_NE(IRangee, nullptr);
    EXPECT_TRUE(IRangee->text(QAccessible::Name).startsWith(KTitreRochebelle)) << IRangee->text(QAccessible::Name).toStdString();
    ASSERT_NE(IRangee->actionInterface(), nullptr);
    EXPECT_TRUE(IRangee->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    IRangee->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(Page(), Ecran()->TabMessages);

    // The form page: each editor is in the tree, named by its field's label.
    Clique(Ecran()->btMultiView1);
    Clique(Ecran()->btMasques);
    const auto Items = Ecran()->lvMasqueDeSaisie->findItems(QStringLiteral("Point de situation"), Qt::MatchExactly);
    ASSERT_EQ(Items.size(), 1);
    Clique(*Ecran()->lvMasqueDeSaisie, Items.front());
    ASSERT_EQ(Page(), Ecran()->TabMasque);
    QList<QAccessibleInterface*> Tous;
    Noeuds(Racine, Tous);
    QSet<QObject*> DansLArbre;
    for (QAccessibleInterface* I : Tous)
        DansLArbre << I->object();
    const QList<TFrameChampsBase*> Editeurs = Ecran()->FrameMasqueDeSaisie->ListFrames();
    ASSERT_GE(Editeurs.size(), 7);
    for (TFrameChampsBase* E : Editeurs) {
        const QString Libelle = E->Champ()->libelle;
        SCOPED_TRACE(Libelle.toStdString());
        // The controls the operator fills: those Tab reaches.
        int Controles = 0;
        for (QWidget* W : E->findChildren<QWidget*>()) {
            if ((W->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || !W->isVisibleTo(E) || W->focusProxy())
                continue;
            ++Controles;
            EXPECT_TRUE(DansLArbre.contains(W)) << Nom(W).toStdString() << " not in the tree";
            EXPECT_EQ(W->accessibleName(), Libelle) << Nom(W).toStdString();
            QAccessibleInterface* I = QAccessible::queryAccessibleInterface(W);
            ASSERT_NE(I, nullptr);
            // Named by the label, or its label given by the relation (a combo
            // box's name is its current text).
            bool Etiquete = I->text(QAccessible::Name) == Libelle;
            for (const auto& [Autre, Relation] : I->relations(QAccessible::Labelled))
                Etiquete |= Autre->text(QAccessible::Name) == Libelle;
            EXPECT_TRUE(Etiquete) << Nom(W).toStdString() << " read as " << I->text(QAccessible::Name).toStdString();
        }
        EXPECT_GE(Controles, 1);
    }
    // No nameless rows: the list holds the editors, nothing else.
    QAccessibleInterface* IListe = QAccessible::queryAccessibleInterface(Ecran()->FrameMasqueDeSaisie->lbChamps);
    ASSERT_NE(IListe, nullptr);
    for (QAccessibleInterface* I : Tous)
        if (I->role() == QAccessible::ListItem) {
            EXPECT_FALSE(I->text(QAccessible::Name).trimmed().isEmpty())
                << "a nameless list item in " << Nom(qobject_cast<QWidget*>(I->parent() ? I->parent()->object() : nullptr)).toStdString();
        }
    AucunNomInterne();
}

// ---- French whatever the system's locale --------------------------------------------

TEST_F(PosteOperateur, TheDatePickerIsFrenchUnderTheCLocale)
{
    FLocaleAvant = QLocale();
    QLocale::setDefault(QLocale::c());   // as under LANG=C
    ASSERT_NO_FATAL_FAILURE(DemarreALaSouris());
    QDateEdit* Date = Ecran()->DatePickerConversation;
    const QLocale Francais(QLocale::French, QLocale::France);
    EXPECT_EQ(Date->text(), Francais.toString(QDate::currentDate(), QLocale::ShortFormat)) << Date->text().toStdString();
    EXPECT_EQ(Date->calendarWidget()->locale().language(), QLocale::French);
    EXPECT_EQ(Date->calendarWidget()->firstDayOfWeek(), Qt::Monday);
}

} // namespace
