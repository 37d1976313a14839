#include "THTMLText.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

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
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

THTMLText::~THTMLText() = default;

void THTMLText::SetHTMLText(const QString& AValue)
{
    if (AValue == FHtml)
        return;
    FHtml = AValue;
    FDocument.reset();
    update();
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

QTextDocument* THTMLText::Document() const
{
    if (!FDocument) {
        FDocument = std::make_unique<TDocumentSansRessource>();
        FDocument->setDefaultFont(font());
        FDocument->setHtml(FHtml);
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
        FDocument.reset();
    QWidget::changeEvent(Event);
}
