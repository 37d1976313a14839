// A vertical list of item widgets in a scrolling area, for lists whose rows
// are small frames (the bubbles of a conversation, the conversation rows).
//
// Items are stacked top to bottom in the list's order (screen readers meet
// them in that order too, however they were inserted), each as wide
// as the list's rows and as high as it says (TListBoxItem::SetHauteur). The
// list places the items itself, without a layout manager, so adding a row to
// a long list costs the same as adding it to a short one. The vertical scroll
// bar is always shown, so the rows' width does not change when the list grows
// past one screen.
//
// The list owns its items (they are children of its content widget): Clear
// and the destructor free them.
#pragma once

#include <QScrollArea>

#include <functional>
#include <vector>

class TListBox;

class TListBoxItem : public QWidget {
    Q_OBJECT
public:
    using TOnClick = std::function<void(TListBoxItem* Sender)>;

    // Makes an empty item of AListBox; it shows once added (TListBox::AddItem).
    explicit TListBoxItem(TListBox* AListBox);
    // An item freed on its own leaves its list.
    ~TListBoxItem() override;

    TListBox* ListBox() const { return FListBox; }
    // Position of the item in its list, -1 before it is added.
    int Index() const { return FIndex; }

    // The item's height; the list moves the items below it.
    int Hauteur() const { return FHauteur; }
    void SetHauteur(int AValue);

    // Called when the operator taps the item (left button pressed and
    // released over it), or presses Return, Enter or Space on it when it
    // has the keyboard focus (an item that takes focus: setFocusPolicy).
    const TOnClick& OnClick() const { return FOnClick; }
    void SetOnClick(TOnClick AValue) { FOnClick = std::move(AValue); }
    // The tap, as the operator's finger, key or screen reader gives it.
    void Presse();
    // True while a press given by a key runs (the handler may then move the
    // focus on, into what the press opened).
    bool ParClavier() const { return FParClavier; }

    // What a screen reader says of an item that takes the focus (its press
    // action is Presse).
    virtual QString TexteAccessible() const { return accessibleName(); }

    // The item is in view or close to it (within one view's height): an
    // item that makes its content only when it may be seen makes it now.
    virtual void Approche() {}

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    // Return, Enter and Space press the item; Up, Down, Home and End move
    // the focus to the item above, below, first or last.
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    // Draws the focus mark around a focused item (its frame sits inside).
    void paintEvent(QPaintEvent* Event) override;

private:
    friend class TListBox;
    TListBox* FListBox;
    int FIndex = -1;
    int FHauteur = 20;
    bool FAppui = false;
    bool FParClavier = false;
    TOnClick FOnClick;
};

class TListBox : public QScrollArea {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void()>;

    explicit TListBox(QWidget* AParent = nullptr);
    ~TListBox() override;

    // Appends AItem (made for this list) at the end and shows it.
    void AddItem(TListBoxItem* AItem);
    // Inserts AItem at AIndex (the end when out of range). An item placed
    // above what the view shows moves the view down by its height, so what
    // the operator reads stays in place.
    void InsertItem(TListBoxItem* AItem, int AIndex);
    // True when the view shows the end of the list (or the list fits).
    bool AuBout() const;
    int Count() const { return static_cast<int>(FItems.size()); }
    // The item at AIndex, nullptr outside the list.
    TListBoxItem* ListItems(int AIndex) const;
    // Frees every item.
    void Clear();

    // Width given to every row: the list's width less the scroll bar.
    int LargeurRangees() const;

    // Update bracket: while open, item height changes and additions do not
    // move the other items; the list is laid out once when the last bracket
    // closes. Prefer TUpdateBracket, which closes on every path.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return FUpdates > 0; }

    class TUpdateBracket {
    public:
        explicit TUpdateBracket(TListBox* AListBox) : FListBox(AListBox) { FListBox->BeginUpdate(); }
        ~TUpdateBracket() { FListBox->EndUpdate(); }
        TUpdateBracket(const TUpdateBracket&) = delete;
        TUpdateBracket& operator=(const TUpdateBracket&) = delete;

    private:
        TListBox* FListBox;
    };

    // Scrolls so that AItem is in view (its bottom at the bottom of the view
    // when it lies below).
    void ScrollTo(TListBoxItem* AItem);
    // Scrolls to the last item (nothing for an empty list).
    void ScrollToLast();

    // Rows the operator reaches with the keyboard, as one stop: Tab reaches
    // one item of the list (the one last focused; at first the first item,
    // or the last one with ADernierDabord), Up, Down, Home and End move
    // between the items, Return or Space presses the focused one. The list
    // itself is then no Tab stop.
    void SetRangeesAuClavier(bool ADernierDabord = false);
    bool RangeesAuClavier() const { return FRangeesAuClavier; }

    // Called when the keyboard focus leaves the list (the list itself and its
    // items).
    const TNotifyEvent& OnExit() const { return FOnExit; }
    void SetOnExit(TNotifyEvent AValue) { FOnExit = std::move(AValue); }

    // Places every item again (positions and widths); runs by itself when an
    // item's height changes outside an update bracket and when the list's
    // width changes.
    void Place();

    // Tells the items in view and within one view's height of it that they
    // may be seen (TListBoxItem::Approche), until none changes height: what
    // the operator reads stays where it is (the end of the list stays in
    // view when it was). Runs by itself after every placing and scroll.
    void ApprocheVue();

    // For very long lists: only the items near the view (as ApprocheVue
    // finds them), the one Tab reaches and the one holding the focus are
    // shown; the others are hidden, so that painting and screen readers see
    // a few widgets whatever the list's length. Moving with the keys brings
    // the next item into view first.
    void SetPresDeLaVueSeulement() { FPresDeLaVue = true; }

protected:
    void focusOutEvent(QFocusEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    friend class TListBoxItem;
    void HauteurChangee(TListBoxItem* AItem);
    // The items from AIndex down need placing.
    void APlacerDepuis(int AIndex);
    // Places the items from ADepuis down (those above are in place), then
    // the content's size, then the items near the view.
    void PlaceDepuis(int ADepuis);
    void Retire(TListBoxItem* AItem);
    // AItem becomes the item Tab reaches (nullptr: the list's default one).
    void DonneArretTab(TListBoxItem* AItem);
    // The focus left an item or the list: OnExit when it is outside both.
    void FocusSorti();
    void AjusteContenu();

    QWidget* FContenu;
    std::vector<TListBoxItem*> FItems;
    int FHauteurTotale = 0;
    // Height inserted above the view while updating: added to the scroll
    // position once the rows are placed.
    int FDecalage = 0;
    int FUpdates = 0;
    bool FAPlacer = false;
    int FPlacerDepuis = 0;       // first item to place when FAPlacer
    bool FDansApproche = false;  // ApprocheVue runs
    bool FPresDeLaVue = false;
    std::vector<TListBoxItem*> FMontres;  // items shown, with FPresDeLaVue
    // With FPresDeLaVue: shows the items from ADebut to before AFin (and
    // those that must stay) and hides the others.
    void MontreSeulement(size_t ADebut, size_t AFin);
    TNotifyEvent FOnExit;
    bool FRangeesAuClavier = false;
    bool FDernierDabord = false;
    TListBoxItem* FArretTab = nullptr;   // the item Tab reaches
    bool FArretChoisi = false;           // focused by the operator since the list filled
};
