/*
 * Paints a borderless antialiased disc in the fill colour; SetFill schedules the repaint.
 */
#include "TCircle.h"

#include <QPainter>

TCircle::TCircle(QWidget* AParent) : QWidget(AParent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TCircle::SetFill(const QColor& AValue)
{
    FFill = AValue;
    update();
}

void TCircle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(FFill);
    // A 40×30 control gives d = 29, drawn from (5.5, 0.5).
    const double d = std::min(width(), height()) - 1.0;
    p.drawEllipse(QRectF((width() - d) / 2, (height() - d) / 2, d, d));
}
