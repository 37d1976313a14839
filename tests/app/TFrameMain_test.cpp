/*
 * Drives the main frame's login and list loading through its widgets against a local test server,
 * then checks the queries the server logged, the combo contents and the status texts. The
 * fixture's Make builds the frame, optionally with command-line arguments. A click on btOk starts
 * the login, and AttendListes waits until the lists that follow have arrived. Faults added to the
 * server, or a loopback peer answering with canned bytes, make single requests fail, stall or
 * answer badly, and SetAdresseImposee points the connection at whichever of them should answer.
 */
#include "FrameMainFixture.h"
#include "../data/LoopbackPeer.h"
#include "TDravoConnexion.h"
#include "TFrameMain.h"
#include "TModStyleDravo.h"
#include "TestServer.h"
#include "TestSupport.h"
#include "UiGuard.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace uDravoServeurEntities;

namespace {

// Used at the retry after a failed login as the password, so the second attempt logs in with the
// frame's test account.
QString CompteDemo() { return TFrameMain::CompteDeTest; }

QString LastGuardUiMessageBoxText()
{
    QMessageBox* b = LastGuardUiMessageBox();
    // Returns an empty text when no box was shown or it is already hidden, so a box closed after
    // an earlier loop case does not count against the next one.
    return b && b->isVisible() ? b->text() : QString();
}

void CloseGuardUiMessageBox()
{
    // Closed between loop cases so each case starts with no visible box and its error check sees
    // only its own message.
    if (QMessageBox* b = LastGuardUiMessageBox())
        b->close();
}

class FrameMainTest : public FrameMainFixture {
protected:
    template <class T>
    T* Find(const char* AName)
    {
        // A missing child fails the test non-fatally with its name, and null is still returned to
        // the caller.
        T* w = Frame->findChild<T*>(QString::fromLatin1(AName));
        EXPECT_NE(w, nullptr) << AName;
        return w;
    }

    // The tab shown in the main tab control, which tells which step of the login flow the frame is
    // on.
    QWidget* Page() const { return Frame->TabControlMain->currentWidget(); }

    // The decoded query texts of the requests the server received on a set.
    QStringList Queries(const QString& ASet) const
    {
        QStringList r;
        for (const auto& e : Server->Log()) {
            // Logged targets are percent-encoded, so they are decoded first, e.g.
            // "/dravobase/sdis?$orderby=nomsdis%20asc" becomes "...nomsdis asc" before the part
            // after '?' is kept.
            const QString t = QUrl::fromPercentEncoding(e.Target.toUtf8());
            // The '?' ends the prefix, so a set named "sdis" does not also pick up a longer set
            // name that starts the same way.
            const QString prefix = QStringLiteral("/dravobase/") + ASet + QLatin1Char('?');
            if (t.startsWith(prefix))
                r << t.mid(prefix.size());
        }
        return r;
    }

    void SetUserSdis(const QString& ASdis)
    {
        QJsonArray users = Server->Store().Table("utilisateurs");
        // QJsonArray and QJsonObject hold values, so the edited user is written back into the
        // array and the array back into the store; only the first user changes.
        QJsonObject u = users[0].toObject();
        u["sdis"] = ASdis;
        users[0] = u;
        // Takes effect only for a login made after this call, which is why the caller runs Make
        // and the login afterwards.
        Server->Store().SetTable("utilisateurs", users);
    }

    QStringList Items(QComboBox* ACombo) const
    {
        QStringList r;
        // Texts in combo order, so the comparisons also check the sort order.
        for (int i = 0; i < ACombo->count(); ++i)
            r << ACombo->itemText(i);
        return r;
    }
};

} // namespace

// A successful login moves to the sender page, loads the user's SDIS sorted by name and the
// devices of the first one, and a change of SDIS reloads the devices.
TEST_F(FrameMainTest, LoginShowsTheUsersSdisAndTheDevicesOfTheFirst)
{
    Make();
    EXPECT_EQ(Page()->objectName(), "TabSelectionUtilisateur");
    EXPECT_EQ(Find<QLineEdit>("EditIdentifiant")->text(), "demo");
    EXPECT_FALSE(Find<QLineEdit>("EditIdentifiant")->isEnabled());
    EXPECT_EQ(Find<QLineEdit>("EditMotdepasse")->echoMode(), QLineEdit::Password);

    QTest::mouseClick(Find<QPushButton>("btOk"), Qt::LeftButton);
    ASSERT_TRUE(AttendListes());
    EXPECT_EQ(Page()->objectName(), "TabSelectionExpediteur");
    // Exactly one request per set; a second request or a missing filter would break the equality.
    EXPECT_EQ(Queries("utilisateurs"), QStringList{"$filter=(identifiant eq 'demo') and (motdepasse eq 'demo')"});
    EXPECT_EQ(Queries("sdis"), QStringList{"$filter=(idsdis eq 30) or (idsdis eq 99)&$orderby=nomsdis asc"});
    EXPECT_EQ(Items(Find<QComboBox>("cbSdis")), (QStringList{"SDIS de démonstration", "SDIS du Gard"}));
    // The first SDIS by name is 99; its id goes between quotes.
    EXPECT_EQ(Queries("appareils"), QStringList{"$filter=(idsdis eq '99')"});
    EXPECT_EQ(Items(Find<QComboBox>("ComboBox1")), (QStringList{"201 CCF Démo 1", "202 PC Démo"}));
    EXPECT_TRUE(Find<QPushButton>("btChargerInfos")->isEnabled());

    // Another SDIS reloads the devices with its id.
    Find<QComboBox>("cbSdis")->setCurrentIndex(1);
    ASSERT_TRUE(AttendListes());
    EXPECT_EQ(Queries("appareils").last(), "$filter=(idsdis eq '30')");
    // SDIS 30 has six devices, and the dataset's current record moves to the first of them, id
    // 101.
    EXPECT_EQ(Find<QComboBox>("ComboBox1")->count(), 6);
    EXPECT_EQ(Frame->adsAppareils.Current()->idappareils(), 101);
}

TEST_F(FrameMainTest, SdisQueryFollowsTheUsersList)
{
    const struct {
        const char* Sdis;
        const char* Query;
    } Cases[] = {
        {"", "$orderby=nomsdis asc"},
        {"7", "$filter=(idsdis eq 7)&$orderby=nomsdis asc"},
        {"12,30", "$filter=(idsdis eq 12) or (idsdis eq 30)&$orderby=nomsdis asc"},
    };
    // Each comma-separated id becomes "(idsdis eq N)", joined with " or ", then "&$orderby=nomsdis
    // asc"; an empty list keeps only the ordering, e.g. "12,30" gives two terms.
    for (const auto& c : Cases)
        EXPECT_EQ(TFrameMain::RequeteSdis(c.Sdis), c.Query) << c.Sdis;

    // An empty list sees every SDIS, by name.
    SetUserSdis("");
    // Built after SetUserSdis so the login reads the emptied list.
    Make();
    QTest::mouseClick(Find<QPushButton>("btOk"), Qt::LeftButton);
    ASSERT_TRUE(AttendListes());
    EXPECT_EQ(Queries("sdis"), QStringList{"$orderby=nomsdis asc"});
    EXPECT_EQ(Find<QComboBox>("cbSdis")->count(), 2);
}

TEST_F(FrameMainTest, QuotesInTheLoginCannotChangeTheFilter)
{
    const struct {
        const char* Identifiant;
        const char* MotDePasse;
        bool Connecte;
    } Cases[] = {
        {"demo", "demo", true},
        {"demo", "de'mo", false},
        {"demo", "') or ('1' eq '1", false},
        {"') or ('1' eq '1", "') or ('1' eq '1", false},
        {"d'Artagnan", "mousquetaire", true},
    };
    Make();
    // Every case must leave the filter as a plain comparison. A quote in the password only makes
    // the login fail, and a quote in a real identifier such as "d'Artagnan" still logs in.
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.MotDePasse);
        // A success moves to the sender page, so each case starts again from the login page.
        Frame->TabControlMain->setCurrentWidget(Frame->TabSelectionUtilisateur);
        Frame->EditIdentifiant->setText(QString::fromUtf8(c.Identifiant));
        Frame->EditMotdepasse->setText(QString::fromUtf8(c.MotDePasse));
        QTest::mouseClick(Find<QPushButton>("btOk"), Qt::LeftButton);
        ASSERT_TRUE(AttendListes());
    ASSERT_TRUE(AttendListes());
        EXPECT_EQ(Page() == Frame->TabSelectionExpediteur, c.Connecte);
        // A refused login shows no message box in any of these cases.
        EXPECT_EQ(LastGuardUiMessageBoxText(), QString());
        if (c.Connecte) {
            // The filter matched exactly one user, so the injected quotes added no "or" branch.
            EXPECT_EQ(Frame->adsUtilisateur.RecordCount(), 1);
        }
    }
}

TEST(FrameMain, NomCombineIsCutToTwentyCharacters)
{
    Tappareils a;
    a.Setidappareils(104);
    a.Setnom(QStringLiteral("PC Colonne Cévennes"));
    // "104 " plus the name, cut so that the whole text has 20 characters: 4 + 16 gives "104 PC
    // Colonne Céven"; "VL" is short enough to stay whole.
    EXPECT_EQ(TFrameMain::adsAppareilsCalcFields(a), "104 PC Colonne Céven");
    a.Setnom(QStringLiteral("VL"));
    EXPECT_EQ(TFrameMain::adsAppareilsCalcFields(a), "104 VL");
}

TEST_F(FrameMainTest, SwitchIdPicksADeviceOfTheFirstSdisOnly)
{
    const struct {
        QStringList Arguments;
        int Appareil;
        bool Erreur;
    } Cases[] = {
        {{"-id", "202"}, 202, false},
        {{"/ID:202"}, 202, false},
        {{"-id202"}, 202, false},
        {{"-id", "105"}, 201, false},    // a device of another SDIS: the first stays
        {{"-id", "douze"}, 201, true},   // not a number: an error, the first stays
        // Another switch beginning with "id" is not this one.
        {{"-idx", "202"}, 201, false},
        {{"-idx", "-id", "202"}, 202, false},
        // The next switch is never taken as the value.
        {{"-id", "-log", "3"}, 201, false},
        {{"-id"}, 201, false},
    };
    // Forms accepted are "-id 202", "/ID:202" and "-id202". "-idx" is not taken as the switch,
    // because a letter follows "id".
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        // Each case builds a new frame so the arguments are read again from the start.
        Make(c.Arguments);
        QTest::mouseClick(Find<QPushButton>("btOk"), Qt::LeftButton);
        ASSERT_TRUE(AttendListes());
    ASSERT_TRUE(AttendListes());
        ASSERT_NE(Frame->adsAppareils.Current(), nullptr);
        EXPECT_EQ(Frame->adsAppareils.Current()->idappareils(), c.Appareil);
        // The device combo's index follows the dataset's current record.
        EXPECT_EQ(Find<QComboBox>("ComboBox1")->currentIndex(), Frame->adsAppareils.RecNo());
        EXPECT_EQ(!LastGuardUiMessageBoxText().isEmpty(), c.Erreur);
        CloseGuardUiMessageBox();
    }
}

TEST_F(FrameMainTest, AFailedLoginIsToldInWordsWithoutThePasswordAndCanBeTriedAgain)
{
    Make();
    Frame->EditMotdepasse->setText(QStringLiteral("Secret-42"));
    // Stopping the server makes the login request fail at connection level.
    Server->Stop();   // nobody answers any more
    QTest::mouseClick(Find<QPushButton>("btOk"), Qt::LeftButton);
    ASSERT_TRUE(AttendListes());
    EXPECT_EQ(Page()->objectName(), "TabSelectionUtilisateur");
    // The generic connection-failure text is shown on the login page, and the button is enabled
    // again for a retry.
    EXPECT_TRUE(Frame->TextEtatConnexion->text().startsWith(QStringLiteral("La connexion au serveur a échoué")))
        << Frame->TextEtatConnexion->text().toStdString();
    EXPECT_TRUE(Frame->btOk->isEnabled());
    // The password is nowhere the operator or the log can read it.
    for (QLabel* L : Frame->findChildren<QLabel*>())
        EXPECT_FALSE(L->text().contains(QStringLiteral("Secret-42"))) << L->objectName().toStdString();
    EXPECT_FALSE(LastGuardUiMessageBoxText().contains(QStringLiteral("Secret-42")));
    // Every *.log file beside the executable is read whole and searched for the password.
    for (const QString& Fichier : QDir(QCoreApplication::applicationDirPath()).entryList({QStringLiteral("*.log")})) {
        QFile F(QCoreApplication::applicationDirPath() + QLatin1Char('/') + Fichier);
        ASSERT_TRUE(F.open(QIODevice::ReadOnly));
        EXPECT_FALSE(F.readAll().contains("Secret-42")) << Fichier.toStdString();
    }

    // The server is back: the same button works.
    Server = std::make_unique<dravo::testserver::TestServer>();
    Server->Start("127.0.0.1", 0);
    TDravoConnexion::SetAdresseImposee(Server->BaseUrl() + QStringLiteral("/dravobase"));
    Frame->EditMotdepasse->setText(CompteDemo());
    QTest::mouseClick(Find<QPushButton>("btOk"), Qt::LeftButton);
    ASSERT_TRUE(AttendListes());
    EXPECT_EQ(Page()->objectName(), "TabSelectionExpediteur");
}

TEST_F(FrameMainTest, AFailedLoginNamesWhatFailed)
{
    // A small body that expands past every limit ("deflate" coding).
    const QByteArray Bombe = qCompress(QByteArray(24 * 1024 * 1024, '\0'), 9).mid(4);
    // Builds a complete HTTP response with the extra headers, an exact Content-Length and a closed
    // connection, so the client reads the whole body.
    const auto Reponse = [](const std::string& AEntetes, const QByteArray& ACorps) {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + AEntetes
               + "Content-Length: " + std::to_string(ACorps.size()) + "\r\nConnection: close\r\n\r\n"
               + ACorps.toStdString();
    };
    const struct {
        const char* Cas;
        int Statut;               // a status fault of the test server (0: none)
        std::string Pair;         // else what a peer answers
        const char* Attendu;
    } Cas[] = {
        {"the server fails", 500, {}, "Le serveur a rencontré une erreur (500)"},
        {"the server is unavailable", 503, {}, "Le serveur a rencontré une erreur (503)"},
        {"an answer too large for the client", 0,
         "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 4294967296\r\nConnection: close\r\n\r\n",
         "La réponse du serveur est trop grande pour être lue."},
        {"a compressed bomb", 0, Reponse("Content-Encoding: deflate\r\n", Bombe),
         "La réponse du serveur n'a pas pu être décodée"},
    };
    Make();
    for (const auto& c : Cas) {
        SCOPED_TRACE(c.Cas);
        std::unique_ptr<TLoopbackPeer> Pair;
        if (c.Statut > 0) {
            dravo::testserver::Fault F;
            F.Operation = QStringLiteral("utilisateurs");
            F.Kind = dravo::testserver::FaultKind::Status;
            F.Status = c.Statut;
            F.Count = 1;
            Server->AddFault(F);
            TDravoConnexion::SetAdresseImposee(Server->BaseUrl() + QStringLiteral("/dravobase"));
        } else {
            // The peer sends the case's bytes on each connection. The lambda captures c by
            // reference, which is valid because the peer lives only for this iteration.
            Pair = std::make_unique<TLoopbackPeer>([&c](TLoopbackPeer::TConnection& C) { C.Send(c.Pair); });
            TDravoConnexion::SetAdresseImposee(Pair->BaseUri());
        }
        // Releases the shared connection so the next click connects to the address just imposed
        // instead of reusing the previous one.
        LibereConnexionPartagee();
        QTest::mouseClick(Find<QPushButton>("btOk"), Qt::LeftButton);
        ASSERT_TRUE(AttendListes(30000));
        const QString Texte = Frame->TextEtatConnexion->text();
        EXPECT_TRUE(Texte.startsWith(QString::fromUtf8(c.Attendu))) << Texte.toStdString();
        // The named cause replaces both generic connection texts, so the operator sees what failed
        // rather than a network hint.
        EXPECT_FALSE(Texte.contains(QStringLiteral("connexion au serveur a échoué"))) << Texte.toStdString();
        EXPECT_FALSE(Texte.contains(QStringLiteral("Vérifiez la connexion"))) << Texte.toStdString();
        EXPECT_TRUE(Frame->btOk->isEnabled());
        EXPECT_EQ(Page()->objectName(), "TabSelectionUtilisateur");
    }
    // Points the connection back at the test server once the loopback peers are gone.
    TDravoConnexion::SetAdresseImposee(Server->BaseUrl() + QStringLiteral("/dravobase"));
}

TEST_F(FrameMainTest, TheLoginWaitsForASlowServerWithoutFreezingTheWindow)
{
    Make();
    dravo::testserver::Fault F;
    F.Operation = QStringLiteral("utilisateurs");
    F.Kind = dravo::testserver::FaultKind::Delay;
    F.DelayMs = 1500;
    F.Count = 1;
    Server->AddFault(F);
    int Tics = 0;
    QTimer Tic;
    // A zero-interval timer fires on each pass of the event loop, so Tics counts how often the
    // window's loop ran during the wait.
    Tic.setInterval(0);
    QObject::connect(&Tic, &QTimer::timeout, [&] { ++Tics; });
    QTest::mouseClick(Find<QPushButton>("btOk"), Qt::LeftButton);
    // Started after the click, which returns before the reply; the checks below see the waiting
    // state.
    Tic.start();
    // Waiting, and saying so; the window goes on meanwhile.
    EXPECT_FALSE(Frame->btOk->isEnabled());
    EXPECT_EQ(Frame->TextEtatConnexion->text(), QStringLiteral("Connexion en cours..."));
    EXPECT_EQ(Page()->objectName(), "TabSelectionUtilisateur");
    ASSERT_TRUE(AttendListes());
    // The window's timers ran all along the server's 1.5 s (a login made on
    // the UI thread would have held them for all of it).
    EXPECT_GT(Tics, 10 / KLenteurSanitizer);
    EXPECT_EQ(Page()->objectName(), "TabSelectionExpediteur");
    EXPECT_TRUE(Frame->btOk->isEnabled());
}

TEST_F(FrameMainTest, AFailedListCanBeAskedForAgain)
{
    Make();
    // The SDIS list fails once.
    dravo::testserver::Fault F;
    F.Operation = QStringLiteral("sdis");
    F.Kind = dravo::testserver::FaultKind::Status;
    F.Status = 503;
    F.Count = 1;
    Server->AddFault(F);
    QTest::mouseClick(Find<QPushButton>("btOk"), Qt::LeftButton);
    ASSERT_TRUE(AttendListes());
    EXPECT_EQ(Find<QComboBox>("cbSdis")->count(), 0);
    EXPECT_FALSE(Frame->btChargerInfos->isEnabled());
    // isVisibleTo the frame checks the button's own visibility whether or not the frame is on
    // screen.
    EXPECT_TRUE(Frame->btReessayer->isVisibleTo(Frame.get()));
    EXPECT_TRUE(Frame->TextEtatListes->text().startsWith(QStringLiteral("La liste des SDIS n'a pas pu être lue")));
    EXPECT_FALSE(Frame->TextEtatListes->text().contains(QStringLiteral("http")));
    QTest::mouseClick(Frame->btReessayer, Qt::LeftButton);
    ASSERT_TRUE(AttendListes());
    EXPECT_EQ(Find<QComboBox>("cbSdis")->count(), 2);
    EXPECT_EQ(Find<QComboBox>("ComboBox1")->count(), 2);
    EXPECT_FALSE(Frame->btReessayer->isVisibleTo(Frame.get()));
    EXPECT_TRUE(Frame->btChargerInfos->isEnabled());

    // The devices of the other SDIS fail once; picking it again asks again.
    F.Operation = QStringLiteral("appareils");
    F.Status = 500;
    Server->AddFault(F);
    Find<QComboBox>("cbSdis")->setCurrentIndex(1);
    ASSERT_TRUE(AttendListes());
    EXPECT_EQ(Find<QComboBox>("ComboBox1")->count(), 0);
    EXPECT_TRUE(Frame->btReessayer->isVisibleTo(Frame.get()));
    EXPECT_FALSE(Frame->btChargerInfos->isEnabled());
    // Emitting activated on the already current index repeats a user's pick of the same SDIS,
    // which changes no index and so starts no reload by itself.
    emit Find<QComboBox>("cbSdis")->activated(1);
    ASSERT_TRUE(AttendListes());
    EXPECT_EQ(Find<QComboBox>("ComboBox1")->count(), 6);
    EXPECT_TRUE(Frame->btChargerInfos->isEnabled());
    EXPECT_FALSE(Frame->btReessayer->isVisibleTo(Frame.get()));

    // They fail again; the list of SDIS opened and closed on the same one
    // (as a screen reader picks it, without the combo's activation) asks
    // again, once.
    Server->AddFault(F);
    // Calling the scroll handler directly reloads the devices and uses up the new fault, so the
    // list is in its failed state again.
    Frame->adsSDISAfterScroll();
    ASSERT_TRUE(AttendListes());
    ASSERT_TRUE(Frame->btReessayer->isVisibleTo(Frame.get()));
    // Counts every logged request whose target names the devices set, ignoring case.
    const auto Demandes = [&] {
        int N = 0;
        for (const auto& E : Server->Log())
            N += E.Target.contains(QStringLiteral("/appareils"), Qt::CaseInsensitive);
        return N;
    };
    const int Avant = Demandes();
    auto* Sdis = Find<QComboBox>("cbSdis");
    Sdis->showPopup();
    ASSERT_TRUE(WaitUntil([&] { return Sdis->view()->isVisible(); }));
    Sdis->hidePopup();
    // Opening and closing the popup on the same item must send exactly one new devices request.
    ASSERT_TRUE(WaitUntil([&] { return Demandes() == Avant + 1; })) << Demandes() - Avant;
    ASSERT_TRUE(AttendListes());
    EXPECT_EQ(Find<QComboBox>("ComboBox1")->count(), 6);
    EXPECT_FALSE(Frame->btReessayer->isVisibleTo(Frame.get()));
    // Pending events run before the last count, so a second request queued by the popup would show
    // up here.
    QCoreApplication::processEvents();
    EXPECT_EQ(Demandes(), Avant + 1);
}

TEST_F(FrameMainTest, NoDeviceNoHandOver)
{
    QJsonArray devices;
    // An empty devices table leaves the device combo empty after login.
    Server->Store().SetTable("appareils", devices);
    Make();
    QTest::mouseClick(Find<QPushButton>("btOk"), Qt::LeftButton);
    ASSERT_TRUE(AttendListes());
    EXPECT_EQ(Find<QComboBox>("ComboBox1")->count(), 0);
    // Without a device there is nothing to hand over, so the load button stays disabled.
    EXPECT_FALSE(Find<QPushButton>("btChargerInfos")->isEnabled());
}

TEST_F(FrameMainTest, LabelsAreTheBuddiesOfTheirFields)
{
    Make();
    QMap<QString, QString> Buddies;
    // Keyed by label text, so two labels with the same text keep only the last buddy found.
    for (QLabel* l : Frame->findChildren<QLabel*>())
        if (l->buddy())
            Buddies[l->text()] = l->buddy()->objectName();
    EXPECT_EQ(Buddies.value("Identifiant"), "EditIdentifiant");
    EXPECT_EQ(Buddies.value("Mot de passe"), "EditMotdepasse");
    EXPECT_EQ(Buddies.value("SDIS"), "cbSdis");
    EXPECT_EQ(Buddies.value("Appareil"), "ComboBox1");
}
