// One chat bubble: the sender, the time, the unread dot, the quoted message
// it answers, and the message itself, decoded from its text into a message
// part and a data part, both shown as HTML.
//
// Layout (top to bottom, inside a rounded rectangle, radius 7, filled with a
// vertical gradient from white to the sender colour, inner margins 1 left,
// top and right and 5 at the bottom):
//   LayoutTop (25 high): IndicateurNonLu (red dot, 15 wide, far left),
//       TextGauche (sender, half the header's width), TextDroite (time,
//       right-aligned);
//   LayoutImage (32 wide, left, hidden unless a position is shown) with its
//       glyph; beside it, top to bottom:
//   LayoutReponseA (the quoted message, when answering one): AliceBlue, grey
//       stroke, radius 5, margins 5 left and right, a 4-wide aqua bar, then
//       TextNomreponsea (20 high, blue) and HTMLTextReponseA (size 10);
//   htMessage (size 14), Line2 (2 high, brown; shown only when there is a
//       data part), htData (size 9).
// Every part ignores taps, so a tap reaches the row; the bubble itself lets
// the taps it does not use go on to the row too.
//
// A very long message shows its first part with a button "Afficher la
// suite" (btAfficherSuite) under it; each press shows twice as much, and the
// bubble tells its row that its height changed (HauteurChangee). The answer
// preview has no such button.
//
// Sender and time are drawn in a dark grey that reads on any part of either
// gradient (contrast above 4.5:1 against white, Wheat and DodgerBlue).
//
// A bubble is a child of its row in the list (TLbiChat) or stands alone as
// the preview of the message being answered.
#pragma once

#include "TMessageCoordonnes.h"
#include "TMessageTexte.h"

#include <QColor>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class TCircle;
class TGlyph;
class THTMLText;
class TMasqueJSON;
class TRectangle;

class TFrameChat : public QWidget {
    Q_OBJECT
public:
    // The reply block is visible exactly when AReponseA is above 0; the image
    // column starts hidden.
    TFrameChat(QWidget* AOwner, qint32 AidMessage, qint32 AidConversation, qint32 AReponseA);
    ~TFrameChat() override;

    // ---- Components (designer names as object names).
    QWidget* LayoutTop;
    TCircle* IndicateurNonLu;
    QLabel* TextGauche;
    QLabel* TextDroite;
    QWidget* LayoutImage;
    TGlyph* Glyph1;
    TRectangle* LayoutReponseA;
    TRectangle* RectangleBarre;
    QLabel* TextNomreponsea;
    THTMLText* HTMLTextReponseA;
    THTMLText* htMessage;
    TRectangle* Line2;
    THTMLText* htData;
    // Made the first time a text is cut (most bubbles never need it).
    QPushButton* btAfficherSuite = nullptr;

    // ---- Fields.
    qint32 FidConversation = 0;
    qint32 FidMessage = 0;
    qint32 FidReponseA = 0;  // 0 or less: answers nothing

    qint32 idConversation() const { return FidConversation; }
    qint32 idMessage() const { return FidMessage; }
    qint32 idReponseA() const { return FidReponseA; }

    TMessageTexte* MessageTexte() const { return FMessageTexte.get(); }
    TMessageTexte* MessageTexteReponseA() const { return FMessageTexteReponseA.get(); }

    const QString& Texte() const { return FTexte; }
    // Stores the text, decodes it (short form for a preview) and hands the
    // message part and the data part to MessageTexte.
    void SetTexte(const QString& AValue);
    const QString& TexteReponseA() const { return FTexteReponseA; }
    // The same for the quoted message, always in short form; its data part is
    // dropped (the quoted block has no data control).
    void SetTexteReponseA(const QString& AValue);
    const QString& NomReponseA() const { return FNomReponseA; }
    // Stores and shows the quoted message's sender (in the reply block; for
    // a preview, which has none, in the header's sender text).
    void SetNomReponseA(const QString& AValue);
    bool EstReponse() const { return FEstReponse; }
    // Marks the bubble as the preview of the message being answered: its own
    // text renders in short form.
    void SetEstReponse(bool AValue) { FEstReponse = AValue; }

    // The payload of the last decoded form or position text (null when none
    // or unreadable). For a bubble whose own text is plain, the payload of the
    // message it quotes.
    TMasqueJSON* MasqueJSON() const { return FMasqueJSON.get(); }
    TMessageCoordonnes* Coordonnees() const { return FCoordonnees.get(); }

    // Decodes ATexte into the message part (texte) and the data part (data):
    //  - "jsonms:": the filled form, rendered by the conversations screen
    //    (InterfaceMain->InterpreteMasque);
    //  - "jsonmc:": the position (TMessageCoordonnes::Html); the image column
    //    shows picture 0 of the list's images;
    //  - anything else: the text unchanged, no data part.
    // A prefixed text whose payload cannot be read, or a form that cannot be
    // rendered (no screen, store failure), shows as typed.
    void InterpreteTexte(const QString& ATexte, QString& texte, QString& data, bool FormatCourt);

    // The fill colour (bottom of the gradient): the sender's colour.
    QColor Couleur() const;
    void SetCouleur(const QColor& AValue);

    // The bubble's height for its current width: header 25, the reply block
    // (quoted text plus the sender line) when answering, the message and data
    // parts, and the margins 1 and 5. Measures and places the parts.
    double CalcSize();
    // The height found by the last CalcSize.
    double Hauteur() const { return FHauteur; }

    // Shows more of a long message (the button's action), then measures the
    // bubble again and signals HauteurChangee.
    void AfficheSuite();

signals:
    // The bubble's height changed by itself (more of a long text shown).
    void HauteurChangee();

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    void Dispose();
    void CreeBoutonSuite();
    bool InterpreteMasqueParEcran(QString& texte, QString& data, bool FormatCourt);

    std::unique_ptr<TMessageTexte> FMessageTexte;
    std::unique_ptr<TMessageTexte> FMessageTexteReponseA;
    QString FTexte;
    QString FTexteReponseA;
    QString FNomReponseA;
    std::unique_ptr<TMasqueJSON> FMasqueJSON;
    std::unique_ptr<TMessageCoordonnes> FCoordonnees;
    bool FEstReponse = false;

    // Whether the payloads above come from the bubble's own text.
    bool FMasquePropre = false;
    bool FCoordonneesPropres = false;
    QColor FCouleur = QColor(0xF5, 0xDE, 0xB3);
    double FHauteur = 0;
    double FHauteurMessage = 0;
    double FHauteurReponse = 0;
    int FLargeurDisposee = -1;
};
