#include "TImageList.h"
#include "Exception.h"
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace {

// Icon engine painting one entry of a list at the asked size; disabled
// buttons get a faded picture. Pictures already made at a size are kept, so
// a repaint only copies pixels.
class TPictureIconEngine : public QIconEngine {
public:
    explicit TPictureIconEngine(TPicturePainter APainter) : FPainter(std::move(APainter)) {}

    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override
    {
        const int Side = std::min(Rect.width(), Rect.height());
        if (Side <= 0)
            return;
        const qreal Ratio = Painter->device() ? Painter->device()->devicePixelRatioF() : 1.0;
        const int Pixels = static_cast<int>(std::ceil(Side * Ratio));
        QPixmap Picture = pixmap(QSize(Pixels, Pixels), Mode, State);
        Picture.setDevicePixelRatio(Ratio);
        // Square box centred in Rect.
        const QPointF At(Rect.x() + (Rect.width() - Side) / 2.0, Rect.y() + (Rect.height() - Side) / 2.0);
        Painter->drawPixmap(QRectF(At, QSizeF(Side, Side)), Picture, QRectF(Picture.rect()));
    }

    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State) override
    {
        if (Size.isEmpty())
            return {};
        const QString Key = QStringLiteral("%1x%2/%3").arg(QString::number(Size.width()), QString::number(Size.height()), QString::number(int(Mode)));
        const auto Found = FMade.constFind(Key);
        if (Found != FMade.cend())
            return Found.value();
        QPixmap Result(Size);
        Result.fill(Qt::transparent);
        QPainter Painter(&Result);
        Painter.setRenderHint(QPainter::Antialiasing);
        Painter.setRenderHint(QPainter::TextAntialiasing);
        if (Mode == QIcon::Disabled)
            Painter.setOpacity(0.4);
        const int Side = std::min(Size.width(), Size.height());
        Painter.translate((Size.width() - Side) / 2.0, (Size.height() - Side) / 2.0);
        Painter.scale(Side / double(TImageList::PictureSize), Side / double(TImageList::PictureSize));
        FPainter(Painter);
        Painter.end();
        FMade.insert(Key, Result);
        return Result;
    }

    QSize actualSize(const QSize& Size, QIcon::Mode, QIcon::State) override { return Size; }

    QIconEngine* clone() const override { return new TPictureIconEngine(FPainter); }

private:
    TPicturePainter FPainter;
    QHash<QString, QPixmap> FMade;
};

} // namespace

TImageList::TImageList(QObject* Owner) : QObject(Owner) {}

int TImageList::Add(const QString& Name, TPicturePainter Painter)
{
    if (Name.isEmpty())
        throw EArgumentException(QStringLiteral("An image list entry needs a name."));
    if (IndexOf(Name) >= 0)
        throw EArgumentException(QStringLiteral("The image list already has an entry named \"%1\".").arg(Name));
    if (!Painter)
        throw EArgumentException(QStringLiteral("The image list entry \"%1\" has no picture.").arg(Name));
    FEntries.push_back({Name, std::move(Painter)});
    return Count() - 1;
}

QString TImageList::Name(int Index) const
{
    if (Index < 0 || Index >= Count())
        return {};
    return FEntries[static_cast<size_t>(Index)].Name;
}

int TImageList::IndexOf(const QString& Name) const
{
    for (int I = 0; I < Count(); ++I)
        if (FEntries[static_cast<size_t>(I)].Name == Name)
            return I;
    return -1;
}

QIcon TImageList::Icon(int Index) const
{
    if (Index < 0 || Index >= Count())
        return {};
    return QIcon(new TPictureIconEngine(FEntries[static_cast<size_t>(Index)].Painter));
}

QImage TImageList::Bitmap(int Index, const QSize& Size) const
{
    if (Index < 0 || Index >= Count() || Size.isEmpty())
        return {};
    QImage Result(Size, QImage::Format_ARGB32_Premultiplied);
    Result.fill(Qt::transparent);
    QPainter Painter(&Result);
    Paint(Index, Painter, QRectF(QPointF(0, 0), Size));
    return Result;
}

QImage TImageList::Bitmap(const QString& Name, const QSize& Size) const
{
    return Bitmap(IndexOf(Name), Size);
}

void TImageList::Paint(int Index, QPainter& Painter, const QRectF& Target) const
{
    if (Index < 0 || Index >= Count() || Target.isEmpty())
        return;
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing);
    Painter.setRenderHint(QPainter::TextAntialiasing);
    Painter.translate(Target.topLeft());
    Painter.scale(Target.width() / PictureSize, Target.height() / PictureSize);
    FEntries[static_cast<size_t>(Index)].Painter(Painter);
    Painter.restore();
}
