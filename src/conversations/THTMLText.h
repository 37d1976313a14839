// A read-only text control for the parts of a message (the message part, the
// data part, the quoted message).
//
// The control is given the part's text with its markup (HTMLText) and shows
// what THtmlMessage reads in it: the allowed formatting, every other
// character as typed. The document it draws is built from that reading, one
// piece of text at a time, never from HTML: no image, style sheet, link or
// attribute reaches it, so nothing in a message can name a file or an address
// that the device would look at, hide text or change its size.
//
// Sizes: each line is as high as the drawn text needs and at least the font's
// height plus 2, so a plain line keeps the height the bubble has always given
// it, while a taller glyph (an emoji from another font) makes its line taller.
// Lines wrap at word boundaries, and a word wider than the control is broken
// so that nothing is cut off. The height is that of the laid-out document for
// the control's width (Hauteur).
//
// Long texts: the control shows at most LimiteCaracteres characters and
// LimiteLignes lines at first (Tronque() then tells that the rest is not
// shown); AfficheSuite doubles both, as often as asked. What a screen reader
// gets (TexteComplet, the accessible name) is always the whole text.
//
// Cost: one document is built, in one edit block, when the control is
// first measured or painted, and kept for both while its text, font and shown
// part stay the same; a change of width only lays it out again. (A short
// text measured before the control was ever painted lets its document go,
// so that a long list keeps documents only for the bubbles shown; building
// it again when painted costs little.) Formatting
// runs are merged (pieces of one style; blanks with their neighbours) and a
// line holds at most a few hundred of them (the rest of the line then shows
// without formatting); a word longer than 128 characters gets a zero-width
// break opportunity every 8 characters; a cluster shows at most 8
// extending characters (combining marks, joiners, skin tones), those past
// them are not drawn (the text itself, and what a reader gets, stay whole),
// so no cluster is long. Building and laying out thus cost
// time in proportion to the shown text, however dense its formatting. The
// control ignores the mouse, so a tap reaches the row underneath.
#pragma once

#include <QTextDocument>
#include <QWidget>

#include <memory>

// A text document that never loads a resource: every image, style sheet or
// other resource is an empty one, and nothing is read or requested. The
// documents built here hold no resource at all; this is the second line.
class TDocumentSansRessource : public QTextDocument {
    Q_OBJECT
public:
    explicit TDocumentSansRessource(QObject* AParent = nullptr);

protected:
    QVariant loadResource(int AType, const QUrl& AName) override;
};

class THTMLText : public QWidget {
    Q_OBJECT
public:
    // What is shown at first; each AfficheSuite doubles both.
    static constexpr qsizetype LimiteCaracteres = 5000;
    static constexpr int LimiteLignes = 100;

    explicit THTMLText(QWidget* AParent = nullptr);
    ~THTMLText() override;

    // The part's text with its markup, as the bubble hands it over. Setting
    // another text shows its first part again.
    const QString& HTMLText() const { return FHtml; }
    void SetHTMLText(const QString& AValue);

    // Text size in pixels (the control's font size).
    int TailleTexte() const { return font().pixelSize(); }
    void SetTailleTexte(int APixels);

    QColor CouleurTexte() const { return FCouleur; }
    void SetCouleurTexte(const QColor& AValue);

    // Height of the text drawn at the control's current width: 0 for an
    // empty text. Lays the text out when its text, font, width or shown part
    // changed since the last measure.
    double Hauteur();
    // Whether the text goes on past what is shown (as of the last measure or
    // document built).
    bool Tronque();
    // Shows twice as many characters and lines as now (nothing when the
    // whole text is shown).
    void AfficheSuite();

    // The text as drawn, lines joined by "\n" (blanks such as U+00A0 kept,
    // zero-width spaces left out).
    QString TexteAffiche() const;
    // The whole text as a reader gets it: what THtmlMessage reads in
    // HTMLText, lines joined by "\n", never cut (read when first asked and
    // kept while the text stays the same).
    const QString& TexteComplet() const;

    // The document as it is painted (built on demand, laid out for the
    // control's width).
    QTextDocument* Document() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    struct TMesure {
        bool Valide = false;
        int Largeur = 0;
        double Hauteur = 0;
    };

    // Builds a document of the shown part for the current font; ATronque
    // tells whether the text goes on past it.
    std::unique_ptr<TDocumentSansRessource> Construit(bool& ATronque) const;
    void Invalide();

    QString FHtml;
    QColor FCouleur = Qt::black;
    qsizetype FLimiteCaracteres = LimiteCaracteres;
    int FLimiteLignes = LimiteLignes;
    // Characters up to which a document measured before any paint is let go.
    static constexpr int CaracteresGardesSansPeinture = 1000;
    mutable std::unique_ptr<TDocumentSansRessource> FDocument;
    bool FPeint = false;
    mutable bool FTronque = false;
    mutable bool FTronqueConnu = false;
    mutable QString FTexteComplet;
    mutable bool FTexteCompletLu = false;
    TMesure FMesure;
};
