// A read-only row of chips, one per chosen item (its text), that reports a
// click anywhere on it (or Space/Return while it has the focus): the owner
// then opens its own picker.
#pragma once

#include <QRectF>
#include <QString>
#include <QVector>
#include <QWidget>

class TListEditor : public QWidget {
    Q_OBJECT
public:
    struct TItem {
        QString Text;
        int Tag = 0;
    };

    explicit TListEditor(QWidget* AOwner = nullptr);

    void Clear();
    void AddItem(const QString& AText, int ATag);
    int Count() const { return static_cast<int>(FItems.size()); }
    const TItem& Item(int AIndex) const { return FItems.at(AIndex); }
    const QVector<TItem>& Items() const { return FItems; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The chips as drawn at the current size: each one's place and its text
    // (cut with "…" only when the row has no room left for it).
    struct TPuce {
        QRectF Rect;
        QString Texte;
    };
    QVector<TPuce> Puces() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    void ItemsChanged();

    QVector<TItem> FItems;
};
