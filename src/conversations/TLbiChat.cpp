#include "TLbiChat.h"

#include "TFrameChat.h"
#include "THTMLText.h"

#include <QLabel>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {
constexpr double Marge = 10;
constexpr double PartLibre = 0.2;  // share of the list's width left free beside a bubble
// The guess of a bubble not yet made: its header and margins, lines of an
// average width, at most as many as a long message shows before "Afficher
// la suite", and the reply block with one line.
constexpr double EnteteEtMarges = 25 + 1 + 5;
constexpr double HauteurLigne = 19;
constexpr double LargeurCaractere = 7.5;
constexpr int LignesMax = 20;
constexpr double BlocReponse = 20 + 16;
} // namespace

TLbiChat::TLbiChat(TListBox* AListBox) : TListBoxItem(AListBox)
{
    setObjectName(QStringLiteral("LbiChat"));
}

QString TLbiChat::TexteAccessible() const
{
    const TFrameChat* bulle = FrameChat();
    if (!bulle)
        return QString();
    return bulle->TextGauche->text() + QStringLiteral(", ") + bulle->TextDroite->text() + QStringLiteral(" : ") +
           bulle->htMessage->TexteComplet();
}

TFrameChat* TLbiChat::FrameChat() const
{
    if (!FFrameChat && FFabrique) {
        // Once: the maker goes before it runs.
        const TFabrique fabrique = std::move(FFabrique);
        FFabrique = nullptr;
        fabrique(const_cast<TLbiChat*>(this));
    }
    return FFrameChat;
}

void TLbiChat::SetFabrique(TFabrique AFabrique, const QString& ATexte, bool AReponse)
{
    FFabrique = std::move(AFabrique);
    FLongueurTexte = int(ATexte.size());
    FLignesTexte = int(ATexte.count(QLatin1Char('\n'))) + 1;
    FReponse = AReponse;
}

void TLbiChat::Approche()
{
    FrameChat();
}

double TLbiChat::HauteurDevinee(double ALargeur) const
{
    const double parLigne = std::max(1.0, ALargeur / LargeurCaractere);
    const double lignes = std::min<double>(LignesMax, FLignesTexte + std::floor(FLongueurTexte / parLigne));
    return EnteteEtMarges + lignes * HauteurLigne + (FReponse ? BlocReponse : 0);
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
    // A guess stands until the list's width changes.
    if (!FFrameChat && FFabrique && FLargeurDevinee == ListBox()->width())
        return;
    const double libre = PartLibre * ListBox()->width();
    FMargins = QMarginsF(Marge, Marge, Marge, Marge);
    if (FChatPosition == TChatPosition::cpRight)
        FMargins.setLeft(libre);
    else
        FMargins.setRight(libre);
    const int largeur = std::max(0, qRound(ListBox()->LargeurRangees() - FMargins.left() - FMargins.right()));
    if (!FFrameChat) {
        const double bulle = FFabrique ? HauteurDevinee(largeur) : 0;
        SetHauteur(qCeil(FMargins.top() + bulle + FMargins.bottom()));
        FLargeurDevinee = ListBox()->width();
        return;
    }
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
