#include "TRectangle.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

TRectangle::TRectangle(QWidget* AParent) : QWidget(AParent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TRectangle::SetFill(const QColor& AValue)
{
    FFill = AValue;
    update();
}

void TRectangle::SetFillHaut(const QColor& AValue)
{
    FFillHaut = AValue;
    update();
}

void TRectangle::SetStroke(const QColor& AValue)
{
    FStroke = AValue;
    update();
}

void TRectangle::SetRadius(double AValue)
{
    FRadius = AValue;
    update();
}

void TRectangle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (FFillHaut.isValid()) {
        QLinearGradient degrade(r.topLeft(), r.bottomLeft());
        degrade.setColorAt(0, FFillHaut);
        degrade.setColorAt(1, FFill);
        p.setBrush(degrade);
    } else {
        p.setBrush(FFill);
    }
    p.setPen(FStroke.isValid() ? QPen(FStroke, 1) : QPen(Qt::NoPen));
    if (FRadius > 0)
        p.drawRoundedRect(r, FRadius, FRadius);
    else
        p.drawRect(r);
}

