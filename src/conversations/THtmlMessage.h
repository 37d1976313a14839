// The markup a message text may carry, read once for every place that shows
// a message (bubbles, the quoted message, the answer preview, screen readers).
//
// Message texts come from other devices and are typed by people: "a<b",
// "<<< URGENT >>>", "x > 2 && y < 3" must read as typed. A text is read
// against a short list of allowed tags; everything else is text:
//  - allowed tags (names in any case): b and strong (bold), i and em
//    (italic), u (underline), br (a line break), font and span (no effect:
//    their attributes are dropped). That is the formatting peers send and
//    the one the form and position renderings produce.
//  - a tag is "<name>", "<name/>" or "<name attr=value ...>" with every
//    attribute written name=value (value quoted or not), or "</name>"; a tag
//    longer than 512 characters is text. Attributes are never applied:
//    nothing can hide, resize, colour or link text, or name a file.
//  - any other "<" (unknown tag, "<3", "<b" left open, "<B ok, B>") is a
//    literal "<", and ">" outside a tag is a literal ">";
//  - "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&nbsp;" and numeric
//    references ("&#233;", "&#xE9;") stand for their character; any other
//    "&" is a literal "&";
//  - CR LF, LF, CR, U+2028 and U+2029 are line breaks, like <br>; a final
//    line break adds no empty line (several final breaks lose one); blanks
//    and tabs are kept as typed;
//  - the code points a text document would take for frames or embedded
//    objects (U+FDD0, U+FDD1, U+FFFC) show as U+FFFD.
// Tags and references are matched in one left-to-right pass with no
// backtracking beyond one tag, so reading costs time in proportion to the
// text.
#pragma once

#include <QString>
#include <QStringView>

class THtmlMessage {
public:
    // The formatting in force for a piece of text.
    struct TStyle {
        bool Gras = false;
        bool Italique = false;
        bool Souligne = false;
        bool operator==(const TStyle&) const = default;
    };

    // Receives what a text shows, in order. Each call returns false to stop
    // the reading (the rest of the text is then not read).
    class TLecteur {
    public:
        virtual ~TLecteur() = default;
        // A piece of text on the current line, never empty, never holding a
        // line break.
        virtual bool Texte(QStringView ATexte, const TStyle& AStyle) = 0;
        // A line break; sent only when something follows it (text, or an
        // empty line that counts).
        virtual bool FinDeLigne() = 0;
    };

    // Reads AFragment and hands what it shows to ALecteur.
    static void Lit(QStringView AFragment, TLecteur& ALecteur);

    // What AFragment shows as plain text: its lines joined by "\n"; with
    // AMax, its first AMax characters at most (the rest is not read).
    static QString TextePlat(QStringView AFragment, qsizetype AMax = -1);

    // ATexte as a fragment that every reader of message markup shows as
    // typed: "&", "<" and ">" written as "&amp;", "&lt;" and "&gt;". Used for
    // what the operator types, on its way out.
    static QString Echappe(QStringView ATexte);
};
