// One row of the conversation list: hosts its TFrameConversationLbi, which
// fills the row inside the frame's margins of 3. The row's height is the
// frame's design height (80) unless the screen sets another.
//
// Typical use (the list owns the row, the row owns the frame):
//   auto* lbi = new TLbiConversation(lbConversations);
//   auto* frame = new TFrameConversationLbi(lbi);
//   lbi->SetFrameConversationLbi(frame);
//   frame->SetidConversation(id); frame->SetDateHeure(..); ...
//   lbi->SetHauteur(frame->height());
//   lbi->SetOnClick(...);
//   lbConversations->AddItem(lbi);
#pragma once

#include "TListBox.h"

class TFrameConversationLbi;

class TLbiConversation : public TListBoxItem {
    Q_OBJECT
public:
    explicit TLbiConversation(TListBox* AListBox);

    TFrameConversationLbi* FrameConversationLbi() const { return FFrameConversationLbi; }
    // Stores the frame. A frame that is a child of the row fills it, inside
    // its margins, once the row is in its list.
    void SetFrameConversationLbi(TFrameConversationLbi* AValue);

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void PlaceFrame();

    TFrameConversationLbi* FFrameConversationLbi = nullptr;
};
