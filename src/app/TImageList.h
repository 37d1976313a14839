// A list of named pictures picked by index or by name, the way buttons take
// their images. Each entry's picture is painted on demand in a 32 x 32 design
// box scaled to whatever size is asked, so icons stay sharp at any size and
// device pixel ratio.
#pragma once
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QPainter;

// Paints one picture into the 32 x 32 design box (the painter is already
// scaled to the target).
using TPicturePainter = std::function<void(QPainter& Painter)>;

class TImageList : public QObject {
    Q_OBJECT
public:
    // Side of the design box, and the size a picture has at scale 1.
    static constexpr int PictureSize = 32;

    explicit TImageList(QObject* Owner = nullptr);

    // Appends an entry; its index is the count before the call. An empty name
    // or one already present is refused (EArgumentException).
    int Add(const QString& Name, TPicturePainter Painter);

    int Count() const { return static_cast<int>(FEntries.size()); }
    // The entry's name; empty for an index outside the list.
    QString Name(int Index) const;
    // The index of the entry of that name (names compared exactly), or -1.
    int IndexOf(const QString& Name) const;

    // The entry's picture as an icon for buttons; a null icon for an index
    // outside the list (a button then shows no image).
    QIcon Icon(int Index) const;
    // The entry's picture at the given size (scale 1: 32 x 32), transparent
    // around the drawing; a null image for an index outside the list or an
    // empty size.
    QImage Bitmap(int Index, const QSize& Size = QSize(PictureSize, PictureSize)) const;
    // The picture of the entry of that name, or a null image when no entry has
    // that name.
    QImage Bitmap(const QString& Name, const QSize& Size = QSize(PictureSize, PictureSize)) const;

    // Paints the entry into Target (nothing for an index outside the list).
    void Paint(int Index, QPainter& Painter, const QRectF& Target) const;

private:
    struct TEntry {
        QString Name;
        TPicturePainter Painter;
    };
    std::vector<TEntry> FEntries;
};
