#include "THTMLText.h"

#include "THtmlMessage.h"
#include "TexteBorne.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

#include <limits>

namespace {

// Builds the document of the shown part from what THtmlMessage reads, in one
// edit block (a text document lays a block out again after each insertion
// made outside one, which made the cost grow with the square of the pieces).
//
// Formatting runs: pieces in the same style are one run; a piece of blanks
// joins the run before it (or the one after it, at the start of a line) when
// both are underlined or neither is, since bold and italic do not show on a
// blank. A line holds at most MaxRunsParLigne runs: from the last one on, the
// rest of the line shows without formatting. A text document lays out a line
// in a time that grows with the square of its runs inside one long word, and
// a line of many runs costs more than it shows.
//
// Long words: the layout looks for a line's end up to the next break
// opportunity, so a word of thousands of characters costs the square of its
// length. After SeuilMotLong characters without a blank, a zero-width space
// (U+200B, a break opportunity that draws nothing) goes in every PasMotLong
// characters: such a word breaks at most PasMotLong - 1 characters before the
// control's edge instead of at it, and its cost grows with its length.
class TConstructeur : public THtmlMessage::TLecteur {
public:
    static constexpr int MaxRunsParLigne = 256;
    static constexpr int SeuilMotLong = 128;
    static constexpr int PasMotLong = 8;

    TConstructeur(QTextDocument& ADocument, const QTextBlockFormat& ABloc, qsizetype AMaxCaracteres, int AMaxLignes)
        : FCurseur(&ADocument), FBloc(ABloc), FMaxCaracteres(AMaxCaracteres), FMaxLignes(AMaxLignes)
    {
        FCurseur.beginEditBlock();
        FCurseur.setBlockFormat(FBloc);
    }

    bool Tronque = false;

    bool Texte(QStringView APiece, const THtmlMessage::TStyle& AStyle) override
    {
        const QStringView ATexte = MarquesBornees(APiece);
        if (ATexte.isEmpty())
            return true;
        const qsizetype reste = FMaxCaracteres - FCaracteres;
        if (ATexte.size() <= reste) {
            Ajoute(ATexte, AStyle);
            return true;
        }
        Ajoute(ATexte.first(Coupure(ATexte, reste)), AStyle);
        Tronque = true;
        return false;
    }

    bool FinDeLigne() override
    {
        if (FLignes >= FMaxLignes || FCaracteres >= FMaxCaracteres) {
            Tronque = true;
            return false;
        }
        Vide();
        FCurseur.insertBlock(FBloc);
        FRunsLigne = 0;
        FExtensions = 0;
        FApresLiant = false;
        FDepuisBlanc = 0;
        FDepuisCoupure = 0;
        ++FLignes;
        ++FCaracteres;
        return true;
    }

    // The reading is over: the last run goes in and the edit block closes
    // (the document is laid out once, when it is measured).
    void Termine()
    {
        Vide();
        FCurseur.endEditBlock();
    }

private:
    static bool EstBlanc(QStringView ATexte)
    {
        for (const QChar c : ATexte)
            if (!c.isSpace())
                return false;
        return true;
    }

    // A character after which a line may end: blanks other than the
    // no-break ones.
    static bool OuvreUneCoupure(QChar c)
    {
        if (c == u' ' || c == u'\t' || c == QChar(0x200B))
            return true;
        return c.category() == QChar::Separator_Space && c != QChar(0x00A0) && c != QChar(0x2007) &&
               c != QChar(0x202F);
    }

    // Whether a zero-width space may go just before S[i]: never inside a
    // surrogate pair, before a combining mark, next to a zero-width joiner,
    // nor before an emoji skin-tone modifier.
    static bool PeutCouperAvant(QStringView S, qsizetype i)
    {
        const QChar c = S[i];
        if (c.isLowSurrogate() || c.isMark() || c == QChar(0x200D) || c == QChar(0xFE0F))
            return false;
        if (i > 0 && S[i - 1] == QChar(0x200D))
            return false;
        if (c.isHighSurrogate() && i + 1 < S.size() && S[i + 1].isLowSurrogate()) {
            const char32_t point = QChar::surrogateToUcs4(c, S[i + 1]);
            if (point >= 0x1F3FB && point <= 0x1F3FF)
                return false;
            const QChar::Category categorie = QChar::category(point);
            if (categorie == QChar::Mark_NonSpacing || categorie == QChar::Mark_SpacingCombining ||
                categorie == QChar::Mark_Enclosing)
                return false;
        }
        return true;
    }

    // APiece without the extending characters past MaxExtensionsParGrappe in
    // one cluster (the next letter starts a new count; a character joined by
    // a zero-width joiner stays in the cluster). A text document shapes a
    // cluster as one piece that no line may break, at a cost that grows
    // faster than its length: a letter with thousands of marks froze the
    // window, and the marks past the first few draw on top of each other
    // anyway. Only what is shown loses them; the message stays whole.
    QStringView MarquesBornees(QStringView APiece)
    {
        FFiltre.resize(0);
        bool filtre = false;
        qsizetype i = 0;
        while (i < APiece.size()) {
            qsizetype longueur = 1;
            char32_t point = APiece[i].unicode();
            if (APiece[i].isHighSurrogate() && i + 1 < APiece.size() && APiece[i + 1].isLowSurrogate()) {
                point = QChar::surrogateToUcs4(APiece[i], APiece[i + 1]);
                longueur = 2;
            }
            bool garde = true;
            if (ProlongeGrappe(point)) {
                garde = FExtensions < MaxExtensionsParGrappe;
                if (garde) {
                    ++FExtensions;
                    FApresLiant = point == 0x200D;
                }
            } else {
                if (!FApresLiant)
                    FExtensions = 0;
                FApresLiant = false;
            }
            if (!garde && !filtre) {
                FFiltre.reserve(APiece.size());
                FFiltre += APiece.first(i);
                filtre = true;
            }
            if (garde && filtre)
                FFiltre += APiece.sliced(i, longueur);
            i += longueur;
        }
        return filtre ? QStringView(FFiltre) : APiece;
    }

    // Adds ATexte to the run being built, with the breaks a long word needs.
    void AjouteAuRun(QStringView ATexte)
    {
        qsizetype debut = 0;
        for (qsizetype i = 0; i < ATexte.size(); ++i) {
            const QChar c = ATexte[i];
            if (OuvreUneCoupure(c)) {
                FDepuisBlanc = 0;
                FDepuisCoupure = 0;
                continue;
            }
            if (FDepuisBlanc >= SeuilMotLong && FDepuisCoupure >= PasMotLong && PeutCouperAvant(ATexte, i)) {
                FRun += ATexte.sliced(debut, i - debut);
                FRun += QChar(0x200B);
                debut = i;
                FDepuisCoupure = 0;
            }
            ++FDepuisBlanc;
            ++FDepuisCoupure;
        }
        FRun += ATexte.sliced(debut);
    }

    void Ajoute(QStringView ATexte, THtmlMessage::TStyle AStyle)
    {
        if (ATexte.isEmpty())
            return;
        FCaracteres += ATexte.size();
        // The last run a line may hold shows without formatting.
        if (FRunsLigne + (FRun.isEmpty() ? 0 : 1) >= MaxRunsParLigne - 1)
            AStyle = THtmlMessage::TStyle{};
        if (FRun.isEmpty()) {
            FStyleRun = AStyle;
            FRunBlanc = EstBlanc(ATexte);
        } else if (AStyle == FStyleRun) {
            FRunBlanc = FRunBlanc && EstBlanc(ATexte);
        } else if (AStyle.Souligne == FStyleRun.Souligne && EstBlanc(ATexte)) {
            // Blanks join the run before them.
        } else if (AStyle.Souligne == FStyleRun.Souligne && FRunBlanc) {
            // Blanks so far take the style of what follows them.
            FStyleRun = AStyle;
            FRunBlanc = false;
        } else {
            Vide();
            FStyleRun = AStyle;
            FRunBlanc = EstBlanc(ATexte);
        }
        AjouteAuRun(ATexte);
    }

    // Inserts the run built so far.
    void Vide()
    {
        if (FRun.isEmpty())
            return;
        QTextCharFormat format;
        if (FStyleRun.Gras)
            format.setFontWeight(QFont::Bold);
        if (FStyleRun.Italique)
            format.setFontItalic(true);
        if (FStyleRun.Souligne)
            format.setFontUnderline(true);
        FCurseur.insertText(FRun, format);
        FRun.resize(0);  // keeps its room for the next run
        ++FRunsLigne;
    }

    // Where to cut a piece that goes past the limit: after the last blank
    // of its final hundred characters when there is one, never between the
    // two halves of a surrogate pair.
    static qsizetype Coupure(QStringView ATexte, qsizetype AMax)
    {
        if (AMax <= 0)
            return 0;
        for (qsizetype k = AMax - 1; k >= 0 && k >= AMax - 100; --k)
            if (ATexte[k].isSpace())
                return k + 1;
        if (ATexte[AMax - 1].isHighSurrogate())
            return AMax - 1;
        return AMax;
    }

    QTextCursor FCurseur;
    QTextBlockFormat FBloc;
    qsizetype FMaxCaracteres;
    int FMaxLignes;
    qsizetype FCaracteres = 0;
    int FLignes = 1;
    // The run being built, its style, and whether it holds only blanks.
    QString FRun;
    THtmlMessage::TStyle FStyleRun;
    bool FRunBlanc = false;
    int FRunsLigne = 0;
    // Characters since the last break opportunity, and since the last
    // zero-width space put in.
    int FDepuisBlanc = 0;
    int FDepuisCoupure = 0;
    // Extending characters kept in the cluster being read, whether the last
    // one kept was a zero-width joiner, and the piece without those dropped.
    int FExtensions = 0;
    bool FApresLiant = false;
    QString FFiltre;
};

// What a screen reader gets of the control: static text named by the whole
// text it shows.
class TAccessibleHTMLText : public QAccessibleWidget {
public:
    explicit TAccessibleHTMLText(THTMLText* AControle) : QAccessibleWidget(AControle, QAccessible::StaticText) {}

    QString text(QAccessible::Text AType) const override
    {
        if (AType != QAccessible::Name)
            return QAccessibleWidget::text(AType);
        // A NUL would end the name on the accessibility bus.
        const QString nom = widget()->accessibleName();
        return TexteAccessible(nom.isEmpty() ? static_cast<const THTMLText*>(widget())->TexteComplet() : nom);
    }
};

QAccessibleInterface* FabriqueAccessible(const QString& AClasse, QObject* AObjet)
{
    if (AClasse == QLatin1String("THTMLText") && AObjet && AObjet->isWidgetType())
        return new TAccessibleHTMLText(static_cast<THTMLText*>(AObjet));
    return nullptr;
}

} // namespace

TDocumentSansRessource::TDocumentSansRessource(QObject* AParent) : QTextDocument(AParent)
{
    // An answer here means neither loadResource's fallback providers nor the
    // application-wide one is ever asked.
    setResourceProvider([](const QUrl&) {
        QImage vide(1, 1, QImage::Format_ARGB32);
        vide.fill(Qt::transparent);
        return QVariant(vide);
    });
    setUndoRedoEnabled(false);
    setDocumentMargin(0);
}

QVariant TDocumentSansRessource::loadResource(int AType, const QUrl& /*AName*/)
{
    // Always a valid, empty value: an invalid one would send the document on
    // to its providers, and an unreadable image on to a direct file load.
    switch (AType) {
    case QTextDocument::ImageResource: {
        QImage vide(1, 1, QImage::Format_ARGB32);
        vide.fill(Qt::transparent);
        return vide;
    }
    case QTextDocument::StyleSheetResource:
        return QString();
    default:
        return QByteArray();
    }
}

THTMLText::THTMLText(QWidget* AParent) : QWidget(AParent)
{
    static const bool fabriqueInstallee = [] {
        QAccessible::installFactory(FabriqueAccessible);
        return true;
    }();
    Q_UNUSED(fabriqueInstallee);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

THTMLText::~THTMLText() = default;

void THTMLText::SetHTMLText(const QString& AValue)
{
    if (AValue == FHtml)
        return;
    FHtml = AValue;
    FTexteComplet.clear();
    FTexteCompletLu = false;
    FLimiteCaracteres = LimiteCaracteres;
    FLimiteLignes = LimiteLignes;
    Invalide();
}

void THTMLText::SetTailleTexte(int APixels)
{
    if (APixels <= 0 || APixels == font().pixelSize())
        return;
    QFont f = font();
    f.setPixelSize(APixels);
    setFont(f);
}

void THTMLText::SetCouleurTexte(const QColor& AValue)
{
    if (AValue == FCouleur)
        return;
    FCouleur = AValue;
    update();
}

void THTMLText::Invalide()
{
    FDocument.reset();
    FTronqueConnu = false;
    FMesure = TMesure{};
    update();
}

std::unique_ptr<TDocumentSansRessource> THTMLText::Construit(bool& ATronque) const
{
    auto document = std::make_unique<TDocumentSansRessource>();
    document->setDefaultFont(font());
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    QTextBlockFormat bloc;
    bloc.setLineHeight(QFontMetricsF(font()).height() + 2, QTextBlockFormat::MinimumHeight);
    TConstructeur constructeur(*document, bloc, FLimiteCaracteres, FLimiteLignes);
    THtmlMessage::Lit(FHtml, constructeur);
    constructeur.Termine();
    ATronque = constructeur.Tronque;
    FTronque = ATronque;
    FTronqueConnu = true;
    return document;
}

double THTMLText::Hauteur()
{
    const int largeur = width();
    if (FMesure.Valide && FMesure.Largeur == largeur)
        return FMesure.Hauteur;
    // The document measured is the one painted: built once for both. A
    // short text measured before it was ever painted lets its document go
    // (a list of thousands of bubbles keeps documents only for those shown;
    // building a short one again costs little), a long one keeps it.
    double hauteur = 0;
    if (!FHtml.isEmpty()) {
        const bool nouveau = !FDocument;
        hauteur = Document()->size().height();
        if (nouveau && !FPeint && FDocument->characterCount() <= CaracteresGardesSansPeinture)
            FDocument.reset();
    }
    FMesure = TMesure{true, largeur, hauteur};
    return hauteur;
}

bool THTMLText::Tronque()
{
    if (FHtml.isEmpty())
        return false;
    if (!FTronqueConnu)
        Document();
    return FTronque;
}

void THTMLText::AfficheSuite()
{
    if (!Tronque())
        return;
    FLimiteCaracteres = FLimiteCaracteres > std::numeric_limits<qsizetype>::max() / 2 ? FLimiteCaracteres
                                                                                      : FLimiteCaracteres * 2;
    FLimiteLignes = FLimiteLignes > std::numeric_limits<int>::max() / 2 ? FLimiteLignes : FLimiteLignes * 2;
    Invalide();
}

QString THTMLText::TexteAffiche() const
{
    if (FHtml.isEmpty())
        return QString();
    QString texte;
    const QTextDocument* document = Document();
    for (QTextBlock bloc = document->begin(); bloc.isValid(); bloc = bloc.next()) {
        if (bloc != document->begin())
            texte += u'\n';
        texte += bloc.text();
    }
    // The zero-width spaces put into very long words draw nothing.
    texte.remove(QChar(0x200B));
    return texte;
}

const QString& THTMLText::TexteComplet() const
{
    if (!FTexteCompletLu) {
        FTexteComplet = THtmlMessage::TextePlat(FHtml);
        FTexteCompletLu = true;
    }
    return FTexteComplet;
}

QTextDocument* THTMLText::Document() const
{
    if (!FDocument) {
        bool tronque = false;
        FDocument = Construit(tronque);
    }
    if (FDocument->textWidth() != width())
        FDocument->setTextWidth(width());
    return FDocument.get();
}

void THTMLText::paintEvent(QPaintEvent* Event)
{
    if (FHtml.isEmpty())
        return;
    FPeint = true;
    QPainter painter(this);
    painter.setClipRect(Event->rect());
    QAbstractTextDocumentLayout::PaintContext contexte;
    contexte.palette = palette();
    contexte.palette.setColor(QPalette::Text, FCouleur);
    contexte.clip = QRectF(Event->rect());
    Document()->documentLayout()->draw(&painter, contexte);
}

void THTMLText::changeEvent(QEvent* Event)
{
    if (Event->type() == QEvent::FontChange)
        Invalide();
    QWidget::changeEvent(Event);
}
