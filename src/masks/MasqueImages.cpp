#include "MasqueImages.h"

#include <QPainter>
#include <QPainterPath>

namespace {
QPixmap Vierge(int ATaille)
{
    QPixmap pm(ATaille, ATaille);
    pm.fill(Qt::transparent);
    return pm;
}
} // namespace

namespace MasqueImages {

QPixmap Oeil(bool ABarre)
{
    QPixmap pm = Vierge(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor trait(60, 60, 60);
    p.setPen(QPen(trait, 2));
    QPainterPath oeil;
    oeil.moveTo(3, 16);
    oeil.quadTo(16, 3, 29, 16);
    oeil.quadTo(16, 29, 3, 16);
    p.drawPath(oeil);
    p.setBrush(trait);
    p.drawEllipse(QPointF(16, 16), 4, 4);
    if (ABarre) {
        p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 26), QPointF(26, 6));
    }
    return pm;
}

QPixmap Case(bool ACochee)
{
    QPixmap pm = Vierge(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(80, 80, 80), 2));
    p.setBrush(ACochee ? QColor(52, 152, 219) : QColor(Qt::white));
    p.drawRoundedRect(QRectF(5, 5, 22, 22), 4, 4);
    if (ACochee) {
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        QPainterPath coche;
        coche.moveTo(10, 16);
        coche.lineTo(14, 21);
        coche.lineTo(22, 11);
        p.drawPath(coche);
    }
    return pm;
}

QIcon FlecheGauche()
{
    QPixmap pm = Vierge(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(8, 16), QPointF(26, 16));
    p.drawLine(QPointF(8, 16), QPointF(16, 8));
    p.drawLine(QPointF(8, 16), QPointF(16, 24));
    return QIcon(pm);
}

QIcon Lecture()
{
    QPixmap pm = Vierge(32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath triangle;
    triangle.moveTo(10, 7);
    triangle.lineTo(26, 16);
    triangle.lineTo(10, 25);
    triangle.closeSubpath();
    p.drawPath(triangle);
    return QIcon(pm);
}

} // namespace MasqueImages
