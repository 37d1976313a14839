/*
 * Paints a row in three zones. The style draws only the background and selection, and the delegate
 * then draws the picture, the elided text and the detail itself with the painter. editorEvent
 * turns down every event, so the check state changes only from outside. sizeHint keeps a minimum
 * row height.
 */
#include "TDelegueLigneDetail.h"

#include <QIcon>
#include <QListWidgetItem>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {
// Side of the square picture slot; it is also the text's left offset.
constexpr int LargeurImage = 32;
constexpr int Ecart = 4;
} // namespace

TDelegueLigneDetail::TDelegueLigneDetail(int ARoleDetail, QObject* AParent)
    : QStyledItemDelegate(AParent), FRoleDetail(ARoleDetail)
{
}

QRect TDelegueLigneDetail::RectDetail(const QRect& ARow)
{
    // Right-aligned and centred vertically: for a row with right() 299, top 0 and height 44, this
    // gives x 259, y 12, size 40 × 20.
    return {ARow.right() - LargeurDetail, ARow.top() + (ARow.height() - HauteurDetail) / 2, LargeurDetail,
            HauteurDetail};
}

void TDelegueLigneDetail::paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
                                const QModelIndex& AIndex) const
{
    // The row's background (selection, hover) as the style draws it.
    QStyleOptionViewItem fond = AOption;
    initStyleOption(&fond, AIndex);
    // Text, icon and check indicator are stripped so the style paints background and selection
    // only; the delegate draws the rest, and no check box ever appears.
    fond.text.clear();
    fond.icon = QIcon();
    fond.features &= ~(QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator);
    const QWidget* w = AOption.widget;
    // With no widget there is no style, and the row gets no background, only its contents.
    if (QStyle* style = w ? w->style() : nullptr)
        style->drawControl(QStyle::CE_ItemViewItem, &fond, APainter, w);

    const QRect r = AOption.rect;
    const QVariant decoration = AIndex.data(Qt::DecorationRole);
    QPixmap image = decoration.value<QPixmap>();
    // The decoration may be stored as a pixmap or as an icon; an icon is rendered at 32 × 32.
    if (image.isNull())
        image = decoration.value<QIcon>().pixmap(LargeurImage, LargeurImage);
    if (!image.isNull())
        APainter->drawPixmap(QRect(r.left(), r.top() + (r.height() - LargeurImage) / 2, LargeurImage, LargeurImage),
                             image);
    APainter->save();
    APainter->setPen(AOption.palette.color((AOption.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                   : QPalette::Text));
    // The width left between picture and detail: a 300-wide row gives 300 − 32 − 4 − 40 − 4 = 220,
    // and the text is elided to that.
    const QRect texte(r.left() + LargeurImage + Ecart, r.top(), r.width() - LargeurImage - Ecart - LargeurDetail - Ecart,
                      r.height());
    APainter->drawText(texte, Qt::AlignVCenter | Qt::AlignLeft,
                       AOption.fontMetrics.elidedText(AIndex.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                      texte.width()));
    APainter->setPen((AOption.state & QStyle::State_Selected) ? AOption.palette.color(QPalette::HighlightedText)
                                                              : CouleurDetail);
    const QRect detail = RectDetail(r);
    APainter->drawText(detail, Qt::AlignVCenter | Qt::AlignLeft,
                       AOption.fontMetrics.elidedText(AIndex.data(FRoleDetail).toString(), Qt::ElideRight,
                                                      detail.width()));
    APainter->restore();
}

void TDelegueLigneDetail::MarqueCoche(QListWidgetItem* AItem, bool ACoche)
{
    // The row needs the checkable flag for its check state to be exposed as a tick.
    AItem->setFlags(AItem->flags() | Qt::ItemIsUserCheckable);
    AItem->setCheckState(ACoche ? Qt::Checked : Qt::Unchecked);
}

bool TDelegueLigneDetail::editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&)
{
    // The tick changes through the list's click only (its owner keeps the
    // picture and its own state together).
    return false;
}

QSize TDelegueLigneDetail::sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const
{
    QSize s = QStyledItemDelegate::sizeHint(AOption, AIndex);
    // The style's height is kept when it is larger, so 44 is only a floor.
    s.setHeight(std::max(s.height(), 44));
    return s;
}
