// Measures the two parts of a bubble (the message part and the data part)
// against the width of their HTML controls, breaks them into display lines,
// fills the controls' HTML and sets their heights.
//
// The line-breaking rule, for a control of width W and its font size:
//  - the text is split at its line breaks (CR LF, LF or CR; a final line
//    break adds no empty line, an empty text has no line);
//  - a line whose width is not above W is one display line;
//  - a wider line is broken: take the longest beginning of it whose width is
//    not above W, say n characters; word-wrap the line at n characters
//    (breaks fall after a blank, a hyphen or a tab, never inside text between
//    matching quotes ' or "; a word longer than n stays whole, so a display
//    line can stay wider than W); that first piece is a display line and is
//    taken off the front; the rest is broken the same way while characters
//    remain.
//  - every display line counts the font's line height plus 2;
//  - the control's HTML is every display line followed by "<br>" (no
//    escaping: markup in a message is rendered as markup).
//
// A part is measured again only when its text, its control's width or its
// font size changed; the break point is found by halving the interval, which
// gives the same n as dropping one character at a time because the width of a
// line's beginning only grows with its length.
#pragma once

#include <QString>
#include <QStringList>

class QFontMetricsF;
class TFrameChat;
class THTMLText;

// How the break point of a wide line is found.
enum class TRechercheCoupure {
    Dichotomique,           // halving the interval: a handful of measures per line
    CaractereParCaractere,  // dropping one character at a time from the end
};

class TMessageTexte {
public:
    // AhtData may be null (the quoted message has no data control).
    TMessageTexte(TFrameChat* AFrameChat, THTMLText* AhtMessage, THTMLText* AhtData);

    TFrameChat* FrameChat() const { return FFrameChat; }
    THTMLText* htMessage() const { return FhtMessage; }
    THTMLText* htData() const { return FhtData; }

    // The message part and the data part to show.
    const QString& Texte() const { return FTexte; }
    void SetTexte(const QString& AValue) { FTexte = AValue; }
    const QString& Data() const { return FData; }
    void SetData(const QString& AValue) { FData = AValue; }

    // Height of the message part plus the data part. The message part is
    // always measured into htMessage; an empty data part hides htData and adds
    // 0; otherwise it is measured into htData, which is shown (no data
    // control: adds 0).
    double CalcSize();

    // Measures ATexte into AControl (its width and font size): fills its HTML,
    // sets its height and returns that height.
    double CalcSizeHtml(THTMLText* AControl, const QString& ATexte);

    // ---- The rule, usable on its own.

    // The display lines of ATexte for a control ALargeur wide.
    static QStringList LignesAffichees(const QString& ATexte, const QFontMetricsF& AMetrics, double ALargeur,
                                       TRechercheCoupure ARecherche = TRechercheCoupure::Dichotomique);
    // The greatest n such that the first n characters of ALigne are not wider
    // than ALargeur (0 when even one character is wider).
    static int CaracteresQuiTiennent(const QString& ALigne, const QFontMetricsF& AMetrics, double ALargeur,
                                     TRechercheCoupure ARecherche = TRechercheCoupure::Dichotomique);
    // Length of the first piece of ALigne word-wrapped at ANombre characters.
    static int LongueurPremierMorceau(const QString& ALigne, int ANombre);
    // The HTML of display lines: each line followed by "<br>".
    static QString HtmlDesLignes(const QStringList& ALignes);
    // Height of ANombre display lines.
    static double HauteurDesLignes(int ANombre, const QFontMetricsF& AMetrics);

    // Lays out as the rule reads word for word: nothing remembered between
    // measures, break points found one character at a time, and every bubble
    // of a list laid out again at each addition. Gives the same sizes, lines
    // and HTML, only slower; kept as the reference that tests and benchmarks
    // compare with. UI thread only.
    static bool MesureLitterale;

private:
    struct TMesure {
        bool Valide = false;
        int Largeur = 0;
        QString Famille;
        int Taille = 0;
        QString Texte;
        double Hauteur = 0;
    };

    TFrameChat* FFrameChat;
    THTMLText* FhtMessage;
    THTMLText* FhtData;
    QString FTexte;
    QString FData;
    TMesure FMesureMessage;
    TMesure FMesureData;
};
