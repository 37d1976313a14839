#include "TListEditor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFrame>

#include <cmath>

namespace {
constexpr int Marge = 4;
constexpr int Espace = 6;
constexpr int Bourrage = 8;

// Chip widths come from the text's exact (fractional) advance, rounded up:
// a width rounded to the nearest pixel can be narrower than the drawn text,
// which then loses its last letters ("DRAG" drawn as "DR…").
qreal LargeurPuce(const QFontMetricsF& AFm, const QString& ATexte)
{
    return std::ceil(AFm.horizontalAdvance(ATexte)) + 2 * Bourrage;
}
} // namespace

TListEditor::TListEditor(QWidget* AOwner) : QWidget(AOwner)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    ItemsChanged();
}

void TListEditor::Clear()
{
    FItems.clear();
    ItemsChanged();
}

void TListEditor::AddItem(const QString& AText, int ATag)
{
    FItems.push_back({AText, ATag});
    ItemsChanged();
}

void TListEditor::ItemsChanged()
{
    QStringList texts;
    for (const auto& i : FItems)
        texts << i.Text;
    setAccessibleDescription(texts.join(QStringLiteral(", ")));
    updateGeometry();
    update();
}

QSize TListEditor::sizeHint() const
{
    const QFontMetricsF fm(font());
    qreal w = 2 * Marge;
    for (const auto& i : FItems)
        w += LargeurPuce(fm, i.Text) + Espace;
    return {qMax(int(std::ceil(w)), 120), int(std::ceil(fm.height())) + 2 * Marge + 8};
}

QSize TListEditor::minimumSizeHint() const
{
    const QFontMetricsF fm(font());
    return {40, int(std::ceil(fm.height())) + 2 * Marge + 8};
}

QVector<TListEditor::TPuce> TListEditor::Puces() const
{
    QVector<TPuce> puces;
    const QFontMetricsF fm(font());
    const qreal h = std::ceil(fm.height()) + 6;
    const qreal y = std::floor((height() - h) / 2);
    qreal x = Marge;
    const qreal limite = width() - Marge;
    for (const auto& i : FItems) {
        if (x >= limite)
            break;
        const qreal w = LargeurPuce(fm, i.Text);
        const QRectF r(x, y, qMin(w, limite - x), h);
        const qreal place = r.width() - 2 * Bourrage;
        // Elided only when the chip itself is cut by the end of the row.
        puces.push_back({r, w <= r.width() ? i.Text : fm.elidedText(i.Text, Qt::ElideRight, place)});
        x += w + Espace;
    }
    return puces;
}

void TListEditor::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The frame of an edit, so that the control reads as a field to fill.
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = 1;
    frame.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &p, this);

    for (const TPuce& puce : Puces()) {
        const qreal rayon = puce.Rect.height() / 2.0;
        p.setPen(QColor(70, 110, 170));
        p.setBrush(QColor(220, 232, 250));
        p.drawRoundedRect(puce.Rect, rayon, rayon);
        p.setPen(QColor(20, 40, 80));
        p.drawText(puce.Rect.adjusted(Bourrage, 0, -Bourrage, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   puce.Texte);
    }
}

void TListEditor::mouseReleaseEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint())) {
        AEvent->accept();
        emit clicked();
        return;
    }
    QWidget::mouseReleaseEvent(AEvent);
}

void TListEditor::keyPressEvent(QKeyEvent* AEvent)
{
    if (AEvent->key() == Qt::Key_Space || AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
        AEvent->accept();
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}
