#include "TListBox.h"

#include "TZandrelLogger.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>

// ---------------------------------------------------------------- TListBoxItem

TListBoxItem::TListBoxItem(TListBox* AListBox) : QWidget(AListBox->FContenu), FListBox(AListBox)
{
    hide();
}

void TListBoxItem::SetHauteur(int AValue)
{
    AValue = std::max(AValue, 0);
    if (AValue == FHauteur)
        return;
    FHauteur = AValue;
    if (FIndex >= 0)
        FListBox->HauteurChangee(this);
}

TListBoxItem::~TListBoxItem()
{
    if (FIndex >= 0)
        FListBox->Retire(this);
}

void TListBoxItem::mousePressEvent(QMouseEvent* Event)
{
    FAppui = Event->button() == Qt::LeftButton;
    Event->accept();
}

void TListBoxItem::mouseReleaseEvent(QMouseEvent* Event)
{
    const bool tap = FAppui && Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint());
    FAppui = false;
    Event->accept();
    if (!tap || !FOnClick)
        return;
    // A copy: the handler may free this item along with its list's rows.
    const TOnClick handler = FOnClick;
    try {
        handler(this);
    } catch (const std::exception& E) {
        // Nothing may cross the event loop.
        ZandrelLog()->SendException(QStringLiteral("List item tap"), E);
    }
}

// -------------------------------------------------------------------- TListBox

TListBox::TListBox(QWidget* AParent) : QScrollArea(AParent), FContenu(new QWidget)
{
    FContenu->setObjectName(QStringLiteral("Contenu"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setWidgetResizable(false);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(20);
    FContenu->resize(LargeurRangees(), 0);
    setWidget(FContenu);
}

TListBox::~TListBox()
{
    // The items go with the content widget; they must not come back here.
    for (TListBoxItem* item : FItems)
        item->FIndex = -1;
    FItems.clear();
}

int TListBox::LargeurRangees() const
{
    const int barre = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return std::max(0, width() - barre);
}

void TListBox::AddItem(TListBoxItem* AItem)
{
    if (!AItem || AItem->FListBox != this || AItem->FIndex >= 0)
        return;
    AItem->FIndex = Count();
    FItems.push_back(AItem);
    if (!FAPlacer) {
        // The items above are in place: the new one goes below the last.
        AItem->setGeometry(0, FHauteurTotale, LargeurRangees(), AItem->FHauteur);
        FHauteurTotale += AItem->FHauteur;
        if (!IsUpdating())
            AjusteContenu();
    }
    AItem->show();
}

void TListBox::InsertItem(TListBoxItem* AItem, int AIndex)
{
    if (!AItem || AItem->FListBox != this || AItem->FIndex >= 0)
        return;
    if (AIndex < 0 || AIndex >= Count()) {
        AddItem(AItem);
        return;
    }
    // Above the top of the view: what is in sight moves down with it.
    const bool Dessus = FItems[size_t(AIndex)]->y() < verticalScrollBar()->value();
    FItems.insert(FItems.begin() + AIndex, AItem);
    for (size_t i = size_t(AIndex); i < FItems.size(); ++i)
        FItems[i]->FIndex = int(i);
    if (Dessus)
        FDecalage += AItem->FHauteur;
    FAPlacer = true;
    if (!IsUpdating())
        Place();
    AItem->show();
}

bool TListBox::AuBout() const
{
    const QScrollBar* Barre = verticalScrollBar();
    return Barre->value() >= Barre->maximum();
}

TListBoxItem* TListBox::ListItems(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count() ? FItems[size_t(AIndex)] : nullptr;
}

void TListBox::Clear()
{
    std::vector<TListBoxItem*> items;
    items.swap(FItems);
    FHauteurTotale = 0;
    FAPlacer = false;
    FDecalage = 0;
    for (TListBoxItem* item : items) {
        item->FIndex = -1;
        delete item;
    }
    AjusteContenu();
    verticalScrollBar()->setValue(0);
}

void TListBox::Retire(TListBoxItem* AItem)
{
    // An item freed by its owner alone: the items below move up.
    FItems.erase(FItems.begin() + AItem->FIndex);
    for (size_t i = size_t(AItem->FIndex); i < FItems.size(); ++i)
        FItems[i]->FIndex = int(i);
    AItem->FIndex = -1;
    FAPlacer = true;
    if (!IsUpdating())
        Place();
}

void TListBox::BeginUpdate()
{
    ++FUpdates;
}

void TListBox::EndUpdate()
{
    if (FUpdates <= 0 || --FUpdates > 0)
        return;
    if (FAPlacer)
        Place();
    else
        AjusteContenu();
}

void TListBox::HauteurChangee(TListBoxItem* AItem)
{
    if (!FAPlacer && AItem == FItems.back()) {
        // The last item only grows or shrinks the list.
        FHauteurTotale = AItem->y() + AItem->FHauteur;
        AItem->resize(LargeurRangees(), AItem->FHauteur);
        if (!IsUpdating())
            AjusteContenu();
        return;
    }
    FAPlacer = true;
    if (!IsUpdating())
        Place();
}

void TListBox::Place()
{
    const int largeur = LargeurRangees();
    int y = 0;
    for (TListBoxItem* item : FItems) {
        item->setGeometry(0, y, largeur, item->FHauteur);
        y += item->FHauteur;
    }
    FHauteurTotale = y;
    FAPlacer = false;
    AjusteContenu();
    if (FDecalage != 0) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() + FDecalage);
        FDecalage = 0;
    }
}

void TListBox::AjusteContenu()
{
    const QSize taille(LargeurRangees(), FHauteurTotale);
    if (FContenu->size() != taille)
        FContenu->resize(taille);
}

void TListBox::ScrollTo(TListBoxItem* AItem)
{
    if (!AItem || AItem->FListBox != this || AItem->FIndex < 0)
        return;
    if (FAPlacer)
        Place();
    else
        AjusteContenu();
    ensureWidgetVisible(AItem, 0, 0);
}

void TListBox::ScrollToLast()
{
    if (!FItems.empty())
        ScrollTo(FItems.back());
}

void TListBox::focusOutEvent(QFocusEvent* Event)
{
    QScrollArea::focusOutEvent(Event);
    if (FOnExit)
        FOnExit();
}

void TListBox::resizeEvent(QResizeEvent* Event)
{
    QScrollArea::resizeEvent(Event);
    if (FContenu->width() != LargeurRangees()) {
        FAPlacer = true;
        if (!IsUpdating())
            Place();
    }
}
