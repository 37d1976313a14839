// One row of the bubble list: hosts one bubble (TFrameChat) on one side.
//
// The row has inner margins of 10 on every side, except the side away from
// its bubble, which gets 20 % of the list's width: a right-hand bubble
// (this device's message) has a wide left margin, a left-hand bubble a wide
// right margin. Its height is the bubble's plus the top and bottom margins.
//
// A row may make its bubble late: given a maker (SetFabrique), it makes the
// bubble the first time the list brings it near the view (Approche) or
// anyone asks for it (FrameChat). Until then its height is a guess from the
// length of the text, so a long conversation costs one small row per
// message and a bubble only for what is seen.
#pragma once

#include "TChatPosition.h"
#include "TListBox.h"

#include <QDateTime>
#include <QMarginsF>

#include <functional>

class TFrameChat;

class TLbiChat : public TListBoxItem {
    Q_OBJECT
public:
    // Makes the bubble of ARangee (and gives it with SetFrameChat).
    using TFabrique = std::function<void(TLbiChat* ARangee)>;

    explicit TLbiChat(TListBox* AListBox);

    // The bubble, made now when it was not yet.
    TFrameChat* FrameChat() const;
    // The bubble when made, nullptr before.
    TFrameChat* FrameChatFaite() const { return FFrameChat; }
    // The row takes the bubble as its child (freed with the row).
    void SetFrameChat(TFrameChat* AValue);
    // The bubble will be made by AFabrique when needed. ATexte is the
    // message's text and AReponse whether it quotes one: what the height is
    // guessed from until then.
    void SetFabrique(TFabrique AFabrique, const QString& ATexte, bool AReponse);
    // Near the view: the bubble is made.
    void Approche() override;
    TChatPosition ChatPosition() const { return FChatPosition; }
    void SetChatPosition(TChatPosition AValue) { FChatPosition = AValue; }

    // Where the row stands in its list: messages in the order of their
    // date-time, then of their id (a row without date-time goes last).
    const QDateTime& DateHeure() const { return FDateHeure; }
    void SetDateHeure(const QDateTime& AValue) { FDateHeure = AValue; }
    qint32 IdMessage() const { return FIdMessage; }
    void SetIdMessage(qint32 AValue) { FIdMessage = AValue; }
    // True when this row goes before AAutre.
    bool Avant(const TLbiChat& AAutre) const;

    // Inner margins around the bubble.
    const QMarginsF& Margins() const { return FMargins; }
    void SetMargins(const QMarginsF& AValue) { FMargins = AValue; }

    // Sets the side margins for the list's current width, has the bubble
    // measure itself for the width left and takes its height.
    void Resize();

    // Sender, time and text, as a screen reader reads the bubble.
    QString TexteAccessible() const override;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void PlaceBulle(int ALargeurRangee);
    // The bubble's height guessed for ALargeur before it is made.
    double HauteurDevinee(double ALargeur) const;

    mutable TFrameChat* FFrameChat = nullptr;
    mutable TFabrique FFabrique;
    int FLongueurTexte = 0;
    int FLignesTexte = 1;
    bool FReponse = false;
    int FLargeurDevinee = -1;  // the list's width the guess was made for
    TChatPosition FChatPosition = TChatPosition::cpLeft;
    QMarginsF FMargins{10, 10, 10, 10};
    QDateTime FDateHeure;
    qint32 FIdMessage = 0;
};
