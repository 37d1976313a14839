#include "ImageList2Pictures.h"
#include "Exception.h"
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// ---- palette ----
const QColor Outline(0x33, 0x33, 0x33);
const QColor Green(0x2E, 0xA0, 0x43);
const QColor Red(0xD9, 0x30, 0x25);
const QColor Blue(0x1E, 0x6F, 0xD9);
const QColor Orange(0xF2, 0x8C, 0x1B);
const QColor Yellow(0xF8, 0xD3, 0x2B);
const QColor Grey(0x8A, 0x8F, 0x96);
const QColor LightGrey(0xD5, 0xD9, 0xDE);
const QColor Paper(0xFA, 0xFA, 0xF7);

QPen Stroke(const QColor& Colour, double Width = 1.5)
{
    QPen Pen(Colour, Width);
    Pen.setCapStyle(Qt::RoundCap);
    Pen.setJoinStyle(Qt::RoundJoin);
    return Pen;
}

// A vertical gradient from a lighter to a darker shade of Colour.
QBrush Shaded(const QColor& Colour, const QRectF& Area)
{
    QLinearGradient Gradient(Area.topLeft(), Area.bottomLeft());
    Gradient.setColorAt(0, Colour.lighter(135));
    Gradient.setColorAt(1, Colour.darker(115));
    return Gradient;
}

// ---- building blocks ----

void Text(QPainter& P, const QRectF& Box, const QString& Value, const QColor& Colour, double PixelSize,
          bool Bold = true)
{
    QFont Font(QStringLiteral("DejaVu Sans"));
    Font.setPixelSize(std::max(1, qRound(PixelSize)));
    Font.setBold(Bold);
    P.setFont(Font);
    P.setPen(Colour);
    P.drawText(Box, Qt::AlignCenter, Value);
}

// A round badge with a plus or a cross, at the lower right of a picture.
void Badge(QPainter& P, const QPointF& Centre, double Radius, const QColor& Colour, bool Cross)
{
    P.setPen(Stroke(Colour.darker(130), 1));
    P.setBrush(Colour);
    P.drawEllipse(Centre, Radius, Radius);
    P.setPen(Stroke(Qt::white, Radius * 0.45));
    const double Arm = Radius * 0.55;
    if (Cross) {
        P.drawLine(Centre + QPointF(-Arm, -Arm), Centre + QPointF(Arm, Arm));
        P.drawLine(Centre + QPointF(-Arm, Arm), Centre + QPointF(Arm, -Arm));
    } else {
        P.drawLine(Centre + QPointF(-Arm, 0), Centre + QPointF(Arm, 0));
        P.drawLine(Centre + QPointF(0, -Arm), Centre + QPointF(0, Arm));
    }
}

// A round button with a plus or a minus over the whole box.
void RoundSign(QPainter& P, const QColor& Colour, bool Plus)
{
    const QRectF Area(2, 2, 28, 28);
    P.setPen(Stroke(Colour.darker(140), 1));
    P.setBrush(Shaded(Colour, Area));
    P.drawEllipse(Area);
    P.setPen(Stroke(Qt::white, 4));
    P.drawLine(QPointF(9, 16), QPointF(23, 16));
    if (Plus)
        P.drawLine(QPointF(16, 9), QPointF(16, 23));
}

// A flat plus or minus sign.
void FlatSign(QPainter& P, const QColor& Colour, bool Plus)
{
    P.setPen(Qt::NoPen);
    P.setBrush(Colour);
    P.drawRoundedRect(QRectF(4, 12.5, 24, 7), 1.5, 1.5);
    if (Plus)
        P.drawRoundedRect(QRectF(12.5, 4, 7, 24), 1.5, 1.5);
}

// A map pin whose point is at (Cx, Bottom), Width wide.
void Pin(QPainter& P, double Cx, double Top, double Width, const QColor& Colour, bool Dot = true)
{
    const double R = Width / 2;
    const double Height = Width * 1.45;
    QPainterPath Path;
    Path.moveTo(Cx, Top + Height);
    Path.cubicTo(Cx - R * 0.35, Top + Height * 0.72, Cx - R, Top + R * 1.5, Cx - R, Top + R);
    Path.arcTo(QRectF(Cx - R, Top, Width, Width), 180, -180);
    Path.cubicTo(Cx + R, Top + R * 1.5, Cx + R * 0.35, Top + Height * 0.72, Cx, Top + Height);
    P.setPen(Stroke(Colour.darker(150), 1));
    P.setBrush(Shaded(Colour, QRectF(Cx - R, Top, Width, Height)));
    P.drawPath(Path);
    if (Dot) {
        P.setPen(Qt::NoPen);
        P.setBrush(Colour.darker(170));
        P.drawEllipse(QPointF(Cx, Top + R), R * 0.38, R * 0.38);
    }
}

// A magnifying glass whose lens is centred on Centre.
void Magnifier(QPainter& P, const QPointF& Centre, double Radius)
{
    const QPointF Handle = Centre + QPointF(Radius * 0.75, Radius * 0.75);
    P.setPen(Stroke(QColor(0x5A, 0x3A, 0x1E), Radius * 0.55));
    P.drawLine(Handle, Handle + QPointF(Radius * 0.9, Radius * 0.9));
    P.setPen(Stroke(Grey.darker(130), Radius * 0.25));
    P.setBrush(QColor(0xBF, 0xE3, 0xFF, 0xC0));
    P.drawEllipse(Centre, Radius, Radius);
}

// A gear of N teeth.
void Gear(QPainter& P, const QPointF& Centre, double Outer, int Teeth, const QColor& Colour)
{
    QPainterPath Path;
    const double Inner = Outer * 0.74;
    const int Steps = Teeth * 4;
    for (int I = 0; I <= Steps; ++I) {
        const double Angle = 2 * M_PI * I / Steps;
        const double R = (I % 4 == 1 || I % 4 == 2) ? Outer : Inner;
        const QPointF Point = Centre + QPointF(R * std::cos(Angle), R * std::sin(Angle));
        if (I == 0)
            Path.moveTo(Point);
        else
            Path.lineTo(Point);
    }
    Path.closeSubpath();
    Path.addEllipse(Centre, Outer * 0.3, Outer * 0.3);
    Path.setFillRule(Qt::OddEvenFill);
    P.setPen(Stroke(Colour.darker(150), 1));
    P.setBrush(Shaded(Colour, QRectF(Centre.x() - Outer, Centre.y() - Outer, 2 * Outer, 2 * Outer)));
    P.drawPath(Path);
}

// A flame filling Area, with a lighter core.
void Flame(QPainter& P, const QRectF& Area, const QColor& Outer, const QColor& Core)
{
    auto Shape = [](const QRectF& A) {
        QPainterPath Path;
        const double L = A.left(), T = A.top(), W = A.width(), H = A.height();
        Path.moveTo(L + W * 0.5, T + H);
        Path.cubicTo(L - W * 0.05, T + H, L - W * 0.05, T + H * 0.45, L + W * 0.3, T + H * 0.3);
        Path.cubicTo(L + W * 0.3, T + H * 0.5, L + W * 0.42, T + H * 0.55, L + W * 0.45, T + H * 0.5);
        Path.cubicTo(L + W * 0.35, T + H * 0.3, L + W * 0.5, T + H * 0.08, L + W * 0.62, T);
        Path.cubicTo(L + W * 0.6, T + H * 0.25, L + W * 1.05, T + H * 0.4, L + W, T + H * 0.72);
        Path.cubicTo(L + W * 0.97, T + H * 0.92, L + W * 0.75, T + H, L + W * 0.5, T + H);
        Path.closeSubpath();
        return Path;
    };
    P.setPen(Stroke(Outer.darker(140), 1));
    P.setBrush(Outer);
    P.drawPath(Shape(Area));
    P.setPen(Qt::NoPen);
    P.setBrush(Core);
    const QRectF Inner(Area.left() + Area.width() * 0.25, Area.top() + Area.height() * 0.42, Area.width() * 0.5,
                       Area.height() * 0.55);
    P.drawPath(Shape(Inner));
}

// A flame with a letter on it.
void FireLetter(QPainter& P, const QColor& Outer, const QColor& Core, const QString& Letter, const QColor& Ink)
{
    Flame(P, QRectF(4, 2, 24, 28), Outer, Core);
    Text(P, QRectF(6, 12, 20, 18), Letter, Ink, 13);
}

// A speech bubble.
void Bubble(QPainter& P, const QColor& Colour)
{
    QPainterPath Path;
    Path.addRoundedRect(QRectF(2, 4, 28, 19), 5, 5);
    QPainterPath Tail;
    Tail.moveTo(8, 21);
    Tail.lineTo(6, 29);
    Tail.lineTo(15, 22);
    Tail.closeSubpath();
    P.setPen(Stroke(Colour.darker(150), 1));
    P.setBrush(Shaded(Colour, QRectF(2, 4, 28, 25)));
    P.drawPath(Path.united(Tail));
}

// An airplane seen from above, nose up, in a 32 x 32 box scaled by Scale
// around the box centre.
void Airplane(QPainter& P, const QColor& Colour, double Scale)
{
    P.save();
    P.translate(16, 16);
    P.scale(Scale, Scale);
    P.translate(-16, -16);
    QPainterPath Path;
    Path.moveTo(16, 2);
    Path.cubicTo(18, 2, 18, 5, 18, 8);
    Path.lineTo(18, 12);
    Path.lineTo(30, 19);
    Path.lineTo(30, 22);
    Path.lineTo(18, 18);
    Path.lineTo(17.5, 25);
    Path.lineTo(21, 28);
    Path.lineTo(21, 30);
    Path.lineTo(16, 28.5);
    Path.lineTo(11, 30);
    Path.lineTo(11, 28);
    Path.lineTo(14.5, 25);
    Path.lineTo(14, 18);
    Path.lineTo(2, 22);
    Path.lineTo(2, 19);
    Path.lineTo(14, 12);
    Path.lineTo(14, 8);
    Path.cubicTo(14, 5, 14, 2, 16, 2);
    P.setPen(Stroke(Colour.darker(160), 1));
    P.setBrush(Colour);
    P.drawPath(Path);
    P.restore();
}

// A factory with a saw-tooth roof and a chimney.
void Factory(QPainter& P, const QColor& Wall, const QColor& Roof)
{
    P.setPen(Stroke(Outline, 1));
    P.setBrush(Roof.darker(110));
    P.drawRect(QRectF(22, 4, 5, 14)); // chimney
    QPainterPath Building;
    Building.moveTo(3, 29);
    Building.lineTo(3, 16);
    Building.lineTo(10, 11);
    Building.lineTo(10, 16);
    Building.lineTo(17, 11);
    Building.lineTo(17, 16);
    Building.lineTo(29, 11);
    Building.lineTo(29, 29);
    Building.closeSubpath();
    P.setBrush(Shaded(Wall, QRectF(3, 11, 26, 18)));
    P.drawPath(Building);
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(0x4A, 0x90, 0xD0));
    for (double X : {6.0, 13.0, 20.0})
        P.drawRect(QRectF(X, 20, 4, 4));
    P.setBrush(Roof);
    P.drawRect(QRectF(24, 21, 3, 8));
}

// A document sheet with lines of text.
void Document(QPainter& P, const QRectF& Area)
{
    QPainterPath Sheet;
    const double Fold = Area.width() * 0.3;
    Sheet.moveTo(Area.topLeft());
    Sheet.lineTo(Area.right() - Fold, Area.top());
    Sheet.lineTo(Area.right(), Area.top() + Fold);
    Sheet.lineTo(Area.bottomRight());
    Sheet.lineTo(Area.bottomLeft());
    Sheet.closeSubpath();
    P.setPen(Stroke(Grey.darker(130), 1));
    P.setBrush(Paper);
    P.drawPath(Sheet);
    P.setBrush(LightGrey);
    P.drawPolygon(QPolygonF({QPointF(Area.right() - Fold, Area.top()), QPointF(Area.right() - Fold, Area.top() + Fold),
                             QPointF(Area.right(), Area.top() + Fold)}));
    P.setPen(Stroke(Grey, 1));
    for (double Y = Area.top() + Fold + 3; Y < Area.bottom() - 2; Y += 3.5)
        P.drawLine(QPointF(Area.left() + 3, Y), QPointF(Area.right() - 3, Y));
}

// A glossy ball.
void Ball(QPainter& P, const QPointF& Centre, double Radius, const QColor& Colour)
{
    QRadialGradient Gradient(Centre + QPointF(-Radius * 0.35, -Radius * 0.4), Radius * 1.3);
    Gradient.setColorAt(0, Colour.lighter(190));
    Gradient.setColorAt(0.5, Colour);
    Gradient.setColorAt(1, Colour.darker(170));
    P.setPen(Stroke(Colour.darker(200), 0.8));
    P.setBrush(Gradient);
    P.drawEllipse(Centre, Radius, Radius);
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(255, 255, 255, 150));
    P.drawEllipse(QRectF(Centre.x() - Radius * 0.55, Centre.y() - Radius * 0.8, Radius * 1.1, Radius * 0.6));
}

// A cloud outline.
QPainterPath Cloud()
{
    QPainterPath Path;
    Path.addEllipse(QRectF(2, 12, 12, 12));
    Path.addEllipse(QRectF(8, 5, 15, 15));
    Path.addEllipse(QRectF(18, 10, 12, 12));
    Path.addRoundedRect(QRectF(6, 15, 20, 9), 4, 4);
    return Path.simplified();
}

// An arrow of width 2 from From to To with a head at To.
void Arrow(QPainter& P, const QPointF& From, const QPointF& To, const QColor& Colour)
{
    P.setPen(Stroke(Colour, 2.5));
    P.drawLine(From, To);
    const QPointF Direction = (To - From) / std::hypot(To.x() - From.x(), To.y() - From.y());
    const QPointF Normal(-Direction.y(), Direction.x());
    P.setPen(Qt::NoPen);
    P.setBrush(Colour);
    P.drawPolygon(QPolygonF({To + Direction * 2, To - Direction * 4 + Normal * 4, To - Direction * 4 - Normal * 4}));
}

// ---- the pictures ----

using TPictures = QHash<QString, TPicturePainter>;

TPictures MakePictures()
{
    TPictures Pictures;
    Pictures[QStringLiteral("calibration_mark")] = [](QPainter& P) {
        P.setPen(Stroke(Red, 1.5));
        P.setBrush(Qt::NoBrush);
        P.drawEllipse(QPointF(16, 16), 10, 10);
        P.drawEllipse(QPointF(16, 16), 4, 4);
        P.drawLine(QPointF(16, 1), QPointF(16, 9));
        P.drawLine(QPointF(16, 23), QPointF(16, 31));
        P.drawLine(QPointF(1, 16), QPointF(9, 16));
        P.drawLine(QPointF(23, 16), QPointF(31, 16));
    };
    Pictures[QStringLiteral("plus")] = [](QPainter& P) { FlatSign(P, Green, true); };
    Pictures[QStringLiteral("minus")] = [](QPainter& P) { FlatSign(P, Red, false); };
    Pictures[QStringLiteral("FireB")] = [](QPainter& P) {
        FireLetter(P, Red, Orange, QStringLiteral("B"), Qt::white);
    };
    Pictures[QStringLiteral("magnifying_glass")] = [](QPainter& P) { Magnifier(P, QPointF(13, 13), 9); };
    Pictures[QStringLiteral("garbage_can")] = [](QPainter& P) {
        P.setPen(Stroke(Grey.darker(150), 1));
        P.setBrush(Shaded(Grey, QRectF(7, 9, 18, 21)));
        P.drawPolygon(QPolygonF({QPointF(7, 9), QPointF(25, 9), QPointF(23, 30), QPointF(9, 30)}));
        P.setBrush(Grey.darker(120));
        P.drawRoundedRect(QRectF(5, 5, 22, 4), 1, 1);
        P.drawRect(QRectF(13, 2, 6, 3));
        P.setPen(Stroke(Grey.darker(170), 1.2));
        for (double X : {12.0, 16.0, 20.0})
            P.drawLine(QPointF(X, 12), QPointF(X, 27));
    };
    Pictures[QStringLiteral("garbage_container")] = [](QPainter& P) {
        P.setPen(Stroke(Green.darker(170), 1));
        P.setBrush(Shaded(Green, QRectF(3, 10, 26, 15)));
        P.drawPolygon(QPolygonF({QPointF(3, 10), QPointF(29, 10), QPointF(27, 25), QPointF(5, 25)}));
        P.setBrush(Green.darker(140));
        P.drawPolygon(QPolygonF({QPointF(2, 10), QPointF(30, 10), QPointF(28, 6), QPointF(4, 6)}));
        P.setBrush(Outline);
        P.drawEllipse(QPointF(9, 27), 3, 3);
        P.drawEllipse(QPointF(23, 27), 3, 3);
    };
    Pictures[QStringLiteral("sms")] = [](QPainter& P) {
        Bubble(P, Blue);
        Text(P, QRectF(2, 5, 28, 17), QStringLiteral("SMS"), Qt::white, 9);
    };
    Pictures[QStringLiteral("window_gear")] = [](QPainter& P) {
        P.setPen(Stroke(Blue.darker(150), 1));
        P.setBrush(Paper);
        P.drawRect(QRectF(2, 4, 24, 20));
        P.setBrush(Blue);
        P.drawRect(QRectF(2, 4, 24, 5));
        Gear(P, QPointF(22, 22), 8.5, 8, Grey);
    };
    Pictures[QStringLiteral("plus2")] = [](QPainter& P) { RoundSign(P, Blue, true); };
    Pictures[QStringLiteral("add")] = [](QPainter& P) { RoundSign(P, Green, true); };
    Pictures[QStringLiteral("zoom_in")] = [](QPainter& P) {
        Magnifier(P, QPointF(13, 13), 9);
        P.setPen(Stroke(Blue.darker(130), 2.2));
        P.drawLine(QPointF(9, 13), QPointF(17, 13));
        P.drawLine(QPointF(13, 9), QPointF(13, 17));
    };
    Pictures[QStringLiteral("navigate_minus")] = [](QPainter& P) { RoundSign(P, Red, false); };
    Pictures[QStringLiteral("touch")] = [](QPainter& P) {
        P.setPen(Stroke(Blue, 1.2));
        P.setBrush(Qt::NoBrush);
        P.drawEllipse(QPointF(13, 8), 6, 6);
        P.drawEllipse(QPointF(13, 8), 3, 3);
        QPainterPath Finger;
        Finger.moveTo(11, 8);
        Finger.lineTo(11, 22);
        Finger.lineTo(8, 19);
        Finger.lineTo(6, 21);
        Finger.lineTo(12, 30);
        Finger.lineTo(26, 30);
        Finger.lineTo(27, 19);
        Finger.lineTo(15, 16);
        Finger.lineTo(15, 8);
        Finger.cubicTo(15, 6, 11, 6, 11, 8);
        P.setPen(Stroke(QColor(0x9A, 0x6B, 0x45), 1));
        P.setBrush(QColor(0xF6, 0xCF, 0xA9));
        P.drawPath(Finger);
    };
    Pictures[QStringLiteral("gear")] = [](QPainter& P) { Gear(P, QPointF(16, 16), 14, 9, Grey); };
    Pictures[QStringLiteral("shape_hexagon")] = [](QPainter& P) {
        QPolygonF Hexagon;
        for (int I = 0; I < 6; ++I)
            Hexagon << QPointF(16 + 14 * std::cos(M_PI / 3 * I), 16 + 14 * std::sin(M_PI / 3 * I));
        P.setPen(Stroke(Orange.darker(150), 1.2));
        P.setBrush(Shaded(Orange, QRectF(2, 2, 28, 28)));
        P.drawPolygon(Hexagon);
    };
    Pictures[QStringLiteral("tape_measure2")] = [](QPainter& P) {
        P.setPen(Stroke(Yellow.darker(170), 1));
        P.setBrush(Yellow);
        P.drawRect(QRectF(14, 18, 17, 6));
        P.setPen(Stroke(Outline, 0.8));
        for (double X = 17; X < 31; X += 3)
            P.drawLine(QPointF(X, 18), QPointF(X, 21));
        P.setPen(Stroke(QColor(0x80, 0x10, 0x10), 1));
        P.setBrush(Shaded(Red, QRectF(1, 6, 20, 20)));
        P.drawRoundedRect(QRectF(1, 6, 20, 20), 5, 5);
        P.setBrush(LightGrey);
        P.drawEllipse(QPointF(11, 16), 4.5, 4.5);
    };
    Pictures[QStringLiteral("keyboard")] = [](QPainter& P) {
        P.setPen(Stroke(Outline, 1));
        P.setBrush(Shaded(Grey, QRectF(1, 8, 30, 17)));
        P.drawRoundedRect(QRectF(1, 8, 30, 17), 2, 2);
        P.setPen(Qt::NoPen);
        P.setBrush(Paper);
        for (int Row = 0; Row < 3; ++Row)
            for (int Column = 0; Column < 7; ++Column)
                P.drawRect(QRectF(3.5 + Column * 3.7, 10.5 + Row * 3.6, 2.6, 2.6));
        P.drawRect(QRectF(9, 21.3, 14, 2.4));
    };
    Pictures[QStringLiteral("location_pin")] = [](QPainter& P) { Pin(P, 16, 2, 19, Red); };
    Pictures[QStringLiteral("location_pin_google")] = [](QPainter& P) { Pin(P, 16, 2, 19, QColor(0xEA, 0x43, 0x35)); };
    Pictures[QStringLiteral("location_pin_google2")] = [](QPainter& P) { Pin(P, 16, 2, 19, Green); };
    Pictures[QStringLiteral("bullet_ball_glass_blue48")] = [](QPainter& P) { Ball(P, QPointF(16, 16), 13, Blue); };
    Pictures[QStringLiteral("location_pin_google_add")] = [](QPainter& P) {
        Pin(P, 13, 2, 17, QColor(0xEA, 0x43, 0x35));
        Badge(P, QPointF(24, 24), 6.5, Green, false);
    };
    Pictures[QStringLiteral("photographic_filters")] = [](QPainter& P) {
        P.setPen(Qt::NoPen);
        P.setCompositionMode(QPainter::CompositionMode_SourceOver);
        P.setBrush(QColor(0xE0, 0x30, 0x30, 0xB0));
        P.drawEllipse(QPointF(12, 12), 9, 9);
        P.setBrush(QColor(0x30, 0xB0, 0x40, 0xB0));
        P.drawEllipse(QPointF(20, 12), 9, 9);
        P.setBrush(QColor(0x30, 0x60, 0xE0, 0xB0));
        P.drawEllipse(QPointF(16, 20), 9, 9);
    };
    Pictures[QStringLiteral("view")] = [](QPainter& P) {
        QPainterPath Eye;
        Eye.moveTo(2, 16);
        Eye.quadTo(16, 2, 30, 16);
        Eye.quadTo(16, 30, 2, 16);
        P.setPen(Stroke(Outline, 1.2));
        P.setBrush(Paper);
        P.drawPath(Eye);
        P.setBrush(QColor(0x3B, 0x7D, 0xB8));
        P.drawEllipse(QPointF(16, 16), 6, 6);
        P.setBrush(Qt::black);
        P.drawEllipse(QPointF(16, 16), 2.6, 2.6);
    };
    Pictures[QStringLiteral("document_find")] = [](QPainter& P) {
        Document(P, QRectF(3, 2, 20, 26));
        Magnifier(P, QPointF(19, 19), 6.5);
    };
    Pictures[QStringLiteral("fireC")] = [](QPainter& P) {
        FireLetter(P, Red, Orange, QStringLiteral("C"), Qt::white);
    };
    Pictures[QStringLiteral("fire-c")] = [](QPainter& P) {
        FireLetter(P, Orange, Yellow, QStringLiteral("c"), Outline);
    };
    Pictures[QStringLiteral("fire-r")] = [](QPainter& P) {
        FireLetter(P, Orange, Yellow, QStringLiteral("r"), Outline);
    };
    Pictures[QStringLiteral("Avion")] = [](QPainter& P) { Airplane(P, Blue, 1.0); };
    Pictures[QStringLiteral("airplane6_target")] = [](QPainter& P) {
        P.setPen(Stroke(Red, 1.5));
        P.setBrush(Qt::NoBrush);
        P.drawEllipse(QPointF(16, 16), 14, 14);
        P.drawEllipse(QPointF(16, 16), 9, 9);
        Airplane(P, Grey.darker(130), 0.6);
    };
    Pictures[QStringLiteral("point-cuve")] = [](QPainter& P) {
        const QColor Water(0x2A, 0x8F, 0xE0);
        P.setPen(Stroke(Water.darker(160), 1));
        P.setBrush(Shaded(Water, QRectF(5, 6, 22, 22)));
        P.drawRect(QRectF(5, 9, 22, 16));
        P.drawEllipse(QRectF(5, 21, 22, 7));
        P.setBrush(Water.lighter(140));
        P.drawEllipse(QRectF(5, 5, 22, 7));
        Text(P, QRectF(5, 11, 22, 14), QStringLiteral("C"), Qt::white, 11);
    };
    Pictures[QStringLiteral("sms2")] = [](QPainter& P) {
        Bubble(P, Green);
        P.setPen(Qt::NoPen);
        P.setBrush(Qt::white);
        for (double X : {9.0, 16.0, 23.0})
            P.drawEllipse(QPointF(X, 13.5), 2.2, 2.2);
    };
    Pictures[QStringLiteral("led_red")] = [](QPainter& P) { Ball(P, QPointF(16, 16), 11, Red); };
    Pictures[QStringLiteral("camera2")] = [](QPainter& P) {
        P.setPen(Stroke(Outline, 1));
        P.setBrush(Shaded(Grey.darker(150), QRectF(2, 9, 28, 19)));
        P.drawRoundedRect(QRectF(2, 9, 28, 19), 3, 3);
        P.drawRect(QRectF(10, 5, 10, 4));
        P.setBrush(LightGrey);
        P.drawEllipse(QPointF(16, 18), 7, 7);
        P.setBrush(QColor(0x20, 0x40, 0x70));
        P.drawEllipse(QPointF(16, 18), 4.5, 4.5);
        P.setBrush(Yellow);
        P.drawRect(QRectF(24, 11, 3, 2));
    };
    Pictures[QStringLiteral("check")] = [](QPainter& P) {
        P.setPen(Stroke(Green.darker(110), 5));
        P.setBrush(Qt::NoBrush);
        P.drawPolyline(QPolygonF({QPointF(5, 17), QPointF(13, 25), QPointF(27, 7)}));
    };
    Pictures[QStringLiteral("photo_landscape2")] = [](QPainter& P) {
        P.setPen(Stroke(QColor(0x7A, 0x55, 0x30), 2));
        P.setBrush(QColor(0xA8, 0xD8, 0xF8));
        P.drawRect(QRectF(2, 5, 28, 22));
        P.setPen(Qt::NoPen);
        P.setBrush(Yellow);
        P.drawEllipse(QPointF(23, 11), 3, 3);
        P.setBrush(Green);
        P.drawPolygon(QPolygonF({QPointF(3, 26), QPointF(12, 13), QPointF(19, 22), QPointF(23, 18), QPointF(29, 26)}));
    };
    Pictures[QStringLiteral("printer2")] = [](QPainter& P) {
        P.setPen(Stroke(Outline, 1));
        P.setBrush(Paper);
        P.drawRect(QRectF(8, 3, 16, 10));
        P.setBrush(Shaded(Grey, QRectF(2, 11, 28, 12)));
        P.drawRoundedRect(QRectF(2, 11, 28, 12), 2, 2);
        P.setBrush(Paper);
        P.drawRect(QRectF(8, 19, 16, 10));
        P.setPen(Stroke(Grey, 1));
        P.drawLine(QPointF(11, 23), QPointF(21, 23));
        P.drawLine(QPointF(11, 26), QPointF(21, 26));
        P.setPen(Qt::NoPen);
        P.setBrush(Green);
        P.drawEllipse(QPointF(26, 15), 1.3, 1.3);
    };
    Pictures[QStringLiteral("mail")] = [](QPainter& P) {
        P.setPen(Stroke(Outline, 1));
        P.setBrush(Paper);
        P.drawRect(QRectF(2, 7, 28, 19));
        P.setBrush(Qt::NoBrush);
        P.drawPolyline(QPolygonF({QPointF(2, 7), QPointF(16, 18), QPointF(30, 7)}));
    };
    Pictures[QStringLiteral("factory2")] = [](QPainter& P) { Factory(P, LightGrey, Red.darker(110)); };
    Pictures[QStringLiteral("factory2_add")] = [](QPainter& P) {
        Factory(P, LightGrey, Red.darker(110));
        Badge(P, QPointF(25, 25), 6.5, Green, false);
    };
    Pictures[QStringLiteral("factory3")] = [](QPainter& P) { Factory(P, QColor(0xE8, 0xC8, 0x90), Grey.darker(150)); };
    Pictures[QStringLiteral("drawing_utensils")] = [](QPainter& P) {
        P.save();
        P.translate(16, 16);
        P.rotate(45);
        P.setPen(Stroke(Outline, 1));
        P.setBrush(Yellow);
        P.drawRect(QRectF(-3, -14, 6, 22));
        P.setBrush(QColor(0xF0, 0xD0, 0xA0));
        P.drawPolygon(QPolygonF({QPointF(-3, 8), QPointF(3, 8), QPointF(0, 14)}));
        P.restore();
        P.save();
        P.translate(16, 16);
        P.rotate(-45);
        P.setPen(Stroke(Outline, 1));
        P.setBrush(QColor(0x9C, 0xD3, 0xF0));
        P.drawRect(QRectF(-3.5, -15, 7, 30));
        P.setPen(Stroke(Outline, 0.7));
        for (double Y = -12; Y < 14; Y += 4)
            P.drawLine(QPointF(-3.5, Y), QPointF(0, Y));
        P.restore();
    };
    Pictures[QStringLiteral("set_square")] = [](QPainter& P) {
        QPainterPath Square;
        Square.addPolygon(QPolygonF({QPointF(3, 3), QPointF(3, 29), QPointF(29, 29)}));
        Square.closeSubpath();
        QPainterPath Hole;
        Hole.addPolygon(QPolygonF({QPointF(8, 14), QPointF(8, 24), QPointF(18, 24)}));
        Hole.closeSubpath();
        P.setPen(Stroke(Blue.darker(150), 1));
        P.setBrush(QColor(0x6C, 0xB4, 0xF0, 0xD0));
        P.drawPath(Square.subtracted(Hole));
    };
    Pictures[QStringLiteral("location_pin_delete")] = [](QPainter& P) {
        Pin(P, 13, 2, 17, Red);
        Badge(P, QPointF(24, 24), 6.5, Red.darker(120), true);
    };
    Pictures[QStringLiteral("gps")] = [](QPainter& P) {
        P.setPen(Stroke(Blue.darker(130), 2));
        P.setBrush(Qt::NoBrush);
        P.drawEllipse(QPointF(16, 16), 10, 10);
        P.drawLine(QPointF(16, 1), QPointF(16, 8));
        P.drawLine(QPointF(16, 24), QPointF(16, 31));
        P.drawLine(QPointF(1, 16), QPointF(8, 16));
        P.drawLine(QPointF(24, 16), QPointF(31, 16));
        P.setPen(Qt::NoPen);
        P.setBrush(Blue);
        P.drawEllipse(QPointF(16, 16), 4.5, 4.5);
    };
    Pictures[QStringLiteral("undo")] = [](QPainter& P) {
        QPainterPath Curve;
        Curve.moveTo(26, 26);
        Curve.cubicTo(30, 12, 18, 6, 9, 12);
        P.setPen(Stroke(Blue, 3.5));
        P.setBrush(Qt::NoBrush);
        P.drawPath(Curve);
        P.setPen(Qt::NoPen);
        P.setBrush(Blue);
        P.drawPolygon(QPolygonF({QPointF(3, 16), QPointF(7, 5), QPointF(14, 15)}));
    };
    Pictures[QStringLiteral("delete")] = [](QPainter& P) {
        P.setPen(Stroke(Red, 5));
        P.drawLine(QPointF(7, 7), QPointF(25, 25));
        P.drawLine(QPointF(7, 25), QPointF(25, 7));
    };
    Pictures[QStringLiteral("cloud_computing_updown")] = [](QPainter& P) {
        P.setPen(Stroke(Blue.darker(140), 1));
        P.setBrush(Shaded(QColor(0x8C, 0xC8, 0xF5), QRectF(2, 5, 28, 19)));
        P.drawPath(Cloud());
        Arrow(P, QPointF(12, 30), QPointF(12, 17), Green.darker(110));
        Arrow(P, QPointF(20, 16), QPointF(20, 29), Orange.darker(110));
    };
    return Pictures;
}

} // namespace

TPicturePainter ImageList2Picture(const QString& Name)
{
    static const TPictures Pictures = MakePictures();
    const auto Found = Pictures.constFind(Name);
    if (Found == Pictures.cend())
        throw EArgumentException(QStringLiteral("\"%1\" is not a picture of ImageList2.").arg(Name));
    return Found.value();
}
