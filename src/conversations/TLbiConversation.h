// One row of the conversation list: the conversation it stands for (id,
// date-time, title, participants, unread count) and its TFrameConversationLbi,
// which fills the row inside the frame's margins of 3. The row's height is
// the frame's design height (80) unless the screen sets another.
//
// The frame is made when the row is first painted (or when asked for): a
// list of thousands of conversations holds thousands of light rows, and
// frames only for the rows the operator has seen. The row's setters keep its
// frame, when it has one, up to date.
//
// Typical use (the list owns the row, the row owns the frame):
//   auto* lbi = new TLbiConversation(lbConversations);
//   lbi->SetidConversation(id); lbi->SetDateHeure(..); lbi->SetTitre(..); ...
//   lbi->SetOnClick(...);
//   lbConversations->AddItem(lbi);
#pragma once

#include "TListBox.h"

#include <QDateTime>
#include <QString>

class TFrameConversationLbi;

class TLbiConversation : public TListBoxItem {
    Q_OBJECT
public:
    explicit TLbiConversation(TListBox* AListBox);

    // The row's frame, made (from the row's values) on first use.
    TFrameConversationLbi* FrameConversationLbi();
    // Whether the frame has been made.
    bool FrameFaite() const { return FFrameConversationLbi != nullptr; }
    // Stores a frame made by the caller. A frame that is a child of the row
    // fills it, inside its margins, once the row is in its list.
    void SetFrameConversationLbi(TFrameConversationLbi* AValue);

    // The row's values: its frame's once it has one (a frame filled by the
    // caller is the row's truth), else those kept for the frame to come.
    qint32 idConversation() const;
    void SetidConversation(qint32 AValue);
    QDateTime DateHeure() const;
    void SetDateHeure(const QDateTime& AValue);
    QString Titre() const;
    void SetTitre(const QString& AValue);
    QString Destinataires() const;
    void SetDestinataires(const QString& AValue);
    int NbNonLus() const;
    void SetNbNonLus(int AValue);

    // Title, participants and unread count, as a screen reader reads them.
    QString TexteAccessible() const override;

protected:
    void resizeEvent(QResizeEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    void PlaceFrame();

    TFrameConversationLbi* FFrameConversationLbi = nullptr;
    qint32 FidConversation = 0;
    QDateTime FDateHeure;
    QString FTitre;
    QString FDestinataires;
    int FNbNonLus = 0;
};
