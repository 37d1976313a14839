/*
 * Keeps a conversation's values in the row until a frame is wanted, then builds the frame from
 * them; from then on the getters read the frame and the setters write both. The frame is made on
 * the first paint or call to FrameConversationLbi, and placed inside the row's margins once the
 * row has an index in its list, and again on each resize.
 */
#include "TLbiConversation.h"

#include "TFrameConversationLbi.h"

TLbiConversation::TLbiConversation(TListBox* AListBox) : TListBoxItem(AListBox)
{
    setObjectName(QStringLiteral("LbiConversation"));
    // The frame's design height stands until the screen sets another, so the list can lay out the
    // row before any frame exists.
    SetHauteur(TFrameConversationLbi::HauteurConception);
}

TFrameConversationLbi* TLbiConversation::FrameConversationLbi()
{
    if (!FFrameConversationLbi) {
        // Filled from the kept values before SetFrameConversationLbi, so the new frame shows what
        // the setters received while the row had none.
        auto* Frame = new TFrameConversationLbi(this);
        Frame->SetidConversation(FidConversation);
        Frame->SetDateHeure(FDateHeure);
        Frame->SetTitre(FTitre);
        Frame->SetDestinataires(FDestinataires);
        Frame->SetNbNonLus(FNbNonLus);
        SetFrameConversationLbi(Frame);
        Frame->show();
    }
    return FFrameConversationLbi;
}

void TLbiConversation::SetFrameConversationLbi(TFrameConversationLbi* AValue)
{
    FFrameConversationLbi = AValue;
    // Placed once the list has given the row its size.
    if (Index() >= 0)
        PlaceFrame();
}

qint32 TLbiConversation::idConversation() const
{
    return FFrameConversationLbi ? FFrameConversationLbi->idConversation() : FidConversation;
}

QDateTime TLbiConversation::DateHeure() const
{
    return FFrameConversationLbi ? FFrameConversationLbi->DateHeure() : FDateHeure;
}

QString TLbiConversation::Titre() const
{
    return FFrameConversationLbi ? FFrameConversationLbi->Titre() : FTitre;
}

QString TLbiConversation::Destinataires() const
{
    return FFrameConversationLbi ? FFrameConversationLbi->Destinataires() : FDestinataires;
}

int TLbiConversation::NbNonLus() const
{
    return FFrameConversationLbi ? FFrameConversationLbi->NbNonLus() : FNbNonLus;
}

// The kept value is written even when a frame exists, though the getters then read the frame's.
void TLbiConversation::SetidConversation(qint32 AValue)
{
    FidConversation = AValue;
    if (FFrameConversationLbi)
        FFrameConversationLbi->SetidConversation(AValue);
}

void TLbiConversation::SetDateHeure(const QDateTime& AValue)
{
    FDateHeure = AValue;
    if (FFrameConversationLbi)
        FFrameConversationLbi->SetDateHeure(AValue);
}

void TLbiConversation::SetTitre(const QString& AValue)
{
    FTitre = AValue;
    if (FFrameConversationLbi)
        FFrameConversationLbi->SetTitre(AValue);
}

void TLbiConversation::SetDestinataires(const QString& AValue)
{
    FDestinataires = AValue;
    if (FFrameConversationLbi)
        FFrameConversationLbi->SetDestinataires(AValue);
}

void TLbiConversation::SetNbNonLus(int AValue)
{
    FNbNonLus = AValue;
    if (FFrameConversationLbi)
        FFrameConversationLbi->SetNbNonLus(AValue);
}

QString TLbiConversation::TexteAccessible() const
{
    QString texte = Titre();
    if (!Destinataires().isEmpty())
        texte += QStringLiteral(", ") + Destinataires();
    const int n = NbNonLus();
    // With n = 3 this appends ", 3 messages non lus"; zero or a negative count adds nothing.
    if (n > 0)
        texte += n == 1 ? QStringLiteral(", 1 message non lu") : QStringLiteral(", %1 messages non lus").arg(n);
    return texte;
}

void TLbiConversation::PlaceFrame()
{
    // Only a frame whose parent is this row is placed; a frame stored with another parent keeps
    // its own geometry.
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

void TLbiConversation::paintEvent(QPaintEvent* Event)
{
    TListBoxItem::paintEvent(Event);
    // First shown on screen: the frame is made now and painted with the row.
    if (!FFrameConversationLbi)
        FrameConversationLbi();
}
