// Page navigation (title bar, back button, badges) and the new-conversation
// page: recipients, the start button, the server call.
#include "EnvoiFixture.h"

#include "EtatLu.h"
#include "UiGuard.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>

namespace {

using NavigationTest = EnvoiFixture;

// Linear search for the row whose RoleTag holds AId. Null means the device is not listed, which
// the tests use to check exclusions.
QListWidgetItem* Ligne(QListWidget& AListe, int AId)
{
    for (int i = 0; i < AListe.count(); ++i)
        if (AListe.item(i)->data(TFrameConversations::RoleTag).toInt() == AId)
            return AListe.item(i);
    return nullptr;
}

// Scrolls first so the row's rectangle lies inside the viewport; otherwise the click could land
// outside the list.
void Clique(QListWidget& AListe, QListWidgetItem* AItem)
{
    AListe.scrollToItem(AItem);
    QTest::mouseClick(AListe.viewport(), Qt::LeftButton, {}, AListe.visualItemRect(AItem).center());
}

TEST_F(NavigationTest, TheTitleBarBackButtonAndBadgesFollowThePage)
{
    Prepare();
    TFrameConversations& E = *Ecran;
    // Each case gives a page, whether an end handler is set, and whether the title bar and back
    // button should show there.
    struct Cas {
        const char* Nom;
        QWidget* Page;
        bool FinDefinie;
        bool Titre;
        bool Retour;
    } Table[] = {
        {"conversation list without end event", E.TabListeConversations, false, true, false},
        {"conversation list with end event", E.TabListeConversations, true, true, true},
        {"messages", E.TabMessages, false, true, true},
        {"new conversation", E.TabDestinataires, false, true, true},
        {"update", E.TabMaj, true, false, false},
        {"mask entry", E.TabMasque, true, false, false},
    };
    for (const Cas& C : Table) {
        SCOPED_TRACE(C.Nom);
        // A no-op handler versus nullptr: on the list page the back button shows only when an end
        // handler is set.
        E.SetOnFin(C.FinDefinie ? TFrameConversations::TNotifyEvent([](QObject*) {}) : nullptr);
        // Switches to another page first, so that selecting C.Page is a real change that runs the
        // page handler. For the messages page the detour is TabMaj, since TabMessages would be the
        // same page.
        E.TabControlMain->setCurrentWidget(C.Page == E.TabMessages ? E.TabMaj : E.TabMessages);
        // Both badges are forced visible before each switch, so the test sees what the page change
        // hides.
        E.CircleQC->show();
        E.CircleQTOT->show();
        E.TabControlMain->setCurrentWidget(C.Page);
        EXPECT_EQ(E.TextNom->isVisibleTo(&E), C.Titre);
        EXPECT_EQ(E.btRetourListe->isVisibleTo(&E), C.Retour);
        // The open conversation's badge is left as it is on the messages page
        // only; hiding the title bar hides the total badge with it.
        EXPECT_EQ(E.CircleQC->isVisibleTo(&E), C.Page == E.TabMessages);
        EXPECT_EQ(E.CircleQTOT->isVisibleTo(&E), C.Titre);
    }
}

TEST_F(NavigationTest, TheBackButtonShowsTheListOrEndsTheScreenFromTheList)
{
    Prepare();
    int Fins = 0;
    Ecran->SetOnFin([&](QObject* S) {
        EXPECT_EQ(S, Ecran.get());
        ++Fins;
    });
    // From the messages page and from the new-conversation page, back returns to the list without
    // calling the end handler.
    for (QWidget* Page : {Ecran->TabMessages, Ecran->TabDestinataires}) {
        Ecran->TabControlMain->setCurrentWidget(Page);
        QTest::mouseClick(Ecran->btRetourListe, Qt::LeftButton);
        EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabListeConversations);
    }
    EXPECT_EQ(Fins, 0);
    // On the list page, back calls the end handler once, with the screen as sender, and the page
    // stays the list.
    QTest::mouseClick(Ecran->btRetourListe, Qt::LeftButton);
    EXPECT_EQ(Fins, 1);
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabListeConversations);
}

TEST_F(NavigationTest, TheCalendarOpensFromTheKeyboardAndItsKeysPickTheDay)
{
    Prepare();
    Ecran->TabControlMain->setCurrentWidget(Ecran->TabListeConversations);
    Ecran->activateWindow();
    // Focus can only reach the calendar popup in an active window, so the test waits for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Ecran.get()));
    QDateEdit* Date = Ecran->DatePickerConversation;
    QCalendarWidget* Calendrier = Date->calendarWidget();
    const QDate Avant = Date->date();
    // The arrows move the day shown (the edit follows at once, as with the
    // mouse); Return or Escape closes the calendar.
    const struct {
        const char* Cas;
        int Touche;
        Qt::KeyboardModifiers Mods;
        int Fleche;
        int Fin;
        QDate Attendue;
    } Cas[] = {
        {"Alt+Down, Left, Return", Qt::Key_Down, Qt::AltModifier, Qt::Key_Left, Qt::Key_Return, Avant.addDays(-1)},
        {"F4, Right, Escape", Qt::Key_F4, Qt::NoModifier, Qt::Key_Right, Qt::Key_Escape, Avant},
    };
    for (const auto& C : Cas) {
        SCOPED_TRACE(C.Cas);
        // Focus is put back on the date edit before each case, so the opening key reaches it.
        Date->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Date, Qt::Key(C.Touche), C.Mods);
        ASSERT_TRUE(Calendrier->isVisible());
        QWidget* Focus = QApplication::focusWidget();
        ASSERT_NE(Focus, nullptr);
        // The arrow and closing keys go to whatever widget has focus, and that widget must be the
        // calendar or one of its children.
        ASSERT_TRUE(Focus == Calendrier || Calendrier->isAncestorOf(Focus)) << Focus->objectName().toStdString();
        QTest::keyClick(Focus, Qt::Key(C.Fleche));
        QTest::keyClick(Focus, Qt::Key(C.Fin));
        // The popup is polled for up to 2 s until it is no longer visible.
        EXPECT_TRUE(WaitUntil([&] { return !Calendrier->isVisible(); }, 2000));
        EXPECT_EQ(Date->date(), C.Attendue);
    }
}

TEST_F(NavigationTest, RecipientsAreOtherDevicesInListOrderAndGateTheStartButton)
{
    Prepare();
    // Devices cached in this order; this device's row among them.
    Execute(QStringLiteral("insert into appareils (idappareils, nom, idsdis) values"
                           " (203, 'FPT 203', 30), (12, 'VSR 12', 30), (57, 'EPA 57', 31)"));
    QTest::mouseClick(Ecran->btNouvelleConversation, Qt::LeftButton);
    ASSERT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabDestinataires);
    QListWidget& Liste = *Ecran->lvAppareils;
    EXPECT_EQ(Ligne(Liste, KAppareil), nullptr);   // never its own recipient
    ASSERT_NE(Ligne(Liste, 102), nullptr);         // the other cached devices are there
    EXPECT_FALSE(Ecran->btDemarrerConversation->isEnabled());

    struct Etape {
        const char* Nom;
        int Tape;             // device row tapped, 0 for none
        const char* Titre;    // title typed, null to leave it
        const char* Destinataires;
        bool Demarrer;
    } Etapes[] = {
        {"nothing yet", 0, nullptr, "", false},
        {"a title without recipient", 0, "F", "", false},
        {"one device and one character", 57, nullptr, "57", true},
        {"unchecked again", 57, nullptr, "", false},
        {"57, 12, 203 tapped in that order", 57, nullptr, "57", true},
        {"... 12", 12, nullptr, "12,57", true},
        {"... 203: list order", 203, nullptr, "203,12,57", true},
        {"title emptied", 0, "", "203,12,57", false},
    };
    // The steps build on one another: the title "F" typed in step 2 stays until the last step
    // empties it. Destinataires joins ticked ids in list order, not tap order: tapping 57, then
    // 12, then 203 gives "203,12,57". Start needs at least one recipient and a non-empty title.
    for (const Etape& S : Etapes) {
        SCOPED_TRACE(S.Nom);
        // Tape 0 taps nothing.
        if (S.Tape)
            Clique(Liste, Ligne(Liste, S.Tape));
        // Titre null leaves the title alone; an empty string clears it.
        if (S.Titre) {
            Ecran->EditTitre->clear();
            QTest::keyClicks(Ecran->EditTitre, QString::fromUtf8(S.Titre));
        }
        EXPECT_EQ(Ecran->Destinataires(), QString::fromLatin1(S.Destinataires));
        EXPECT_EQ(Ecran->btDemarrerConversation->isEnabled(), S.Demarrer);
        // A screen reader is told each row's tick.
        const QStringList Coches = Ecran->Destinataires().split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (int i = 0; i < Liste.count(); ++i) {
            const QString Id = QString::number(Liste.item(i)->data(TFrameConversations::RoleTag).toInt());
            // Every row, ticked or not, must report the matching state to a screen reader.
            EXPECT_EQ(CocheLue(&Liste, i), Coches.contains(Id) ? "checked" : "not checked") << Id.toStdString();
        }
    }
    // The check mark picture follows the state.
    EXPECT_EQ(Ligne(Liste, 12)->icon().pixmap(32).toImage(),
              QIcon(Ecran->ImageChecked->pixmap()).pixmap(32).toImage());
    EXPECT_EQ(Ligne(Liste, 102)->icon().pixmap(32).toImage(),
              QIcon(Ecran->ImageUnchecked->pixmap()).pixmap(32).toImage());

    // The search box hides rows without touching the check marks.
    QTest::keyClicks(Ecran->EditRechercheAppareils, QStringLiteral("vsr"));
    EXPECT_FALSE(Ligne(Liste, 12)->isHidden());
    EXPECT_TRUE(Ligne(Liste, 203)->isHidden());
    EXPECT_EQ(Ecran->Destinataires(), QStringLiteral("203,12,57"));
}

// Tab goes down the start page as the eye does: title, search, recipients,
// then the start button, which Space presses. (Return on a row ticks it
// through the main window's key handler, in the whole program's keys-only walk.)
TEST_F(NavigationTest, TheStartPageIsWalkedWithTheKeysAlone)
{
    Prepare();
    Ecran->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Ecran.get()));
    QTest::mouseClick(Ecran->btNouvelleConversation, Qt::LeftButton);
    Ecran->EditTitre->setFocus(Qt::TabFocusReason);
    // The title is typed into whichever widget holds focus, so the focus set just before is what
    // receives it.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Feu de cave"));
    // Presses Tab on the focused widget and returns the widget focused next, so each call checks
    // one step of the tab order.
    const auto Tab = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return QApplication::focusWidget();
    };
    EXPECT_EQ(Tab(), Ecran->EditRechercheAppareils);
    EXPECT_EQ(Tab(), Ecran->lvAppareils);
    // The arrows walk the recipients; Space, Return and Enter check and
    // uncheck the row the keyboard is on, as a tap does.
    QListWidget& Liste = *Ecran->lvAppareils;
    // Moves down at most count() times until device 102's row is current, so the loop always ends.
    for (int i = 0; i < Liste.count() && Liste.currentItem() != Ligne(Liste, 102); ++i)
        QTest::keyClick(&Liste, Qt::Key_Down);
    ASSERT_EQ(Liste.currentItem(), Ligne(Liste, 102));
    const auto Coche = [&] { return Ligne(Liste, 102)->data(TFrameConversations::RoleCoche).toBool(); };
    // Space ticks, Space unticks, Return ticks, Enter unticks, Space ticks. The row ends ticked,
    // which the start button needs.
    const std::pair<Qt::Key, bool> Touches[] = {{Qt::Key_Space, true}, {Qt::Key_Space, false}, {Qt::Key_Return, true},
                                                {Qt::Key_Enter, false}, {Qt::Key_Space, true}};
    for (const auto& [Touche, Cochee] : Touches) {
        QTest::keyClick(&Liste, Touche);
        EXPECT_EQ(Coche(), Cochee) << Touche;
    }
    // None of these keys moves focus off the list.
    EXPECT_EQ(QApplication::focusWidget(), &Liste);
    EXPECT_EQ(Tab(), Ecran->btDemarrerConversation);
    ASSERT_TRUE(Ecran->btDemarrerConversation->isEnabled());
    QTest::keyClick(Ecran->btDemarrerConversation, Qt::Key_Space);
    // Space on the start button starts the creation; the test waits for it to end.
    ASSERT_TRUE(WaitUntil([&] { return !Ecran->CreationEnCours(); }, 10000));
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabListeConversations);
}

TEST_F(NavigationTest, StartingAConversationCreatesItOnTheServerAndShowsTheListAtOnce)
{
    Prepare();
    // Conversations counted on the server before starting, so exactly one new row can be checked.
    const int Avant = Server->Store().Table(QStringLiteral("conversations")).size();
    QTest::mouseClick(Ecran->btNouvelleConversation, Qt::LeftButton);
    Clique(*Ecran->lvAppareils, Ligne(*Ecran->lvAppareils, 103));
    Clique(*Ecran->lvAppareils, Ligne(*Ecran->lvAppareils, 102));
    QTest::keyClicks(Ecran->EditTitre, QStringLiteral("Feu de broussailles"));
    ASSERT_TRUE(Ecran->btDemarrerConversation->isEnabled());
    QTest::mouseClick(Ecran->btDemarrerConversation, Qt::LeftButton);
    // The list page shows at once, before the server has answered.
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabListeConversations);
    // Asked off the UI thread: the button waits for the answer.
    EXPECT_TRUE(Ecran->CreationEnCours());
    EXPECT_FALSE(Ecran->btDemarrerConversation->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return !Ecran->CreationEnCours(); }, 10000));
    const QJsonArray Conversations = Server->Store().Table(QStringLiteral("conversations"));
    ASSERT_EQ(Conversations.size(), Avant + 1);
    // The new conversation is the store's last row: its title and creating device must match.
    const QJsonObject Nouvelle = Conversations.last().toObject();
    EXPECT_EQ(Nouvelle.value("titre").toString(), QStringLiteral("Feu de broussailles"));
    EXPECT_EQ(Nouvelle.value("idappareils").toInt(), KAppareil);

    // Opening the page again: rows rebuilt unchecked, the title kept.
    QTest::mouseClick(Ecran->btNouvelleConversation, Qt::LeftButton);
    // Reopening clears the ticks, so start stays disabled even though the title is kept.
    EXPECT_EQ(Ecran->Destinataires(), QString());
    EXPECT_EQ(Ecran->EditTitre->text(), QStringLiteral("Feu de broussailles"));
    EXPECT_FALSE(Ecran->btDemarrerConversation->isEnabled());
}

TEST_F(NavigationTest, AServerRefusalIsShownAndCreatesNothing)
{
    Prepare();
    const int Avant = Server->Store().Table(QStringLiteral("conversations")).size();
    // A device this machine knows and the server does not: refused (404).
    Execute(QStringLiteral("insert into appareils (idappareils, nom, idsdis) values (999, 'Inconnu', 30)"));
    QTest::mouseClick(Ecran->btNouvelleConversation, Qt::LeftButton);
    // Device 999 exists only in the local cache, so the server refuses the creation.
    Clique(*Ecran->lvAppareils, Ligne(*Ecran->lvAppareils, 999));
    QTest::keyClicks(Ecran->EditTitre, QStringLiteral("Refusee"));
    QTest::mouseClick(Ecran->btDemarrerConversation, Qt::LeftButton);
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabListeConversations);
    ASSERT_TRUE(WaitUntil([&] { return !Ecran->CreationEnCours(); }, 10000));
    // The refusal is shown in a message box whose text begins with the refusal sentence.
    ASSERT_NE(LastGuardUiMessageBox(), nullptr);
    EXPECT_TRUE(LastGuardUiMessageBox()->text().startsWith(QStringLiteral("Le serveur a refusé de créer la conversation")))
        << LastGuardUiMessageBox()->text().toStdString();
    EXPECT_FALSE(LastGuardUiMessageBox()->text().isEmpty());
    // The server's conversation count is unchanged.
    EXPECT_EQ(Server->Store().Table(QStringLiteral("conversations")).size(), Avant);
}

}  // namespace
