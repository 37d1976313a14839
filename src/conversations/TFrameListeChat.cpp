#include "TFrameListeChat.h"

#include "InfoBulles.h"
#include "TCircle.h"
#include "TFrameChat.h"
#include "THTMLText.h"
#include "TLbiChat.h"
#include "TListBox.h"
#include "TListeImages.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPointer>

namespace {
const QColor CouleurDroite(0x1E, 0x90, 0xFF);  // DodgerBlue: this device's messages
const QColor CouleurGauche(0xF5, 0xDE, 0xB3);  // Wheat: the others'
constexpr double MargeRangee = 10;
} // namespace

QString HeureLongue(const QDateTime& AValue)
{
    QString Format = QLocale().timeFormat(QLocale::LongFormat);
    Format.remove(QLatin1Char('t'));
    return QLocale().toString(AValue.time(), Format.trimmed());
}

TFrameListeChat::TFrameListeChat(QWidget* AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("FrameListeChat"));
    InstalleInfoBullesBrutes();
    lbChat = new TListBox(this);
    lbChat->setObjectName(QStringLiteral("lbChat"));
    // The bubbles are one Tab stop, the newest first; Up and Down go from
    // bubble to bubble, Return shows a bubble's menu as a tap does.
    lbChat->setAccessibleName(QStringLiteral("Messages"));
    lbChat->SetRangeesAuClavier(true);
    ImageList1 = new TListeImages(this);
    ImageList1->setObjectName(QStringLiteral("ImageList1"));
    ImageList1->Add(QStringLiteral("led_red"), TListeImages::LedRouge());
}

TFrameListeChat::~TFrameListeChat() = default;

TLbiChat* TFrameListeChat::AjouteLbiChat(TChatPosition AChatPosition, qint32 AIdMessage, qint32 AIdConversation,
                                         qint32 AIdReponseA)
{
    auto* lbi = new TLbiChat(lbChat);
    auto* frame = new TFrameChat(lbi, AIdMessage, AIdConversation, AIdReponseA);
    lbi->SetFrameChat(frame);
    lbi->SetMargins(QMarginsF(MargeRangee, MargeRangee, MargeRangee, MargeRangee));
    lbi->SetChatPosition(AChatPosition);
    frame->LayoutImage->setVisible(false);
    frame->SetCouleur(AChatPosition == TChatPosition::cpRight ? CouleurDroite : CouleurGauche);
    frame->htMessage->SetCouleurTexte(Qt::black);
    frame->htData->SetCouleurTexte(Qt::black);
    frame->HTMLTextReponseA->SetCouleurTexte(Qt::black);
    return lbi;
}

TLbiChat* TFrameListeChat::AjouteChat(bool Nouveau, const QString& Origine, const QString& Extra,
                                      const QString& Texte, const QString& ReponseA, const QString& NomReponseA,
                                      TChatPosition ChatPosition, qint32 IdMessage, qint32 IdConversation,
                                      qint32 IdReponseA, bool Scroll, const QDateTime& DateHeure)
{
    // A message already shown keeps its bubble.
    if (TLbiChat* existant = ListeParId.value(IdMessage, nullptr))
        return existant;

    TLbiChat* lbi = nullptr;
    {
        TListBox::TUpdateBracket bracket(lbChat);
        lbi = AjouteLbiChat(ChatPosition, IdMessage, IdConversation, IdReponseA);
        lbi->SetDateHeure(DateHeure);
        lbi->SetIdMessage(IdMessage);
        TFrameChat* frame = lbi->FrameChat();
        frame->TextGauche->setText(Origine);
        frame->TextDroite->setText(Extra);
        // Decoding never raises: an unreadable text shows as typed.
        frame->SetTexte(Texte);
        frame->SetTexteReponseA(ReponseA);
        frame->SetNomReponseA(NomReponseA);
        frame->Glyph1->SetImages(ImageList1);
        frame->IndicateurNonLu->setVisible(Nouveau);
        lbi->SetOnClick([this](TListBoxItem* ASender) { OnLbiClick(static_cast<TLbiChat*>(ASender)); });
        ListeParId.insert(IdMessage, lbi);
        // The other rows keep their size: only the new one is measured.
        lbi->Resize();
        // Its place: after every row that goes before it (most rows come
        // in order, so the search starts from the end).
        int place = lbChat->Count();
        while (place > 0 && lbi->Avant(*static_cast<TLbiChat*>(lbChat->ListItems(place - 1))))
            --place;
        lbChat->InsertItem(lbi, place);
    }
    if (Scroll)
        lbChat->ScrollTo(lbi);
    return lbi;
}

bool TFrameListeChat::AuBout() const
{
    return lbChat->AuBout();
}

void TFrameListeChat::Clear()
{
    ListeParId.clear();
    lbChat->Clear();
}

void TFrameListeChat::FrameResize()
{
    TListBox::TUpdateBracket bracket(lbChat);
    for (int i = 0; i < lbChat->Count(); ++i)
        static_cast<TLbiChat*>(lbChat->ListItems(i))->Resize();
}

void TFrameListeChat::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    TListBox::TUpdateBracket bracket(lbChat);
    lbChat->setGeometry(rect());
    FrameResize();
}

void TFrameListeChat::OnLbiClick(TLbiChat* ALbi)
{
    QPointer<TFrameChat> frame = ALbi->FrameChat();
    if (!frame)
        return;
    if (FOnMessageClick)
        FOnMessageClick(frame);
    // The handler may have emptied the list.
    if (!frame || frame->IndicateurNonLu->isHidden())
        return;
    frame->IndicateurNonLu->setVisible(false);
    if (FOnMessageLu)
        FOnMessageLu(frame);
}
