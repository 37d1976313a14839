#include "TLbiConversation.h"

#include "TFrameConversationLbi.h"

TLbiConversation::TLbiConversation(TListBox* AListBox) : TListBoxItem(AListBox)
{
    setObjectName(QStringLiteral("LbiConversation"));
    SetHauteur(TFrameConversationLbi::HauteurConception);
}

void TLbiConversation::SetFrameConversationLbi(TFrameConversationLbi* AValue)
{
    FFrameConversationLbi = AValue;
    // Placed once the list has given the row its size.
    if (Index() >= 0)
        PlaceFrame();
}

void TLbiConversation::PlaceFrame()
{
    if (FFrameConversationLbi && FFrameConversationLbi->parentWidget() == this) {
        const int m = TFrameConversationLbi::Marge;
        FFrameConversationLbi->setGeometry(rect().adjusted(m, m, -m, -m));
    }
}

void TLbiConversation::resizeEvent(QResizeEvent* Event)
{
    TListBoxItem::resizeEvent(Event);
    PlaceFrame();
}
