// Measuring the parts of a bubble: plain lines keep their font's height plus
// 2, wrapped text takes the lines it draws, nothing is cut off, the data part
// shows only when there is one, and a new width or text is measured again.
#include "TMessageTexte.h"

#include "THTMLText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

double Ligne(int APixels)
{
    QFont f;
    f.setPixelSize(APixels);
    return QFontMetricsF(f).height() + 2;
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

// The display lines of a control's document, as laid out.
QStringList LignesDessinees(THTMLText& AControle)
{
    QStringList lignes;
    QTextDocument* document = AControle.Document();
    document->size();  // lays it out
    for (QTextBlock bloc = document->begin(); bloc.isValid(); bloc = bloc.next()) {
        const QTextLayout* layout = bloc.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine ligne = layout->lineAt(i);
            lignes << bloc.text().mid(ligne.textStart(), ligne.textLength());
        }
    }
    return lignes;
}

TEST(TMessageTexte, PlainLinesAreTheirFontHeightPlusTwoEach)
{
    struct Cas {
        const char* Nom;
        QString Texte;
        QString Affiche;
        int Lignes;
    };
    const Cas cas[] = {
        {"three lines, CR LF", "un\r\ndeux\r\ntrois", "un\ndeux\ntrois", 3},
        {"three lines, LF", "un\ndeux\ntrois", "un\ndeux\ntrois", 3},
        {"three lines, CR", "un\rdeux\rtrois", "un\ndeux\ntrois", 3},
        {"final break adds no line", "un\r\ndeux\r\ntrois\r\n", "un\ndeux\ntrois", 3},
        {"empty line kept", "un\r\n\r\ntrois", "un\n\ntrois", 3},
        {"one line", "bonjour", "bonjour", 1},
        {"empty text: no line", "", "", 0},
        {"bold is as high as plain", "<b>gras</b> & co", "gras & co", 1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        Controles ctl(400);
        const double hauteur = ctl.Texte.CalcSizeHtml(ctl.Message, c.Texte);
        EXPECT_EQ(ctl.Message->TexteAffiche(), c.Affiche);
        EXPECT_NEAR(hauteur, c.Lignes * Ligne(14), 1e-6);
        EXPECT_EQ(ctl.Message->height(), int(std::ceil(hauteur)));
    }
}

TEST(TMessageTexte, WrappedTextTakesTheLinesItDrawsAndNothingIsCutOff)
{
    const QFontMetricsF fm([] {
        QFont f;
        f.setPixelSize(14);
        return f;
    }());
    const QString mot = QStringLiteral("Anticonstitutionnellement");
    const int largeur = int(fm.horizontalAdvance(mot) / 2);
    const QString textes[] = {
        mot,
        mot + " ok",
        "a " + mot + " b",
        "une phrase assez longue pour etre coupee en plusieurs lignes, avec \"une citation\" et des-traits",
    };
    for (const QString& texte : textes) {
        SCOPED_TRACE(texte.toStdString());
        Controles ctl(largeur);
        const double hauteur = ctl.Texte.CalcSizeHtml(ctl.Message, texte);
        const QStringList lignes = LignesDessinees(*ctl.Message);
        EXPECT_GT(lignes.size(), 1);
        EXPECT_EQ(lignes.join(QString()), texte) << "no character lost or added";
        for (const QString& ligne : lignes)
            EXPECT_LE(fm.horizontalAdvance(ligne.trimmed()), largeur) << ligne.toStdString();
        EXPECT_NEAR(hauteur, lignes.size() * Ligne(14), 1e-6);
    }
}

TEST(TMessageTexte, DataPartShowsItsControlOnlyWhenNotEmpty)
{
    struct Cas {
        const char* Nom;
        QString Data;
        bool Visible;
        double Hauteur;
    };
    const Cas cas[] = {
        {"no data", "", false, Ligne(14)},
        {"two data lines", "DFCI: <b>KD12</b>\r\nCommune: <b>Pau</b>", true, Ligne(14) + 2 * Ligne(9)},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        Controles ctl(300);
        ctl.Data->setVisible(!c.Visible);
        ctl.Texte.SetTexte(QStringLiteral("message"));
        ctl.Texte.SetData(c.Data);
        EXPECT_NEAR(ctl.Texte.CalcSize(), c.Hauteur, 1e-6);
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
    EXPECT_NEAR(seul.CalcSize(), Ligne(14), 1e-6);
}

TEST(TMessageTexte, MeasuresAgainWhenTheWidthTheTextOrTheFontChanges)
{
    Controles ctl(2000);
    const QString texte = QStringLiteral("une phrase assez longue pour etre coupee en plusieurs lignes");
    ctl.Texte.SetTexte(texte);
    const double large = ctl.Texte.CalcSize();
    EXPECT_NEAR(large, Ligne(14), 1e-6);

    ctl.Message->resize(120, ctl.Message->height());
    const double etroit = ctl.Texte.CalcSize();
    EXPECT_GT(etroit, 2 * Ligne(14) - 1e-6);
    EXPECT_EQ(ctl.Message->Document()->textWidth(), 120);

    ctl.Texte.SetTexte(QStringLiteral("court"));
    EXPECT_NEAR(ctl.Texte.CalcSize(), large, 1e-6);
    EXPECT_EQ(ctl.Message->TexteAffiche(), QStringLiteral("court"));

    ctl.Message->SetTailleTexte(20);
    EXPECT_NEAR(ctl.Texte.CalcSize(), Ligne(20), 1e-6);
}

} // namespace
