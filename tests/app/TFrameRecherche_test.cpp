// The commune and lieu-dit search overlays against the test server: what
// they send, what they list, how they answer and when they go.
#include "Contraste.h"
#include "TDbMemTable.h"
#include "TDravoConnexion.h"
#include "TFrameRechercheCommune.h"
#include "TFrameRechercheLieuxDits.h"
#include "TModStyleDravo.h"
#include "TestServer.h"
#include "TestSupport.h"
#include "UiGuard.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <tuple>

using dravo::testserver::Fault;
using dravo::testserver::FaultKind;

namespace {

using TReponse = std::tuple<double, double, bool>;

// Each test gets its own test server on a port the system picks, a connexion address imposed to
// point at it, and a shown 1000 by 700 owner widget the overlays are built in; every answer an
// overlay gives lands in Reponses.
class FrameRechercheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CreateModStyleDravo();
        Server = std::make_unique<dravo::testserver::TestServer>();
        // Port 0 leaves the choice of a free port to the system, so BaseUrl, read after Start,
        // carries the port actually bound.
        Server->Start("127.0.0.1", 0);
        // Every overlay query goes to the test server's /dravobase path; TearDown sets an empty
        // address again so no later test inherits this one.
        TDravoConnexion::SetAdresseImposee(Server->BaseUrl() + QStringLiteral("/dravobase"));
        Owner = std::make_unique<QWidget>();
        // The panel widths in ThePanelOnlyNarrows start from this 1000 pixel width, and the
        // overlay is expected to cover exactly this rect.
        Owner->resize(1000, 700);
        Owner->show();
    }
    void TearDown() override
    {
        // The owner goes first, taking its overlays with it, before the address is cleared and the
        // server stopped.
        Owner.reset();
        QTest::qWait(50);   // let a loading task find its overlay gone
        TDravoConnexion::SetAdresseImposee(QString());
        // Stopped last, after the wait above, so a task still running during the wait can still
        // reach the server.
        Server->Stop();
    }

    TProcResult Rappel()
    {
        // The lambda captures this, so it must not outlive the fixture; TearDown destroys the
        // owner, and the overlays with it, first.
        return [this](double ALat, double ALng, bool AChoisi) { Reponses.emplace_back(ALat, ALng, AChoisi); };
    }

    // The raw pointer is only used while the overlay lives; tests that outlast an answer or a
    // cancel hold a QPointer instead.
    TFrameRechercheCommune* Commune() { return TFrameRechercheCommune::RechercheCommunes(Owner.get(), Rappel()); }

    TFrameRechercheLieuxDits* Lieux(const QString& ACode = "30007")
    {
        // The label is the one the overlay's title is expected to end with in
        // LieuxDitsLoadAfterASecondInTheServersOrder.
        return TFrameRechercheLieuxDits::RechercheLieuxDits(Owner.get(), ACode, Rappel(), "30100 Alès");
    }

    // The decoded query texts the server received on the communes set.
    QStringList Requetes() const
    {
        // The expected query strings are compared decoded, so quotes and accents stay readable in
        // the tests.
        QStringList r;
        // Only targets on the communes set count; for example "/dravobase/communes?$filter=..."
        // yields "$filter=...".
        for (const auto& e : Server->Log()) {
            const QString t = QUrl::fromPercentEncoding(e.Target.toUtf8());
            if (t.startsWith("/dravobase/communes?"))
                r << t.mid(QStringLiteral("/dravobase/communes?").size());
        }
        return r;
    }

    // Types AText and commits it; for a commune search, until its answer is
    // shown (the grid takes taps again).
    static void Tape(QLineEdit* AEdit, const QString& AText)
    {
        // Clearing before inserting replaces any earlier text rather than appending to it.
        AEdit->clear();
        AEdit->insert(AText);
        QTest::keyClick(AEdit, Qt::Key_Return);
        // Only a commune overlay has a grid to wait for; for a lieu-dit overlay the loop finds
        // none and Tape returns right after the key.
        for (QWidget* W = AEdit; W; W = W->parentWidget())
            if (auto* Commune = qobject_cast<TFrameRechercheCommune*>(W)) {
                // The grid is disabled while a query runs, so its being enabled again marks the
                // answer as shown; processEvents then lets queued updates land.
                EXPECT_TRUE(WaitUntil([Commune] { return Commune->StringGrid1->isEnabled(); }, 10000));
                QCoreApplication::processEvents();
                break;
            }
    }

    static bool Charge(TFrameRechercheLieuxDits* AFrame)
    {
        // Both conditions are needed: Timer2 delays the load, and the indicator is still enabled
        // while the loading task runs.
        return WaitUntil([AFrame] { return !AFrame->Timer2->isActive() && !AFrame->AniIndicator1->Enabled(); }, 10000);
    }

    std::unique_ptr<dravo::testserver::TestServer> Server;
    std::unique_ptr<QWidget> Owner;
    std::vector<TReponse> Reponses;
};

} // namespace

TEST_F(FrameRechercheTest, CommuneSearchSendsTheFilterAndListsTheRows)
{
    // The added row has a quote in its name, for the quoting case below.
    QJsonArray communes = Server->Store().Table("communes");
    communes.append(QJsonObject{{"codeinsee", "66091"}, {"nom_commune", "L'Hospitalet"}, {"code_postaux", "66000"},
                                {"latitude", 42.7}, {"longitude", 2.9}, {"numero_departement", "30"}});
    Server->Store().SetTable("communes", communes);

    // A new overlay gets the keyboard focus in its edit and fills the whole owner.
    auto* f = Commune();
    EXPECT_EQ(f->Text1->text(), "Recherche commune");
    EXPECT_EQ(f->window()->focusWidget(), f->Edit1);
    EXPECT_EQ(f->geometry(), Owner->rect());

    const struct {
        const char* Tape;
        const char* Requete;   // null: nothing sent
        QStringList Noms;
    } Cas[] = {
        {"Nim", "$filter=contains(nom_commune,'Nim')&orderby=numero_departement", {}},
        {"Saint", "$filter=contains(nom_commune,'Saint')&orderby=numero_departement",
         {"Saint-Martin-de-Valgalgues", "Saint-Privat-des-Vieux", "Saint-Hilaire-de-Brethmas",
          "Saint-Christol-lez-Alès"}},
        // A quote is doubled: the text stays one literal and is found.
        {"L'Hosp", "$filter=contains(nom_commune,'L''Hosp')&orderby=numero_departement", {"L'Hospitalet"}},
        {"", nullptr, {}},
    };
    // The log is cleared per case so Requetes sees only that case's query.
    for (const auto& c : Cas) {
        SCOPED_TRACE(c.Tape);
        Server->ClearLog();
        Tape(f->Edit1, QString::fromUtf8(c.Tape));
        // Committing an empty text sends no query at all.
        EXPECT_EQ(Requetes(), c.Requete ? QStringList{QString::fromUtf8(c.Requete)} : QStringList());
        QStringList noms;
        // Column 1 holds the name, as the header check below confirms.
        for (int i = 0; i < f->StringGrid1->rowCount(); ++i)
            noms << f->StringGrid1->item(i, 1)->text();
        EXPECT_EQ(noms, c.Noms);
        // The dataset behind the grid has exactly as many records as the grid shows.
        EXPECT_EQ(f->adsCommunes.RecordCount(), c.Noms.size());
        EXPECT_EQ(LastGuardUiMessageBox(), nullptr);
    }
    EXPECT_EQ(f->StringGrid1->horizontalHeaderItem(0)->text(), "Code postal");
    EXPECT_EQ(f->StringGrid1->horizontalHeaderItem(1)->text(), "Nom");
    // Listing results never answers the caller.
    EXPECT_TRUE(Reponses.empty());
}

TEST_F(FrameRechercheTest, CommuneChoiceAnswersOnceAndTheOverlayGoesASecondLater)
{
    auto* f = Commune();
    // The overlay deletes itself after answering, so only the QPointer can tell when it is gone.
    const QPointer<TFrameRechercheCommune> p(f);

    // Nothing to choose in an empty grid: no answer, the overlay stays.
    QTest::mouseClick(f->btValidePhoto, Qt::LeftButton);
    EXPECT_TRUE(Reponses.empty());
    // With nothing chosen, the closing timer has not started either.
    EXPECT_FALSE(f->Timer1->isActive());

    Tape(f->Edit1, "Saint");
    ASSERT_EQ(f->StringGrid1->rowCount(), 4);
    QTest::qWait(1);   // the panel's layout
    const QRect cellule = f->StringGrid1->visualItemRect(f->StringGrid1->item(1, 1));
    // A double click: press, release, then the second press.
    QTest::mouseClick(f->StringGrid1->viewport(), Qt::LeftButton, {}, cellule.center());
    QTest::mouseDClick(f->StringGrid1->viewport(), Qt::LeftButton, {}, cellule.center());
    ASSERT_EQ(Reponses.size(), 1u);
    EXPECT_EQ(Reponses[0], TReponse(44.148, 4.135, true));   // Saint-Privat-des-Vieux

    // Further clicks do not answer again.
    QTest::mouseClick(f->btValidePhoto, Qt::LeftButton);
    QTest::mouseClick(f->Button2, Qt::LeftButton);
    // Calling the slots directly, not only through the buttons, shows the single answer holds on
    // every path.
    f->btValidePhotoClick();
    f->Button2Click();
    EXPECT_EQ(Reponses.size(), 1u);

    // It goes when its one-second timer fires, not before.
    EXPECT_FALSE(p.isNull());
    EXPECT_TRUE(f->Timer1->isActive());
    EXPECT_EQ(f->Timer1->interval(), 1000);
    // The spy starts after the answer, so a count of one shows the timer fired exactly once before
    // the overlay went.
    QSignalSpy tic(f->Timer1, &QTimer::timeout);
    // The 3000 ms bound leaves margin over the 1000 ms interval.
    EXPECT_TRUE(WaitUntil([&] { return p.isNull(); }, 3000));
    EXPECT_EQ(tic.count(), 1);
}

TEST_F(FrameRechercheTest, CancelAnswersZeroZeroFalse)
{
    const struct {
        const char* Overlay;
    } Cas[] = {{"commune"}, {"lieux-dits"}};
    for (const auto& c : Cas) {
        SCOPED_TRACE(c.Overlay);
        Reponses.clear();
        // Timer1 belongs to the common TFrameRecherche type, so one QPointer type serves both
        // overlays.
        QPointer<TFrameRecherche> p;
        QPushButton* annule = nullptr;
        if (QByteArray(c.Overlay) == "commune") {
            auto* f = Commune();
            p = f;
            annule = f->Button2;
        } else {
            auto* f = Lieux();
            p = f;
            annule = f->Button2;
        }
        QTest::mouseClick(annule, Qt::LeftButton);
        // The second click shows cancelling, like choosing, answers only once.
        QTest::mouseClick(annule, Qt::LeftButton);
        ASSERT_EQ(Reponses.size(), 1u);
        EXPECT_EQ(Reponses[0], TReponse(0.0, 0.0, false));
        EXPECT_TRUE(p->Timer1->isActive());
        EXPECT_EQ(p->Timer1->interval(), 1000);
        // Cancelling also closes through the one-second timer.
        EXPECT_TRUE(WaitUntil([&] { return p.isNull(); }, 2000));
    }
}

TEST_F(FrameRechercheTest, ThePanelOnlyNarrows)
{
    auto* f = Commune();
    QTest::qWait(1);
    // The panel starts at 484 by 402 in the 1000 pixel owner.
    EXPECT_EQ(f->LayoutRecherche->size(), QSize(484, 402));
    const struct {
        int Largeur;
        int Panneau;
    } Cas[] = {{800, 484}, {600, 480}, {500, 400}, {1000, 400}, {605, 400}};
    for (const auto& c : Cas) {
        SCOPED_TRACE(c.Largeur);
        Owner->resize(c.Largeur, 700);
        QTest::qWait(1);
        EXPECT_EQ(f->width(), c.Largeur);
        EXPECT_EQ(f->LayoutRecherche->width(), c.Panneau);
        // Centres are integers, so one pixel of rounding is allowed.
        EXPECT_LE(std::abs(f->LayoutRecherche->geometry().center().x() - f->rect().center().x()), 1);
    }
}

TEST_F(FrameRechercheTest, ASlowCommuneSearchLeavesTheWindowFreeAndTheLastTextWins)
{
    auto* f = Commune();
    // Only the first communes request, Count 1, is held back 800 ms; the second one answers at
    // once.
    Fault lent;
    lent.Operation = "communes";
    lent.Kind = FaultKind::Delay;
    lent.DelayMs = 800;
    lent.Count = 1;
    Server->AddFault(lent);
    // Committed: the window is free at once, the grid waits for the answer.
    f->Edit1->insert("Alès");
    QTest::keyClick(f->Edit1, Qt::Key_Return);
    // The grid is disabled straight after Return, before any answer, while the window itself stays
    // usable.
    EXPECT_FALSE(f->StringGrid1->isEnabled());
    // Another text committed meanwhile is the one shown.
    f->Edit1->clear();
    f->Edit1->insert("Saint-Privat");
    QTest::keyClick(f->Edit1, Qt::Key_Return);
    // Waiting for rows as well as the enabled grid keeps the check from passing before the second
    // answer is drawn.
    ASSERT_TRUE(WaitUntil([&] { return f->StringGrid1->isEnabled() && f->StringGrid1->rowCount() > 0; }, 10000));
    QCoreApplication::processEvents();
    // One row only: the held-back answer for "Alès", arriving later, is not shown.
    ASSERT_EQ(f->StringGrid1->rowCount(), 1);
    EXPECT_EQ(f->StringGrid1->item(0, 1)->text(), "Saint-Privat-des-Vieux");
}

TEST_F(FrameRechercheTest, AFailedCommuneQueryIsShownAndTheOverlayStaysUsable)
{
    auto* f = Commune();
    Fault faute;
    faute.Operation = "communes";
    // One failing status, then the server answers normally again.
    faute.Kind = FaultKind::Status;
    faute.Count = 1;
    Server->AddFault(faute);
    Tape(f->Edit1, "Alès");
    // The failure is reported in a message box that is visible at once; it is closed before the
    // next search.
    ASSERT_NE(LastGuardUiMessageBox(), nullptr);
    EXPECT_TRUE(LastGuardUiMessageBox()->isVisible());
    LastGuardUiMessageBox()->close();
    EXPECT_EQ(f->StringGrid1->rowCount(), 0);
    // After the failure the grid is empty and the dataset is left inactive.
    EXPECT_FALSE(f->adsCommunes.Active());

    Tape(f->Edit1, "Alès");
    EXPECT_EQ(f->StringGrid1->rowCount(), 2);   // Alès, Saint-Christol-lez-Alès
}

TEST_F(FrameRechercheTest, LieuxDitsLoadAfterASecondInTheServersOrder)
{
    auto* f = Lieux();
    EXPECT_EQ(f->Text1->text(), "Recherche lieux dits commune 30100 Alès");
    // Straight after creation the delay timer runs and the table is already open with its six
    // fields, though nothing is loaded yet.
    EXPECT_TRUE(f->Timer2->isActive());
    EXPECT_TRUE(f->TableLieuxDits->Active());
    EXPECT_EQ(f->TableLieuxDits->FieldNames(),
              (QStringList{"idtoponymie", "lat", "lng", "idnaturetopo", "graphie", "naturetopo"}));
    ASSERT_TRUE(Charge(f));
    // The indicator is hidden once loading ends.
    EXPECT_FALSE(f->AniIndicator1->isVisible());

    // The server lists them by name; the table and the list keep that order.
    const QStringList attendus{"Clavières", "Les Prés Saint-Jean", "Rochebelle", "Tamaris"};
    QStringList noms, details;
    for (int i = 0; i < f->ListView1->count(); ++i) {
        noms << f->ListView1->item(i)->text();
        // Each list item carries its nature name under Qt::UserRole + 1.
        details << f->ListView1->item(i)->data(Qt::UserRole + 1).toString();
    }
    EXPECT_EQ(noms, attendus);
    EXPECT_EQ(details, QStringList(4, "Quartier"));
    f->TableLieuxDits->First();
    QStringList table;
    // Walking the table from First to Eof gives its record order, which must match the list.
    for (; !f->TableLieuxDits->Eof(); f->TableLieuxDits->Next())
        table << f->TableLieuxDits->FieldByName("graphie").AsString();
    EXPECT_EQ(table, attendus);

    // The search box narrows the list.
    QTest::keyClicks(f->ListView1Recherche, "roche");
    int visibles = 0;
    for (int i = 0; i < f->ListView1->count(); ++i)
        visibles += f->ListView1->item(i)->isHidden() ? 0 : 1;
    EXPECT_EQ(visibles, 1);
    // Clearing the box shows every item again before the choice.
    f->ListView1Recherche->clear();

    // Choose the third with the Ok button.
    f->ListView1->setCurrentRow(2);
    QTest::mouseClick(f->btOk, Qt::LeftButton);
    ASSERT_EQ(Reponses.size(), 1u);
    EXPECT_EQ(Reponses[0], TReponse(44.1322, 4.0683, true));
    // After answering, the list is disabled and a further item click gives no second answer.
    f->ListView1ItemClick(f->ListView1->item(0));
    EXPECT_EQ(Reponses.size(), 1u);
    EXPECT_FALSE(f->ListView1->isEnabled());
}

TEST_F(FrameRechercheTest, NoLieuDitOrAFailedLoadLeavesNothingToChoose)
{
    const struct {
        const char* Cas;
        const char* Code;
        bool Faute;
    } Cas[] = {{"commune without lieu-dit", "99999", false}, {"failed load", "30007", true}};
    for (const auto& c : Cas) {
        SCOPED_TRACE(c.Cas);
        Reponses.clear();
        // Faults and log are reset at each case, so each case starts with only its own fault.
        Server->ClearFaults();
        Server->ClearLog();
        if (c.Faute) {
            Fault faute;
            faute.Operation = "Lieux_dits";
            faute.Kind = FaultKind::Status;
            Server->AddFault(faute);
        }
        auto* f = Lieux(QString::fromLatin1(c.Code));
        if (c.Faute) {
            // The indicator keeps turning and the list stays frozen and empty.
            ASSERT_TRUE(WaitUntil([&] {
                for (const auto& e : Server->Log())
                    if (e.Target.startsWith("/dravobase/DravoBaseService/Lieux_dits"))
                        return true;
                return false;
            }));
            // The failed task has ended (nothing of it is left to come).
            ASSERT_TRUE(AttendPoolLibre(5000));
            // A failed load leaves the indicator enabled, as during a load.
            EXPECT_TRUE(f->AniIndicator1->Enabled());
            EXPECT_FALSE(f->ListView1->isEnabled());
        } else {
            ASSERT_TRUE(Charge(f));
        }
        EXPECT_EQ(f->ListView1->count(), 0);
        EXPECT_EQ(f->TableLieuxDits->RecordCount(), 0);
        // With no rows, the Ok button answers nothing.
        QTest::mouseClick(f->btOk, Qt::LeftButton);
        EXPECT_TRUE(Reponses.empty());
        // Cancelling still works.
        QTest::mouseClick(f->Button2, Qt::LeftButton);
        // Cancel still gives its single answer.
        EXPECT_EQ(Reponses.size(), 1u);
    }
}

TEST_F(FrameRechercheTest, AnOverlayRemovedWhileLoadingNeverGetsItsRows)
{
    Fault lent;
    lent.Operation = "Lieux_dits";
    lent.DelayMs = 400;
    // The server holds the lieux-dits rows back 400 ms, long enough to remove the overlay first.
    Server->AddFault(lent);
    QPointer<TFrameRechercheLieuxDits> p(Lieux());
    // Removed while the server holds its rows back.
    ASSERT_TRUE(WaitUntil([&] { return Server->Delayed() == 1; }, 3000));
    // Deleting through the QPointer also nulls it.
    delete p.data();
    // The task ends and its rows, sent all the same, find no overlay.
    ASSERT_TRUE(AttendPoolLibre(5000));
    QCoreApplication::processEvents();
    bool envoyees = false;
    for (const auto& e : Server->Log())
        envoyees = envoyees || (e.Target.startsWith("/dravobase/DravoBaseService/Lieux_dits") && e.Status == 200);
    EXPECT_TRUE(envoyees);
    // No lieu-dit overlay is left under the owner.
    EXPECT_EQ(Owner->findChild<TFrameRechercheLieuxDits*>(), nullptr);
}

TEST_F(FrameRechercheTest, ARowWithoutAPositionIsGreyedAndCannotBeChosen)
{
    // A commune and two lieux-dits the server gives without a latitude or a
    // longitude, before and after rows that have one.
    QJsonArray communes = Server->Store().Table("communes");
    // This commune has no latitude or longitude key at all, while the next one has a null
    // latitude; both count as having no position.
    communes.prepend(QJsonObject{{"codeinsee", "30998"}, {"nom_commune", "Saint-Ailleurs"}, {"code_postaux", "30998"},
                                 {"numero_departement", "30"}});
    communes.append(QJsonObject{{"codeinsee", "30999"}, {"nom_commune", "Saint-Nulle-Part"}, {"code_postaux", "30999"},
                                {"latitude", QJsonValue::Null}, {"longitude", 4.1}, {"numero_departement", "30"}});
    Server->Store().SetTable("communes", communes);
    QJsonArray lieux = Server->Store().Table("lieux_dits");
    // As with the communes: one lieu-dit without either key, one with a null longitude.
    lieux.append(QJsonObject{{"idtoponymie", 98}, {"codeinsee", "30007"}, {"graphie", "Aven perdu"},
                             {"idnaturetopo", 2}, {"naturetopo", "Lieu-dit habité"}});
    lieux.append(QJsonObject{{"idtoponymie", 99}, {"codeinsee", "30007"}, {"graphie", "Bois sans longitude"},
                             {"lat", 44.13}, {"lng", QJsonValue::Null}, {"idnaturetopo", 2},
                             {"naturetopo", "Lieu-dit habité"}});
    Server->Store().SetTable("lieux_dits", lieux);

    // Commune search: the rows without a position are listed, greyed; the
    // first row that has one is the current row.
    auto* c = Commune();
    Tape(c->Edit1, "Saint");
    // Six rows: the four "Saint" communes and the two added ones.
    ASSERT_EQ(c->StringGrid1->rowCount(), 6);
    // A cell counts as choosable only when it is both enabled and selectable.
    const auto choisissable = [](const QTableWidgetItem* AItem) {
        return AItem->flags().testFlag(Qt::ItemIsEnabled) && AItem->flags().testFlag(Qt::ItemIsSelectable);
    };
    for (int i = 0; i < 6; ++i) {
        const QString nom = c->StringGrid1->item(i, 1)->text();
        SCOPED_TRACE(nom.toStdString());
        const bool sansPosition = nom == "Saint-Ailleurs" || nom == "Saint-Nulle-Part";
        EXPECT_EQ(choisissable(c->StringGrid1->item(i, 0)), !sansPosition);
        EXPECT_EQ(choisissable(c->StringGrid1->item(i, 1)), !sansPosition);
    }
    EXPECT_EQ(c->StringGrid1->item(0, 1)->text(), "Saint-Ailleurs");
    // Row 0 has no position, so the grid's current row and the dataset's record skip to row 1.
    EXPECT_EQ(c->adsCommunes.RecNo(), 1);
    EXPECT_EQ(c->StringGrid1->currentRow(), 1);
    // Neither a double click nor the Ok button chooses them.
    for (int ligne : {0, 5}) {
        QTest::qWait(1);
        const QRect cellule = c->StringGrid1->visualItemRect(c->StringGrid1->item(ligne, 1));
        QTest::mouseDClick(c->StringGrid1->viewport(), Qt::LeftButton, {}, cellule.center());
        // Here the slot takes the column, 1, before the row.
        c->StringGrid1CellDblClick(1, ligne);
        c->btValidePhotoClick();
        EXPECT_TRUE(Reponses.empty()) << ligne;
        // The overlay's own answered state also stays false.
        EXPECT_FALSE(c->Repondu());
    }
    // Beside the test program unless told otherwise.
    const QString dossier = qEnvironmentVariable("DRAVO_GRAB_DIR", QCoreApplication::applicationDirPath());
    // The screenshot is saved for a look by eye; a failed save fails the test.
    ASSERT_TRUE(Owner->grab().save(dossier + "/recherche_commune_sans_position.png"));
    // The cancel answers (0, 0, false), hence the clear before the lieu-dit part.
    QTest::mouseClick(c->Button2, Qt::LeftButton);
    Reponses.clear();

    // Lieu-dit search: the same.
    auto* l = Lieux();
    ASSERT_TRUE(Charge(l));
    // Six items: the four lieux-dits of 30007 and the two added ones.
    ASSERT_EQ(l->ListView1->count(), 6);
    // Sorted by name, "Aven perdu" comes first, though it has no position.
    ASSERT_EQ(l->ListView1->item(0)->text(), "Aven perdu");
    for (int i = 0; i < l->ListView1->count(); ++i) {
        QListWidgetItem* item = l->ListView1->item(i);
        const bool sansPosition = item->text() == "Aven perdu" || item->text() == "Bois sans longitude";
        // In the list, only the enabled flag is checked.
        EXPECT_EQ(item->flags().testFlag(Qt::ItemIsEnabled), !sansPosition) << item->text().toStdString();
    }
    // Listed by name: the first row that can be chosen is the current one.
    ASSERT_NE(l->ListView1->currentItem(), nullptr);
    EXPECT_EQ(l->ListView1->currentItem()->text(), "Clavières");
    // The table's current record follows the list's current item.
    EXPECT_EQ(l->TableLieuxDits->FieldByName("graphie").AsString(), "Clavières");
    for (const char* nom : {"Aven perdu", "Bois sans longitude"}) {
        // An item is tried by click, by the click slot, and by making it current and pressing Ok.
        QListWidgetItem* item = l->ListView1->findItems(nom, Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr) << nom;
        QTest::mouseClick(l->ListView1->viewport(), Qt::LeftButton, {}, l->ListView1->visualItemRect(item).center());
        l->ListView1ItemClick(item);
        l->ListView1->setCurrentItem(item);
        QTest::mouseClick(l->btOk, Qt::LeftButton);
        EXPECT_TRUE(Reponses.empty()) << nom;
    }
    ASSERT_TRUE(Owner->grab().save(dossier + "/recherche_lieux_dits_sans_position.png"));
    // A lieu-dit with a position is still chosen.
    QListWidgetItem* clavieres = l->ListView1->findItems("Clavières", Qt::MatchExactly).value(0);
    ASSERT_NE(clavieres, nullptr);
    // A single click on an enabled item answers at once.
    QTest::mouseClick(l->ListView1->viewport(), Qt::LeftButton, {}, l->ListView1->visualItemRect(clavieres).center());
    ASSERT_EQ(Reponses.size(), 1u);
    EXPECT_EQ(Reponses[0], TReponse(44.139, 4.093, true));
}

TEST_F(FrameRechercheTest, AScreenReaderHearsWhatEachButtonDoesAndTheResultsName)
{
    // A widget without an accessible interface yields an empty name, which then fails the
    // comparison.
    const auto Nom = [](QWidget* AWidget) {
        QAccessibleInterface* I = QAccessible::queryAccessibleInterface(AWidget);
        return I ? I->text(QAccessible::Name) : QString();
    };
    auto* c = Commune();
    // Both overlays sit on the owner at once; their accessible names are read side by side.
    auto* l = Lieux();
    const struct {
        const char* Quoi;
        QWidget* Widget;
        const char* Lu;
    } Cas[] = {
        {"commune: validating button", c->btValidePhoto, "Choisir la commune"},
        {"commune: cancelling button", c->Button2, "Annuler la recherche"},
        {"commune: results", c->StringGrid1, "Communes trouvées"},
        {"lieu-dit: validating button", l->btOk, "Choisir le lieu-dit"},
        {"lieu-dit: cancelling button", l->Button2, "Annuler la recherche"},
        {"lieu-dit: results", l->ListView1, "Lieux-dits"},
    };
    for (const auto& C : Cas) {
        SCOPED_TRACE(C.Quoi);
        EXPECT_EQ(Nom(C.Widget), QString::fromUtf8(C.Lu));
    }
    // The buttons still show "Ok".
    for (QPushButton* B : {c->btValidePhoto, c->Button2, l->btOk, l->Button2})
        EXPECT_EQ(B->text(), "Ok");
}

// ---- From the keyboard -----------------------------------------------------------------

// Readable failure messages for texts.
inline void PrintTo(const QString& AText, std::ostream* AOs)
{
    *AOs << '"' << AText.toStdString() << '"';
}

namespace {

// The widget that has the keyboard focus, named for messages.
QString Focus()
{
    QWidget* W = QApplication::focusWidget();
    // "(none)" keeps a failing focus comparison readable when no widget has the focus.
    return W ? W->objectName() : QStringLiteral("(none)");
}
// One key to the widget that has the focus, as the operator presses it.
void Touche(int AKey, Qt::KeyboardModifiers AMods = Qt::NoModifier)
{
    QWidget* W = QApplication::focusWidget();
    // An ASSERT in this helper returns only from Touche; the test goes on unless it checks
    // HasFatalFailure.
    ASSERT_NE(W, nullptr);
    QTest::keyClick(W, Qt::Key(AKey), AMods);
    // Events are processed after each key so focus changes have landed before the next check.
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(FrameRechercheTest, TheKeyboardAloneSearchesChoosesAndCancelsWithTheFocusKeptInTheOverlay)
{
    // The map button the operator opened the search from.
    auto* Bouton = new QPushButton(QStringLiteral("Rechercher"), Owner.get());
    Bouton->setObjectName(QStringLiteral("Ouvreur"));
    Bouton->show();
    // Keyboard focus needs an active window, so activation is awaited before focusing the opener.
    Owner->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Owner.get()));
    Bouton->setFocus();

    // Commune: the edit has the focus; Return searches.
    auto* c = Commune();
    // The new overlay takes the focus from the opener.
    ASSERT_EQ(Focus(), "Edit1");
    c->Edit1->insert(QStringLiteral("Saint"));
    Touche(Qt::Key_Return);
    // The search is complete once the grid is enabled with its four rows.
    ASSERT_TRUE(WaitUntil([c] { return c->StringGrid1->isEnabled() && c->StringGrid1->rowCount() == 4; }, 10000));
    // Tab goes round the overlay's controls, one stop each (the grid is one,
    // its cells are not), never behind the veil; Shift+Tab goes back.
    const QStringList Tour{"StringGrid1", "btValidePhoto", "Button2", "Edit1", "StringGrid1"};
    for (const QString& Attendu : Tour) {
        Touche(Qt::Key_Tab);
        ASSERT_EQ(Focus(), Attendu);
    }
    // From the grid, Shift+Tab goes back to the edit; one Tab then returns to the grid.
    Touche(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(Focus(), "Edit1");
    Touche(Qt::Key_Tab);
    // Arrows move among the rows; Return chooses the current one.
    ASSERT_EQ(Focus(), "StringGrid1");
    // Down moves the current row from 0 to 1, Saint-Privat-des-Vieux.
    Touche(Qt::Key_Down);
    EXPECT_EQ(c->StringGrid1->currentRow(), 1);
    Touche(Qt::Key_Return);
    ASSERT_EQ(Reponses.size(), 1u);
    EXPECT_EQ(Reponses[0], TReponse(44.148, 4.135, true));   // Saint-Privat-des-Vieux
    // Answered: the focus is back on the button, not on what the overlay hides.
    EXPECT_EQ(Focus(), "Ouvreur");

    // Lieu-dit: the search box has the focus; Tab reaches the list once it
    // is loaded, Return chooses.
    Reponses.clear();
    auto* l = Lieux();
    // The search box has the focus before the list has loaded.
    EXPECT_EQ(Focus(), "ListView1Recherche");
    ASSERT_TRUE(Charge(l));
    // Tab is pressed only after the load, when the list is enabled.
    Touche(Qt::Key_Tab);
    ASSERT_EQ(Focus(), "ListView1");
    Touche(Qt::Key_Down);
    // Down makes row 1 current, Les Prés Saint-Jean; the Tab to btOk and back leaves that row
    // current.
    Touche(Qt::Key_Tab);
    EXPECT_EQ(Focus(), "btOk");
    Touche(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(Focus(), "ListView1");
    Touche(Qt::Key_Return);
    ASSERT_EQ(Reponses.size(), 1u);
    EXPECT_EQ(Reponses[0], TReponse(44.117, 4.092, true));   // Les Prés Saint-Jean
    EXPECT_EQ(Focus(), "Ouvreur");

    // Escape cancels, wherever the focus is in the overlay.
    const struct {
        const char* Overlay;
        int Tabs;   // from the first control
    } Cas[] = {{"commune", 0}, {"commune", 2}, {"lieux-dits", 0}, {"lieux-dits", 3}};
    for (const auto& C : Cas) {
        SCOPED_TRACE(std::string(C.Overlay) + ", Tab x" + std::to_string(C.Tabs));
        Reponses.clear();
        // Focus is set back on the opener each time, so the return check below means something.
        Bouton->setFocus();
        if (QByteArray(C.Overlay) == "commune") {
            Commune();
        } else {
            // The lieu-dit overlay is waited for so its Tabs can reach the loaded list.
            ASSERT_TRUE(Charge(Lieux()));
        }
        for (int i = 0; i < C.Tabs; ++i)
            Touche(Qt::Key_Tab);
        Touche(Qt::Key_Escape);
        ASSERT_EQ(Reponses.size(), 1u) << Focus().toStdString();
        EXPECT_EQ(Reponses[0], TReponse(0.0, 0.0, false));
        EXPECT_EQ(Focus(), "Ouvreur");
    }
}

TEST_F(FrameRechercheTest, TheCurrentResultReadsOnTheSelection)
{
    auto* c = Commune();
    Tape(c->Edit1, "Saint");
    ASSERT_EQ(c->StringGrid1->rowCount(), 4);
    c->StringGrid1->setFocus();
    // Row 1, column 0 becomes the current and selected cell, with the grid holding the focus.
    c->StringGrid1->setCurrentCell(1, 0);
    auto* l = Lieux();
    ASSERT_TRUE(Charge(l));
    // In the loaded lieu-dit list, row 1 becomes the current and selected item.
    l->ListView1->setCurrentRow(1);
    QCoreApplication::processEvents();
    const struct {
        const char* Quoi;
        QAbstractItemView* Vue;
        QModelIndex Cellule;
    } Cas[] = {
        {"commune: postal code", c->StringGrid1, c->StringGrid1->model()->index(1, 0)},
        {"commune: name", c->StringGrid1, c->StringGrid1->model()->index(1, 1)},
        {"lieu-dit: name", l->ListView1, l->ListView1->model()->index(1, 0)},
    };
    for (const auto& C : Cas) {
        SCOPED_TRACE(C.Quoi);
        // The cell must really be drawn as selected for the contrast check to be about the
        // selection.
        ASSERT_TRUE(C.Vue->selectionModel()->isSelected(C.Cellule));
        int Encre = 0;
        // 4.5 to 1 is the WCAG AA minimum contrast for normal text.
        EXPECT_GE(ContrasteDeLaCellule(C.Vue, C.Cellule, &Encre), 4.5);
        // The count written through Encre must also be above 5, besides the contrast ratio.
        EXPECT_GT(Encre, 5);
    }
}
