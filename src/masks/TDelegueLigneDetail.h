// Draws a list row of a picture, a text and a short detail: the picture
// ("Image2", 32 wide) at the left, the text ("Text1") 32 from the left, the
// detail ("Detail", brown, 40 × 20) at the right. The rows of the
// multiple-choice picker (the element's id) and of the recipients list (the
// device's id) are drawn so.
//
// The picture is the item's Qt::DecorationRole pixmap, the text its
// Qt::DisplayRole, the detail the role given to the constructor.
//
// The tick of a row is its picture; the row also carries it as its check
// state (MarqueCoche), so that a screen reader says "checked" or "not
// checked". The delegate draws no check box of its own and never toggles
// the state: the list's click does, through its owner.
#pragma once

#include <QColor>
#include <QStyledItemDelegate>

class QListWidgetItem;

class TDelegueLigneDetail : public QStyledItemDelegate {
public:
    // A light brown (sandy brown) that reads on the dark rows; a selected
    // row's detail takes the selection's text colour.
    static inline const QColor CouleurDetail = QColor(0xf4, 0xa4, 0x60);
    static constexpr int LargeurDetail = 40;
    static constexpr int HauteurDetail = 20;

    TDelegueLigneDetail(int ARoleDetail, QObject* AParent);

    // Where the detail is drawn in a row of AOption.rect.
    static QRect RectDetail(const QRect& ARow);

    // Tells AItem's tick to the accessibility tree: a checkable row, checked
    // or not.
    static void MarqueCoche(QListWidgetItem* AItem, bool ACoche);

    void paint(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
    bool editorEvent(QEvent* AEvent, QAbstractItemModel* AModel, const QStyleOptionViewItem& AOption,
                     const QModelIndex& AIndex) override;
    QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;

private:
    int FRoleDetail;
};
