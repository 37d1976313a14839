#include "TMapCompass.h"
#include <QPainter>
#include <QPainterPath>

const QColor TNorthPointer::PointerColor(0x00, 0x00, 0xFF);
const QColor TCompassCircle::FillColor(0x00, 0xFF, 0xFF);

TNorthPointer::TNorthPointer(QWidget* Parent) : QWidget(Parent)
{
    setFixedSize(PointerWidth, PointerHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TNorthPointer::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing);
    const double W = width(), H = height();
    QPainterPath Shape;
    Shape.moveTo(W / 2, 0);
    Shape.lineTo(W, H);
    Shape.lineTo(W / 2, H * (1 - Inset));
    Shape.lineTo(0, H);
    Shape.closeSubpath();
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(PointerColor);
    Painter.drawPath(Shape);
    QFont Bold = font();
    Bold.setBold(true);
    Bold.setPixelSize(12);
    Painter.setFont(Bold);
    Painter.setPen(Qt::white);
    Painter.drawText(QRectF(0, H * 0.3, W, H * 0.45), Qt::AlignCenter, FText);
}

TCompassCircle::TCompassCircle(QWidget* Parent) : QWidget(Parent)
{
    setFixedSize(Diameter, Diameter);
}

void TCompassCircle::paintEvent(QPaintEvent*)
{
    QPainter Painter(this);
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setPen(Qt::NoPen);
    Painter.setOpacity(FillOpacity);
    Painter.setBrush(FillColor);
    Painter.drawEllipse(QRectF(rect()));
}
