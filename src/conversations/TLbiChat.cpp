#include "TLbiChat.h"

#include "TFrameChat.h"
#include "THTMLText.h"

#include <QLabel>
#include <QtMath>

namespace {
constexpr double Marge = 10;
constexpr double PartLibre = 0.2;  // share of the list's width left free beside a bubble
} // namespace

TLbiChat::TLbiChat(TListBox* AListBox) : TListBoxItem(AListBox)
{
    setObjectName(QStringLiteral("LbiChat"));
}

QString TLbiChat::TexteAccessible() const
{
    if (!FFrameChat)
        return QString();
    return FFrameChat->TextGauche->text() + QStringLiteral(", ") + FFrameChat->TextDroite->text() +
           QStringLiteral(" : ") + FFrameChat->htMessage->TexteComplet();
}

void TLbiChat::SetFrameChat(TFrameChat* AValue)
{
    FFrameChat = AValue;
    if (!FFrameChat)
        return;
    if (FFrameChat->parentWidget() != this)
        FFrameChat->setParent(this);
    // More of a long message shown: the row takes the bubble's new height.
    connect(FFrameChat, &TFrameChat::HauteurChangee, this, &TLbiChat::Resize, Qt::UniqueConnection);
}

void TLbiChat::Resize()
{
    const double libre = PartLibre * ListBox()->width();
    FMargins = QMarginsF(Marge, Marge, Marge, Marge);
    if (FChatPosition == TChatPosition::cpRight)
        FMargins.setLeft(libre);
    else
        FMargins.setRight(libre);
    if (!FFrameChat) {
        SetHauteur(qCeil(FMargins.top() + FMargins.bottom()));
        return;
    }
    const int largeur = std::max(0, qRound(ListBox()->LargeurRangees() - FMargins.left() - FMargins.right()));
    if (FFrameChat->width() != largeur)
        FFrameChat->resize(largeur, FFrameChat->height());
    const double hauteur = FFrameChat->CalcSize();
    SetHauteur(qCeil(FMargins.top() + hauteur + FMargins.bottom()));
    PlaceBulle(ListBox()->LargeurRangees());
}

void TLbiChat::PlaceBulle(int ALargeurRangee)
{
    if (!FFrameChat)
        return;
    FFrameChat->setGeometry(qRound(FMargins.left()), qRound(FMargins.top()),
                            std::max(0, qRound(ALargeurRangee - FMargins.left() - FMargins.right())),
                            qCeil(FFrameChat->Hauteur()));
}

void TLbiChat::resizeEvent(QResizeEvent* Event)
{
    TListBoxItem::resizeEvent(Event);
    PlaceBulle(width());
}

bool TLbiChat::Avant(const TLbiChat& AAutre) const
{
    if (FDateHeure.isValid() != AAutre.FDateHeure.isValid())
        return FDateHeure.isValid();
    if (FDateHeure.isValid() && FDateHeure != AAutre.FDateHeure)
        return FDateHeure < AAutre.FDateHeure;
    return FIdMessage < AAutre.FIdMessage;
}
