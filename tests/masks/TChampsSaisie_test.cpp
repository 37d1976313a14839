#include "TChampsSaisie.h"

#include "MasksTestSupport.h"

#include <gtest/gtest.h>

namespace {

const std::vector<ElementDef> Engins = {{"e2", "Engin"}, {"e5", "Echelle"}, {"e7", "Autre"}};

struct ValeurCase {
    const char* Name;
    QString Type;
    QString Unite;
    std::vector<ElementDef> Elements;
    QString V;
    QString Expected;
};

class ValeurAsStringTest : public ::testing::TestWithParam<ValeurCase> {};

TEST_P(ValeurAsStringTest, RendersValue)
{
    const ValeurCase& c = GetParam();
    auto champ = Champ(QStringLiteral("x"), c.Type, c.Unite, c.Elements);
    EXPECT_EQ(champ->ValeurAsString(c.V, QStringLiteral("<b>"), QStringLiteral("</b>")), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValeurAsStringTest,
    ::testing::Values(
        // Yes/no: only exactly "1" is yes.
        ValeurCase{"BooleanOne", "b", "", {}, "1", "<b>Oui</b>"},
        ValeurCase{"BooleanZero", "b", "", {}, "0", "<b>Non</b>"},
        ValeurCase{"BooleanEmpty", "b", "", {}, "", "<b>Non</b>"},
        ValeurCase{"BooleanOther", "b", "", {}, "yes", "<b>Non</b>"},
        ValeurCase{"BooleanUnitIgnored", "b", "km", {}, "1", "<b>Oui</b>"},
        // Plain values: unit glued to a non-empty value, decorations always.
        ValeurCase{"IntegerWithUnit", "i", "km", {}, "12", "<b>12km</b>"},
        ValeurCase{"EmptyGetsNoUnit", "i", "km", {}, "", "<b></b>"},
        ValeurCase{"TypedTextEscaped", "s", "", {}, "rue <i>Haute</i> & R&amp;D", "<b>rue &lt;i&gt;Haute&lt;/i&gt; &amp; R&amp;amp;D</b>"},
        ValeurCase{"ChoiceTypeWithoutElements", "c", "u", {}, "e2", "<b>e2u</b>"},
        // Choice elements decide the branch, whatever the type code.
        ValeurCase{"OneChoice", "c", "km", Engins, "e2", " <b>Engin</b>"},
        ValeurCase{"TextTypeWithElements", "s", "", Engins, "e5", " <b>Echelle</b>"},
        ValeurCase{"BooleanTypeWithElements", "b", "", Engins, "1", "???1"},
        ValeurCase{"SeveralChoices", "cm", "", Engins, "e2,e5", "\r\n - <b>Engin</b>\r\n - <b>Echelle</b>"},
        ValeurCase{"UnknownPiece", "cm", "", Engins, "e2,zz", "\r\n - <b>Engin</b>\r\n???zz"},
        ValeurCase{"UnknownSingle", "c", "", Engins, "zz", "???zz"},
        ValeurCase{"EmptyChoice", "c", "", Engins, "", ""},
        ValeurCase{"TrailingComma", "cm", "", Engins, "e2,", "\r\n - <b>Engin</b>\r\n???"},
        ValeurCase{"LeadingComma", "cm", "", Engins, ",e5", "\r\n???\r\n - <b>Echelle</b>"},
        ValeurCase{"IdsAreCaseSensitive", "c", "", Engins, "E2", "???E2"}),
    [](const ::testing::TestParamInfo<ValeurCase>& info) { return std::string(info.param.Name); });

TEST(TChampsSaisie, ValeurAsStringUsesTheGivenDecorations)
{
    auto champ = Champ(QStringLiteral("x"), QStringLiteral("cm"), {}, Engins);
    EXPECT_EQ(champ->ValeurAsString(QStringLiteral("e2,e7"), {}, {}), QStringLiteral("\r\n - Engin\r\n - Autre"));
    auto plain = Champ(QStringLiteral("y"), QStringLiteral("f"), QStringLiteral("m"));
    EXPECT_EQ(plain->ValeurAsString(QStringLiteral("2,5"), QStringLiteral("["), QStringLiteral("]")),
              QStringLiteral("[2,5m]"));
}

TEST(TChampsSaisie, TypeCodes)
{
    for (const char* code : {"s", "s4", "b", "h", "t", "i", "f", "c", "cm", "h_", "h_gps"})
        EXPECT_TRUE(TChampsSaisie::TypeSaisieConnu(QString::fromLatin1(code))) << code;
    for (const char* code : {"", "S", "x", "C", "cm ", "h-", "date"})
        EXPECT_FALSE(TChampsSaisie::TypeSaisieConnu(QString::fromLatin1(code))) << code;
    EXPECT_TRUE(TChampsSaisie::TypeSaisieCache(QStringLiteral("h_x")));
    EXPECT_FALSE(TChampsSaisie::TypeSaisieCache(QStringLiteral("h")));
    EXPECT_FALSE(TChampsSaisie::TypeSaisieCache(QStringLiteral("H_x")));
}

TEST(TListeChampsSaisie, ChampsParNomAnswersTheFirstExactMatch)
{
    TListeChampsSaisie liste;
    TChampsSaisie* first = liste.Add(Champ(QStringLiteral("ville"), QStringLiteral("s")));
    liste.Add(Champ(QStringLiteral("Rue"), QStringLiteral("s")));
    liste.Add(Champ(QStringLiteral("ville"), QStringLiteral("i")));

    EXPECT_EQ(liste.ChampsParNom(QStringLiteral("ville")), first);
    EXPECT_EQ(liste.ChampsParNom(QStringLiteral("Ville")), nullptr);
    EXPECT_EQ(liste.ChampsParNom(QStringLiteral("rue")), nullptr);
    EXPECT_EQ(liste.ChampsParNom(QString()), nullptr);
}

TEST(TListeElementschoix, FindIdAnswersTheFirstOfDuplicates)
{
    TListeElementschoix liste;
    liste.Add(Element(QStringLiteral("a"), QStringLiteral("A")));
    liste.Add(Element(QStringLiteral("e2"), QStringLiteral("first")));
    liste.Add(Element(QStringLiteral("e2"), QStringLiteral("second")));

    int index = -7;
    ASSERT_TRUE(liste.FindId(QStringLiteral("e2"), index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(liste.Items(index).libelle, QStringLiteral("first"));

    index = -7;
    EXPECT_FALSE(liste.FindId(QStringLiteral("E2"), index));
    EXPECT_FALSE(liste.FindId(QString(), index));
    EXPECT_EQ(index, -7);
}

TEST(TListeObjets, BadIndexRaisesAndDeleteFreesTheItem)
{
    TListeElementschoix liste;
    EXPECT_THROW(liste.Items(0), ERangeError);
    liste.Add(Element(QStringLiteral("a"), QStringLiteral("A")));
    liste.Add(Element(QStringLiteral("b"), QStringLiteral("B")));
    EXPECT_THROW(liste.Items(-1), ERangeError);
    EXPECT_THROW(liste.Delete(2), ERangeError);
    EXPECT_THROW(liste.Add(nullptr), EArgumentException);
    liste.Delete(0);
    ASSERT_EQ(liste.Count(), 1);
    EXPECT_EQ(liste.Items(0).idelementschoix, QStringLiteral("b"));
}

} // namespace
