#include "FakeNotificationService.h"
#include "TNotificationCenter.h"
#include "TZandrelLogger.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

TEST(NotificationCenter, PresentsAndWithdrawsByNameOnTheSessionBus)
{
    TFakeNotificationService Service;
    ASSERT_TRUE(Service.Start());
    TNotificationCenter Centre;
    EXPECT_EQ(Centre.AuthorizationStatus(), TAuthorizationStatus::Authorized);

    Centre.PresentNotification({"NM12", "Poste CODIS", "Feu de broussailles", 12});
    Centre.PresentNotification({"NM13", "VLHR 4", "...", 13});
    ASSERT_TRUE(WaitUntil([&] { return Centre.IdOf("NM13") != 0; }));
    const auto N = Service.Notified();
    ASSERT_EQ(N.size(), 2);
    EXPECT_EQ(N[0].Summary, "Poste CODIS");
    EXPECT_EQ(N[0].Body, "Feu de broussailles");
    EXPECT_EQ(N[1].Summary, "VLHR 4");
    EXPECT_EQ(N[0].AppName, TNotificationCenter::AppName);

    // Withdrawing by name closes the id the service gave for that name only.
    Centre.CancelNotification("NM12");
    ASSERT_TRUE(WaitUntil([&] { return !Service.Closed().isEmpty(); }));
    EXPECT_EQ(Service.Closed(), QVector<uint>{N[0].Id});
    EXPECT_EQ(Centre.IdOf("NM12"), 0u);
    EXPECT_NE(Centre.IdOf("NM13"), 0u);
    Centre.CancelNotification("NM99");   // never shown: nothing to do
    Centre.CancelNotification("NM12");   // already withdrawn
    ASSERT_TRUE(Service.AttendTourDuBus());
    EXPECT_EQ(Service.Closed().size(), 1);

    // The same name again replaces the notification shown under it.
    Centre.PresentNotification({"NM13", "VLHR 4", "Reçu", 13});
    ASSERT_TRUE(WaitUntil([&] { return Service.Notified().size() == 3; }));
    EXPECT_EQ(Service.Notified()[2].ReplacesId, N[1].Id);
}

TEST(NotificationCenter, WithdrawnBeforeTheServiceAnsweredIsClosedWhenItDoes)
{
    TFakeNotificationService Service;
    ASSERT_TRUE(Service.Start());
    TNotificationCenter Centre;
    Centre.PresentNotification({"NM7", "A", "b", 7});
    Centre.CancelNotification("NM7");   // the id is not known yet
    ASSERT_TRUE(WaitUntil([&] { return !Service.Closed().isEmpty(); }));
    ASSERT_EQ(Service.Notified().size(), 1);
    EXPECT_EQ(Service.Closed().front(), Service.Notified().front().Id);
}

// A body shows as typed: escaped for a service that reads markup, as it is
// for one that shows plain text, and escaped while the answer is not known.
TEST(NotificationCenter, BodyShowsAsTypedWhateverTheServiceReads)
{
    const QString typed = QStringLiteral("vent < 20 km/h & <b>rafales</b>");
    struct Cas {
        const char* Name;
        QStringList Capabilities;
        QString Sent;
    };
    const Cas cases[] = {
        {"markup", {"body", "body-markup"}, "vent &lt; 20 km/h &amp; &lt;b&gt;rafales&lt;/b&gt;"},
        {"plain text", {"body"}, typed},
    };
    TFakeNotificationService Service;
    ASSERT_TRUE(Service.Start());
    int n = 0;
    for (const Cas& c : cases) {
        SCOPED_TRACE(c.Name);
        Service.SetCapabilities(c.Capabilities);
        TNotificationCenter Centre;
        EXPECT_TRUE(Centre.BodyMarkup());   // not known yet: escaped
        ASSERT_TRUE(WaitUntil([&] { return Centre.CapabilitiesKnown(); }));
        Centre.PresentNotification({QStringLiteral("NM%1").arg(++n), "Poste CODIS", typed, n});
        ASSERT_TRUE(WaitUntil([&] { return Service.Notified().size() == n; }));
        EXPECT_EQ(Service.Notified().back().Body, c.Sent);
        EXPECT_EQ(Service.Notified().back().Summary, "Poste CODIS");
    }
    EXPECT_EQ(TNotificationCenter::BodyFor(typed, true), cases[0].Sent);
}

// What arrives on the bus is the whole text, control characters dropped (a
// NUL never cuts it), cut to a few hundred characters ending with "…".
TEST(NotificationCenter, BodiesLoseTheirControlCharactersAndAreCutShort)
{
    const QString mega = QString(1000000, QLatin1Char('x'));
    struct Cas {
        const char* Name;
        QString Title;
        QString Body;
        QString Summary;
        QString Sent;
    };
    const Cas cases[] = {
        {"a NUL", QStringLiteral("PC\0 CODIS"), QStringLiteral("Evacuer\0 NON, rester"), "PC CODIS",
         "Evacuer NON, rester"},
        {"other controls, lines kept", QStringLiteral("VLHR\n4"), QStringLiteral("a\x01" "b\x1b" "[31mc\r\nd\te\x7f") + QChar(0x85),
         "VLHR 4", "ab[31mc\nd e"},
        {"1 MB", QStringLiteral("CCF"), mega, "CCF",
         QString(TNotificationCenter::LongueurMaxCorps - 1, QLatin1Char('x')) + QChar(0x2026)},
        {"an emoji at the cut", QStringLiteral("CCF"),
         QString(TNotificationCenter::LongueurMaxCorps - 2, QLatin1Char('x')) + QString::fromUtf16(u"\U0001F525\U0001F525"),
         "CCF", QString(TNotificationCenter::LongueurMaxCorps - 2, QLatin1Char('x')) + QChar(0x2026)},
        {"marks piled on a letter", QStringLiteral("CCF"),
         QStringLiteral("N") + QString(5000, QChar(0x0301)) + QStringLiteral("6 Evacuer"), "CCF",
         QStringLiteral("N") + QString(8, QChar(0x0301)) + QStringLiteral("6 Evacuer")},
    };
    TFakeNotificationService Service;
    ASSERT_TRUE(Service.Start());
    Service.SetCapabilities({"body"});
    TNotificationCenter Centre;
    ASSERT_TRUE(WaitUntil([&] { return Centre.CapabilitiesKnown(); }));
    int n = 0;
    for (const Cas& c : cases) {
        SCOPED_TRACE(c.Name);
        Centre.PresentNotification({QStringLiteral("NM%1").arg(++n), c.Title, c.Body, n});
        ASSERT_TRUE(WaitUntil([&] { return Service.Notified().size() == n; }));
        EXPECT_EQ(Service.Notified().back().Summary, c.Summary);
        EXPECT_EQ(Service.Notified().back().Body, c.Sent);
        EXPECT_LE(Service.Notified().back().Body.size(), TNotificationCenter::LongueurMaxCorps);
    }
}

TEST(NotificationCenter, BadgeIsTheLauncherEntrySignal)
{
    TFakeNotificationService Service;
    ASSERT_TRUE(Service.Start());
    TNotificationCenter Centre;
    Centre.SetApplicationIconBadgeNumber(3);
    Centre.SetApplicationIconBadgeNumber(0);
    ASSERT_TRUE(WaitUntil([&] { return Service.Badges().size() == 2; }));
    const auto B = Service.Badges();
    EXPECT_EQ(B[0].AppUri, TNotificationCenter::DesktopEntry);
    EXPECT_EQ(B[0].Properties.value("count").toLongLong(), 3);
    EXPECT_TRUE(B[0].Properties.value("count-visible").toBool());
    EXPECT_FALSE(B[1].Properties.value("count-visible").toBool());
    EXPECT_EQ(Centre.ApplicationIconBadgeNumber(), 0);
}

TEST(NotificationCenter, PermissionIsGrantedFromTheEventLoop)
{
    TNotificationCenter Centre;
    int Answers = 0;
    bool Granted = false;
    Centre.OnPermissionRequestResult = [&](bool AGranted) { ++Answers, Granted = AGranted; };
    Centre.RequestPermission();
    EXPECT_EQ(Answers, 0);   // never re-entered from inside the request
    ASSERT_TRUE(WaitUntil([&] { return Answers == 1; }));
    EXPECT_TRUE(Granted);
}

TEST(NotificationCenter, NoServiceOnTheBusPresentsNothingAndGoesOn)
{
    TFakeNotificationService Bus;
    ASSERT_TRUE(Bus.Start(false));   // a bus without a notification service
    TNotificationCenter Centre;
    Centre.PresentNotification({"NM1", "A", "b", 1});
    Centre.PresentNotification({"NM2", "A", "b", 2});
    ASSERT_TRUE(Bus.AttendTourDuBus());   // both refused by the bus
    EXPECT_EQ(Centre.IdOf("NM1"), 0u);
    Centre.CancelNotification("NM1");
}

TEST(NotificationCenter, AMissingServiceIsOneErrorLineInTheProgramsLogFile)
{
    // The program's own log files, beside the executable.
    ASSERT_TRUE(ZandrelLog()->Flush(5000));
    const QFileInfo Courant(ZandrelLog()->FileName(0, QString()));
    const QDir Dossier = Courant.dir();
    const QStringList Avant = Dossier.entryList(QDir::Files);
    const qint64 Taille = Courant.exists() ? Courant.size() : 0;

    TFakeNotificationService Bus;
    ASSERT_TRUE(Bus.Start(false));   // the bus answers that nobody owns the service
    TNotificationCenter Centre;
    Centre.PresentNotification({"NM1", "A", "b", 1});
    Centre.PresentNotification({"NM2", "A", "b", 2});
    ASSERT_TRUE(Bus.AttendTourDuBus());   // both refused by the bus
    ASSERT_TRUE(ZandrelLog()->Flush(5000));

    // No file named after the D-Bus error text...
    QStringList Nouveaux = Dossier.entryList(QDir::Files);
    for (const QString& Nom : Avant)
        Nouveaux.removeAll(Nom);
    Nouveaux.removeAll(Courant.fileName());
    EXPECT_EQ(Nouveaux, QStringList());
    // ...but one line in the current file, with the reason.
    QFile Journal(Courant.filePath());
    ASSERT_TRUE(Journal.open(QIODevice::ReadOnly));
    ASSERT_TRUE(Journal.seek(Taille));
    // Other test processes of this executable write to the same file: the
    // lines of this one carry its UI thread's id.
    const QString Moi = QStringLiteral("[TID %1]").arg(QCoreApplication::applicationPid(), -8);
    const QStringList Lignes = QString::fromLocal8Bit(Journal.readAll()).split(QLatin1Char('\n')).filter(Moi);
    const QStringList Erreurs = Lignes.filter(QStringLiteral("Notifications indisponibles : "));
    ASSERT_EQ(Erreurs.size(), 1) << Lignes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Erreurs.front().contains(QStringLiteral("[ERROR")));
    EXPECT_TRUE(Erreurs.front().contains(QStringLiteral("org.freedesktop.DBus.Error"))) << Erreurs.front().toStdString();
}
