// A conversation row as the operator reads it: date or "Aujourd'hui", time,
// title, participants and the red unread circle.
#include "TFrameConversationLbi.h"

#include "TCircle.h"
#include "TLbiConversation.h"
#include "TListBox.h"
#include "TRectangle.h"

#include <QLabel>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// SetDateHeure must keep the exact value and fill two labels. The date label shows "Aujourd'hui"
// only when the day is today, and otherwise the system locale's short date. The time label always
// shows the locale's short time. The expected strings come from the same QLocale::system(), so the
// test passes under any system locale.
TEST(TFrameConversationLbi, TodayShowsAujourdhuiOtherDaysTheShortDate)
{
    const QLocale locale = QLocale::system();
    const QDate aujourdhui = QDate::currentDate();
    struct Cas {
        const char* Nom;
        QDateTime DateHeure;
        QString Date;
    };
    // The cases sit on both sides of the day boundary: today 00:00:01 and yesterday 23:59. The
    // year-ago case has the same month and day as today, so it checks that the year also takes
    // part in the "today" test.
    const Cas cas[] = {
        {"today at 09:05", QDateTime(aujourdhui, QTime(9, 5)), QStringLiteral("Aujourd'hui")},
        {"today just after midnight", QDateTime(aujourdhui, QTime(0, 0, 1)), QStringLiteral("Aujourd'hui")},
        {"yesterday", QDateTime(aujourdhui.addDays(-1), QTime(23, 59)),
         locale.toString(aujourdhui.addDays(-1), QLocale::ShortFormat)},
        {"a year ago", QDateTime(aujourdhui.addYears(-1), QTime(9, 5)),
         locale.toString(aujourdhui.addYears(-1), QLocale::ShortFormat)},
    };
    for (const Cas& c : cas) {
        // Puts the case name into any failure message from this pass of the loop.
        SCOPED_TRACE(c.Nom);
        TFrameConversationLbi frame;
        frame.SetDateHeure(c.DateHeure);
        EXPECT_EQ(frame.DateHeure(), c.DateHeure);
        EXPECT_EQ(frame.TextDate->text(), c.Date);
        EXPECT_EQ(frame.TextHeure->text(), locale.toString(c.DateHeure.time(), QLocale::ShortFormat));
    }
}

// Only a count of exactly zero hides the circle and its text; -1 is shown as is. Any count above
// 999 is written as "999+": 1000, 20058 and INT_MAX all give "999+".
TEST(TFrameConversationLbi, TheCircleHidesOnlyAtZero)
{
    struct Cas {
        int NbNonLus;
        bool Visible;
        const char* Texte;
    };
    // The counts go up from 0 and come back to 0 at the end. This checks that a frame hides its
    // circle again after showing it.
    const Cas cas[] = {{0, false, "0"},       {1, true, "1"},         {-1, true, "-1"},
                       {12, true, "12"},      {999, true, "999"},     {1000, true, "999+"},
                       {20058, true, "999+"}, {2147483647, true, "999+"}, {0, false, "0"}};
    TFrameConversationLbi frame;  // one frame through every count, as the refresh does
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.NbNonLus);
        frame.SetNbNonLus(c.NbNonLus);
        EXPECT_EQ(frame.NbNonLus(), c.NbNonLus);
        EXPECT_EQ(!frame.CircleQ->isHidden(), c.Visible);
        EXPECT_EQ(!frame.TextQ->isHidden(), c.Visible);
        EXPECT_EQ(frame.TextQ->text(), QString::fromLatin1(c.Texte));
        // The count stays inside its circle, and the circle inside its place.
        EXPECT_LE(frame.TextQ->fontMetrics().horizontalAdvance(frame.TextQ->text()), frame.TextQ->width());
        EXPECT_TRUE(frame.Layout2->rect().contains(frame.CircleQ->geometry()));
    }
}

// The row is wired the way the list uses it: item, then frame, then the item-to-frame link, then
// the fields. The item's height is copied from the frame before the item is added. The click
// handler reads the id back through the sender, so it proves the tap reached this row's item.
TEST(TFrameConversationLbi, TextsLayoutAndTapsReachTheRow)
{
    TListBox liste;
    liste.resize(520, 300);
    auto* lbi = new TLbiConversation(&liste);
    auto* frame = new TFrameConversationLbi(lbi);
    lbi->SetFrameConversationLbi(frame);
    frame->SetidConversation(17);
    frame->SetNouvelle(true);
    frame->SetTitre(QStringLiteral("Feu de foret - Lons"));
    frame->SetDestinataires(QStringLiteral("12 VSAV Pau, 3 CCF Lons"));
    frame->SetNbNonLus(2);
    lbi->SetHauteur(frame->height());
    int taps = 0;
    lbi->SetOnClick([&](TListBoxItem* ASender) {
        EXPECT_EQ(static_cast<TLbiConversation*>(ASender)->FrameConversationLbi()->idConversation(), 17);
        ++taps;
    });
    liste.AddItem(lbi);
    liste.show();
    // Layout geometry and the synthetic click are only meaningful once the window is really
    // exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&liste));

    EXPECT_EQ(frame->TextTitre->text(), QStringLiteral("Feu de foret - Lons"));
    EXPECT_EQ(frame->TextDestinataires->text(), QStringLiteral("12 VSAV Pau, 3 CCF Lons"));
    EXPECT_TRUE(frame->Nouvelle());
    // The item is 80 high and the frame sits at (3,3) with height 74 = 80 - 2×3. That is a 3-pixel
    // margin on every side. The participants line then starts at 74 - 15 = 59, flush with the
    // frame's bottom.
    EXPECT_EQ(lbi->Hauteur(), 80);
    EXPECT_EQ(frame->geometry(), QRect(3, 3, liste.LargeurRangees() - 6, 74));
    EXPECT_EQ(frame->Layout1->geometry(), QRect(3, 3, frame->width() - 6, 29));
    EXPECT_EQ(frame->TextHeure->geometry(), QRect(0, 0, 50, 29));
    EXPECT_EQ(frame->Layout2->width(), 50);
    EXPECT_EQ(frame->Layout2->geometry().right(), frame->Layout1->width() - 1);
    EXPECT_EQ(frame->CircleQ->size(), QSize(33, 17));
    EXPECT_EQ(frame->TextDestinataires->geometry(), QRect(0, 74 - 15, frame->width(), 15));
    EXPECT_EQ(frame->Rectangle1->Fill(), QColor(0x2E, 0x39, 0x41));

    // The title label's centre is mapped into list coordinates, so the click lands on a child
    // label rather than on the item itself.
    const QPoint surLeTitre = frame->TextTitre->mapTo(&liste, frame->TextTitre->rect().center());
    QTest::mouseClick(liste.windowHandle(), Qt::LeftButton, {}, surLeTitre);
    EXPECT_EQ(taps, 1);
}

} // namespace
