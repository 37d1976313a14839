#include "TMapButton.h"
#include <QPainter>

namespace {
constexpr int IconSide = 32;
constexpr int Padding = 3;
} // namespace

TMapButton::TMapButton(QWidget* Parent) : QAbstractButton(Parent)
{
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab like every button; a click leaves the focus where it is.
    setFocusPolicy(Qt::TabFocus);
    QFont Small = font();
    Small.setPixelSize(10);
    setFont(Small);
}

QSize TMapButton::sizeHint() const
{
    return {50, 60};
}

void TMapButton::enterEvent(QEnterEvent* Event)
{
    FHovered = true;
    update();
    QAbstractButton::enterEvent(Event);
}

void TMapButton::leaveEvent(QEvent* Event)
{
    FHovered = false;
    update();
    QAbstractButton::leaveEvent(Event);
}

void TMapButton::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing);
    const QRectF Plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor Fill(255, 255, 255, isDown() ? 250 : (FHovered ? 235 : 205));
    Painter.setPen(QPen(QColor(0x70, 0x78, 0x80), 1));
    Painter.setBrush(isDown() ? QColor(0xD6, 0xE6, 0xF5) : Fill);
    Painter.drawRoundedRect(Plate, 6, 6);
    if (hasFocus()) {
        Painter.setPen(QPen(QColor(0x1e, 0x5a, 0xa8), 2));
        Painter.setBrush(Qt::NoBrush);
        Painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
    }

    const QIcon::Mode Mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const bool HasIcon = !icon().isNull();
    const bool HasText = !text().isEmpty();
    Painter.setPen(isEnabled() ? QColor(0x20, 0x20, 0x20) : QColor(0x90, 0x90, 0x90));
    if (HasIcon && HasText) {
        const QRect IconBox((width() - IconSide) / 2, Padding, IconSide, IconSide);
        icon().paint(&Painter, IconBox, Qt::AlignCenter, Mode);
        const QRect TextBox(1, IconBox.bottom() + 1, width() - 2, height() - IconBox.bottom() - 1 - Padding);
        Painter.drawText(TextBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
    } else if (HasIcon) {
        const QRect IconBox((width() - IconSide) / 2, (height() - IconSide) / 2, IconSide, IconSide);
        icon().paint(&Painter, IconBox, Qt::AlignCenter, Mode);
    } else {
        QFont Bold = font();
        Bold.setBold(true);
        Bold.setPixelSize(13);
        Painter.setFont(Bold);
        Painter.drawText(rect().adjusted(1, 1, -1, -1), Qt::AlignCenter | Qt::TextWordWrap, text());
    }
}
