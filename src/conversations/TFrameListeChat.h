// The bubbles of the open conversation: one row (TLbiChat) per message in the
// list box lbChat, registered by message id in ListeParId.
//
// Adding a message adds a row only: its bubble is made and measured when the
// row comes near the view (or when asked for), so opening a conversation of
// any length costs one small row per message and the bubbles of one or two
// screens. The list's width changing lays out again the bubbles made
// (FrameResize). A bubble is measured only when its text or its width
// changed. Clear gives the bubbles' memory back.
#pragma once

#include "TChatPosition.h"

#include <QDateTime>
#include <QHash>
#include <QWidget>

#include <functional>

class TFrameChat;
class TLbiChat;
class TListBox;
class TListeImages;

class TFrameListeChat : public QWidget {
    Q_OBJECT
public:
    using TOnMessageLu = std::function<void(TFrameChat* Sender)>;
    using TOnMessageclick = std::function<void(TFrameChat* Sender)>;

    explicit TFrameListeChat(QWidget* AOwner = nullptr);
    ~TFrameListeChat() override;

    // ---- Components.
    TListBox* lbChat;
    // One 32 x 32 picture, "led_red": the image column of position messages.
    TListeImages* ImageList1;

    // Message id -> its row, for the rows added since the last Clear. The
    // rows belong to lbChat.
    QHash<qint32, TLbiChat*> ListeParId;

    // Adds one bubble at its place and returns its row: the rows are in the
    // order of their date-time, then of their id, whatever order they come
    // in (a late message goes above those posted after it; a row without
    // date-time goes last). The view keeps what the operator is reading: a
    // row placed above it moves nothing in sight.
    //  Nouveau      shows the unread dot;
    //  Origine      the sender text of the header, Extra its time text;
    //  Texte        the message text (plain, form or position);
    //  ReponseA, NomReponseA  the answered message's text and sender (empty
    //               when none), IdReponseA its id (0 when none);
    //  ChatPosition the side; IdMessage, IdConversation the message;
    //  Scroll       scrolls the list to the new row;
    //  DateHeure    the message's date-time.
    // An id already listed adds nothing and returns the row it has. A text
    // that cannot be decoded shows as typed.
    TLbiChat* AjouteChat(bool Nouveau, const QString& Origine, const QString& Extra, const QString& Texte,
                         const QString& ReponseA, const QString& NomReponseA, TChatPosition ChatPosition,
                         qint32 IdMessage, qint32 IdConversation, qint32 IdReponseA, bool Scroll,
                         const QDateTime& DateHeure = QDateTime());
    // True when the view shows the end of the list (or the list fits).
    bool AuBout() const;

    // Empties ListeParId, then the list (rows and bubbles are freed).
    void Clear();

    // Lays every row out again for the list's width.
    void FrameResize();

    // Tap on a bubble: OnMessageClick first, then, when its unread dot was
    // shown, the dot is hidden and OnMessageLu follows.
    const TOnMessageLu& OnMessageLu() const { return FOnMessageLu; }
    void SetOnMessageLu(TOnMessageLu AValue) { FOnMessageLu = std::move(AValue); }
    const TOnMessageclick& OnMessageClick() const { return FOnMessageClick; }
    void SetOnMessageClick(TOnMessageclick AValue) { FOnMessageClick = std::move(AValue); }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    // What a row keeps to make its bubble.
    struct TContenuBulle {
        bool Nouveau;
        QString Origine;
        QString Extra;
        QString Texte;
        QString ReponseA;
        QString NomReponseA;
        qint32 IdConversation;
        qint32 IdReponseA;
    };
    // Makes ALbi's bubble from AContenu and sizes the row for it.
    void FaitBulle(TLbiChat* ALbi, const TContenuBulle& AContenu);
    void OnLbiClick(TLbiChat* ALbi);

    TOnMessageLu FOnMessageLu;
    TOnMessageclick FOnMessageClick;
};

// The time of a message as its bubble shows it (AjouteChat's Extra): the
// system's long time format without the zone (the stored value is the local
// wall clock).
QString HeureLongue(const QDateTime& AValue);
