// The program as an operator uses it: the main window against the test
// server, from the login to the conversation list.
#include "TDravoConnexion.h"
#include "TFormMain.h"
#include "TFrameConversations.h"
#include "TFrameMain.h"
#include "TListBox.h"
#include "TModStyleDravo.h"
#include "TestServer.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Drives the whole operator path through a TFormMain shown against a local test server, with its
// address forced into TDravoConnexion and its files in a temporary folder. It clicks the login
// button and waits until no server list is being read. Then it picks an SDIS and a device by their
// displayed text, waiting again because those lists load off the UI thread. Loading the infos must
// open the conversation screen for device 104 of SDIS 30 and disable the load button. That screen
// first shows the update tab with at least six tables; after the update it must show the
// conversation list with exactly two entries. The form lives in its own block, so it is destroyed
// before the pool is awaited, the shared connection released, the forced address cleared and the
// server stopped.
TEST(ProgramPath, LoginDeviceUpdateThenTheServersConversations)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    CreateModStyleDravo();
    dravo::testserver::TestServer Server;
    Server.Start("127.0.0.1", 0);
    TDravoConnexion::SetAdresseImposee(Server.BaseUrl() + QStringLiteral("/dravobase"));
    LibereConnexionPartagee();
    {
        TFormMain Form(QStringList{}, Dir.path());
        Form.show();
        TFrameMain* Main = Form.FrameMain;

        QTest::mouseClick(Main->findChild<QPushButton*>("btOk"), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return Main->ListesEnCours() == 0; }, 10000));
        ASSERT_EQ(Main->TabControlMain->currentWidget(), Main->TabSelectionExpediteur);
        auto* Sdis = Main->findChild<QComboBox*>("cbSdis");
        Sdis->setCurrentIndex(Sdis->findText("SDIS du Gard"));
        ASSERT_TRUE(WaitUntil([&] { return Main->ListesEnCours() == 0; }, 10000));
        auto* Appareils = Main->findChild<QComboBox*>("ComboBox1");
        Appareils->setCurrentIndex(Appareils->findText("104 PC Colonne Céven"));
        QTest::mouseClick(Main->findChild<QPushButton*>("btChargerInfos"), Qt::LeftButton);

        TFrameConversations* Ecran = Main->FrameConversation;
        ASSERT_NE(Ecran, nullptr);
        EXPECT_EQ(Ecran->MonIdAppareil(), 104);
        EXPECT_EQ(Ecran->MonIdSdis(), 30);
        EXPECT_FALSE(Main->btChargerInfos->isEnabled());   // made once

        // A first start lists every reference table; the operator updates them.
        ASSERT_TRUE(WaitUntil([&] { return Ecran->TabControlMain->currentWidget() == Ecran->TabMaj; }, 20000));
        EXPECT_GE(Ecran->CheckedListBox->count(), 6);
        QTest::mouseClick(Ecran->findChild<QPushButton*>("btMaj"), Qt::LeftButton);

        // Then the list shows the device's conversations of the day.
        ASSERT_TRUE(WaitUntil(
            [&] {
                return Ecran->TabControlMain->currentWidget() == Ecran->TabListeConversations
                       && Ecran->lbConversations->Count() == 2;
            },
            30000));
    }
    AttendPoolLibre(6000);
    LibereConnexionPartagee();
    TDravoConnexion::SetAdresseImposee(QString());
    Server.Stop();
}
