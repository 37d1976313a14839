#include "THTMLText.h"

#include "THtmlMessage.h"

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

// Builds the document of the shown part from what THtmlMessage reads.
class TConstructeur : public THtmlMessage::TLecteur {
public:
    TConstructeur(QTextDocument& ADocument, const QTextBlockFormat& ABloc, qsizetype AMaxCaracteres, int AMaxLignes)
        : FCurseur(&ADocument), FBloc(ABloc), FMaxCaracteres(AMaxCaracteres), FMaxLignes(AMaxLignes)
    {
        FCurseur.setBlockFormat(FBloc);
    }

    bool Tronque = false;

    bool Texte(QStringView ATexte, const THtmlMessage::TStyle& AStyle) override
    {
        const qsizetype reste = FMaxCaracteres - FCaracteres;
        if (ATexte.size() <= reste) {
            Insere(ATexte, AStyle);
            return true;
        }
        Insere(ATexte.first(Coupure(ATexte, reste)), AStyle);
        Tronque = true;
        return false;
    }

    bool FinDeLigne() override
    {
        if (FLignes >= FMaxLignes || FCaracteres >= FMaxCaracteres) {
            Tronque = true;
            return false;
        }
        FCurseur.insertBlock(FBloc);
        ++FLignes;
        ++FCaracteres;
        return true;
    }

private:
    void Insere(QStringView ATexte, const THtmlMessage::TStyle& AStyle)
    {
        if (ATexte.isEmpty())
            return;
        QTextCharFormat format;
        if (AStyle.Gras)
            format.setFontWeight(QFont::Bold);
        if (AStyle.Italique)
            format.setFontItalic(true);
        if (AStyle.Souligne)
            format.setFontUnderline(true);
        FCurseur.insertText(ATexte.toString(), format);
        FCaracteres += ATexte.size();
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
        const QString nom = widget()->accessibleName();
        return nom.isEmpty() ? static_cast<const THTMLText*>(widget())->TexteComplet() : nom;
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
    double hauteur = 0;
    if (!FHtml.isEmpty()) {
        if (FDocument) {
            FDocument->setTextWidth(largeur);
            hauteur = FDocument->size().height();
        } else {
            // Measured only: the document is built again if the control is
            // painted.
            bool tronque = false;
            const std::unique_ptr<TDocumentSansRessource> document = Construit(tronque);
            document->setTextWidth(largeur);
            hauteur = document->size().height();
        }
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
