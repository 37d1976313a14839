/*
 * Keeps named pictures in a vector in the order they were added, read back by index or by a linear
 * name search, with an empty name or null image for any index outside the list. TGlyph holds a
 * guarded pointer to one such list and an index, repaints whenever either is set, and draws the
 * chosen picture scaled to fit and centred. LedRouge paints a shaded disc onto a transparent 32 x
 * 32 image.
 */
#include "TListeImages.h"

#include <QPainter>
#include <QRadialGradient>

TListeImages::TListeImages(QObject* AOwner) : QObject(AOwner) {}

int TListeImages::Add(const QString& AName, const QImage& AImage)
{
    // Names are not checked for duplicates, so the same name may be added twice.
    FEntrees.push_back(TEntree{AName, AImage});
    return Count() - 1;
}

QString TListeImages::Name(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count() ? FEntrees[size_t(AIndex)].Name : QString();
}

int TListeImages::IndexOf(const QString& AName) const
{
    // With duplicate names the earliest entry wins.
    for (int i = 0; i < Count(); ++i)
        if (FEntrees[size_t(i)].Name == AName)
            return i;
    return -1;
}

QImage TListeImages::Image(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count() ? FEntrees[size_t(AIndex)].Image : QImage();
}

QImage TListeImages::LedRouge()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient's centre (12, 11) and focal point (11, 10) lie up and left of the disc's centre
    // (16, 16), so the light part sits at the top left.
    QRadialGradient degrade(QPointF(12, 11), 16, QPointF(11, 10));
    degrade.setColorAt(0, QColor(0xFF, 0xB0, 0xA8));
    degrade.setColorAt(0.35, QColor(0xF0, 0x30, 0x20));
    degrade.setColorAt(1, QColor(0x90, 0x08, 0x00));
    p.setPen(QPen(QColor(0x60, 0x00, 0x00), 1.2));
    p.setBrush(degrade);
    p.drawEllipse(QRectF(4.5, 4.5, 23, 23));
    // The painter is ended before the image is returned.
    p.end();
    return image;
}

TGlyph::TGlyph(QWidget* AParent) : QWidget(AParent)
{
    // Clicks pass through the glyph to the widget beneath it, such as the row that holds it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TGlyph::SetImages(TListeImages* AValue)
{
    FImages = AValue;
    update();
}

void TGlyph::SetImageIndex(int AValue)
{
    FImageIndex = AValue;
    update();
}

void TGlyph::paintEvent(QPaintEvent*)
{
    // FImages is a QPointer, so it reads as null once the list is destroyed, and then nothing is
    // painted.
    if (!FImages)
        return;
    const QImage image = FImages->Image(FImageIndex);
    if (image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF taille = image.size();
    // Example: a 32 x 32 picture in a 40 x 20 glyph becomes 20 x 20, drawn at x 10, y 0.
    taille.scale(size(), Qt::KeepAspectRatio);
    const QRectF cible(QPointF((width() - taille.width()) / 2, (height() - taille.height()) / 2), taille);
    p.drawImage(cible, image);
}
