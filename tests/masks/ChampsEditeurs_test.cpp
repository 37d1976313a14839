// The field editors, driven like an operator on a locale with "." and on one
// with "," as decimal separator: what each stores and whether it lets the
// field be sent.
#include "FormatSettingsCommon.h"
#include "InterfaceMasque.h"
#include "MasksTestSupport.h"
#include "TFrameChampsBoolean.h"
#include "TFrameChampsChoix.h"
#include "TFrameChampsChoixMultiple.h"
#include "TFrameChampsFloat.h"
#include "TFrameChampsHeure.h"
#include "TFrameChampsInteger.h"
#include "TFrameChampsString.h"
#include "TEditOnBoard.h"
#include "TListEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QTimeEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// "{d}" stands for the locale's decimal separator, "{t}" for its time separator.
QString Local(QString S)
{
    S.replace(QStringLiteral("{d}"), QLocale().decimalPoint());
    S.replace(QStringLiteral("{t}"), SeparateurHeure());
    return S;
}

std::unique_ptr<TFrameChampsBase> Editeur(const QString& ACode)
{
    if (ACode == QStringLiteral("s") || ACode == QStringLiteral("s4"))
        return std::make_unique<TFrameChampsString>();
    if (ACode == QStringLiteral("b"))
        return std::make_unique<TFrameChampsBoolean>();
    if (ACode == QStringLiteral("h"))
        return std::make_unique<TFrameChampsHeure>();
    if (ACode == QStringLiteral("i"))
        return std::make_unique<TFrameChampsInteger>();
    if (ACode == QStringLiteral("f"))
        return std::make_unique<TFrameChampsFloat>();
    if (ACode == QStringLiteral("c"))
        return std::make_unique<TFrameChampsChoix>();
    return std::make_unique<TFrameChampsChoixMultiple>();
}

// What the operator does with the editor before the screen validates it.
using TAction = std::function<void(TFrameChampsBase&)>;

TAction Rien() { return [](TFrameChampsBase&) {}; }
TAction Tape(const QString& ATexte)
{
    return [ATexte](TFrameChampsBase& E) {
        auto* edit = E.findChild<QLineEdit*>(QStringLiteral("Edit1"));
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, Local(ATexte));
    };
}
TAction CliqueCase(int AFois)
{
    return [AFois](TFrameChampsBase& E) {
        auto* cb = E.findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
        ASSERT_NE(cb, nullptr);
        for (int i = 0; i < AFois; ++i)
            QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(8, cb->height() / 2));
    };
}
TAction MinuteSuivante()
{
    return [](TFrameChampsBase& E) {
        auto* t = E.findChild<QTimeEdit*>(QStringLiteral("TimeEdit1"));
        ASSERT_NE(t, nullptr);
        t->setCurrentSection(QDateTimeEdit::MinuteSection);
        QTest::keyClick(t, Qt::Key_Up);
    };
}
TAction Choisit(int AIndex, const QString& AExtra = {})
{
    return [AIndex, AExtra](TFrameChampsBase& E) {
        auto* combo = E.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(AIndex);
        if (!AExtra.isEmpty())
            QTest::keyClicks(E.findChild<QLineEdit*>(QStringLiteral("EditExtra")), AExtra);
    };
}
// The picker's result: chips for these element positions.
TAction Elements(std::vector<int> APositions)
{
    return [APositions](TFrameChampsBase& E) {
        auto* liste = E.findChild<TListEditor*>(QStringLiteral("ListEditor"));
        ASSERT_NE(liste, nullptr);
        liste->Clear();
        for (int p : APositions)
            liste->AddItem(QStringLiteral("e%1").arg(p + 1), p);
    };
}

const std::vector<ElementDef> Engins = {{"e1", "Camion"}, {"e2", "Engin"}, {"e3", "Autre"},
                                        {"e4", "Echelle"}, {"e5", "VSAV"}};

struct CasEditeur {
    const char* Cas;
    QString Type;
    bool Obligatoire;
    int Min;
    int Max;
    QString Stockee;   // the field's stored value when the editor is made
    TAction Action;
    QString Attendue;  // the editor's value after validation ({d}, {t} as above)
    bool Acceptee;
    QString Extra = {};
};

const std::vector<CasEditeur>& Table()
{
    static const std::vector<CasEditeur> t = {
        {"mandatory text left empty", "s", true, 0, 0, "", Rien(), "", false},
        {"mandatory text typed", "s", true, 0, 0, "", Tape("Dupont"), "Dupont", true},
        {"optional text left empty", "s", false, 0, 0, "", Rien(), "", true},
        {"masked text keeps clear text", "s4", true, 0, 0, "", Tape("s3cret"), "s3cret", true},
        {"integer min 1 max 0: 5", "i", false, 1, 0, "", Tape("5"), "5", true},
        {"integer min 1 max 0: 0", "i", false, 1, 0, "", Tape("0"), "0", false},
        {"integer min 1 max 0: empty", "i", false, 1, 0, "", Rien(), "", false},
        {"integer min 0 max 10: -3", "i", false, 0, 10, "", Tape("-3"), "-3", false},
        {"integer min 0 max 10: 11", "i", false, 0, 10, "", Tape("11"), "11", false},
        {"integer min 0 max 10: 10", "i", false, 0, 10, "", Tape("10"), "10", true},
        // A text that is not a whole number is refused, never sent as 0.
        {"integer abc refused though optional, min 0", "i", false, 0, 0, "", Tape("abc"), "", false},
        {"integer abc refused though optional, min -5", "i", false, -5, 0, "", Tape("abc"), "", false},
        {"integer abc, mandatory", "i", true, 0, 0, "", Tape("abc"), "", false},
        {"integer 2.5 refused", "i", false, 0, 0, "", Tape("2{d}5"), "", false},
        {"integer 1O (a letter O) refused", "i", false, 0, 0, "", Tape("1O"), "", false},
        {"integer optional left empty sends nothing", "i", false, 0, 0, "", Rien(), "", true},
        {"integer mandatory left empty", "i", true, 0, 0, "", Rien(), "", false},
        {"integer stored 42 comes back", "i", false, 0, 0, "42", Rien(), "42", true},
        {"decimal typed with a dot", "f", false, 0, 0, "", Tape("3.5"), "3{d}5", true},
        {"decimal typed with a comma", "f", false, 0, 0, "", Tape("3,5"), "3{d}5", true},
        {"decimal x refused though optional", "f", false, 0, 0, "", Tape("x"), "", false},
        {"decimal emptied, mandatory", "f", true, 0, 0, "", Tape(""), "", false},
        {"decimal emptied, optional", "f", false, 0, 0, "", Tape(""), "", true},
        // An untouched decimal field holds no number: nothing is made up.
        {"decimal untouched, mandatory, refused", "f", true, 0, 0, "", Rien(), "", false},
        {"decimal untouched, optional, sends nothing", "f", false, 0, 0, "", Rien(), "", true},
        {"decimal 1O (a letter O) refused", "f", false, 0, 0, "", Tape("1O"), "", false},
        {"decimal stored value comes back", "f", false, 0, 0, "12{d}25", Rien(), "12{d}25", true},
        {"time mandatory at midnight", "h", true, 0, 0, "", Rien(), "00{t}00", false},
        {"time mandatory at 00:01", "h", true, 0, 0, "", MinuteSuivante(), "00{t}01", true},
        {"time optional at midnight", "h", false, 0, 0, "", Rien(), "00{t}00", true},
        {"time stored 07:45 comes back", "h", true, 0, 0, "07{t}45", Rien(), "07{t}45", true},
        {"yes/no never touched", "b", true, 0, 0, "", Rien(), "", true},
        {"yes/no ticked", "b", false, 0, 0, "", CliqueCase(1), "1", true},
        {"yes/no ticked then unticked", "b", false, 0, 0, "", CliqueCase(2), "0", true},
        {"yes/no stored 1, unticked", "b", false, 0, 0, "1", CliqueCase(1), "0", true},
        {"choice flagged extra, no text", "c", false, 0, 0, "", Choisit(2), "e3", false},
        {"choice flagged extra, with text", "c", false, 0, 0, "", Choisit(2, "rue Haute"), "e3", true, "rue Haute"},
        {"choice not flagged", "c", true, 0, 0, "", Choisit(1), "e2", true},
        {"choice mandatory, nothing chosen", "c", true, 0, 0, "", Rien(), "", false},
        {"choice optional, nothing chosen", "c", false, 0, 0, "", Rien(), "", true},
        {"choice stored e5 comes back", "c", true, 0, 0, "e5", Rien(), "e5", true},
        {"multiple min 2, one item", "cm", false, 2, 0, "", Elements({1}), "", false},
        {"multiple min 2, two items", "cm", false, 2, 0, "", Elements({1, 4}), "", true},
        {"multiple max 3, four items", "cm", false, 0, 3, "", Elements({0, 1, 2, 3}), "", false},
        {"multiple mandatory, no item", "cm", true, 0, 0, "", Rien(), "", false},
        {"multiple optional, no item", "cm", false, 0, 0, "", Rien(), "", true},
        {"multiple stored e2,e5 kept", "cm", true, 0, 0, "e2,e5", Rien(), "e2,e5", true},
    };
    return t;
}

class ChampsEditeurs : public ::testing::TestWithParam<QLocale::Language> {
protected:
    void SetUp() override
    {
        FAvant = QLocale();
        QLocale::setDefault(GetParam() == QLocale::French ? QLocale(QLocale::French, QLocale::France)
                                                          : QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(FAvant); }

    std::unique_ptr<TChampsSaisie> ChampDe(const CasEditeur& C)
    {
        auto champ = Champ(QStringLiteral("champ"), C.Type, {},
                           (C.Type == QStringLiteral("c") || C.Type == QStringLiteral("cm")) ? Engins
                                                                                             : std::vector<ElementDef>{});
        champ->obligatoire = C.Obligatoire;
        champ->min = C.Min;
        champ->max = C.Max;
        if (C.Type == QStringLiteral("c"))
            champ->ListeElementsChoix().Items(2).extra = true;   // "Autre" asks for a text
        champ->Setvaleur(Local(C.Stockee));
        return champ;
    }

    QLocale FAvant;
};

void Charge(TFrameChampsBase& E, TChampsSaisie& P)
{
    float h = -1;
    E.load(&P, P.nomduchamp, P.libelle, P.valeur(), {}, P.idtypesaisie, {}, {}, P.idtypesaisie == "s4", true, false, h);
    EXPECT_EQ(h, 0.0f);
}

TEST_P(ChampsEditeurs, TableOfCases)
{
    for (const auto& c : Table()) {
        SCOPED_TRACE(c.Cas);
        auto champ = ChampDe(c);
        auto editeur = Editeur(c.Type);
        editeur->show();
        Charge(*editeur, *champ);
        c.Action(*editeur);
        EXPECT_EQ(editeur->ValideValue(), c.Acceptee);
        EXPECT_EQ(editeur->Value(), Local(c.Attendue));
        EXPECT_EQ(editeur->Extra(), c.Extra);
        // The field itself is written by the screen only.
        EXPECT_EQ(champ->valeur(), Local(c.Stockee));
    }
}

TEST_P(ChampsEditeurs, RebuiltChoiceEditorsShowTheStoredElements)
{
    auto champ = Champ(QStringLiteral("engins"), QStringLiteral("cm"), {}, Engins);
    champ->Setvaleur(QStringLiteral("e2,e5"));
    TFrameChampsChoixMultiple multiple;
    Charge(multiple, *champ);
    ASSERT_EQ(multiple.ListEditor->Count(), 2);
    EXPECT_EQ(multiple.ListEditor->Item(0).Text, "e2");
    EXPECT_EQ(multiple.ListEditor->Item(0).Tag, 1);
    EXPECT_EQ(multiple.ListEditor->Item(1).Text, "e5");
    EXPECT_EQ(multiple.ListEditor->Item(1).Tag, 4);
    EXPECT_TRUE(EstDansListEditor(*multiple.ListEditor, champ->ListeElementsChoix().Items(4)));
    EXPECT_FALSE(EstDansListEditor(*multiple.ListEditor, champ->ListeElementsChoix().Items(0)));

    // Pieces naming no element are left out.
    champ->Setvaleur(QStringLiteral("e2,zz,"));
    Charge(multiple, *champ);
    ASSERT_EQ(multiple.ListEditor->Count(), 1);

    auto simple = Champ(QStringLiteral("engin"), QStringLiteral("c"), {}, Engins);
    simple->Setvaleur(QStringLiteral("e5"));
    TFrameChampsChoix choix;
    Charge(choix, *simple);
    EXPECT_EQ(choix.ComboBox1->currentText(), "VSAV");
    simple->Setvaleur(QStringLiteral("zz"));
    Charge(choix, *simple);
    EXPECT_EQ(choix.ComboBox1->currentIndex(), -1);
}

TEST_P(ChampsEditeurs, DecimalSeparatorsAndTimeTexts)
{
    const bool virgule = GetParam() == QLocale::French;
    EXPECT_EQ(StringToDoubleString("3.5"), virgule ? "3,5" : "3.5");
    EXPECT_EQ(StringToDoubleString("3,5"), virgule ? "3,5" : "3.5");
    EXPECT_EQ(StringToDoubleString("1.000,5"), virgule ? "1,000,5" : "1.000.5");
    EXPECT_FALSE(LitDecimal(StringToDoubleString("1.000,5")).has_value());
    EXPECT_FALSE(LitDecimal("nan").has_value());
    EXPECT_EQ(EcritDecimal(0.1 + 0.2), Local("0{d}3"));
    EXPECT_EQ(EcritDecimal(1234567), "1234567");
    EXPECT_EQ(EcritHeure(QTime(9, 5)), Local("09{t}05"));
    EXPECT_EQ(LitHeure(Local("23{t}59")), QTime(23, 59));
    EXPECT_FALSE(LitHeure("midi").has_value());
}

INSTANTIATE_TEST_SUITE_P(Locales, ChampsEditeurs, ::testing::Values(QLocale::English, QLocale::French),
                         [](const auto& info) { return info.param == QLocale::French ? "Comma" : "Dot"; });

// ---- Behaviour shared by every locale ---------------------------------------

TEST(ChampsEditeurs, LoadShowsLabelUnitAndHidesTheVisibilityMarker)
{
    auto champ = Champ(QStringLiteral("nb_victimes"), QStringLiteral("i"), QStringLiteral("pers."), {},
                       QStringLiteral("Nombre_de_victimes"));
    TFrameChampsInteger e;
    Charge(e, *champ);
    EXPECT_EQ(e.xTextNomParametre->text(), "Nombre de victimes");
    EXPECT_EQ(e.xtextCommentaire->text(), "pers.");
    EXPECT_EQ(e.xTextNomParametre->buddy(), e.Edit1);
    EXPECT_FALSE(e.RectangleVisibilite->isVisibleTo(&e));
    EXPECT_EQ(e.NomParametre(), "nb_victimes");
    EXPECT_EQ(e.TypeParam(), "i");
}

TEST(ChampsEditeurs, SetValueFiresOnChangeOnlyForANewValue)
{
    auto champ = Champ(QStringLiteral("nom"), QStringLiteral("s"));
    TFrameChampsString e;
    Charge(e, *champ);
    int changes = 0;
    e.SetOnChange([&](QObject* s) { EXPECT_EQ(s, &e); ++changes; });
    e.SetValue("a");
    e.SetValue("a");
    e.SetExtra("x");
    EXPECT_EQ(changes, 1);
    // Committing the edit's text (Return) stores it.
    QTest::keyClicks(e.Edit1, "b");
    QTest::keyClick(e.Edit1, Qt::Key_Return);
    EXPECT_EQ(e.Value(), "b");
    EXPECT_EQ(changes, 2);
}

TEST(ChampsEditeurs, MaskedTextIsTypedHidden)
{
    auto champ = Champ(QStringLiteral("code"), QStringLiteral("s4"));
    champ->Setvaleur(QStringLiteral("clair"));
    TFrameChampsString e;
    Charge(e, *champ);
    EXPECT_EQ(e.Edit1->echoMode(), QLineEdit::Password);
    EXPECT_EQ(e.Edit1->text(), "clair");
}

// An entry screen asking for switches, or not.
class TOptions : public IMasqueDeSaisie {
public:
    explicit TOptions(bool ASwitch) : FSwitch(ASwitch) {}
    const TImageListeMasque* GetImageList(const QString&) override { return nullptr; }
    TDropDownKind GetDropDownKind() override { return TDropDownKind::Custom; }
    bool GetBoolIsSwitch() override { return FSwitch; }

private:
    bool FSwitch;
};

TEST(ChampsEditeurs, YesNoUsesTheSwitchOnlyWhenTheScreenAsksForIt)
{
    auto* avant = Interface_parametres;
    auto champ = Champ(QStringLiteral("oui"), QStringLiteral("b"));
    struct Cas {
        const char* Cas;
        IMasqueDeSaisie* Ecran;
        bool Switch;
    };
    TOptions switches(true), cases(false);
    for (const Cas& c : {Cas{"no screen registered", nullptr, false}, Cas{"screen asks for check boxes", &cases, false},
                         Cas{"screen asks for switches", &switches, true}}) {
        SCOPED_TRACE(c.Cas);
        Interface_parametres = c.Ecran;
        TFrameChampsBoolean e;
        e.show();
        Charge(e, *champ);
        EXPECT_EQ(e.EstSwitch(), c.Switch);
        EXPECT_EQ(e.Switch1->isVisible(), c.Switch);
        EXPECT_EQ(e.CheckBox1->isVisible(), !c.Switch);
        QWidget* controle = c.Switch ? static_cast<QWidget*>(e.Switch1) : e.CheckBox1;
        QTest::mouseClick(controle, Qt::LeftButton, {}, QPoint(10, controle->height() / 2));
        EXPECT_EQ(e.Value(), "1");
        EXPECT_TRUE(e.Val());
    }
    Interface_parametres = avant;
}

TEST(ChampsEditeurs, ChoosingAnElementShowsTheExtraEditOnlyWhenFlagged)
{
    auto champ = Champ(QStringLiteral("engin"), QStringLiteral("c"), {}, Engins);
    champ->ListeElementsChoix().Items(2).extra = true;
    TFrameChampsChoix e;
    e.show();
    Charge(e, *champ);
    EXPECT_FALSE(e.EditExtra->isVisible());
    e.ComboBox1->setCurrentIndex(2);
    EXPECT_TRUE(e.EditExtra->isVisible());
    EXPECT_EQ(e.Value(), "e3");
    QTest::keyClicks(e.EditExtra, "rue");
    EXPECT_EQ(e.Extra(), "rue");
    e.ComboBox1->setCurrentIndex(0);
    EXPECT_FALSE(e.EditExtra->isVisible());
    // A text typed for another element stays and is sent.
    EXPECT_TRUE(e.ValideValue());
    EXPECT_EQ(e.Value(), "e1");
    EXPECT_EQ(e.Extra(), "rue");

    // Rebuilt on an element that asks for a text: its edit shows, empty.
    champ->Setvaleur(QStringLiteral("e3"));
    TFrameChampsChoix rebuilt;
    rebuilt.show();
    Charge(rebuilt, *champ);
    EXPECT_TRUE(rebuilt.EditExtra->isVisible());
    EXPECT_TRUE(rebuilt.EditExtra->text().isEmpty());
    EXPECT_FALSE(rebuilt.ValideValue());
}

TEST(ChampsEditeurs, TimeEditChangesAreStoredAtOnce)
{
    auto champ = Champ(QStringLiteral("heure"), QStringLiteral("t"));
    TFrameChampsHeure e;
    Charge(e, *champ);
    EXPECT_EQ(e.Value(), "");   // showing midnight is not a change
    e.TimeEdit1->setCurrentSection(QDateTimeEdit::HourSection);
    QTest::keyClick(e.TimeEdit1, Qt::Key_Up);
    EXPECT_EQ(e.Value(), EcritHeure(QTime(1, 0)));

    champ->Setvaleur(QStringLiteral("pas une heure"));
    TFrameChampsHeure illisible;
    EXPECT_ANY_THROW(Charge(illisible, *champ));
}

TEST(ChampsEditeurs, ChipListReportsClicksAndKeys)
{
    auto champ = Champ(QStringLiteral("engins"), QStringLiteral("cm"), {}, Engins);
    TFrameChampsChoixMultiple e;
    e.show();
    Charge(e, *champ);
    int saisies = 0;
    e.Setonsaisie([&](QObject* s) { EXPECT_EQ(s, &e); ++saisies; });
    QTest::mouseClick(e.ListEditor, Qt::LeftButton);
    QTest::keyClick(e.ListEditor, Qt::Key_Space);
    EXPECT_EQ(saisies, 2);
}

} // namespace
