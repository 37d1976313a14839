// A control whose value the mouse wheel changes only while it has the focus.
//
// A combo box or a time edit takes the wheel as soon as the pointer is over
// it: an operator scrolling a form would change every choice and time the
// pointer passes. Here the wheel goes to the control only once it has been
// given the focus (click or Tab); otherwise it goes on to the list around it,
// which scrolls. The wheel no longer gives the focus either.
#pragma once

#include <QWheelEvent>

template <class TControle>
class TMoletteAuFocus : public TControle {
public:
    explicit TMoletteAuFocus(QWidget* AOwner = nullptr) : TControle(AOwner) { this->setFocusPolicy(Qt::StrongFocus); }

protected:
    void wheelEvent(QWheelEvent* AEvent) override
    {
        if (!this->hasFocus()) {
            AEvent->ignore();
            return;
        }
        TControle::wheelEvent(AEvent);
    }
};
