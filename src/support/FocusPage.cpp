#include "FocusPage.h"

#include <QApplication>
#include <QWidget>

void DonneFocusALaPage(QWidget* APage)
{
    if (!APage || !APage->isVisible())
        return;
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() != APage->window())
        return;   // the operator is in another window: left alone
    if (focus && APage->isAncestorOf(focus) && focus->isVisible() && focus->isEnabled())
        return;
    for (QWidget* w = APage->nextInFocusChain(); w && w != APage; w = w->nextInFocusChain()) {
        if (APage->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy()
            && w->isVisible() && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}
