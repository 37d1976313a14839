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

#ifdef __GLIBC__
#include <malloc.h>
#endif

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
    // A conversation may hold thousands of messages: only the rows near the
    // view are shown.
    lbChat->SetPresDeLaVueSeulement();
    ImageList1 = new TListeImages(this);
    ImageList1->setObjectName(QStringLiteral("ImageList1"));
    ImageList1->Add(QStringLiteral("led_red"), TListeImages::LedRouge());
}

TFrameListeChat::~TFrameListeChat() = default;

void TFrameListeChat::FaitBulle(TLbiChat* ALbi, const TContenuBulle& AContenu)
{
    auto* frame = new TFrameChat(ALbi, ALbi->IdMessage(), AContenu.IdConversation, AContenu.IdReponseA);
    ALbi->SetFrameChat(frame);
    frame->LayoutImage->setVisible(false);
    frame->SetCouleur(ALbi->ChatPosition() == TChatPosition::cpRight ? CouleurDroite : CouleurGauche);
    frame->htMessage->SetCouleurTexte(Qt::black);
    frame->htData->SetCouleurTexte(Qt::black);
    frame->HTMLTextReponseA->SetCouleurTexte(Qt::black);
    frame->TextGauche->setText(AContenu.Origine);
    frame->TextDroite->setText(AContenu.Extra);
    // Decoding never raises: an unreadable text shows as typed.
    frame->SetTexte(AContenu.Texte);
    frame->SetTexteReponseA(AContenu.ReponseA);
    frame->SetNomReponseA(AContenu.NomReponseA);
    frame->Glyph1->SetImages(ImageList1);
    frame->IndicateurNonLu->setVisible(AContenu.Nouveau);
    // The row takes the bubble's height in place of its guess.
    ALbi->Resize();
    if (ALbi->isVisible())
        frame->show();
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
        lbi = new TLbiChat(lbChat);
        lbi->SetMargins(QMarginsF(MargeRangee, MargeRangee, MargeRangee, MargeRangee));
        lbi->SetChatPosition(ChatPosition);
        lbi->SetDateHeure(DateHeure);
        lbi->SetIdMessage(IdMessage);
        // The bubble is made when it comes near the view.
        TContenuBulle contenu{Nouveau, Origine, Extra, Texte, ReponseA, NomReponseA, IdConversation, IdReponseA};
        lbi->SetFabrique([this, contenu = std::move(contenu)](TLbiChat* ARangee) { FaitBulle(ARangee, contenu); },
                         Texte, IdReponseA > 0);
        lbi->SetOnClick([this](TListBoxItem* ASender) { OnLbiClick(static_cast<TLbiChat*>(ASender)); });
        ListeParId.insert(IdMessage, lbi);
        // The other rows keep their size: only the new one is sized.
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
    const bool vide = lbChat->Count() == 0;
    lbChat->Clear();
#ifdef __GLIBC__
    // The freed bubbles' memory goes back to the system, not only to the
    // process's heap.
    if (!vide)
        malloc_trim(0);
#endif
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
