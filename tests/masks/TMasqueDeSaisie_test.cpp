#include "TMasqueDeSaisie.h"

#include "MasksTestSupport.h"
#include "TZandrelJSON.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<QString, QString>>;  // nom, valeur

const QRegularExpression DateMember(QStringLiteral(R"re("dateHeure":"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")re"));

// Replaces the date-time of a payload text by DATE after checking its form;
// the date-time read back is returned in ADate.
QString SansDate(const QString& AJson, QDateTime& ADate)
{
    const auto m = DateMember.match(AJson);
    if (!m.hasMatch())
        return QStringLiteral("no dateHeure member in ") + AJson;
    ADate = QDateTime::fromString(m.captured(1).chopped(1), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    QString s = AJson;
    s.replace(m.capturedStart(1), m.capturedLength(1), QStringLiteral("DATE"));
    return s;
}

std::unique_ptr<TMasqueJSON> Payload(const Entries& AEntries, const QStringList& AExtras = {})
{
    auto m = std::make_unique<TMasqueJSON>();
    int i = 0;
    for (const auto& [nom, valeur] : AEntries) {
        TMasqueChampsJSON* c = m->AjouteChamp();
        c->Setnom(nom);
        c->Setvaleur(valeur);
        if (i < AExtras.size())
            c->Setextra(AExtras.at(i));
        ++i;
    }
    return m;
}

TEST(TMasqueDeSaisie, ToJsonWritesEveryFieldInOrderOnOneLine)
{
    TMasqueDeSaisie masque;
    masque.idmasquedesaisie = 3;
    masque.identifiant = QStringLiteral("BILAN");
    masque.nom = QStringLiteral("not in the payload");
    TChampsSaisie* ville = masque.ListeChampsSaisie().Add(Champ(QStringLiteral("ville"), QStringLiteral("s")));
    ville->Setvaleur(QString::fromUtf16(u"B\u00e9zier / \"A\""));
    ville->Setextra(QStringLiteral("rue\tHaute\r\n"));
    // Hidden and never-validated fields are sent too, with empty strings.
    masque.ListeChampsSaisie().Add(Champ(QStringLiteral("cache"), QStringLiteral("h_gps")));

    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    const QString json = masque.toJSON(12);
    const QDateTime after = QDateTime::currentDateTime().addMSecs(1);

    QDateTime written;
    EXPECT_EQ(SansDate(json, written),
              QStringLiteral(R"({"champs":[{"valeur":"B\u00E9zier \/ \"A\"","nom":"ville","extra":"rue\tHaute\r\n"},)"
                             R"({"valeur":"","nom":"cache","extra":""}],)"
                             R"("dateHeure":"DATE","idappareils":12,"idmasquedesaisie":3,"identifiant":"BILAN"})"));
    // The date is the local clock value, written without conversion.
    EXPECT_TRUE(written >= before && written <= after) << written.toString(Qt::ISODateWithMs).toStdString();
}

TEST(TMasqueDeSaisie, ToJsonOfAMaskWithoutFieldsHasAnEmptyArray)
{
    TMasqueDeSaisie masque;
    QDateTime written;
    EXPECT_EQ(SansDate(masque.toJSON(-1), written),
              QStringLiteral(R"({"champs":[],"dateHeure":"DATE","idappareils":-1,"idmasquedesaisie":0,"identifiant":""})"));
}

TEST(TMasqueJSON, ReadsAPayloadBackWithDefaultsForAbsentMembers)
{
    auto m = TZandrelJSON::JsonToObject<TMasqueJSON>(QStringLiteral(
        R"({"idmasquedesaisie":4,"champs":[{"nom":"a","valeur":"1","autre":true},null],"dateHeure":"2024-03-05T14:07:09.123Z","x":1})"));
    ASSERT_TRUE(m);
    ASSERT_EQ(m->champs().size(), 2u);
    EXPECT_EQ(m->champs()[0]->nom(), QStringLiteral("a"));
    EXPECT_EQ(m->champs()[0]->valeur(), QStringLiteral("1"));
    EXPECT_EQ(m->champs()[0]->extra(), QString());
    EXPECT_EQ(m->champs()[1]->nom(), QString());
    EXPECT_EQ(m->DateHeure(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123)));
    EXPECT_EQ(m->idmasquedesaisie(), 4);
    EXPECT_EQ(m->idappareils(), 0);
    EXPECT_EQ(m->identifiant(), QString());
}

TEST(TMasqueJSON, WritesTheGivenDateTimeAsItsClockValue)
{
    auto m = Payload({{QStringLiteral("a"), QStringLiteral("1")}});
    m->SetDateHeure(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123)));
    m->Setidappareils(12);
    m->Setidentifiant(QStringLiteral("ID"));
    EXPECT_EQ(TZandrelJSON::ObjectToString(*m),
              QStringLiteral(R"({"champs":[{"valeur":"1","nom":"a","extra":""}],"dateHeure":"2024-03-05T14:07:09.123Z",)"
                             R"("idappareils":12,"idmasquedesaisie":0,"identifiant":"ID"})"));
}

TEST(TMasqueJSON, AsTextWritesOneLinePerEntry)
{
    auto m = Payload({{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QString()}});
    m->Setidentifiant(QStringLiteral("ID"));
    const QString text = m->AsText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("--ID--("))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(")\r\na = 1\r\nb = \r\n"))) << text.toStdString();
}

// A mask with fields of every rendering branch.
class InterpreteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FMasque.nom = QStringLiteral("Bilan <i>SP</i>");
        auto& l = FMasque.ListeChampsSaisie();
        l.Add(Champ(QStringLiteral("ville"), QStringLiteral("s"), {}, {}, QStringLiteral("Ville")));
        l.Add(Champ(QStringLiteral("dist"), QStringLiteral("i"), QStringLiteral("km"), {}, QStringLiteral("Distance")));
        l.Add(Champ(QStringLiteral("ok"), QStringLiteral("b"), {}, {}, QStringLiteral("Valide")));
        l.Add(Champ(QStringLiteral("engin"), QStringLiteral("c"), {}, {{"e2", "Engin"}, {"e9", "Autre"}},
                    QStringLiteral("Moyen")));
        l.Add(Champ(QStringLiteral("engins"), QStringLiteral("cm"), {}, {{"e2", "Engin"}, {"e5", "Echelle"}},
                    QStringLiteral("Moyens")));
        l.Add(Champ(QStringLiteral("a"), QStringLiteral("s"), {}, {}, QStringLiteral("A")));
        l.Add(Champ(QStringLiteral("b"), QStringLiteral("s"), {}, {}, QStringLiteral("B")));
    }

    std::pair<QString, QString> Rendu(const TMasqueJSON& M, bool FormatCourt) const
    {
        QString texte = QStringLiteral("old"), data = QStringLiteral("old");
        FMasque.Interprete(M, texte, data, FormatCourt);
        return {texte, data};
    }

    TMasqueDeSaisie FMasque;
};

TEST_F(InterpreteTest, LongFormRendersOneLinePerEntryInPayloadOrder)
{
    auto m = Payload({{"engins", "e2,zz"},
                      {"ok", "1"},
                      {"dist", ""},
                      {"engin", "e9"},
                      {"ville", "%1 <u>Pau</u> R&amp;D"},
                      {"disparu<b>", "x%2 <i>"},
                      {"dist", "12"}},
                     {"", "", "", "rue Haute", "", "", ""});
    const auto [texte, data] = Rendu(*m, false);
    EXPECT_EQ(texte, QStringLiteral("Bilan &lt;i&gt;SP&lt;/i&gt;"));
    EXPECT_EQ(data, QStringLiteral("Moyens = \r\n - <b>Engin</b>\r\n???zz\r\n"
                                   "Valide = <b>Oui</b>\r\n"
                                   "Distance = <b></b>\r\n"
                                   "Moyen =  <b>Autre</b> rue Haute\r\n"
                                   "Ville = <b>%1 &lt;u&gt;Pau&lt;/u&gt; R&amp;amp;D</b>\r\n"
                                   "??? disparu&lt;b&gt;=x%2 &lt;i&gt;\r\n"
                                   "Distance = <b>12km</b>\r\n"));
}

TEST_F(InterpreteTest, ExtraIsAppendedAfterABlankForAnyField)
{
    auto m = Payload({{"ville", ""}}, {"bis"});
    EXPECT_EQ(Rendu(*m, false).second, QStringLiteral("Ville = <b></b> bis\r\n"));
}

struct CourtCase {
    const char* Name;
    Entries Champs;
    QString Expected;
};

class InterpreteCourtTest : public InterpreteTest, public ::testing::WithParamInterface<CourtCase> {};

TEST_P(InterpreteCourtTest, ShortFormKeepsTwentyCharactersOfMarkupThenDots)
{
    const CourtCase& c = GetParam();
    auto m = Payload(c.Champs);
    const auto [texte, data] = Rendu(*m, true);
    EXPECT_EQ(texte, QStringLiteral("Bilan &lt;i&gt;SP&lt;/i&gt;"));
    EXPECT_EQ(data, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterpreteCourtTest,
    ::testing::Values(CourtCase{"TwoLines", {{"a", "1"}, {"b", "2"}}, "A = <b>1</b> B = <b>..."},
                      CourtCase{"CutsTheClosingTag", {{"ville", "Marseille"}}, "Ville = <b>Marseille..."},
                      CourtCase{"NeverEndsInsideATag", {{"dist", "12"}}, "Distance = <b>12km..."},
                      CourtCase{"LoneLineFeedKept", {{"ville", "a\nb"}}, "Ville = <b>a\nb</b> ..."},
                      CourtCase{"ShortBodyStillGetsDots", {{"ville", "Pau"}}, "Ville = <b>Pau</b> ..."},
                      CourtCase{"EmptyBody", {}, "..."},
                      CourtCase{"MultiLineChoiceOnOneLine", {{"engins", "e2,e5"}}, "Moyens =   - <b>Engi..."},
                      CourtCase{"TypedMarkupEscaped", {{"ville", "<B>"}}, "Ville = <b>&lt;B&gt;..."},
                      CourtCase{"NeverEndsInsideAReference", {{"ville", "ABCDEFG&H"}}, "Ville = <b>ABCDEFG..."}),
    [](const ::testing::TestParamInfo<CourtCase>& info) { return std::string(info.param.Name); });

// The form's definition comes from the server: its name, labels, units and
// choice labels are text in the bubble, as on the entry page.
TEST(Interprete, HostileDefinitionsAreText)
{
    struct Cas {
        const char* Nom;
        QString Libelle;
        QString Unite;
        QString Choix;  // a choice label (empty: a field without choices)
        QString Valeur;
        QString Attendu;
    };
    const Cas cas[] = {
        {"a unit opening bold", QStringLiteral("Surface"), QStringLiteral("ha<b>"), {}, QStringLiteral("12"),
         QStringLiteral("Surface = <b>12ha&lt;b&gt;</b>\r\n")},
        {"a label with markup and a reference", QStringLiteral("Adresse <u>x</u> &amp;"), {}, {},
         QStringLiteral("Pau"), QStringLiteral("Adresse &lt;u&gt;x&lt;/u&gt; &amp;amp; = <b>Pau</b>\r\n")},
        {"a choice label with markup", QStringLiteral("Moyen"), {}, QStringLiteral("<i>FPT</i> > 2"),
         QStringLiteral("e1"), QStringLiteral("Moyen =  <b>&lt;i&gt;FPT&lt;/i&gt; &gt; 2</b>\r\n")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TMasqueDeSaisie masque;
        masque.nom = QStringLiteral("Bilan <b>&amp;");
        std::vector<ElementDef> elements;
        if (!c.Choix.isEmpty())
            elements.push_back({"e1", c.Choix});
        masque.ListeChampsSaisie().Add(
            Champ(QStringLiteral("f"), c.Choix.isEmpty() ? QStringLiteral("s") : QStringLiteral("c"), c.Unite,
                  elements, c.Libelle));
        auto m = Payload({{QStringLiteral("f"), c.Valeur}});
        QString texte, data;
        masque.Interprete(*m, texte, data, false);
        EXPECT_EQ(texte, QStringLiteral("Bilan &lt;b&gt;&amp;amp;"));
        EXPECT_EQ(data, c.Attendu);
    }
}

TEST(Interprete, UnknownMaskRendersEveryEntryAsUnknown)
{
    // What a mask id missing from the store gives: no name, no field.
    TMasqueDeSaisie inconnu;
    auto m = Payload({{"a", "1"}, {"b", ""}, {"", "x"}});
    QString texte = QStringLiteral("old"), data;
    inconnu.Interprete(*m, texte, data, false);
    EXPECT_EQ(texte, QString());
    EXPECT_EQ(data, QStringLiteral("??? a=1\r\n??? b=\r\n??? =x\r\n"));
}

} // namespace
