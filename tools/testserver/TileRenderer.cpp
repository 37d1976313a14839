#include "TileRenderer.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>

namespace dravo::testserver {

namespace {

constexpr int KGlyphHeight = 20;
constexpr int KGlyphAdvance = 15;  // at most; long texts are set tighter

// Seven-segment glyphs: segments a (top), b (top right), c (bottom right),
// d (bottom), e (bottom left), f (top left), g (middle) as bits 0..6.
constexpr unsigned char KDigitSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void DrawGlyph(QPainter& APainter, QChar AChar, int ALeft, int ATop, int AGlyphWidth)
{
    const QPointF TopLeft(ALeft, ATop), TopRight(ALeft + AGlyphWidth, ATop);
    const QPointF MidLeft(ALeft, ATop + KGlyphHeight / 2.0), MidRight(ALeft + AGlyphWidth, ATop + KGlyphHeight / 2.0);
    const QPointF BottomLeft(ALeft, ATop + KGlyphHeight), BottomRight(ALeft + AGlyphWidth, ATop + KGlyphHeight);
    if (AChar == QLatin1Char('/')) {
        APainter.drawLine(BottomLeft, TopRight);
        return;
    }
    if (!AChar.isDigit())
        return;
    const unsigned Bits = KDigitSegments[AChar.digitValue()];
    const QLineF Segments[7] = {{TopLeft, TopRight},     {TopRight, MidRight}, {MidRight, BottomRight},
                                {BottomLeft, BottomRight}, {MidLeft, BottomLeft}, {TopLeft, MidLeft},
                                {MidLeft, MidRight}};
    for (int S = 0; S < 7; ++S)
        if (Bits & (1u << S))
            APainter.drawLine(Segments[S]);
}

}  // namespace

bool TileRenderer::IsValidTile(int AZoom, int AX, int AY)
{
    if (AZoom < 0 || AZoom > KMaxZoom)
        return false;
    const qint64 Count = qint64(1) << AZoom;
    return AX >= 0 && AY >= 0 && AX < Count && AY < Count;
}

QByteArray TileRenderer::Render(int AZoom, int AX, int AY)
{
    QImage Image(KSize, KSize, QImage::Format_RGB32);
    Image.fill(QColor(0xF2, 0xEF, 0xE9));
    {
        QPainter Painter(&Image);
        Painter.setRenderHint(QPainter::Antialiasing);
        Painter.setPen(QPen(QColor(0xDD, 0xD8, 0xCF), 1));
        for (int P = 32; P < KSize; P += 32) {
            Painter.drawLine(P, 0, P, KSize);
            Painter.drawLine(0, P, KSize, P);
        }
        Painter.setPen(QPen(QColor(0x9A, 0x93, 0x88), 2));
        Painter.drawRect(1, 1, KSize - 2, KSize - 2);

        const QString Text = QStringLiteral("%1/%2/%3").arg(QString::number(AZoom), QString::number(AX), QString::number(AY));
        const int Advance = std::min(KGlyphAdvance, (KSize - 24) / static_cast<int>(Text.size()));
        const int GlyphWidth = Advance * 2 / 3;
        const int Width = static_cast<int>(Text.size()) * Advance - (Advance - GlyphWidth);
        const int Left = (KSize - Width) / 2, Top = (KSize - KGlyphHeight) / 2;
        Painter.fillRect(Left - 8, Top - 8, Width + 16, KGlyphHeight + 16, QColor(0xFF, 0xFF, 0xFF));
        Painter.setPen(QPen(QColor(0x33, 0x33, 0x66), 2.5, Qt::SolidLine, Qt::RoundCap));
        for (int I = 0; I < Text.size(); ++I)
            DrawGlyph(Painter, Text[I], Left + I * Advance, Top, GlyphWidth);
    }
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    if (!Image.save(&Buffer, "JPEG", 85))
        return {};
    return Bytes;
}

}  // namespace dravo::testserver
