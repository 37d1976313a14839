// The mask entry screen driven like an operator: search, validation, cancel,
// widths, the multiple-choice picker, the eye button, and the errors that an
// unknown type code raises.
#include "EtatLu.h"
#include "MasksTestSupport.h"
#include "TEditOnBoard.h"
#include "TFrameChampsBoolean.h"
#include "TFrameChampsChoix.h"
#include "TFrameChampsChoixMultiple.h"
#include "TFrameChampsHeure.h"
#include "TFrameChampsInteger.h"
#include "TFrameChampsString.h"
#include "TFrameMasqueDeSaisie.h"
#include "TListeChamps.h"
#include "TListEditor.h"
#include "TMasqueDeSaisie.h"
#include "TestSupport.h"
#include "UiGuard.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>
#include <QWheelEvent>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& AText, std::ostream* AOs)
{
    *AOs << '"' << AText.toStdString() << '"';
}

namespace {

const std::vector<ElementDef> Engins = {{"e1", "Camion"}, {"e2", "Engin"}, {"e3", "Autre"},
                                        {"e4", "Echelle"}, {"e5", "VSAV"}};

class MasqueDeSaisie : public ::testing::Test {
protected:
    void SetUp() override
    {
        Masque.nom = QStringLiteral("Bilan");
        Masque.idmasquedesaisie = 3;
        Masque.identifiant = QStringLiteral("BIL");
    }

    TChampsSaisie& Ajoute(const QString& ANom, const QString& AType, const QString& ALibelle, bool AObligatoire = false,
                          const std::vector<ElementDef>& AElements = {})
    {
        auto c = Champ(ANom, AType, {}, AElements, ALibelle);
        c->obligatoire = AObligatoire;
        return *Masque.ListeChampsSaisie().Add(std::move(c));
    }

    // Makes the screen as the conversations screen does, counting its events.
    void Ouvre()
    {
        Ecran = std::make_unique<TFrameMasqueDeSaisie>();
        Ecran->resize(700, 800);
        Ecran->show();
        Ecran->SetMasqueSaisie(&Masque);
        Ecran->OuvreChamps(QString());
        Ecran->SetOnValidationSaisie([this](QObject* s) {
            EXPECT_EQ(s, Ecran.get());
            ++Validations;
        });
        Ecran->SetOnAnnulationSaisie([this](QObject* s) {
            EXPECT_EQ(s, Ecran.get());
            ++Annulations;
        });
    }

    template <class T = QWidget>
    T* Composant(const char* ANom) const
    {
        auto* w = Ecran->findChild<T*>(QString::fromLatin1(ANom));
        EXPECT_NE(w, nullptr) << ANom;
        return w;
    }

    QStringList Libelles() const
    {
        QStringList l;
        for (auto* f : Ecran->ListFrames())
            l << f->Champ()->libelle;
        return l;
    }

    template <class T>
    T* Editeur(const QString& ALibelle) const
    {
        for (auto* f : Ecran->ListFrames())
            if (f->Champ()->libelle == ALibelle)
                return qobject_cast<T*>(f);
        return nullptr;
    }

    void Cherche(const QString& ATexte)
    {
        auto* edit = Composant<TEditOnBoard>("EditRechercheParam");
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, ATexte);
    }

    void Clique(const char* ABouton) { QTest::mouseClick(Composant<QToolButton>(ABouton), Qt::LeftButton); }

    void Tape(QLineEdit* AEdit, const QString& ATexte)
    {
        ASSERT_NE(AEdit, nullptr);
        AEdit->selectAll();
        QTest::keyClick(AEdit, Qt::Key_Delete);
        QTest::keyClicks(AEdit, ATexte);
    }

    // The texts of the error boxes open on screen.
    // The texts of the error boxes shown, each reduced to the error's own
    // text (the part between the parentheses of the operator's sentence).
    static QStringList BoitesErreur()
    {
        QStringList textes;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()
                                                           && box->objectName() == QStringLiteral("MessageErreur")) {
                const QString t = box->text();
                const qsizetype debut = t.indexOf(QLatin1Char('('));
                textes << (debut >= 0 && t.endsWith(QStringLiteral(").")) ? t.mid(debut + 1, t.size() - debut - 3) : t);
            }
        return textes;
    }

    QString MessageAffiche() const
    {
        QMessageBox* box = Ecran->MessageValidation();
        return box && box->isVisible() ? box->text() : QString();
    }

    TMasqueDeSaisie Masque;
    std::unique_ptr<TFrameMasqueDeSaisie> Ecran;
    int Validations = 0;
    int Annulations = 0;
};

TEST_F(MasqueDeSaisie, ComponentTreeAndStartState)
{
    Ajoute("nom", "s", "Nom");
    Ouvre();
    EXPECT_EQ(Interface_parametres, static_cast<IMasqueDeSaisie*>(Ecran.get()));
    auto* tabs = Composant<QTabWidget>("TabControl1");
    EXPECT_EQ(tabs->currentWidget(), Composant("TabListe"));
    EXPECT_EQ(tabs->tabText(0), "TabListe");
    EXPECT_EQ(tabs->tabText(1), "TabChoixMultiples");
    EXPECT_EQ(Composant<QLabel>("TextMasque")->text(), "Bilan");
    EXPECT_EQ(Composant<QLabel>("TextSelection")->text(), "MASQUE");
    EXPECT_EQ(Composant<QLineEdit>("EditRechercheParam")->placeholderText(), "entrez le nom du paramétre");
    EXPECT_EQ(Composant("Layout2")->height(), 41);
    EXPECT_EQ(Composant("Layout1")->height(), 50);
    EXPECT_EQ(Composant("btAnnulerSaisieMasque")->width(), 80);
    EXPECT_EQ(Composant("btValiderSaisieMasque")->width(), 80);
    EXPECT_EQ(Composant("btVisibilite")->width(), 40);
    EXPECT_TRUE(Composant("btVisibilite")->isVisible());
    EXPECT_EQ(Composant("lvChoix")->minimumWidth(), 341);
    EXPECT_EQ(Composant("lvChoix")->maximumWidth(), 341);
    EXPECT_FALSE(Composant("ImageChecked")->isVisibleTo(Ecran.get()));
    EXPECT_FALSE(Composant("ImageUnchecked")->isVisibleTo(Ecran.get()));
    EXPECT_FALSE(Ecran->TousVisibles());
    EXPECT_FALSE(Ecran->GetBoolIsSwitch());
    EXPECT_EQ(Ecran->GetDropDownKind(), TDropDownKind::Custom);
    EXPECT_EQ(Ecran->GetImageList("any"), nullptr);
    // One row per editor, 60 high, then the room of 20 empty rows.
    auto* lb = Composant<TListeChamps>("lbChamps");
    ASSERT_EQ(lb->Count(), 1);
    EXPECT_EQ(lb->Rangee(0)->height(), 60);
    EXPECT_EQ(lb->Rangee(0), Ecran->ListFrames().at(0));
    EXPECT_EQ(lb->HauteurEspace(), 20 * 60);
}

TEST_F(MasqueDeSaisie, EachTypeCodeGetsItsEditor)
{
    struct Cas {
        const char* Code;
        const char* ClasseAttendue;
    };
    const Cas cas[] = {{"s", "TFrameChampsString"},    {"s4", "TFrameChampsString"}, {"b", "TFrameChampsBoolean"},
                       {"h", "TFrameChampsHeure"},     {"t", "TFrameChampsHeure"},   {"i", "TFrameChampsInteger"},
                       {"f", "TFrameChampsFloat"},     {"c", "TFrameChampsChoix"},   {"cm", "TFrameChampsChoixMultiple"},
                       {"h_photo", nullptr}};
    for (const Cas& c : cas)
        Ajoute(QStringLiteral("n_%1").arg(c.Code), c.Code, QStringLiteral("L %1").arg(c.Code), false, Engins);
    Ouvre();
    int i = 0;
    for (const Cas& c : cas) {
        if (!c.ClasseAttendue)
            continue;
        ASSERT_LT(i, Ecran->ListFrames().size());
        EXPECT_STREQ(Ecran->ListFrames().at(i)->metaObject()->className(), c.ClasseAttendue) << c.Code;
        ++i;
    }
    EXPECT_EQ(i, Ecran->ListFrames().size());
    EXPECT_EQ(qobject_cast<TFrameChampsString*>(Ecran->ListFrames().at(1))->Edit1->echoMode(), QLineEdit::Password);
    EXPECT_EQ(qobject_cast<TFrameChampsString*>(Ecran->ListFrames().at(0))->Edit1->echoMode(), QLineEdit::Normal);
}

TEST_F(MasqueDeSaisie, SearchShowsTheFieldsWhoseLabelContainsTheText)
{
    Ajoute("v1", "s", "Victimes");
    Ajoute("v2", "s", "victimes");
    Ajoute("b", "i", "Blessés");
    Ouvre();
    struct Cas {
        const char* Texte;
        QStringList Attendus;
    };
    for (const Cas& c : {Cas{"Vict", {"Victimes"}}, Cas{"", {"Victimes", "victimes", "Blessés"}},
                         Cas{"imes", {"Victimes", "victimes"}}, Cas{"zz", {}}}) {
        SCOPED_TRACE(c.Texte);
        Cherche(c.Texte);
        EXPECT_EQ(Libelles(), c.Attendus);
        EXPECT_EQ(Composant<TListeChamps>("lbChamps")->Count(), c.Attendus.size());
    }
}

TEST_F(MasqueDeSaisie, UnknownTypeCodeFailsOnlyWhenShownAndTheScreenStaysUsable)
{
    Ajoute("nom", "s", "Nom");
    Ajoute("vent", "x", "Vent");
    Ajoute("cap", "i", "Cap");
    Ajoute("houle", "y", "Houle");
    auto ouvre = [this] {
        Ecran = std::make_unique<TFrameMasqueDeSaisie>();
        Ecran->SetMasqueSaisie(&Masque);
        Ecran->OuvreChamps(QString());
    };
    try {
        ouvre();
        FAIL() << "an unknown type code must raise";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "x Inconnu champvent");
    }
    // The rows made before it stay, without the empty room.
    EXPECT_EQ(Libelles(), QStringList{"Nom"});
    EXPECT_EQ(Composant<TListeChamps>("lbChamps")->Count(), 1);
    EXPECT_EQ(Composant<TListeChamps>("lbChamps")->HauteurEspace(), 0);

    // Hidden by the search text: no error.
    Ecran->show();
    Cherche("Ca");
    EXPECT_EQ(Libelles(), QStringList{"Cap"});
    EXPECT_EQ(Composant<TListeChamps>("lbChamps")->Count(), 1);
    EXPECT_EQ(Composant<TListeChamps>("lbChamps")->HauteurEspace(), 20 * 60);

    // Shown again by the search text: the operator was told when the form
    // opened; the failure is neither raised into the event loop nor shown
    // again.
    Cherche("");
    EXPECT_EQ(BoitesErreur(), QStringList());
    EXPECT_EQ(Libelles(), QStringList{"Nom"});

    // Another unknown field is shown once, in a box that does not block,
    // whatever is typed after it; and the screen goes on.
    Cherche("Houle");
    ASSERT_EQ(BoitesErreur(), QStringList{"y Inconnu champhoule"});
    EXPECT_FALSE(LastGuardUiMessageBox()->isModal());
    LastGuardUiMessageBox()->close();
    Cherche("Nom");
    EXPECT_EQ(Libelles(), QStringList{"Nom"});
}

TEST_F(MasqueDeSaisie, AnUnknownTypeCodeOpensOneBoxNotOnePerKeystroke)
{
    Ajoute("vent", "x", "Vent");
    Ajoute("cap", "i", "Cap");
    // Opened as the conversations screen opens it: the failure is shown.
    Ecran = std::make_unique<TFrameMasqueDeSaisie>();
    Ecran->resize(700, 500);
    Ecran->show();
    Ecran->SetMasqueSaisie(&Masque);
    EXPECT_FALSE(GuardUi(QStringLiteral("Saisie"), [this] { Ecran->OuvreChamps(QString()); }, Ecran.get()));
    EXPECT_EQ(BoitesErreur(), QStringList{"x Inconnu champvent"});
    // Typing the field's name letter by letter rebuilds the rows each time.
    QTest::keyClicks(Composant<TEditOnBoard>("EditRechercheParam"), QStringLiteral("Vent"));
    EXPECT_EQ(BoitesErreur(), QStringList{"x Inconnu champvent"});
    // Erasing it shows the other fields.
    Cherche("C");
    EXPECT_EQ(Libelles(), QStringList{"Cap"});
}

TEST_F(MasqueDeSaisie, ANumberFieldWithoutANumberIsRefusedByNameNeverSentAsZero)
{
    struct Cas {
        const char* Cas;
        const char* Type;
        bool Obligatoire;
        const char* Tape;   // nullptr: left untouched
    };
    const Cas cas[] = {
        {"2.5 in an integer", "i", false, "2.5"},
        {"1O (a letter O) in an integer", "i", false, "1O"},
        {"1O (a letter O) in a decimal", "f", false, "1O"},
        {"mandatory decimal left untouched", "f", true, nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Cas);
        Masque.ListeChampsSaisie().Clear();
        Ajoute("nom", "s", "Nom");
        TChampsSaisie& champ = Ajoute("mesure", c.Type, "Surface brûlée", c.Obligatoire);
        Validations = 0;
        Ouvre();
        if (c.Tape)
            Tape(Ecran->ListFrames().at(1)->findChild<QLineEdit*>(QStringLiteral("Edit1")), QString::fromUtf8(c.Tape));
        Clique("btValiderSaisieMasque");
        EXPECT_EQ(MessageAffiche(), "Le champ Surface brûlée n'est pas renseigné ou non valide");
        EXPECT_EQ(Validations, 0);
        EXPECT_EQ(champ.valeur(), QString());
        Ecran.reset();
    }
}

TEST_F(MasqueDeSaisie, TheWheelScrollsTheFormAndChangesAChoiceOnlyOnceItHasTheFocus)
{
    Ajoute("engin", "c", "Engin", false, Engins).Setvaleur(QStringLiteral("e2"));
    Ajoute("heure", "h", "Heure d'arrivée").Setvaleur(QStringLiteral("07:45"));
    for (int i = 0; i < 12; ++i)
        Ajoute(QStringLiteral("n%1").arg(i), "s", QStringLiteral("Note %1").arg(i));
    Ouvre();
    Ecran->resize(700, 450);
    QApplication::processEvents();
    auto* liste = Composant<TListeChamps>("lbChamps");
    auto* combo = Editeur<TFrameChampsChoix>("Engin")->ComboBox1;
    auto* heure = Editeur<TFrameChampsHeure>("Heure d'arrivée")->TimeEdit1;
    // One notch of the wheel with the pointer over AControle, as the window
    // system delivers it (a wheel event that does not come from the window
    // system is never passed on to the parents).
    const auto Molette = [](QWidget* AControle) {
        const QPointF ici = AControle->rect().center();
        QWheelEvent ev(ici, AControle->mapToGlobal(ici), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&ev);
        qApp->notify(AControle, &ev);
    };

    // The pointer over a choice or a time while the operator scrolls.
    for (QWidget* controle : {static_cast<QWidget*>(combo), static_cast<QWidget*>(heure)}) {
        SCOPED_TRACE(controle->metaObject()->className());
        liste->verticalScrollBar()->setValue(0);
        Molette(controle);
        EXPECT_EQ(combo->currentText(), "Engin");
        EXPECT_EQ(heure->time(), QTime(7, 45));
        EXPECT_FALSE(controle->hasFocus());
        EXPECT_GT(liste->verticalScrollBar()->value(), 0);   // the form scrolled
    }

    // Given the focus, the control takes the wheel.
    liste->verticalScrollBar()->setValue(0);
    combo->setFocus(Qt::TabFocusReason);
    Molette(combo);
    EXPECT_EQ(combo->currentText(), "Autre");
}

TEST_F(MasqueDeSaisie, EveryEditorIsReadWithItsFieldsLabel)
{
    struct Cas {
        const char* Type;
        const char* Libelle;
        const char* Controle;
    };
    const Cas cas[] = {
        {"s", "Nom du témoin", "Edit1"},          {"s4", "Code d'accès", "Edit1"},
        {"b", "Véhicule sur place", "CheckBox1"}, {"h", "Heure d'arrivée", "TimeEdit1"},
        {"i", "Victimes", "Edit1"},               {"f", "Eau & mousse", "Edit1"},
        {"c", "Moyen", "ComboBox1"},              {"cm", "Engins engagés", "ListEditor"},
    };
    int n = 0;
    for (const Cas& c : cas)
        Ajoute(QStringLiteral("champ%1").arg(n++), c.Type, QString::fromUtf8(c.Libelle), false, Engins)
            .Setvaleur(QString::fromUtf8(c.Type) == QStringLiteral("c") ? QStringLiteral("e2") : QString());
    Ouvre();
    ASSERT_EQ(Ecran->ListFrames().size(), int(std::size(cas)));
    for (int i = 0; i < int(std::size(cas)); ++i) {
        const Cas& c = cas[i];
        SCOPED_TRACE(c.Libelle);
        const QString libelle = QString::fromUtf8(c.Libelle);
        TFrameChampsBase* editeur = Ecran->ListFrames().at(i);
        auto* controle = editeur->findChild<QWidget*>(QString::fromLatin1(c.Controle));
        ASSERT_NE(controle, nullptr);
        QAccessibleInterface* lu = QAccessible::queryAccessibleInterface(controle);
        ASSERT_NE(lu, nullptr);
        if (lu->role() == QAccessible::ComboBox) {
            // On Linux a combo box is read by its value ("Engin", the
            // element chosen) and the label it is labelled by.
            EXPECT_EQ(lu->text(QAccessible::Value), "Engin");
            const auto relations = lu->relations(QAccessible::Label);
            ASSERT_EQ(relations.size(), 1);
            EXPECT_EQ(relations.front().first->text(QAccessible::Name), libelle);
        } else {
            EXPECT_EQ(lu->text(QAccessible::Name), libelle);
        }
        // The label itself shows and reads the text as given, "&" included.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(editeur->xTextNomParametre)->text(QAccessible::Name), libelle);
    }
    // A yes/no field shown as a switch is named too.
    auto* oui = qobject_cast<TFrameChampsBoolean*>(Ecran->ListFrames().at(2));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(oui->Switch1)->text(QAccessible::Name), "Véhicule sur place");
    // The extra text of a choice says which field it belongs to.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Editeur<TFrameChampsChoix>("Moyen")->EditExtra)
                  ->text(QAccessible::Name),
              "Précision : Moyen");
}

TEST_F(MasqueDeSaisie, AnAmpersandInALabelIsDrawnAsTyped)
{
    Ajoute("eau", "f", "Eau & mousse");
    Ouvre();
    QLabel* libelle = Ecran->ListFrames().at(0)->xTextNomParametre;
    // The same text on a label that takes no shortcut letter.
    QLabel temoin;
    temoin.setText(QStringLiteral("Eau & mousse"));
    temoin.setFont(libelle->font());
    temoin.setPalette(libelle->palette());
    temoin.setForegroundRole(libelle->foregroundRole());
    temoin.setBackgroundRole(libelle->backgroundRole());
    temoin.setAlignment(libelle->alignment());
    temoin.setWordWrap(libelle->wordWrap());
    temoin.resize(libelle->size());
    EXPECT_EQ(libelle->grab().toImage().convertToFormat(QImage::Format_RGB32),
              temoin.grab().toImage().convertToFormat(QImage::Format_RGB32));
}

TEST_F(MasqueDeSaisie, HiddenMandatoryFieldDoesNotBlockAndIsSentWithItsEarlierValue)
{
    Ajoute("victimes", "i", "Victimes");
    Ajoute("blesses", "s", "Blessés", true);
    Ouvre();
    Cherche("Vict");
    Tape(Editeur<TFrameChampsInteger>("Victimes")->Edit1, "4");
    Clique("btValiderSaisieMasque");
    EXPECT_EQ(Validations, 1);
    EXPECT_EQ(MessageAffiche(), "");
    EXPECT_EQ(Masque.ListeChampsSaisie().Items(0).valeur(), "4");
    EXPECT_EQ(Masque.ListeChampsSaisie().Items(1).valeur(), "");
    const QJsonArray champs = QJsonDocument::fromJson(Masque.toJSON(12).toUtf8()).object().value("champs").toArray();
    ASSERT_EQ(champs.size(), 2);
    EXPECT_EQ(champs[1].toObject().value("nom").toString(), "blesses");
    EXPECT_EQ(champs[1].toObject().value("valeur").toString(), "");
}

TEST_F(MasqueDeSaisie, TypedTextIsLostOnSearchButValidatedFieldsComeBack)
{
    Ajoute("a", "s", "Adresse");
    Ajoute("code", "s4", "Accès");
    Ajoute("o", "s", "Observations", true);
    Ouvre();
    Tape(Editeur<TFrameChampsString>("Adresse")->Edit1, "1 rue Haute");
    Tape(Editeur<TFrameChampsString>("Accès")->Edit1, "B1234");
    // Fails on the third field: the first two are written.
    Clique("btValiderSaisieMasque");
    EXPECT_EQ(MessageAffiche(), "Le champ Observations n'est pas renseigné ou non valide");
    EXPECT_EQ(Validations, 0);
    Tape(Editeur<TFrameChampsString>("Adresse")->Edit1, "2 rue Basse");
    Tape(Editeur<TFrameChampsString>("Observations")->Edit1, "RAS");
    Cherche("s");
    ASSERT_EQ(Libelles(), (QStringList{"Adresse", "Accès", "Observations"}));
    // The typed texts are gone; the validated ones come back, the masked one
    // as the operator's clear text.
    EXPECT_EQ(Editeur<TFrameChampsString>("Adresse")->Edit1->text(), "1 rue Haute");
    EXPECT_EQ(Editeur<TFrameChampsString>("Accès")->Edit1->text(), "B1234");
    EXPECT_EQ(Editeur<TFrameChampsString>("Accès")->Edit1->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Editeur<TFrameChampsString>("Observations")->Edit1->text(), "");
}

TEST_F(MasqueDeSaisie, FailureOnTheThirdRowThenSuccessWritesEveryField)
{
    Ajoute("nom", "s", "Nom");
    Ajoute("nb", "i", "Nombre");
    Ajoute("heure", "h", "Heure", true);
    Ajoute("engin", "c", "Engin", false, Engins);
    Ouvre();
    Tape(Editeur<TFrameChampsString>("Nom")->Edit1, "Dupont");
    Tape(Editeur<TFrameChampsInteger>("Nombre")->Edit1, "7");
    Editeur<TFrameChampsChoix>("Engin")->ComboBox1->setCurrentIndex(1);
    Clique("btValiderSaisieMasque");
    EXPECT_EQ(MessageAffiche(), "Le champ Heure n'est pas renseigné ou non valide");
    QMessageBox* box = Ecran->MessageValidation();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(Validations, 0);
    EXPECT_EQ(Masque.ListeChampsSaisie().Items(0).valeur(), "Dupont");
    EXPECT_EQ(Masque.ListeChampsSaisie().Items(1).valeur(), "7");
    EXPECT_EQ(Masque.ListeChampsSaisie().Items(2).valeur(), "");
    EXPECT_EQ(Masque.ListeChampsSaisie().Items(3).valeur(), "");
    // The screen stays usable behind the box: the operator sets the time.
    auto* t = Editeur<TFrameChampsHeure>("Heure")->TimeEdit1;
    t->setCurrentSection(QDateTimeEdit::HourSection);
    QTest::keyClick(t, Qt::Key_Up);
    Tape(Editeur<TFrameChampsString>("Nom")->Edit1, "Durand");
    Clique("btValiderSaisieMasque");
    EXPECT_EQ(Validations, 1);
    EXPECT_EQ(Masque.ListeChampsSaisie().Items(0).valeur(), "Durand");
    EXPECT_EQ(Masque.ListeChampsSaisie().Items(2).valeur(), Editeur<TFrameChampsHeure>("Heure")->Value());
    EXPECT_EQ(Masque.ListeChampsSaisie().Items(3).valeur(), "e2");
}

TEST_F(MasqueDeSaisie, OnceTheValidationBoxIsReadTheRefusedFieldHasTheFocus)
{
    struct Cas {
        const char* Cas;
        const char* Type;
        bool Obligatoire;
        const char* Tape;   // into the refused field, nullptr: left empty
    };
    const Cas cas[] = {
        {"mandatory text left empty", "s", true, nullptr},
        {"2.5 in an integer", "i", false, "2.5"},
        {"mandatory time left empty", "h", true, nullptr},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Cas);
        Masque.ListeChampsSaisie().Clear();
        Ajoute("nom", "s", "Nom");
        // Below the first screenful: the list scrolls to it.
        for (int i = 0; i < 12; ++i)
            Ajoute(QStringLiteral("n%1").arg(i), "s", QStringLiteral("Note %1").arg(i));
        Ajoute("refuse", c.Type, "Refusé", c.Obligatoire);
        Ouvre();
        Ecran->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Ecran.get()));
        TFrameChampsBase* refuse = Ecran->ListFrames().last();
        if (c.Tape)
            Tape(refuse->findChild<QLineEdit*>(QStringLiteral("Edit1")), QString::fromUtf8(c.Tape));
        auto* valider = Composant<QToolButton>("btValiderSaisieMasque");
        valider->setFocus(Qt::TabFocusReason);
        QTest::keyClick(valider, Qt::Key_Space);
        ASSERT_EQ(MessageAffiche(), "Le champ Refusé n'est pas renseigné ou non valide");
        QMessageBox* box = Ecran->MessageValidation();
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_TRUE(WaitUntil([&] { return !box || !box->isVisible(); }, 2000));
        QWidget* focus = Ecran->focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(refuse->isAncestorOf(focus)) << focus->objectName().toStdString();
        EXPECT_EQ(focus->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
        EXPECT_TRUE(WaitUntil([&] { return !focus->visibleRegion().isEmpty(); }, 2000)) << "scrolled out of sight";
        Ecran.reset();
    }
}

TEST_F(MasqueDeSaisie, EmptyMaskShowsOnlyEmptyRowsAndValidatesAtOnce)
{
    Ouvre();
    EXPECT_EQ(Composant<TListeChamps>("lbChamps")->Count(), 0);
    EXPECT_EQ(Composant<TListeChamps>("lbChamps")->HauteurEspace(), 20 * 60);
    Clique("btValiderSaisieMasque");
    EXPECT_EQ(Validations, 1);
}

TEST_F(MasqueDeSaisie, HiddenTypeGetsNoRowButIsInThePayload)
{
    Ajoute("nom", "s", "Nom");
    Ajoute("photo", "h_photo", "Photo");
    Ouvre();
    EXPECT_EQ(Libelles(), QStringList{"Nom"});
    EXPECT_EQ(Composant<TListeChamps>("lbChamps")->Count(), 1);
    Clique("btValiderSaisieMasque");
    const QJsonObject payload = QJsonDocument::fromJson(Masque.toJSON(12).toUtf8()).object();
    const QJsonArray champs = payload.value("champs").toArray();
    ASSERT_EQ(champs.size(), 2);
    EXPECT_EQ(champs[1].toObject().value("nom").toString(), "photo");
    EXPECT_EQ(champs[1].toObject().value("valeur").toString(), "");
    EXPECT_EQ(payload.value("idmasquedesaisie").toInt(), 3);
}

TEST_F(MasqueDeSaisie, CancelFiresItsEventAndChangesNoField)
{
    Ajoute("nom", "s", "Nom");
    Ouvre();
    Tape(Editeur<TFrameChampsString>("Nom")->Edit1, "Dupont");
    Clique("btAnnulerSaisieMasque");
    EXPECT_EQ(Annulations, 1);
    EXPECT_EQ(Validations, 0);
    EXPECT_EQ(Masque.ListeChampsSaisie().Items(0).valeur(), "");
}

TEST_F(MasqueDeSaisie, EventHandlersMayReleaseTheScreen)
{
    Ajoute("nom", "s", "Nom");
    for (const char* bouton : {"btValiderSaisieMasque", "btAnnulerSaisieMasque"}) {
        SCOPED_TRACE(bouton);
        auto* ecran = new TFrameMasqueDeSaisie();
        QPointer<TFrameMasqueDeSaisie> garde(ecran);
        ecran->show();
        ecran->SetMasqueSaisie(&Masque);
        ecran->OuvreChamps(QString());
        // Released right inside the event, as plainly as a handler can.
        ecran->SetOnValidationSaisie([ecran](QObject*) { delete ecran; });
        ecran->SetOnAnnulationSaisie([ecran](QObject*) { delete ecran; });
        QTest::mouseClick(ecran->findChild<QToolButton*>(bouton), Qt::LeftButton);
        EXPECT_TRUE(garde.isNull());
        EXPECT_EQ(Interface_parametres, nullptr);
    }
}

TEST_F(MasqueDeSaisie, WidthsFollowTheScreenWidth)
{
    struct Cas {
        float Largeur;
        int Gauche;
        int Unite;
    };
    Ajoute("nb", "i", "Nombre");
    Ouvre();
    // At 300 wide the unit text would be -30 wide: it is kept at 0.
    for (const Cas& c : {Cas{1000, 120, 280}, Cas{300, 80, 0}, Cas{600, 80, 40}}) {
        SCOPED_TRACE(c.Largeur);
        Ecran->resize(static_cast<int>(c.Largeur), 600);
        QApplication::processEvents();
        const TFrameChampsBase* f = Ecran->ListFrames().at(0);
        EXPECT_EQ(f->LayoutGauche->width(), c.Gauche);
        EXPECT_EQ(f->xtextCommentaire->width(), c.Unite);
        EXPECT_GE(f->findChild<QLineEdit*>("Edit1")->width(), 100);
    }
    struct Borne {
        float W, Max, Min, Attendu;
    };
    for (const Borne& b : {Borne{800, 600, 250, 600}, Borne{240, 600, 250, 250}, Borne{400, 600, 250, 400},
                           Borne{15, 300, 80, 80}})
        EXPECT_EQ(TFrameMasqueDeSaisie::TailleBorne(b.W, b.Max, b.Min), b.Attendu);
}

TEST_F(MasqueDeSaisie, PickerTicksTheChosenElementsAndSetsTheValue)
{
    Ajoute("engins", "cm", "Engins", false, Engins).Setvaleur("e2");
    Ouvre();
    auto* editeur = Editeur<TFrameChampsChoixMultiple>("Engins");
    ASSERT_NE(editeur, nullptr);
    int changes = 0;
    editeur->SetOnChange([&](QObject*) { ++changes; });
    auto* tabs = Composant<QTabWidget>("TabControl1");
    auto* lv = Composant<QListWidget>("lvChoix");
    auto coches = [lv] {
        QStringList l;
        for (int r = 0; r < lv->count(); ++r)
            if (lv->item(r)->data(TFrameMasqueDeSaisie::RoleCoche).toBool())
                l << lv->item(r)->data(TFrameMasqueDeSaisie::RoleDetail).toString();
        return l;
    };
    auto cliqueLigne = [lv](int r) {
        lv->scrollToItem(lv->item(r));
        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, lv->visualItemRect(lv->item(r)).center());
    };
    // The ticks as a screen reader is told them, one per row.
    auto cochesLues = [lv] {
        QStringList l;
        for (int r = 0; r < lv->count(); ++r)
            l << CocheLue(lv, r);
        return l;
    };
    const QString non = QStringLiteral("not checked");
    const QString oui = QStringLiteral("checked");

    QTest::mouseClick(editeur->ListEditor, Qt::LeftButton);
    EXPECT_EQ(tabs->currentWidget(), Composant("TabChoixMultiples"));
    ASSERT_EQ(lv->count(), 5);
    EXPECT_EQ(lv->item(1)->text(), "Engin");
    EXPECT_EQ(lv->item(1)->data(TFrameMasqueDeSaisie::RoleTag).toInt(), 1);
    EXPECT_EQ(coches(), QStringList{"e2"});
    EXPECT_EQ(cochesLues(), (QStringList{non, oui, non, non, non}));

    // Cancelling changes nothing.
    cliqueLigne(4);
    Clique("btAnnulerSelection");
    EXPECT_EQ(tabs->currentWidget(), Composant("TabListe"));
    EXPECT_EQ(editeur->ListEditor->Count(), 1);

    QTest::mouseClick(editeur->ListEditor, Qt::LeftButton);
    EXPECT_EQ(coches(), QStringList{"e2"});
    cliqueLigne(4);
    EXPECT_EQ(coches(), (QStringList{"e2", "e5"}));
    EXPECT_EQ(cochesLues(), (QStringList{non, oui, non, non, oui}));
    EXPECT_TRUE(Composant("btValiderSelection")->isEnabled());
    Clique("btValiderSelection");
    EXPECT_EQ(tabs->currentWidget(), Composant("TabListe"));
    EXPECT_EQ(editeur->Value(), "e2,e5");
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(editeur->ListEditor->Count(), 2);
    EXPECT_EQ(editeur->ListEditor->Item(1).Text, "e5");
    EXPECT_EQ(editeur->ListEditor->Item(1).Tag, 4);

    // Unticking everything disables the picker's validate button.
    QTest::mouseClick(editeur->ListEditor, Qt::LeftButton);
    cliqueLigne(1);
    cliqueLigne(4);
    EXPECT_TRUE(coches().isEmpty());
    EXPECT_EQ(cochesLues(), QStringList(5, non));
    EXPECT_FALSE(Composant("btValiderSelection")->isEnabled());
    Clique("btAnnulerSelection");

    Clique("btValiderSaisieMasque");
    EXPECT_EQ(Validations, 1);
    EXPECT_EQ(Masque.ListeChampsSaisie().Items(0).valeur(), "e2,e5");
}

TEST_F(MasqueDeSaisie, EyeButtonFlipsItsStateAndPicture)
{
    Ouvre();
    auto* b = Composant<QToolButton>("btVisibilite");
    ASSERT_EQ(Ecran->ImageList1.size(), 2);
    for (bool attendu : {true, false, true}) {
        Clique("btVisibilite");
        EXPECT_EQ(Ecran->TousVisibles(), attendu);
        EXPECT_EQ(b->icon().pixmap(32).toImage(), Ecran->ImageList1.at(attendu ? 1 : 0).toImage());
    }
}

TEST_F(MasqueDeSaisie, RegistrationFollowsTheLastScreenCreated)
{
    auto a = std::make_unique<TFrameMasqueDeSaisie>();
    auto b = std::make_unique<TFrameMasqueDeSaisie>();
    EXPECT_EQ(Interface_parametres, static_cast<IMasqueDeSaisie*>(b.get()));
    a.reset();
    EXPECT_EQ(Interface_parametres, static_cast<IMasqueDeSaisie*>(b.get()));
    b.reset();
    EXPECT_EQ(Interface_parametres, nullptr);
}

// A picture of the screen with one editor of each type, for a person to look
// at: written where MASQUE_GRAB_PNG says.
TEST_F(MasqueDeSaisie, GrabWithOneEditorOfEachType)
{
    Ajoute("nom", "s", "Nom_du_témoin");
    Ajoute("code", "s4", "Code d'accès");
    Ajoute("vehicule", "b", "Véhicule sur place");
    Ajoute("heure", "h", "Heure d'arrivée", true);
    auto& nb = Ajoute("nb", "i", "Victimes");
    nb.unite = QStringLiteral("pers.");
    auto& eau = Ajoute("eau", "f", "Eau & mousse");
    eau.unite = QStringLiteral("m³");
    Ajoute("engin", "c", "Engin", false, Engins).ListeElementsChoix().Items(2).extra = true;
    Ajoute("moyens", "cm", "Engins engagés", false,
           {{"CCF", "Camion-citerne feux de forêt"}, {"DRAG", "Hélicoptère Dragon"}, {"VLHR", "Véhicule léger"}})
        .Setvaleur("DRAG,VLHR");
    Ouvre();
    Ecran->resize(800, 720);
    Tape(Editeur<TFrameChampsString>("Nom_du_témoin")->Edit1, "Martin");
    Tape(Editeur<TFrameChampsString>("Code d'accès")->Edit1, "1234");
    Editeur<TFrameChampsBoolean>("Véhicule sur place")->CheckBox1->setChecked(true);
    Tape(Editeur<TFrameChampsInteger>("Victimes")->Edit1, "3");
    Editeur<TFrameChampsChoix>("Engin")->ComboBox1->setCurrentIndex(2);
    Tape(Editeur<TFrameChampsChoix>("Engin")->EditExtra, "rue Haute");
    QApplication::processEvents();
    const QImage image = Ecran->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QString chemin = qEnvironmentVariable("MASQUE_GRAB_PNG");
    if (!chemin.isEmpty()) {
        EXPECT_TRUE(image.save(chemin));
        // And the picker, opened on the multiple-choice field.
        QTest::mouseClick(Editeur<TFrameChampsChoixMultiple>("Engins engagés")->ListEditor, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_TRUE(Ecran->grab().save(QString(chemin).replace(".png", "-choix.png")));
    }
}

} // namespace
