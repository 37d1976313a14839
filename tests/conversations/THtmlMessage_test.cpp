// Reading a message's markup: which tags count, which characters show as
// typed, where lines break, and that a reader can stop it.
#include "THtmlMessage.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// What a text shows, piece by piece: "[b]" marks a bold piece, "[i]" italic,
// "[u]" underlined, "|" a line break.
class Releve : public THtmlMessage::TLecteur {
public:
    QString Vu;
    int Arret = -1;  // stop after that many calls (-1: never)
    int Appels = 0;

    bool Texte(QStringView ATexte, const THtmlMessage::TStyle& AStyle) override
    {
        QString marques;
        if (AStyle.Gras)
            marques += QStringLiteral("b");
        if (AStyle.Italique)
            marques += QStringLiteral("i");
        if (AStyle.Souligne)
            marques += QStringLiteral("u");
        Vu += marques.isEmpty() ? ATexte.toString() : QStringLiteral("[%1]%2").arg(marques, ATexte.toString());
        return ++Appels != Arret;
    }
    bool FinDeLigne() override
    {
        Vu += u'|';
        return ++Appels != Arret;
    }
};

QString Lu(const QString& AFragment)
{
    Releve releve;
    THtmlMessage::Lit(AFragment, releve);
    return releve.Vu;
}

struct Cas {
    const char* Nom;
    QString Fragment;
    QString Lu;
};

TEST(THtmlMessage, ReadsTheAllowedTagsAndShowsEverythingElseAsTyped)
{
    const Cas cas[] = {
        // Formatting.
        {"bold, italic, underline", "<b>g</b> <i>i</i> <u>s</u>", "[b]g [i]i [u]s"},
        {"strong and em", "<strong>g</strong><em>i</em>", "[b]g[i]i"},
        {"names in any case", "<B>g</b><I>i</I>", "[b]g[i]i"},
        {"nested", "<b>a<i>b</i>c</b>", "[b]a[bi]b[b]c"},
        {"bold opened twice stays bold until both close", "<b><b>a</b>b</b>c", "[b]abc"},
        {"a closing tag never opened does nothing", "a</b>b", "ab"},
        {"left open: bold to the end", "<b>gras", "[b]gras"},
        {"font and span keep the text, nothing else", "<font color=\"#F5DEB3\" size=1>x</font><span style=\"font-size:1px\">y</span>",
         "xy"},
        {"bold with a style: bold only", "<b style='font-size:1px;color:white'>z</b>", "[b]z"},
        {"tag with blanks and line breaks inside", "<font\r\n  color = red\t>x</font >", "x"},
        {"self-closed br", "a<br/>b<br />c<BR>d", "a|b|c|d"},
        {"closing br does nothing", "a</br>b", "ab"},
        // Not tags: shown as typed.
        {"less than a word", "a<b", "a<b"},
        {"heart", "<3", "<3"},
        {"arrows", "<<< URGENT >>> liaison PC <-> CODIS", "<<< URGENT >>> liaison PC <-> CODIS"},
        {"a tag-like span with words without values", "Zone A<B ok, B>A non", "Zone A<B ok, B>A non"},
        {"two bare words", "A<B et B>A", "A<B et B>A"},
        {"comparisons", "x > 2 && y < 3", "x > 2 && y < 3"},
        {"unknown tags", "<script>alert(1)</script><h1>T</h1>", "<script>alert(1)</script><h1>T</h1>"},
        {"image", "<img src=\"/tmp/x.png\">", "<img src=\"/tmp/x.png\">"},
        {"link", "<a href=\"http://127.0.0.1/\">l</a>", "<a href=\"http://127.0.0.1/\">l</a>"},
        {"comment", "<!-- x -->", "<!-- x -->"},
        {"attribute glued to the name", "<b=3>", "<b=3>"},
        {"value never closed", "<b title=\"x>y", "<b title=\"x>y"},
        {"empty unquoted value", "<b a= >x", "<b a= >x"},
        {"a digit first", "<1b>", "<1b>"},
        {"tag too long", "<b title=\"" + QString(600, u'x') + "\">t", "<b title=\"" + QString(600, u'x') + "\">t"},
        // References.
        {"known references", "&amp; &lt; &gt; &quot; &apos;", "& < > \" '"},
        {"no-break space", "a&nbsp;b", QStringLiteral("a\u00A0b")},
        {"numeric references", "&#233;&#xE9;&#X1F525;", QStringLiteral("éé\U0001F525")},
        {"a lone ampersand", "R & D, Pierre&Paul", "R & D, Pierre&Paul"},
        {"unknown or unfinished references", "&eacute; &amp &#; &#x; &#12a; &", "&eacute; &amp &#; &#x; &#12a; &"},
        {"references that name nothing", "&#0; &#xD800; &#x110000;", "&#0; &#xD800; &#x110000;"},
        {"a reference is never read again as markup", "&lt;b&gt;x", "<b>x"},
        // Line breaks.
        {"CR LF, LF, CR", "a\r\nb\nc\rd", "a|b|c|d"},
        {"Unicode line and paragraph separators", QStringLiteral("a\u2028b\u2029c"), "a|b|c"},
        {"a final break adds no line", "a\r\n", "a"},
        {"two final breaks add one empty line", "a\r\n\r\n", "a|"},
        {"a final br adds no line", "a<br>", "a"},
        {"empty lines inside are kept", "a\n\n\nb", "a|||b"},
        {"blanks and tabs kept", "a   b\t\tc ", "a   b\t\tc "},
        // Document structure characters.
        {"frame and object marks", QStringLiteral("a\uFDD0b\uFFFCc"), QStringLiteral("a\uFFFDb\uFFFDc")},
        // Other scripts.
        {"emoji", QStringLiteral("Feu \U0001F525 ok"), QStringLiteral("Feu \U0001F525 ok")},
        {"right to left", QStringLiteral("حريق في الغابة <b>عاجل</b>"), QStringLiteral("حريق في الغابة [b]عاجل")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        EXPECT_EQ(Lu(c.Fragment), c.Lu);
    }
}

TEST(THtmlMessage, PlainTextIsWhatTheReadingShows)
{
    const Cas cas[] = {
        {"empty", "", ""},
        {"markup gone, text kept", "<b>ETA</b> &lt;5 min\r\nCCF <3", "ETA <5 min\nCCF <3"},
        {"a lone break is one empty line", "\r\n", ""},
        {"two breaks: two empty lines", "\r\n\r\n", "\n"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        EXPECT_EQ(THtmlMessage::TextePlat(c.Fragment), c.Lu);
    }
}

TEST(THtmlMessage, AReaderCanStopTheReading)
{
    Releve releve;
    releve.Arret = 2;
    THtmlMessage::Lit(QStringLiteral("un\r\ndeux\r\ntrois"), releve);
    EXPECT_EQ(releve.Vu, QStringLiteral("un|"));
    EXPECT_EQ(releve.Appels, 2);
}

} // namespace
