#include "TMessageTexte.h"

#include "THTMLText.h"

#include <QFontMetricsF>
#include <QRandomGenerator>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

QFont Police(int APixels)
{
    QFont f;
    f.setPixelSize(APixels);
    return f;
}

// A message control and a data control of the given width, as in a bubble.
struct Controles {
    QWidget Parent;
    THTMLText* Message = new THTMLText(&Parent);
    THTMLText* Data = new THTMLText(&Parent);
    TMessageTexte Texte{nullptr, Message, Data};

    explicit Controles(int ALargeur)
    {
        Message->SetTailleTexte(14);
        Data->SetTailleTexte(9);
        Message->resize(ALargeur, 10);
        Data->resize(ALargeur, 10);
    }
};

TEST(TMessageTexte, ShortLinesGiveOneHtmlLineEachAndTheirHeightsPlusTwo)
{
    const QFontMetricsF fm(Police(14));
    const double h = fm.height();
    struct Cas {
        const char* Nom;
        QString Texte;
        QString Html;
        int Lignes;
    };
    const Cas cas[] = {
        {"three lines, CR LF", "un\r\ndeux\r\ntrois", "un<br>deux<br>trois<br>", 3},
        {"three lines, LF", "un\ndeux\ntrois", "un<br>deux<br>trois<br>", 3},
        {"three lines, CR", "un\rdeux\rtrois", "un<br>deux<br>trois<br>", 3},
        {"final break adds no line", "un\r\ndeux\r\ntrois\r\n", "un<br>deux<br>trois<br>", 3},
        {"empty line kept", "un\r\n\r\ntrois", "un<br><br>trois<br>", 3},
        {"one line", "bonjour", "bonjour<br>", 1},
        {"empty text", "", "", 0},
        {"markup is not escaped", "<b>gras</b> & co", "<b>gras</b> & co<br>", 1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        Controles ctl(400);
        const double hauteur = ctl.Texte.CalcSizeHtml(ctl.Message, c.Texte);
        EXPECT_EQ(ctl.Message->HTMLText(), c.Html);
        EXPECT_DOUBLE_EQ(hauteur, c.Lignes * h + 2 * c.Lignes);
        EXPECT_EQ(ctl.Message->height(), int(std::ceil(hauteur)));
    }
}

TEST(TMessageTexte, AWordWiderThanTheControlStaysWholeOnOneLine)
{
    const QFontMetricsF fm(Police(14));
    const QString mot = QStringLiteral("Anticonstitutionnellement");
    const int largeur = int(fm.horizontalAdvance(mot) / 2);
    struct Cas {
        const char* Nom;
        QString Texte;
        QStringList Lignes;
    };
    const Cas cas[] = {
        {"the word alone", mot, {mot}},
        {"the word first", mot + " ok", {mot + " ", "ok"}},
        {"the word between short ones", "a " + mot + " b", {"a ", mot + " ", "b"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        for (auto recherche : {TRechercheCoupure::Dichotomique, TRechercheCoupure::CaractereParCaractere})
            EXPECT_EQ(TMessageTexte::LignesAffichees(c.Texte, fm, largeur, recherche), c.Lignes);
    }
}

TEST(TMessageTexte, WrappedPiecesBreakAfterBlanksHyphensAndTabsNeverInsideQuotes)
{
    struct Cas {
        const char* Nom;
        QString Ligne;
        int Nombre;
        int Morceau;
    };
    const Cas cas[] = {
        {"after the last blank within the count", "aaa bbb ccc", 9, 8},
        {"after a hyphen", "porte-avions lourd", 8, 6},
        {"after a tab", "aa\tbbbbbb", 5, 3},
        {"a break right at the count", "aaaa bbbb", 5, 5},
        {"no break within: the word stays whole", "aaaaaaaa bb", 3, 9},
        {"no break at all: the whole line", "aaaaaaaaaa", 4, 10},
        {"a leading blank is no break", " aaaaaa bb", 3, 8},
        {"quoted text is not broken", "dit \"le feu est la\" puis", 12, 4},
        {"quoted text overlapping the count", "\"le feu est la\" puis", 8, 16},
        {"a lone apostrophe is ordinary", "l'equipe est la", 10, 9},
        {"count of zero: the first word", "abc def", 0, 4},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        EXPECT_EQ(TMessageTexte::LongueurPremierMorceau(c.Ligne, c.Nombre), c.Morceau);
    }
}

// The break points found by halving are those found one character at a time,
// and every display line fits unless it is one unbreakable word.
TEST(TMessageTexte, HalvingFindsTheSameLinesAsDroppingOneCharacterAtATime)
{
    const QFontMetricsF fm(Police(14));
    QRandomGenerator aleas(1234);
    const QStringList mots = {"feu",   "de",  "forêt", "l'équipe", "\"secteur", "nord\"", "porte-avions",
                              "W",     "iii", "—",     "42",       "<b>gras</b>", "Anticonstitutionnellement",
                              "\t",    "é",   "x-y-z", "CCF",      "DFCI"};
    for (int essai = 0; essai < 300; ++essai) {
        QString texte;
        const int n = 1 + int(aleas.bounded(60));
        for (int i = 0; i < n; ++i) {
            texte += mots[int(aleas.bounded(mots.size()))];
            texte += aleas.bounded(10) == 0 ? QStringLiteral("\r\n") : QStringLiteral(" ");
        }
        const double largeur = 20 + aleas.bounded(400);
        SCOPED_TRACE(texte.toStdString() + " / " + std::to_string(largeur));
        const QStringList vite = TMessageTexte::LignesAffichees(texte, fm, largeur, TRechercheCoupure::Dichotomique);
        const QStringList lent =
            TMessageTexte::LignesAffichees(texte, fm, largeur, TRechercheCoupure::CaractereParCaractere);
        ASSERT_EQ(vite, lent);
        QString recolle = vite.join(QString());
        QString sansSauts = texte;
        sansSauts.remove(QStringLiteral("\r\n"));
        EXPECT_EQ(recolle, sansSauts) << "no character lost or added";
        for (const QString& ligne : vite) {
            if (fm.horizontalAdvance(ligne) > largeur) {
                // Only a line holding no usable break may stay wider.
                EXPECT_EQ(TMessageTexte::LongueurPremierMorceau(ligne, 0), ligne.size()) << ligne.toStdString();
            }
        }
    }
}

TEST(TMessageTexte, DataPartShowsItsControlOnlyWhenNotEmpty)
{
    const double hMessage = QFontMetricsF(Police(14)).height() + 2;
    const double hData = QFontMetricsF(Police(9)).height() + 2;
    struct Cas {
        const char* Nom;
        QString Data;
        bool Visible;
        double Hauteur;
    };
    const Cas cas[] = {
        {"no data", "", false, hMessage},
        {"two data lines", "DFCI: <b>KD12</b>\r\nCommune: <b>Pau</b>", true, hMessage + 2 * hData},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        Controles ctl(300);
        ctl.Data->setVisible(!c.Visible);
        ctl.Texte.SetTexte(QStringLiteral("message"));
        ctl.Texte.SetData(c.Data);
        EXPECT_DOUBLE_EQ(ctl.Texte.CalcSize(), c.Hauteur);
        EXPECT_EQ(!ctl.Data->isHidden(), c.Visible);
    }

    // Without a data control the data part adds nothing.
    QWidget parent;
    auto* message = new THTMLText(&parent);
    message->SetTailleTexte(14);
    message->resize(300, 10);
    TMessageTexte seul(nullptr, message, nullptr);
    seul.SetTexte(QStringLiteral("message"));
    seul.SetData(QStringLiteral("data"));
    EXPECT_DOUBLE_EQ(seul.CalcSize(), hMessage);
}

TEST(TMessageTexte, MeasuresAgainWhenTheWidthOrTheTextChanges)
{
    Controles ctl(2000);
    const QString texte = QStringLiteral("une phrase assez longue pour etre coupee en plusieurs lignes");
    ctl.Texte.SetTexte(texte);
    const double large = ctl.Texte.CalcSize();
    ctl.Message->resize(120, ctl.Message->height());
    const double etroit = ctl.Texte.CalcSize();
    EXPECT_GT(etroit, large);
    EXPECT_GT(ctl.Message->HTMLText().count(QStringLiteral("<br>")), 1);
    ctl.Texte.SetTexte(QStringLiteral("court"));
    EXPECT_EQ(ctl.Texte.CalcSize(), large);
    EXPECT_EQ(ctl.Message->HTMLText(), QStringLiteral("court<br>"));
}

} // namespace
