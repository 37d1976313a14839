#include "TListEditor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFrame>

namespace {
constexpr int Marge = 4;
constexpr int Espace = 6;
constexpr int Bourrage = 8;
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
    const QFontMetrics fm(font());
    int w = 2 * Marge;
    for (const auto& i : FItems)
        w += fm.horizontalAdvance(i.Text) + 2 * Bourrage + Espace;
    return {qMax(w, 120), fm.height() + 2 * Marge + 8};
}

QSize TListEditor::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return {40, fm.height() + 2 * Marge + 8};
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

    const QFontMetrics fm(font());
    const int h = fm.height() + 6;
    const int y = (height() - h) / 2;
    int x = Marge;
    const int limite = width() - Marge;
    for (const auto& i : FItems) {
        const int w = fm.horizontalAdvance(i.Text) + 2 * Bourrage;
        if (x >= limite)
            break;
        const QRect r(x, y, qMin(w, limite - x), h);
        p.setPen(QColor(70, 110, 170));
        p.setBrush(QColor(220, 232, 250));
        p.drawRoundedRect(r, h / 2.0, h / 2.0);
        p.setPen(QColor(20, 40, 80));
        p.drawText(r.adjusted(Bourrage, 0, -Bourrage, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   fm.elidedText(i.Text, Qt::ElideRight, r.width() - 2 * Bourrage));
        x += w + Espace;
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
