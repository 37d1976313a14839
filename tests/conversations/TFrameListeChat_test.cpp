// The bubble list as an operator sees it: bubbles of every form, their sizes,
// the image column, the reply block, taps, clearing, resizing.
#include "TFrameListeChat.h"

#include "ListeChatFixture.h"
#include "TCircle.h"
#include "TFrameChat.h"
#include "THTMLText.h"
#include "TLbiChat.h"
#include "TListBox.h"
#include "TListeImages.h"
#include "TMasqueJSON.h"
#include "TMessageDecode.h"
#include "TRectangle.h"
#include "TestSupport.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QLabel>
#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QtMath>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace {

using TFrameListeChatTest = ListeChatFixture;

// The rows' names as a screen reader meets them walking the list's
// accessibility tree, depth first.
void RangeesLues(QAccessibleInterface* AInterface, QStringList& ANoms)
{
    // A null interface ends that branch without adding a name, so a child that cannot be reached
    // does not break the walk.
    if (!AInterface)
        return;
    // Only list items add a name; the list itself and any other node are walked through but give
    // nothing, so the result holds one name per row.
    if (AInterface->role() == QAccessible::ListItem)
        ANoms << AInterface->text(QAccessible::Name);
    // Children are visited in index order before the next sibling, so the names come out in the
    // tree's order, which the screen-reader test compares with the on-screen order.
    for (int i = 0; i < AInterface->childCount(); ++i)
        RangeesLues(AInterface->child(i), ANoms);
}

TEST_F(TFrameListeChatTest, BubbleHeightIsHeaderQuotedMessageDataAndMargins)
{
    // The expected heights are sums of these line heights: size 14 for each message line, 10 for
    // each quoted line in the reply block, 9 for each data line of a position or form.
    const double h14 = Ligne(14);
    const double h10 = Ligne(10);
    const double h9 = Ligne(9);
    struct Cas {
        const char* Nom;
        QString Texte;
        qint32 ReponseA;
        QString TexteReponse;
        QString Affiche;
        double Hauteur;
    };
    // Each expected height is 25 for the header, the message lines, any data lines, any reply
    // block (its quoted lines plus 20), then 6; a reply to a position, for instance, is 25 + (2 *
    // h10 + 20) + h14 + 6.
    const Cas cas[] = {
        {"one line", "Bonjour", 0, {}, "Bonjour", 25 + h14 + 6},
        {"three lines: their heights plus 6", "un\r\ndeux\r\ntrois", 0, {}, "un\ndeux\ntrois", 25 + 3 * h14 + 6},
        {"bold stays bold", "<b>urgent</b>", 0, {}, "urgent", 25 + h14 + 6},
        {"a position: message and four data lines", Position("Depart de feu"), 0, {}, "Depart de feu",
         25 + h14 + 4 * h9 + 6},
        {"a position with a lieu-dit: five data lines", Position("Ici", 43.5, -1.25, "La Hourquette"), 0, {},
         "Ici", 25 + h14 + 5 * h9 + 6},
        {"a form: mask name and a line per field", Formulaire(), 0, {}, "Masque 7", 25 + h14 + 2 * h9 + 6},
        {"answering a plain message", "Recu", 41, "On arrive", "Recu", 25 + (h10 + 20) + h14 + 6},
        {"answering a position: two quoted lines", "Vu", 42, Position("Feu"), "Vu", 25 + (2 * h10 + 20) + h14 + 6},
        {"answering a form: its mask name only", "Ok", 43, Formulaire(), "Ok", 25 + (h10 + 20) + h14 + 6},
    };
    // Ids start at 101 and rise, so every case makes a new row; an id already present would give
    // back the existing row instead.
    qint32 id = 100;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        // A ReponseA of 0 means the bubble answers nothing, and the reply text is then ignored.
        TLbiChat* lbi = Ajoute(++id, c.Texte, TChatPosition::cpLeft, c.ReponseA, c.TexteReponse);
        TFrameChat* frame = lbi->FrameChat();
        EXPECT_EQ(frame->htMessage->TexteAffiche(), c.Affiche);
        EXPECT_NEAR(frame->Hauteur(), c.Hauteur, 1e-6);
        // The row adds 10 above and 10 below the bubble and rounds up, so a bubble of 45.2 gives a
        // row of 66.
        EXPECT_EQ(lbi->Hauteur(), qCeil(10 + c.Hauteur + 10));
        // The reply block shows exactly when the bubble answers a message, that is when ReponseA
        // is positive.
        EXPECT_EQ(frame->LayoutReponseA->isHidden(), c.ReponseA <= 0);
        // The separator line above the data block shows and hides together with it, so a plain
        // message draws no stray line.
        EXPECT_EQ(frame->Line2->isHidden(), frame->htData->isHidden());
    }
}

TEST_F(TFrameListeChatTest, ReplyBlockShowsTheSenderAndTheQuoteInShortForm)
{
    struct Cas {
        const char* Nom;
        QString TexteReponse;
        QString Affiche;
    };
    const Cas cas[] = {
        {"plain", "On arrive", "On arrive"},
        {"position", Position("Feu"), "Feu\nPau ..."},
        {"form: mask name, data dropped", Formulaire(9), "Masque 9"},
        {"unreadable position: as typed", "jsonmc:{oups", "jsonmc:{oups"},
    };
    // Reply ids are 501, 502 and so on, all positive, so the reply block is shown in every case.
    qint32 id = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        ++id;
        TFrameChat* frame = Ajoute(id, QStringLiteral("Recu"), TChatPosition::cpRight, 500 + id, c.TexteReponse)
                                ->FrameChat();
        EXPECT_FALSE(frame->LayoutReponseA->isHidden());
        // The sender shown is the same for every case because the fixture gives every quoted
        // message the same origin.
        EXPECT_EQ(frame->TextNomreponsea->text(), QStringLiteral("3 CCF Lons"));
        // Only the short form is quoted: a position gives its text and a second line ending in
        // "...", a form only its mask name, and text that cannot be read stays as it was typed.
        EXPECT_EQ(frame->HTMLTextReponseA->TexteAffiche(), c.Affiche);
    }
}

TEST_F(TFrameListeChatTest, ImageColumnShowsForAPositionAndForAnAnswerToAPosition)
{
    // The list carries a single 32 by 32 image, so index 0 is the only one a bubble can point at.
    ASSERT_EQ(Liste->ImageList1->Count(), 1);
    EXPECT_EQ(Liste->ImageList1->Name(0), QStringLiteral("led_red"));
    EXPECT_EQ(Liste->ImageList1->Image(0).size(), QSize(32, 32));
    struct Cas {
        const char* Nom;
        QString Texte;
        QString TexteReponse;
        bool Image;
        const char* PositionMt;  // mt of the position the bubble carries, nullptr for none
    };
    const Cas cas[] = {
        {"plain", "Bonjour", {}, false, nullptr},
        {"position", Position("A"), {}, true, "A"},
        {"plain answering a position", "Vu", Position("B"), true, "B"},
        {"position answering a plain message", Position("C"), "Bonjour", true, "C"},
        {"position answering a position keeps its own", Position("D"), Position("E"), true, "D"},
        {"unreadable position", "jsonmc:[1]", {}, false, nullptr},
        {"form", Formulaire(), {}, false, nullptr},
    };
    qint32 id = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        ++id;
        // A case without a reply text passes reply id 0; the others answer 900 + id, so each reply
        // has its own positive id.
        TFrameChat* frame =
            Ajoute(id, c.Texte, TChatPosition::cpLeft, c.TexteReponse.isEmpty() ? 0 : 900 + id, c.TexteReponse)
                ->FrameChat();
        EXPECT_EQ(!frame->LayoutImage->isHidden(), c.Image);
        if (c.Image) {
            EXPECT_EQ(frame->Glyph1->ImageIndex(), 0);
            EXPECT_EQ(frame->Glyph1->Images(), Liste->ImageList1);
            EXPECT_EQ(frame->LayoutImage->width(), 32);
            // With the image column shown, the message text starts past its 32 pixels plus at
            // least one pixel of gap.
            EXPECT_GE(frame->htMessage->x(), 33);
        }
        // The bubble keeps coordinates exactly when it or its quote is a readable position; when
        // both are positions, the bubble's own wins, as the "D" over "E" case checks.
        ASSERT_EQ(frame->Coordonnees() != nullptr, c.PositionMt != nullptr);
        if (c.PositionMt) {
            EXPECT_EQ(frame->Coordonnees()->mt(), QString::fromLatin1(c.PositionMt));
        }
    }
}

TEST_F(TFrameListeChatTest, SidesAndColours)
{
    TFrameChat* droite = Ajoute(1, QStringLiteral("moi"), TChatPosition::cpRight)->FrameChat();
    // The trailing true marks this bubble unread, which is why its dot shows while the right-hand
    // one, added without it, has none.
    TFrameChat* gauche = Ajoute(2, QStringLiteral("autre"), TChatPosition::cpLeft, 0, {}, true)->FrameChat();
    EXPECT_EQ(droite->Couleur(), QColor(0x1E, 0x90, 0xFF));
    EXPECT_EQ(gauche->Couleur(), QColor(0xF5, 0xDE, 0xB3));
    EXPECT_EQ(gauche->TextGauche->text(), QStringLiteral("12 VSAV Pau"));
    EXPECT_EQ(gauche->TextDroite->text(), QStringLiteral("10:42:07"));
    EXPECT_TRUE(droite->IndicateurNonLu->isHidden());
    EXPECT_FALSE(gauche->IndicateurNonLu->isHidden());
    // The message text is black on the left-hand bubble's colour.
    EXPECT_EQ(gauche->htMessage->CouleurTexte(), QColor(Qt::black));
    // The sender takes half the header.
    EXPECT_NEAR(gauche->TextGauche->geometry().right(), gauche->LayoutTop->width() / 2, 2);
}

TEST_F(TFrameListeChatTest, TapRaisesClickThenReadOnceThenOnlyClick)
{
    std::vector<std::pair<QString, qint32>> evenements;
    // Both callbacks append to one vector, so the test sees the order in which the list raises
    // them.
    Liste->SetOnMessageClick([&](TFrameChat* F) { evenements.push_back({"click", F->idMessage()}); });
    Liste->SetOnMessageLu([&](TFrameChat* F) { evenements.push_back({"lu", F->idMessage()}); });
    TFrameChat* nouveau = Ajoute(7, QStringLiteral("lis-moi"), TChatPosition::cpLeft, 0, {}, true)->FrameChat();
    TFrameChat* lu = Ajoute(8, QStringLiteral("deja lu"), TChatPosition::cpRight)->FrameChat();
    // Synthetic clicks reach only a window that is exposed, so the list must be on screen before
    // the first tap.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Liste.get()));

    // Tap on the message text: it ignores the mouse, the row gets the tap.
    const auto tape = [&](TFrameChat* AFrame) {
        // The tap point is the centre of the message text, mapped into the list's coordinates;
        // since the text lets the mouse pass through, the row under it takes the click.
        const QPoint point = AFrame->htMessage->mapTo(Liste.get(), AFrame->htMessage->rect().center());
        QTest::mouseClick(Liste->windowHandle(), Qt::LeftButton, {}, point);
    };
    struct Etape {
        TFrameChat* Bulle;
        std::vector<std::pair<QString, qint32>> Attendu;
        bool PointVisible;
    };
    // The first tap on the unread bubble gives click then read and hides its dot; a second tap
    // gives only click; the bubble that was never unread gives only click.
    const std::vector<Etape> etapes = {
        {nouveau, {{"click", 7}, {"lu", 7}}, false},
        {nouveau, {{"click", 7}}, false},
        {lu, {{"click", 8}}, false},
    };
    // Events are cleared before each tap, so each step sees only what its own tap raised.
    for (const Etape& e : etapes) {
        evenements.clear();
        tape(e.Bulle);
        EXPECT_EQ(evenements, e.Attendu);
        EXPECT_EQ(!e.Bulle->IndicateurNonLu->isHidden(), e.PointVisible);
    }
}

TEST_F(TFrameListeChatTest, SameIdAddsNothingUntilCleared)
{
    TLbiChat* premier = Ajoute(5, QStringLiteral("premier"));
    Ajoute(6, QStringLiteral("second"));
    // A second add with an id already present returns the first row untouched: neither its text
    // nor its side is replaced.
    EXPECT_EQ(Ajoute(5, QStringLiteral("doublon"), TChatPosition::cpRight), premier);
    EXPECT_EQ(Liste->lbChat->Count(), 2);
    EXPECT_EQ(Liste->ListeParId.size(), 2);
    EXPECT_EQ(premier->FrameChat()->Texte(), QStringLiteral("premier"));

    // Clearing empties both the rows and the id map, which is what lets id 5 be added again below.
    Liste->Clear();
    EXPECT_TRUE(Liste->ListeParId.isEmpty());
    EXPECT_EQ(Liste->lbChat->Count(), 0);
    TLbiChat* nouveau = Ajoute(5, QStringLiteral("de nouveau"));
    ASSERT_NE(nouveau, nullptr);
    EXPECT_EQ(Liste->lbChat->Count(), 1);
    EXPECT_EQ(Liste->ListeParId.value(5), nouveau);
    EXPECT_EQ(nouveau->FrameChat()->Texte(), QStringLiteral("de nouveau"));
}

TEST_F(TFrameListeChatTest, FreeSideIsTwentyPercentOfTheListWidthAfterAResize)
{
    TLbiChat* droite = Ajoute(1, QStringLiteral("une phrase de longueur moyenne pour voir les lignes"), TChatPosition::cpRight);
    TLbiChat* gauche = Ajoute(2, QStringLiteral("une autre phrase de longueur moyenne, de l'autre cote"), TChatPosition::cpLeft);
    // The widths shrink and grow out of order, so a measure kept from an earlier width would show.
    for (int largeur : {320, 600, 1000, 450}) {
        SCOPED_TRACE(largeur);
        Liste->resize(largeur, 800);
        QCoreApplication::processEvents();
        // The free side is a fifth of the list width: at 600 it is 120 on the side away from the
        // bubble's owner, while the near side keeps 10.
        const double libre = 0.2 * largeur;
        EXPECT_DOUBLE_EQ(droite->Margins().left(), libre);
        EXPECT_DOUBLE_EQ(droite->Margins().right(), 10);
        EXPECT_DOUBLE_EQ(gauche->Margins().right(), libre);
        EXPECT_DOUBLE_EQ(gauche->Margins().left(), 10);
        const int rangee = Liste->lbChat->LargeurRangees();
        EXPECT_EQ(droite->width(), rangee);
        // The bubble fills its row less both margins, so a right-hand bubble starts at the rounded
        // free margin and a left-hand one at 10.
        EXPECT_EQ(droite->FrameChat()->x(), qRound(libre));
        EXPECT_EQ(droite->FrameChat()->width(), qRound(rangee - libre - 10));
        EXPECT_EQ(gauche->FrameChat()->x(), 10);
        EXPECT_EQ(gauche->FrameChat()->width(), qRound(rangee - libre - 10));
        // The second row starts exactly where the first ends: rows are stacked with no gap between
        // them.
        EXPECT_EQ(gauche->y(), droite->Hauteur());
        EXPECT_EQ(droite->Hauteur(), qCeil(20 + droite->FrameChat()->Hauteur()));
    }
}

TEST_F(TFrameListeChatTest, AnUnreadableTextShowsAsTypedAndTheListGoesOn)
{
    struct Cas {
        const char* Nom;
        QString Texte;
        bool EcranAbsent;
        bool EcranEchoue;
    };
    const Cas cas[] = {
        {"position that is not JSON", "jsonmc:{pas du json", false, false},
        {"position null", "jsonmc:null", false, false},
        {"empty position", "jsonmc:", false, false},
        {"form that is an array", "jsonms:[1,2]", false, false},
        {"position member of the wrong type", R"(jsonmc:{"lat":"nord"})", false, false},
        {"form while no screen is there", Formulaire(), true, false},
        {"form the screen cannot render", Formulaire(), false, true},
    };
    qint32 id = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        // No screen at all and a screen that fails are the two ways a form can go unrendered.
        InterfaceMain = c.EcranAbsent ? nullptr : &Ecran;
        Ecran.Echoue = c.EcranEchoue;
        TLbiChat* lbi = Ajoute(++id, c.Texte);
        ASSERT_NE(lbi, nullptr);
        EXPECT_EQ(Liste->ListeParId.value(id), lbi);
        // Whatever could not be read shows as typed, with neither a data block nor an image
        // column.
        EXPECT_EQ(lbi->FrameChat()->htMessage->TexteAffiche(), c.Texte);
        EXPECT_TRUE(lbi->FrameChat()->htData->isHidden());
        EXPECT_TRUE(lbi->FrameChat()->LayoutImage->isHidden());
        // The next message still shows.
        InterfaceMain = &Ecran;
        Ecran.Echoue = false;
        TLbiChat* suivant = Ajoute(++id, Position("suite"));
        EXPECT_EQ(suivant->FrameChat()->htMessage->TexteAffiche(), QStringLiteral("suite"));
    }
    // Each case adds two rows with consecutive ids, so the row count equals the last id used.
    EXPECT_EQ(Liste->lbChat->Count(), id);
}

TEST_F(TFrameListeChatTest, AFormIsRenderedByTheScreen)
{
    TFrameChat* frame = Ajoute(1, Formulaire(12))->FrameChat();
    // One form added, one call to the screen: the form is rendered once when added, not again
    // while the bubble is laid out.
    EXPECT_EQ(Ecran.Appels, 1);
    ASSERT_NE(frame->MasqueJSON(), nullptr);
    EXPECT_EQ(frame->MasqueJSON()->idmasquedesaisie(), 12);
    EXPECT_EQ(frame->htMessage->TexteAffiche(), QStringLiteral("Masque 12"));
    EXPECT_EQ(frame->htData->TexteAffiche(), QStringLiteral("Victimes = 2\nBlesses = 1"));
    EXPECT_FALSE(frame->htData->isHidden());
    EXPECT_FALSE(frame->Line2->isHidden());
    // The data block sits 2 pixels below the separator line.
    EXPECT_EQ(frame->htData->y(), frame->Line2->y() + 2);
}

TEST_F(TFrameListeChatTest, APreviewRendersItsOwnTextInShortForm)
{
    TFrameChat apercu(nullptr, 3, 1, 0);
    // Marked as a reply and set to size 10, the preview shows a position in short form, so its
    // height is 25 + 2 * h10 + 6 with no data block.
    apercu.SetEstReponse(true);
    apercu.htMessage->SetTailleTexte(10);
    apercu.SetTexte(Position("Feu"));
    apercu.resize(400, 60);
    const double h = apercu.CalcSize();
    EXPECT_EQ(apercu.htMessage->TexteAffiche(), QStringLiteral("Feu\nPau ..."));
    EXPECT_TRUE(apercu.htData->isHidden());
    EXPECT_NEAR(h, 25 + 2 * Ligne(10) + 6, 1e-6);
}

// A bubble measured when it was added and again at each width change has
// the size of a bubble laid out afresh at the final width: no measure is
// kept past a change of width.
TEST_F(TFrameListeChatTest, SizesAfterWidthChangesAreThoseOfAFreshList)
{
    const QStringList textes = {
        "Bonjour",
        "Une phrase bien plus longue que la bulle, qui doit passer sur plusieurs lignes sans perdre un seul caractere",
        Position("Depart de feu en bordure de piste, vent fort de nord-ouest, demande renforts"),
        Formulaire(),
        "Anticonstitutionnellementanticonstitutionnellement",
        "ligne 1\r\nligne 2 un peu plus longue que la precedente\r\n\"citation\" <b>fin</b>",
    };
    // Rows far from the view have only a guessed height until their bubble is made, so every
    // bubble is made first; heights and tops are then read in row order and returned interleaved.
    const auto releve = [&](TFrameListeChat& AListe) {
        // Every bubble made (rows far from the view have a guessed height
        // until then), then the sizes read.
        for (int i = 0; i < AListe.lbChat->Count(); ++i)
            static_cast<TLbiChat*>(AListe.lbChat->ListItems(i))->FrameChat();
        std::vector<int> r;
        for (int i = 0; i < AListe.lbChat->Count(); ++i) {
            auto* lbi = static_cast<TLbiChat*>(AListe.lbChat->ListItems(i));
            r.push_back(lbi->Hauteur());
            r.push_back(lbi->y());
        }
        return r;
    };
    const auto remplit = [&](TFrameListeChat& AListe) {
        // Twenty-four messages cycle through the six texts; every fourth, starting at the second,
        // answers the next text with reply id i, and sides alternate.
        for (int i = 0; i < 24; ++i)
            AListe.AjouteChat(i % 3 == 0, QStringLiteral("Origine"), QStringLiteral("10:00"), textes[i % textes.size()],
                              i % 4 == 1 ? textes[(i + 1) % textes.size()] : QString(), QStringLiteral("Nom"),
                              i % 2 ? TChatPosition::cpRight : TChatPosition::cpLeft, i + 1, 1, i % 4 == 1 ? i : 0,
                              false);
    };
    Liste->resize(300, 600);
    remplit(*Liste);
    // The same list is resized to each width in turn and compared with a list filled afresh at
    // that width; 300 comes last, returning to the starting width after two changes.
    for (int largeur : {640, 470, 300}) {
        SCOPED_TRACE(largeur);
        Liste->resize(largeur, 600);
        QCoreApplication::processEvents();
        TFrameListeChat neuve;
        neuve.resize(largeur, 600);
        // The fresh list is shown before it is filled, as the main list was, so both are laid out
        // at the same visible width.
        neuve.show();
        remplit(neuve);
        EXPECT_EQ(releve(*Liste), releve(neuve));
    }
}

} // namespace

TEST_F(TFrameListeChatTest, AScreenReaderReadsTheBubblesInTheScreensOrderAfterEveryInsertion)
{
    // Messages as they arrive: (id, minute of the day, text). The list puts
    // them in the order of their time; a screen reader must meet them so.
    struct Cas {
        const char* Nom;
        std::vector<std::tuple<qint32, int, QString>> Arrivees;
    };
    const std::vector<Cas> cas = {
        {"a question posted just before the answer arrives after it",
         {{1, 10, "q1"}, {3, 12, "r1"}, {2, 11, "q2"}, {5, 14, "r2"}, {4, 13, "q3"}, {7, 16, "r3"}, {6, 15, "q4"}}},
        {"older messages loaded late",
         {{10, 600, "today 1"}, {11, 610, "today 2"}, {1, 5, "old 1"}, {2, 6, "old 2"}, {3, 300, "middle"}}},
    };
    // The date is the same for every message; only the minute sets the order.
    const QDate jour(2024, 5, 1);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        Liste->Clear();
        std::vector<std::pair<int, QString>> arrivees;
        for (const auto& [id, minute, texte] : c.Arrivees) {
            // Each message's time is its minute as seconds after midnight, so minute 600 is 10:00.
            Liste->AjouteChat(false, QStringLiteral("12 VSAV Pau"), QStringLiteral("10:42:07"), texte, QString(),
                              QString(), TChatPosition::cpLeft, id, 1, 0, false,
                              QDateTime(jour, QTime(0, 0).addSecs(minute * 60)));
            arrivees.emplace_back(minute, texte);
            // The arrivals are sorted by minute; minutes are distinct within each case, so the
            // texts never decide the order.
            std::sort(arrivees.begin(), arrivees.end());
            // After each insertion the reader meets the texts in the order of
            // their times, which is the screen's order top to bottom.
            QStringList attendu;
            for (const auto& a : arrivees)
                attendu << QStringLiteral("12 VSAV Pau, 10:42:07 : ") + a.second;
            QStringList ecran;
            for (int i = 0; i < Liste->lbChat->Count(); ++i)
                ecran << Liste->lbChat->ListItems(i)->TexteAccessible();
            QStringList lues;
            // The reader's view is taken from the accessibility tree of the list box itself, not
            // from its rows in index order.
            RangeesLues(QAccessible::queryAccessibleInterface(Liste->lbChat), lues);
            EXPECT_EQ(ecran, attendu) << "after message " << id;
            EXPECT_EQ(lues, attendu) << "after message " << id;
        }
    }
}

// A long list shows only the rows near the view; the keys still reach every
// row: Home and End bring the far end into view, made and focused.
TEST_F(TFrameListeChatTest, KeysReachTheFarRowsOfALongList)
{
    constexpr int KRangees = 600;
    {
        // All 600 rows are added within one TUpdateBracket scope on the list box, which ends at
        // the closing brace before the layout below.
        const TListBox::TUpdateBracket bracket(Liste->lbChat);
        for (int i = 1; i <= KRangees; ++i)
            Ajoute(i, QStringLiteral("message %1").arg(i), i % 2 ? TChatPosition::cpLeft : TChatPosition::cpRight);
    }
    Liste->FrameResize();
    // Scrolling to the last row leaves the first far out of view, which is the case the keys must
    // cope with.
    Liste->lbChat->ScrollToLast();
    TListBoxItem* premiere = Liste->lbChat->ListItems(0);
    TListBoxItem* derniere = Liste->lbChat->ListItems(KRangees - 1);
    ASSERT_TRUE(derniere->isVisible());
    EXPECT_FALSE(premiere->isVisible());
    Liste->activateWindow();
    // Key presses go to the focused widget only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Liste.get()));
    derniere->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(derniere->hasFocus());

    struct Cas {
        Qt::Key Touche;
        int Index;
    } const cas[] = {{Qt::Key_Home, 0}, {Qt::Key_Down, 1}, {Qt::Key_End, KRangees - 1}, {Qt::Key_Up, KRangees - 2}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Index);
        // The key goes to whatever widget has focus now, so the test follows the focus as the list
        // moves it.
        QTest::keyClick(QApplication::focusWidget(), c.Touche);
        auto* cible = static_cast<TLbiChat*>(Liste->lbChat->ListItems(c.Index));
        EXPECT_TRUE(cible->hasFocus());
        EXPECT_TRUE(cible->isVisible());
        // FrameChatFaite is read rather than FrameChat, which would make the bubble itself; a
        // non-null result shows the key brought the bubble into being.
        ASSERT_NE(cible->FrameChatFaite(), nullptr);
        EXPECT_EQ(cible->FrameChatFaite()->Texte(), QStringLiteral("message %1").arg(c.Index + 1));
        // In view.
        const int haut = Liste->lbChat->verticalScrollBar()->value();
        EXPECT_GE(cible->y(), haut);
        EXPECT_LE(cible->y() + cible->height(), haut + Liste->lbChat->viewport()->height());
    }
}
