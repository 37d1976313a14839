#include "TListBox.h"

#include "TZandrelLogger.h"
#include "TexteBorne.h"
#include "UiGuard.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

// ---------------------------------------------------------------- accessibility

namespace {

// An item as screen readers see it: a list item named by its text, with a
// press action that opens it as a tap does.
class TAccessibleItem : public QAccessibleWidget {
public:
    explicit TAccessibleItem(TListBoxItem* AItem) : QAccessibleWidget(AItem, QAccessible::ListItem) {}

    QString text(QAccessible::Text AText) const override
    {
        // A NUL would end the name on the accessibility bus.
        if (AText == QAccessible::Name)
            return TexteAccessible(Item()->TexteAccessible());
        return QAccessibleWidget::text(AText);
    }
    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& AAction) override
    {
        if (AAction == pressAction())
            Item()->Presse();
        else
            QAccessibleWidget::doAction(AAction);
    }

private:
    TListBoxItem* Item() const { return static_cast<TListBoxItem*>(widget()); }
};

QAccessibleInterface* FabriqueAccessible(const QString&, QObject* AObjet)
{
    // Rows the operator reaches and opens (those that take the focus).
    if (auto* item = qobject_cast<TListBoxItem*>(AObjet); item && item->focusPolicy() != Qt::NoFocus)
        return new TAccessibleItem(item);
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- TListBoxItem

TListBoxItem::TListBoxItem(TListBox* AListBox) : QWidget(AListBox->FContenu), FListBox(AListBox)
{
    static const bool Fabrique = [] {
        QAccessible::installFactory(FabriqueAccessible);
        return true;
    }();
    (void)Fabrique;
    // A row of a list reached with the keyboard, however it joins the list.
    if (AListBox->FRangeesAuClavier)
        setFocusPolicy(Qt::ClickFocus);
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
    if (tap)
        Presse();
}

void TListBoxItem::keyPressEvent(QKeyEvent* Event)
{
    if (Event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(Event);
        return;
    }
    switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        Event->accept();
        // The item may go with the press: the flag lives on the stack.
        QPointer<TListBoxItem> moi(this);
        FParClavier = true;
        Presse();
        if (moi)
            FParClavier = false;
        return;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End: {
        Event->accept();
        const int dernier = FListBox->Count() - 1;
        const int cible = Event->key() == Qt::Key_Up     ? FIndex - 1
                          : Event->key() == Qt::Key_Down ? FIndex + 1
                          : Event->key() == Qt::Key_Home ? 0
                                                         : dernier;
        TListBoxItem* voisin = FListBox->ListItems(cible);
        if (voisin && voisin->focusPolicy() != Qt::NoFocus) {
            // Shown first: a hidden widget takes no focus.
            FListBox->ScrollTo(voisin);
            voisin->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    default:
        QWidget::keyPressEvent(Event);
    }
}

void TListBoxItem::focusInEvent(QFocusEvent* Event)
{
    QWidget::focusInEvent(Event);
    if (FListBox->FRangeesAuClavier) {
        FListBox->FArretChoisi = true;
        FListBox->DonneArretTab(this);
    }
    // Reached by keys: brought into view (a tap leaves the view where it is).
    if (Event->reason() != Qt::MouseFocusReason)
        FListBox->ScrollTo(this);
    update();
}

void TListBoxItem::focusOutEvent(QFocusEvent* Event)
{
    QWidget::focusOutEvent(Event);
    update();
    FListBox->FocusSorti();
}

void TListBoxItem::paintEvent(QPaintEvent* Event)
{
    QWidget::paintEvent(Event);
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::Highlight).lighter(150), 2));
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void TListBoxItem::Presse()
{
    if (!FOnClick)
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
    // Items scrolled near the view make what they show.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { GuardUi(QStringLiteral("TListBox scroll"), [this] { ApprocheVue(); }, this); });
}

TListBox::~TListBox()
{
    // The items go with the content widget; they must not come back here.
    FOnExit = nullptr;
    FArretTab = nullptr;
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
    if (FRangeesAuClavier) {
        AItem->setFocusPolicy(Qt::ClickFocus);
        // The first item, or each new last one until the operator picks one.
        if (!FArretTab || (FDernierDabord && !FArretChoisi))
            DonneArretTab(AItem);
    }
    const bool place = !FAPlacer;
    if (place) {
        // The items above are in place: the new one goes below the last.
        AItem->setGeometry(0, FHauteurTotale, LargeurRangees(), AItem->FHauteur);
        FHauteurTotale += AItem->FHauteur;
    }
    if (!FPresDeLaVue)
        AItem->show();
    if (place && !IsUpdating()) {
        AjusteContenu();
        ApprocheVue();
    }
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
    APlacerDepuis(AIndex);
    // Screen readers walk the items in the order of their widgets among the
    // content's children, which is the order they were made in: the new
    // item goes just before the one it now precedes on screen.
    AItem->stackUnder(FItems[size_t(AIndex) + 1]);
    if (!FPresDeLaVue)
        AItem->show();
    if (!IsUpdating())
        PlaceDepuis(FPlacerDepuis);
    QAccessibleEvent Reordonne(FContenu, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&Reordonne);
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
    FArretTab = nullptr;
    FArretChoisi = false;
    FHauteurTotale = 0;
    FAPlacer = false;
    FDecalage = 0;
    FMontres.clear();
    // The last go first: each leaves the end of its parent's children.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        (*it)->FIndex = -1;
        delete *it;
    }
    AjusteContenu();
    verticalScrollBar()->setValue(0);
}

void TListBox::Retire(TListBoxItem* AItem)
{
    // An item freed by its owner alone: the items below move up.
    APlacerDepuis(AItem->FIndex);
    FItems.erase(FItems.begin() + AItem->FIndex);
    for (size_t i = size_t(AItem->FIndex); i < FItems.size(); ++i)
        FItems[i]->FIndex = int(i);
    AItem->FIndex = -1;
    FMontres.erase(std::remove(FMontres.begin(), FMontres.end(), AItem), FMontres.end());
    if (AItem == FArretTab) {
        FArretTab = nullptr;
        DonneArretTab(nullptr);
    }
    if (!IsUpdating())
        PlaceDepuis(FPlacerDepuis);
}

void TListBox::BeginUpdate()
{
    ++FUpdates;
}

void TListBox::EndUpdate()
{
    if (FUpdates <= 0 || --FUpdates > 0)
        return;
    if (FAPlacer) {
        PlaceDepuis(FPlacerDepuis);
    } else {
        AjusteContenu();
        ApprocheVue();
    }
}

void TListBox::APlacerDepuis(int AIndex)
{
    FPlacerDepuis = FAPlacer ? std::min(FPlacerDepuis, AIndex) : AIndex;
    FAPlacer = true;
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
    APlacerDepuis(AItem->FIndex);
    if (!IsUpdating())
        PlaceDepuis(FPlacerDepuis);
}

void TListBox::Place()
{
    PlaceDepuis(0);
}

void TListBox::PlaceDepuis(int ADepuis)
{
    const int largeur = LargeurRangees();
    // The items above ADepuis are in place: the first to place goes below
    // the one before it.
    ADepuis = std::clamp(ADepuis, 0, Count());
    int y = 0;
    if (ADepuis > 0) {
        const TListBoxItem* avant = FItems[size_t(ADepuis) - 1];
        y = avant->y() + avant->FHauteur;
    }
    for (size_t i = size_t(ADepuis); i < FItems.size(); ++i) {
        FItems[i]->setGeometry(0, y, largeur, FItems[i]->FHauteur);
        y += FItems[i]->FHauteur;
    }
    FHauteurTotale = y;
    FAPlacer = false;
    AjusteContenu();
    if (FDecalage != 0) {
        verticalScrollBar()->setValue(verticalScrollBar()->value() + FDecalage);
        FDecalage = 0;
    }
    ApprocheVue();
}

void TListBox::ApprocheVue()
{
    if (FDansApproche || FAPlacer || IsUpdating() || FItems.empty() || !isVisible())
        return;
    FDansApproche = true;
    const auto fin = qScopeGuard([this] { FDansApproche = false; });
    QScrollBar* barre = verticalScrollBar();
    // An item that makes its content changes its height, which moves the
    // items below it; then more or fewer items are near the view: a few
    // rounds until no height changes.
    for (int tour = 0; tour < 8; ++tour) {
        const int haut = barre->value();
        const int vue = viewport()->height();
        const int marge = std::max(vue, 200);
        const auto sous = [](int ALigne) {
            return [ALigne](const TListBoxItem* AItem) { return AItem->y() + AItem->FHauteur <= ALigne; };
        };
        const auto debut = std::partition_point(FItems.begin(), FItems.end(), sous(haut - marge));
        // What the operator reads stays put: the first item in view keeps
        // its distance to the top, or the end stays in view.
        const auto premier = std::partition_point(FItems.begin(), FItems.end(), sous(haut));
        TListBoxItem* ancre = premier != FItems.end() ? *premier : nullptr;
        const int ecart = ancre ? haut - ancre->y() : 0;
        const bool bout = haut > 0 && AuBout();
        bool change = false;
        {
            const TUpdateBracket bracket(this);
            for (auto it = debut; it != FItems.end() && (*it)->y() < haut + vue + marge; ++it) {
                const int hauteur = (*it)->FHauteur;
                (*it)->Approche();
                change = change || (*it)->FHauteur != hauteur;
            }
        }
        if (!change)
            break;
        if (bout)
            barre->setValue(barre->maximum());
        else if (ancre)
            barre->setValue(ancre->y() + ecart);
    }
    if (FPresDeLaVue) {
        const int haut = barre->value();
        const int vue = viewport()->height();
        const int marge = std::max(vue, 200);
        const auto debut = std::partition_point(FItems.begin(), FItems.end(), [&](const TListBoxItem* AItem) {
            return AItem->y() + AItem->FHauteur <= haut - marge;
        });
        const auto fin = std::partition_point(debut, FItems.end(), [&](const TListBoxItem* AItem) {
            return AItem->y() < haut + vue + marge;
        });
        MontreSeulement(size_t(debut - FItems.begin()), size_t(fin - FItems.begin()));
    }
}

void TListBox::MontreSeulement(size_t ADebut, size_t AFin)
{
    const QWidget* focus = QApplication::focusWidget();
    const auto reste = [&](TListBoxItem* AItem) {
        const size_t i = size_t(AItem->FIndex);
        return (i >= ADebut && i < AFin) || AItem == FArretTab ||
               (focus && (AItem == focus || AItem->isAncestorOf(focus)));
    };
    std::vector<TListBoxItem*> montres;
    for (TListBoxItem* item : FMontres) {
        if (reste(item))
            montres.push_back(item);
        else
            item->hide();
    }
    for (size_t i = ADebut; i < AFin; ++i) {
        if (FItems[i]->isHidden()) {
            FItems[i]->show();
            montres.push_back(FItems[i]);
        }
    }
    if (FArretTab && FArretTab->isHidden()) {
        FArretTab->show();
        montres.push_back(FArretTab);
    }
    FMontres.swap(montres);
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
    // Made and measured first, so that all of it comes into view.
    AItem->Approche();
    if (FAPlacer)
        PlaceDepuis(FPlacerDepuis);
    else
        AjusteContenu();
    ensureWidgetVisible(AItem, 0, 0);
    ApprocheVue();
}

void TListBox::ScrollToLast()
{
    if (!FItems.empty())
        ScrollTo(FItems.back());
}

void TListBox::focusOutEvent(QFocusEvent* Event)
{
    QScrollArea::focusOutEvent(Event);
    FocusSorti();
}

void TListBox::FocusSorti()
{
    // The focus is already on its new holder: moving inside the list (from
    // the list to an item, from item to item) is no exit.
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == this || isAncestorOf(focus)))
        return;
    if (FOnExit)
        FOnExit();
}

void TListBox::SetRangeesAuClavier(bool ADernierDabord)
{
    FRangeesAuClavier = true;
    FDernierDabord = ADernierDabord;
    setFocusPolicy(Qt::NoFocus);
    for (TListBoxItem* item : FItems)
        item->setFocusPolicy(Qt::ClickFocus);
    DonneArretTab(nullptr);
}

void TListBox::DonneArretTab(TListBoxItem* AItem)
{
    if (!FRangeesAuClavier)
        return;
    if (!AItem && !FItems.empty())
        AItem = FDernierDabord ? FItems.back() : FItems.front();
    if (AItem == FArretTab)
        return;
    if (FArretTab)
        FArretTab->setFocusPolicy(Qt::ClickFocus);
    FArretTab = AItem;
    if (FArretTab)
        FArretTab->setFocusPolicy(Qt::StrongFocus);
}

void TListBox::resizeEvent(QResizeEvent* Event)
{
    QScrollArea::resizeEvent(Event);
    if (FContenu->width() != LargeurRangees()) {
        APlacerDepuis(0);
        if (!IsUpdating())
            PlaceDepuis(0);
    } else {
        ApprocheVue();
    }
}

void TListBox::showEvent(QShowEvent* Event)
{
    QScrollArea::showEvent(Event);
    ApprocheVue();
}
