// A list of named pictures picked by index, and the glyph control that shows
// one of them (the image column of a bubble).
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class TListeImages : public QObject {
    Q_OBJECT
public:
    explicit TListeImages(QObject* AOwner = nullptr);

    // Appends a picture; its index is the count before the call.
    int Add(const QString& AName, const QImage& AImage);
    int Count() const { return static_cast<int>(FEntrees.size()); }
    // The entry's name, or an empty text outside the list.
    QString Name(int AIndex) const;
    // The index of the entry of that name, or -1.
    int IndexOf(const QString& AName) const;
    // The entry's picture, or a null image outside the list.
    QImage Image(int AIndex) const;

    // The red glossy dot "led_red", 32 x 32.
    static QImage LedRouge();

private:
    struct TEntree {
        QString Name;
        QImage Image;
    };
    std::vector<TEntree> FEntrees;
};

// Shows picture ImageIndex of its image list, scaled into its rectangle
// (aspect kept, centred); nothing without a list or for an index outside it.
class TGlyph : public QWidget {
    Q_OBJECT
public:
    explicit TGlyph(QWidget* AParent = nullptr);

    TListeImages* Images() const { return FImages; }
    void SetImages(TListeImages* AValue);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int AValue);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QPointer<TListeImages> FImages;
    int FImageIndex = -1;
};
