/*
 * Builds and lays out one chat bubble: a header with an unread dot and two texts, an optional
 * glyph column, an optional quoted-reply block, the message body with an optional data part under
 * a brown rule, and an "Afficher la suite" link. Setting a text decodes it as a form, a position
 * or plain text and hands the result to TMessageTexte helpers. CalcSize measures the parts at the
 * current width, stores the heights and calls Dispose to place them. resizeEvent reruns CalcSize
 * when the width changes, and the link reruns it and emits HauteurChangee.
 */
#include "TFrameChat.h"

#include "IInterfaceMain.h"
#include "TCircle.h"
#include "THTMLText.h"
#include "TListeImages.h"
#include "TMasqueJSON.h"
#include "TMessageDecode.h"
#include "TRectangle.h"
#include "TZandrelLogger.h"
#include "UiGuard.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QtMath>

namespace {

// Pixel sizes of the bubble's parts. CalcSize adds the header, the reply block, the message, the
// link and the top and bottom margins, so a change here changes the height of every bubble.
constexpr int HauteurEntete = 25;
constexpr int LargeurIndicateur = 15;
constexpr int LargeurImage = 32;
constexpr int MargeGauche = 1;    // inner margins of the bubble's rectangle
constexpr int MargeHaut = 1;
constexpr int MargeDroite = 1;
constexpr int MargeBas = 5;
constexpr int MargeReponse = 5;   // reply block, left and right
constexpr int LargeurBarre = 4;   // aqua bar of the reply block
constexpr int HauteurNomReponse = 20;
constexpr int HauteurLigne2 = 2;
constexpr int HauteurSuite = 24;   // the "Afficher la suite" button
constexpr double RayonBulle = 7;
// Sender and time: relative luminance under 0.015, so at least 4.5:1 against
// DodgerBlue (0.27), the darkest colour of either gradient.
const QColor CouleurEntete(0x20, 0x20, 0x20);

// Makes a label that lets taps through and has its font size set in pixels; plain-text format
// keeps any markup characters in a message from being read as rich text.
QLabel* NouveauTexte(QWidget* AParent, const char* ANom, int ATaille)
{
    auto* label = new QLabel(AParent);
    label->setObjectName(QString::fromLatin1(ANom));
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont police = label->font();
    police.setPixelSize(ATaille);
    label->setFont(police);
    return label;
}

// The text colour goes through the palette's WindowText role, which a QLabel draws its text with.
void Colore(QLabel* ALabel, const QColor& ACouleur)
{
    QPalette palette = ALabel->palette();
    palette.setColor(QPalette::WindowText, ACouleur);
    ALabel->setPalette(palette);
}

// Makes an HTML text control with a pixel font size; unlike NouveauTexte, it sets no mouse
// transparency of its own.
THTMLText* Html(QWidget* AParent, const char* ANom, int ATaille)
{
    auto* html = new THTMLText(AParent);
    html->setObjectName(QString::fromLatin1(ANom));
    QFont police = html->font();
    police.setPixelSize(ATaille);
    html->setFont(police);
    return html;
}

} // namespace

// Builds every child once. Which parts show depends on AReponseA and then on the text set: the
// glyph column, the data part and the rule all start hidden.
TFrameChat::TFrameChat(QWidget* AOwner, qint32 AidMessage, qint32 AidConversation, qint32 AReponseA)
    : QWidget(AOwner)
{
    setObjectName(QStringLiteral("FrameChat"));
    // Not transparent for the mouse, so that its button can be pressed; the
    // bubble takes no tap itself, so a tap anywhere else goes on to the row.

    LayoutTop = new QWidget(this);
    LayoutTop->setObjectName(QStringLiteral("LayoutTop"));
    LayoutTop->setAttribute(Qt::WA_TransparentForMouseEvents);
    IndicateurNonLu = new TCircle(LayoutTop);
    IndicateurNonLu->setObjectName(QStringLiteral("IndicateurNonLu"));
    IndicateurNonLu->SetFill(Qt::red);
    TextGauche = NouveauTexte(LayoutTop, "TextGauche", 10);
    TextGauche->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TextDroite = NouveauTexte(LayoutTop, "TextDroite", 12);
    TextDroite->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Colore(TextGauche, CouleurEntete);
    Colore(TextDroite, CouleurEntete);

    LayoutImage = new QWidget(this);
    LayoutImage->setObjectName(QStringLiteral("LayoutImage"));
    LayoutImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    Glyph1 = new TGlyph(LayoutImage);
    Glyph1->setObjectName(QStringLiteral("Glyph1"));
    // The glyph keeps this square size; Dispose stretches only its column.
    Glyph1->setGeometry(0, 0, LargeurImage, LargeurImage);

    LayoutReponseA = new TRectangle(this);
    LayoutReponseA->setObjectName(QStringLiteral("LayoutReponseA"));
    LayoutReponseA->SetFill(QColor(0xF0, 0xF8, 0xFF));  // AliceBlue
    LayoutReponseA->SetStroke(Qt::gray);
    LayoutReponseA->SetRadius(5);
    RectangleBarre = new TRectangle(LayoutReponseA);
    RectangleBarre->setObjectName(QStringLiteral("RectangleBarre"));
    RectangleBarre->SetFill(QColor(0x00, 0xFF, 0xFF));  // aqua
    TextNomreponsea = NouveauTexte(LayoutReponseA, "TextNomreponsea", 10);
    Colore(TextNomreponsea, Qt::blue);
    HTMLTextReponseA = Html(LayoutReponseA, "HTMLTextReponseA", 10);

    htMessage = Html(this, "htMessage", 14);
    Line2 = new TRectangle(this);
    Line2->setObjectName(QStringLiteral("Line2"));
    Line2->SetFill(QColor(0xA5, 0x2A, 0x2A));  // brown
    htData = Html(this, "htData", 9);

    LayoutImage->setVisible(false);
    // The ids are stored and the helpers made only after every control they write to exists.
    FidMessage = AidMessage;
    FidConversation = AidConversation;
    FidReponseA = AReponseA;
    // A reply id of 0 or less means there is no quoted message: the block stays hidden, and
    // CalcSize and Dispose skip it.
    LayoutReponseA->setVisible(AReponseA > 0);
    FMessageTexte = std::make_unique<TMessageTexte>(this, htMessage, htData);
    FMessageTexteReponseA = std::make_unique<TMessageTexte>(this, HTMLTextReponseA, nullptr);
    htData->setVisible(false);
    Line2->setVisible(false);
}

TFrameChat::~TFrameChat() = default;

void TFrameChat::SetTexte(const QString& AValue)
{
    // The raw text is kept, and the decoded one is shown. FEstReponse is passed as FormatCourt, so
    // a preview gets the short format. The data part is set even when it is empty, which clears
    // the payload of an earlier text.
    FTexte = AValue;
    QString texte;
    QString data;
    InterpreteTexte(AValue, texte, data, FEstReponse);
    FMessageTexte->SetTexte(texte);
    FMessageTexte->SetData(data);
}

void TFrameChat::SetTexteReponseA(const QString& AValue)
{
    FTexteReponseA = AValue;
    QString texte;
    QString data;
    // The quoted message's payload is kept only when the bubble's own text
    // carried none: "see the position" then shows the bubble's own position.
    const bool masquePropre = FMasquePropre;
    const bool coordonneesPropres = FCoordonneesPropres;
    // InterpreteTexte overwrites FMasqueJSON, FCoordonnees and their flags, so the bubble's own
    // payload is moved aside first and moved back after, and its flags are restored. Example: own
    // text a position and quote a form. The position comes back, the quote's mask stays in
    // FMasqueJSON, and FMasquePropre goes back to false.
    std::unique_ptr<TMasqueJSON> masque = masquePropre ? std::move(FMasqueJSON) : nullptr;
    std::unique_ptr<TMessageCoordonnes> coordonnees = coordonneesPropres ? std::move(FCoordonnees) : nullptr;
    InterpreteTexte(AValue, texte, data, true);
    if (masquePropre)
        FMasqueJSON = std::move(masque);
    if (coordonneesPropres)
        FCoordonnees = std::move(coordonnees);
    FMasquePropre = masquePropre;
    FCoordonneesPropres = coordonneesPropres;
    // Only the quoted text is shown; the quote's data part is dropped.
    FMessageTexteReponseA->SetTexte(texte);
}

void TFrameChat::SetNomReponseA(const QString& AValue)
{
    FNomReponseA = AValue;
    TextNomreponsea->setText(AValue);
    // A preview has no reply block: its header names whose message is
    // answered.
    if (FEstReponse)
        TextGauche->setText(AValue);
}

// Fills texte and data for display. A form goes through the conversations screen. A position shows
// the glyph column with its first image and writes its own HTML. Anything else, or a form or
// position that yields nothing usable, is shown as typed with no data. Each decoded form replaces
// FMasqueJSON or FCoordonnees and sets the matching flag.
void TFrameChat::InterpreteTexte(const QString& ATexte, QString& texte, QString& data, bool FormatCourt)
{
    TMessageDecode decode = DecodeMessage(ATexte);
    const bool lisible = decode.Decode();
    switch (decode.Forme) {
    case TFormeMessage::fmMasque:
        FMasqueJSON = std::move(decode.Masque);
        // SetTexteReponseA saves and restores this flag around the decoding of a quote.
        FMasquePropre = FMasqueJSON != nullptr;
        if (FMasqueJSON && InterpreteMasqueParEcran(texte, data, FormatCourt))
            return;
        break;
    case TFormeMessage::fmCoordonnees:
        FCoordonnees = std::move(decode.Coordonnees);
        FCoordonneesPropres = FCoordonnees != nullptr;
        if (FCoordonnees) {
            LayoutImage->setVisible(true);
            Glyph1->SetImageIndex(0);
            // Both outputs are emptied first, so that only the position's HTML ends up in them.
            texte.clear();
            data.clear();
            FCoordonnees->Html(texte, data, FormatCourt);
            return;
        }
        break;
    case TFormeMessage::fmTexte:
        break;
    }
    // A decode that failed is logged with the message id, whichever form led here, before falling
    // back to the raw text.
    if (!lisible)
        ZandrelLog()->Send(QStringLiteral("Message %1 shown as typed").arg(FidMessage), decode.Erreur);
    texte = ATexte;
    data.clear();
}

// Returns false, after a log line, when there is no conversations screen or when its
// interpretation throws. The caller then overwrites texte with the raw text and clears data.
bool TFrameChat::InterpreteMasqueParEcran(QString& texte, QString& data, bool FormatCourt)
{
    if (!InterfaceMain) {
        ZandrelLog()->Send(QStringLiteral("Form message %1 shown as typed: no conversations screen").arg(FidMessage));
        return false;
    }
    try {
        texte.clear();
        data.clear();
        InterfaceMain->InterpreteMasque(*FMasqueJSON, texte, data, FormatCourt);
        return true;
    } catch (const std::exception& E) {
        ZandrelLog()->SendException(QStringLiteral("Form message %1 shown as typed").arg(FidMessage), E);
        return false;
    }
}

QColor TFrameChat::Couleur() const
{
    return FCouleur;
}

void TFrameChat::SetCouleur(const QColor& AValue)
{
    // update repaints the gradient, whose bottom stop and border follow this colour.
    FCouleur = AValue;
    update();
}

// Returns the bubble's height at its current width and lays the bubble out. Example with no glyph,
// reply or link at width 300: the column is 298, and the height is 25 plus the message's height
// plus 1 plus 5.
double TFrameChat::CalcSize()
{
    const int largeurImage = LayoutImage->isHidden() ? 0 : LargeurImage;
    const int colonne = std::max(0, width() - MargeGauche - MargeDroite - largeurImage);
    // The measures use the controls' widths: set them first.
    double hauteur = HauteurEntete;
    FHauteurReponse = 0;
    if (FidReponseA > 0) {
        // This is the same width Dispose gives the quoted text, so the measured height fits it. In
        // the example: 298 − 10 − 4 = 284.
        const int largeurCitee = std::max(0, colonne - 2 * MargeReponse - LargeurBarre);
        if (HTMLTextReponseA->width() != largeurCitee)
            HTMLTextReponseA->resize(largeurCitee, HTMLTextReponseA->height());
        // The block's height is the quoted text's measured height plus the sender-name row.
        FHauteurReponse = FMessageTexteReponseA->CalcSize() + HauteurNomReponse;
        hauteur += FHauteurReponse;
    }
    if (htMessage->width() != colonne)
        htMessage->resize(colonne, htMessage->height());
    if (htData->width() != colonne)
        htData->resize(colonne, htData->height());
    FHauteurMessage = FMessageTexte->CalcSize();
    hauteur += FHauteurMessage;
    // The brown rule shows only while both the message and its data part show.
    Line2->setVisible(!htMessage->isHidden() && !htData->isHidden());
    // The preview of an answer has no room for more.
    const bool suite = !FEstReponse && FMessageTexte->Tronque();
    // The link is made the first time it is needed and only shown or hidden afterwards, so a
    // bubble that never overflows never gets one.
    if (suite && !btAfficherSuite)
        CreeBoutonSuite();
    if (btAfficherSuite)
        btAfficherSuite->setVisible(suite);
    if (suite)
        hauteur += HauteurSuite;
    hauteur += MargeHaut + MargeBas;
    // FHauteur keeps the total; Dispose runs the glyph column down to it, less the bottom margin.
    FHauteur = hauteur;
    Dispose();
    return hauteur;
}

// Places the children from the sizes CalcSize left. The header goes across the top. Below it come
// the reply block, the message, the rule with the data part, and the link, all in a column to the
// right of the glyph column when that shows. The HTML controls' heights are read as they stand, so
// this follows CalcSize. FLargeurDisposee records the width laid out.
void TFrameChat::Dispose()
{
    const int largeur = width();
    const int interieur = std::max(0, largeur - MargeGauche - MargeDroite);
    LayoutTop->setGeometry(MargeGauche, MargeHaut, interieur, HauteurEntete);
    IndicateurNonLu->setGeometry(0, (HauteurEntete - LargeurIndicateur) / 2, LargeurIndicateur, LargeurIndicateur);
    // The header splits in halves. At inner width 298, the sender text starts at x 17 with width
    // 132, just after the dot, and the time starts at x 149 with width 145.
    const int moitie = interieur / 2;
    TextGauche->setGeometry(LargeurIndicateur + 2, 0, std::max(0, moitie - LargeurIndicateur - 2), HauteurEntete);
    TextDroite->setGeometry(moitie, 0, std::max(0, interieur - moitie - 4), HauteurEntete);

    int y = MargeHaut + HauteurEntete;
    // bas never lies above the body's top, and the glyph column is at least LargeurImage tall.
    const int bas = std::max(y, qCeil(FHauteur) - MargeBas);
    int x = MargeGauche;
    if (!LayoutImage->isHidden()) {
        LayoutImage->setGeometry(x, y, LargeurImage, std::max(LargeurImage, bas - y));
        x += LargeurImage;
    }
    const int colonne = std::max(0, largeur - MargeDroite - x);
    if (FidReponseA > 0) {
        // The measured height is rounded up, so the integer geometry does not cut off the quoted
        // text.
        const int h = qCeil(FHauteurReponse);
        LayoutReponseA->setGeometry(x + MargeReponse, y, std::max(0, colonne - 2 * MargeReponse), h);
        const int l = std::max(0, colonne - 2 * MargeReponse - LargeurBarre);
        // These children use the block's own coordinates: the bar at its left edge, and the name
        // and the quoted text beside it.
        RectangleBarre->setGeometry(0, 0, LargeurBarre, h);
        TextNomreponsea->setGeometry(LargeurBarre + 4, 0, std::max(0, l - 4), HauteurNomReponse);
        HTMLTextReponseA->setGeometry(LargeurBarre, HauteurNomReponse, l, std::max(0, h - HauteurNomReponse));
        y += h;
    }
    const int hMessage = htMessage->height();
    htMessage->setGeometry(x, y, colonne, hMessage);
    y += hMessage;
    if (!htData->isHidden()) {
        Line2->setGeometry(x, y, colonne, HauteurLigne2);
        htData->setGeometry(x, y + HauteurLigne2, colonne, htData->height());
        y += HauteurLigne2 + htData->height();
    }
    if (btAfficherSuite && !btAfficherSuite->isHidden())
        btAfficherSuite->setGeometry(x, y, std::min(colonne, btAfficherSuite->sizeHint().width()), HauteurSuite);
    FLargeurDisposee = largeur;
}

void TFrameChat::CreeBoutonSuite()
{
    // A flat, underlined link in the header colour.
    btAfficherSuite = new QPushButton(QStringLiteral("Afficher la suite"), this);
    btAfficherSuite->setObjectName(QStringLiteral("btAfficherSuite"));
    btAfficherSuite->setFlat(true);
    btAfficherSuite->setCursor(Qt::PointingHandCursor);
    btAfficherSuite->setStyleSheet(
        QStringLiteral("QPushButton#btAfficherSuite { color: %1; text-decoration: underline; border: none;"
                       " padding: 0 4px; background: transparent; }")
            .arg(CouleurEntete.name()));
    // The link sits on the bubble's own colour at its foot: the headers'
    // dark text stays readable on every bubble colour. A click leaves the
    // keyboard in the message box; Tab still reaches the link.
    btAfficherSuite->setFocusPolicy(Qt::TabFocus);
    QFont police = btAfficherSuite->font();
    police.setPixelSize(12);
    btAfficherSuite->setFont(police);
    connect(btAfficherSuite, &QPushButton::clicked, this,
            [this] { GuardUi(QStringLiteral("btAfficherSuiteClick"), [this] { AfficheSuite(); }, this); });
}

void TFrameChat::AfficheSuite()
{
    // Shows the rest of the text and measures again, then emits HauteurChangee so a listener can
    // take the new height.
    FMessageTexte->AfficheSuite();
    CalcSize();
    emit HauteurChangee();
}

void TFrameChat::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    // A resize that keeps the width, such as the row taking the height CalcSize returned, is not
    // measured again.
    if (width() != FLargeurDisposee)
        CalcSize();
}

void TFrameChat::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the antialiased 1-pixel border inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The shading runs from white at the top to FCouleur at the bottom, and the border is drawn in
    // a slightly darker shade of the same colour.
    QLinearGradient degrade(r.topLeft(), r.bottomLeft());
    degrade.setColorAt(0, Qt::white);
    degrade.setColorAt(1, FCouleur);
    p.setBrush(degrade);
    p.setPen(QPen(FCouleur.darker(125), 1));
    p.drawRoundedRect(r, RayonBulle, RayonBulle);
}
