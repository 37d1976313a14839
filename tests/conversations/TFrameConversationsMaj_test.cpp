// The reference-data update of the conversations screen against the test
// application server: the list of tables, the loads, their retries, "Plus
// tard", "Forcer MAJ" and the screen going away while a load retries.
#include "EcranConversationsFixture.h"

#include "TLbiConversation.h"
#include "TListBox.h"
#include "TMasqueJSON.h"
#include "TFrameListeChat.h"

#include <QFrame>
#include <QLabel>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using dravo::testserver::FaultKind;
using FrameConversationsMajTest = EcranConversationsFixture;

const QStringList KLibellesServeur{QStringLiteral("liste des appareils"),  QStringLiteral("Masques de saisie"),
                                   QStringLiteral("Champs de saisie"),     QStringLiteral("Elements de choix"),
                                   QStringLiteral("Pelicandromes"),        QStringLiteral("Messages raccourcis"),
                                   QStringLiteral("zones_interdites ????")};
const QStringList KTables{QStringLiteral("appareils"),     QStringLiteral("masquedesaisie"),
                          QStringLiteral("champssaisie"),  QStringLiteral("elementschoix"),
                          QStringLiteral("pelicans"),      QStringLiteral("messages_raccourcis")};

TEST_F(FrameConversationsMajTest, EmptyCacheListsEveryServerTableButChoixThenLoadsThemInOrder)
{
    Ecran = NouvelEcran();
    Ecran->Go();
    ASSERT_TRUE(WaitUntil([&] { return Ecran->CheckedListBox->count() > 0; }, 15000));
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabMaj);
    EXPECT_EQ(Libelles(*Ecran->CheckedListBox), KLibellesServeur);
    EXPECT_EQ(Ecran->CheckedListBox->item(6)->data(Qt::UserRole).toString(), QStringLiteral("zones_interdites"));
    EXPECT_TRUE(Ecran->btMaj->isEnabled());
    EXPECT_EQ(Ecran->IndexMaj, -1);
    // The screen started without waiting for the stamps.
    EXPECT_TRUE(Ecran->OkDemarre);
    EXPECT_EQ(*DemarragesRefresh, 1);
    Capture(*Ecran, QStringLiteral("ecran-mise-a-jour"));

    Ecran->btMaj->click();
    EXPECT_FALSE(Ecran->btMaj->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return Ecran->ListeMajProc == nullptr; }, 30000));
    EXPECT_EQ(*DemarragesRefresh, 1);
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabListeConversations);
    EXPECT_EQ(Ecran->ListeMajProc, nullptr);

    // Each table: "maj", then "ok", in list order; the unknown one logged and skipped.
    qint64 Avant = -1;
    for (const QString& Id : KTables) {
        const auto Maj = LignesAvec(QStringLiteral("[Message] maj ") + Id);
        const auto Ok = LignesAvec(QStringLiteral("[Message] ok ") + Id);
        ASSERT_EQ(Maj.size(), 1u) << Id.toStdString();
        ASSERT_EQ(Ok.size(), 1u) << Id.toStdString();
        EXPECT_LE(Avant, Maj[0].Ms);
        EXPECT_LE(Maj[0].Ms, Ok[0].Ms);
        Avant = Ok[0].Ms;
        EXPECT_EQ(Tampons(Id), QStringLiteral("égaux")) << Id.toStdString();
    }
    EXPECT_EQ(LignesAvec(QStringLiteral("[Error] Maj zones_interdites inconnue !!!")).size(), 1u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Ecran->CheckedListBox->item(i)->checkState(), i < 6 ? Qt::Checked : Qt::Unchecked) << i;

    // What the server holds for SDIS 30 is in the cache.
    EXPECT_EQ(Compte(QStringLiteral("appareils")), 6);
    EXPECT_EQ(Compte(QStringLiteral("masquedesaisie")), 2);
    EXPECT_GT(Compte(QStringLiteral("champssaisie")), 0);
    EXPECT_GT(Compte(QStringLiteral("elementschoix")), 0);
    EXPECT_EQ(Compte(QStringLiteral("terrains")), 4);
    EXPECT_EQ(Colonne(QStringLiteral("select count(*) from messages_raccourcis where idsdis<>30")),
              QStringList{QStringLiteral("0")});

    // A bubble showing a filled form gets it rendered from the loaded masks.
    TMasqueJSON Formulaire;
    Formulaire.Setidmasquedesaisie(1);
    QString Texte, Data;
    InterfaceMain->InterpreteMasque(Formulaire, Texte, Data, false);
    EXPECT_EQ(Texte, QStringLiteral("Point de situation"));
}

TEST_F(FrameConversationsMajTest, EqualStampsAreNotListedAndANewerServerStampIs)
{
    Ecran = NouvelEcran();
    MetToutAJour(*Ecran);
    Ecran.reset();

    // Same stamps: only the table the client has no loader for is listed again.
    Ecran = NouvelEcran();
    Ecran->Go();
    ASSERT_TRUE(WaitUntil([&] { return Ecran->CheckedListBox->count() > 0; }, 15000));
    EXPECT_EQ(Libelles(*Ecran->CheckedListBox), QStringList{QStringLiteral("zones_interdites ????")});
    Ecran.reset();

    // The server re-stamps the devices: they are listed again.
    Server->Store().SetTable(QStringLiteral("appareils"), Server->Store().Table(QStringLiteral("appareils")),
                             QStringLiteral("appareils"));
    Ecran = NouvelEcran();
    Ecran->Go();
    ASSERT_TRUE(WaitUntil([&] { return Ecran->CheckedListBox->count() > 0; }, 15000));
    EXPECT_EQ(Libelles(*Ecran->CheckedListBox),
              (QStringList{QStringLiteral("liste des appareils"), QStringLiteral("zones_interdites ????")}));
}

TEST_F(FrameConversationsMajTest, StampsRequestRetriesTwiceASecondWhileTheServerIsDownThenRecovers)
{
    Faute(QStringLiteral("MajConversations"), FaultKind::Drop);
    // When the server sees each attempt.
    auto Verrou = std::make_shared<std::mutex>();
    auto Instants = std::make_shared<std::vector<qint64>>();
    auto Horloge = std::make_shared<QElapsedTimer>();
    Horloge->start();
    Server->SetOnRequest([Verrou, Instants, Horloge](const dravo::testserver::RequestLogEntry& AEntree) {
        if (AEntree.Target.contains(QStringLiteral("/MajConversations"))) {
            const std::lock_guard<std::mutex> Garde(*Verrou);
            Instants->push_back(Horloge->elapsed());
        }
    });
    // One attempt per run of requests: Qt's network layer sends a request
    // again at once when its connection was dropped.
    const auto Essais = [&] {
        const std::lock_guard<std::mutex> Garde(*Verrou);
        std::vector<qint64> R;
        for (const qint64 T : *Instants)
            if (R.empty() || T - R.back() > 100)
                R.push_back(T);
        return R;
    };
    Ecran = NouvelEcran();
    Ecran->Go();
    ASSERT_TRUE(WaitUntil([&] { return Essais().size() >= 5; }, 15000));
    Server->SetOnRequest({});
    const std::vector<qint64> Echecs = Essais();
    for (size_t i = 1; i < Echecs.size(); ++i) {
        EXPECT_GE(Echecs[i] - Echecs[i - 1], 450) << i;    // the pause between attempts
        EXPECT_LE(Echecs[i] - Echecs[i - 1], 3000) << i;   // and no longer
    }
    // The first failure in full; the next ones are counted, not each logged.
    EXPECT_EQ(LignesAvec(QStringLiteral("[Error] RechargeMAJ")).size(), 1u);
    EXPECT_EQ(Ecran->CheckedListBox->count(), 0);
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabListeConversations);
    EXPECT_FALSE(Ecran->TamponsRecus());

    Server->ClearFaults();
    ASSERT_TRUE(WaitUntil([&] { return Ecran->CheckedListBox->count() > 0; }, 15000));
    EXPECT_EQ(Libelles(*Ecran->CheckedListBox), KLibellesServeur);
}

// The start while the server refuses its update stamps (503): the screen
// shows and receives meanwhile, the strip says what it waits for, and the
// update page comes with the stamps (after the conversation the operator
// is in).
struct CasTamponsRefuses {
    const char* Nom;
    bool AvecCache;        // a cache of the device, its lists and conversation loaded
    const char* Attente;   // how the strip's sentence begins
};

class TamponsRefusesAuDemarrage : public EcranConversationsFixture,
                                  public ::testing::WithParamInterface<CasTamponsRefuses> {
protected:
    void Refuse(const QString& AOperation)
    {
        dravo::testserver::Fault F;
        F.Operation = AOperation;
        F.Kind = FaultKind::Status;
        F.Status = 503;
        Server->AddFault(F);
    }
};

TEST_P(TamponsRefusesAuDemarrage, TheScreenShowsAndReceivesWhileTheStampsAreRetried)
{
    const CasTamponsRefuses& Cas = GetParam();
    if (Cas.AvecCache) {
        Ecran = NouvelEcran();
        Ecran->SetPauseRefresh(20);
        MetToutAJour(*Ecran);
        ASSERT_TRUE(WaitUntil([&] { return Ecran->lbConversations->Count() == 1; }, 15000));
        Ecran.reset();
        // Nothing of the server's at first: what shows is the cache's.
        Refuse(QStringLiteral("stats_conversations"));
        Refuse(QStringLiteral("Conversations"));
    }
    Refuse(QStringLiteral("MajConversations"));
    Ecran = NouvelEcran();
    Ecran->SetPauseRefresh(20);
    Ecran->Go();
    const QString Attente = QString::fromUtf8(Cas.Attente);
    ASSERT_TRUE(WaitUntil([&] { return Ecran->TextErreur->text().startsWith(Attente); }, 15000))
        << Ecran->TextErreur->text().toStdString();
    EXPECT_TRUE(Ecran->OkDemarre);
    EXPECT_EQ(*DemarragesRefresh, 1);
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabListeConversations);
    if (Cas.AvecCache) {
        ASSERT_TRUE(WaitUntil([&] { return Ecran->lbConversations->Count() == 1; }, 10000));
        Server->ClearFaults();
        Refuse(QStringLiteral("MajConversations"));
    }

    // Another device posts: the polls bring it to the cache and the list.
    const qint32 Id = Server->PostMessage(102, 1, QStringLiteral("Arrivé pendant l'attente"));
    const QString Requete = QStringLiteral("select count(*) from conversation_messages where idconversation_messages=%1").arg(Id);
    ASSERT_TRUE(WaitUntil([&] { return Colonne(Requete) == QStringList{QStringLiteral("1")}; }, 15000));
    ASSERT_TRUE(WaitUntil([&] { return Ecran->lbConversations->Count() == 1; }, 10000));
    // The operator opens the conversation: its bubble shows.
    Ecran->LbiConversationsClick(static_cast<TLbiConversation*>(Ecran->lbConversations->ListItems(0)));
    ASSERT_TRUE(WaitUntil([&] { return Ecran->FrameListeChat->ListeParId.contains(Id); }, 10000));
    // Still no stamps, still tried, still said (a good poll leaves it said).
    EXPECT_TRUE(WaitUntil([&] { return Requetes(QStringLiteral("MajConversations")) >= 2; }, 5000));
    EXPECT_FALSE(Ecran->TamponsRecus());
    EXPECT_TRUE(Ecran->TextErreur->text().startsWith(Attente)) << Ecran->TextErreur->text().toStdString();
    EXPECT_FALSE(Ecran->TextErreur->isHidden());

    // The stamps come while the operator is in the conversation: it stays
    // open, and the update page comes when the operator is back on the list.
    Server->ClearFaults();
    ASSERT_TRUE(WaitUntil([&] { return Ecran->TamponsRecus(); }, 15000));
    EXPECT_TRUE(Ecran->TextErreur->isHidden());
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabMessages);
    Ecran->btRetourListe->click();
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabMaj);
    EXPECT_EQ(Libelles(*Ecran->CheckedListBox).size(), Cas.AvecCache ? 1 : KLibellesServeur.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cas, TamponsRefusesAuDemarrage,
    ::testing::Values(CasTamponsRefuses{"WithACacheOfTheDevice", true, "Les listes du serveur (appareils, masques de "
                                                                        "saisie, messages courts) n'ont pas pu être vérifiées"},
                      CasTamponsRefuses{"WithoutACache", false, "En attente des listes du serveur"}),
    [](const ::testing::TestParamInfo<CasTamponsRefuses>& AInfo) { return std::string(AInfo.param.Nom); });

TEST_F(FrameConversationsMajTest, AFailedDownloadKeepsTheTableAndItsStampUntilTheRetrySucceeds)
{
    Ecran = NouvelEcran();
    MetToutAJour(*Ecran);
    Ecran.reset();
    const int RequetesAvant = Requetes(QStringLiteral("appareils_sdis"));
    const QStringList NomsAvant = Colonne(QStringLiteral("select nom from appareils order by idappareils"));
    const QString TamponAvant = Colonne(QStringLiteral("select dateheure from majlocal where idtable='appareils'")).value(0);

    // The server renames a device and re-stamps the table; its first download fails.
    QJsonArray Appareils = Server->Store().Table(QStringLiteral("appareils"));
    QJsonObject Premier = Appareils[0].toObject();
    Premier[QStringLiteral("nom")] = QStringLiteral("VSAV renommé");
    Appareils[0] = Premier;
    Server->Store().SetTable(QStringLiteral("appareils"), Appareils, QStringLiteral("appareils"));
    Faute(QStringLiteral("appareils_sdis"), FaultKind::Status, 1);

    Ecran = NouvelEcran();
    Ecran->Go();
    ASSERT_TRUE(WaitUntil([&] { return Ecran->CheckedListBox->count() > 0; }, 15000));
    Ecran->btMaj->click();
    ASSERT_TRUE(AttendLigne(QStringLiteral("[Error] appareils "), 15000));
    EXPECT_EQ(Colonne(QStringLiteral("select nom from appareils order by idappareils")), NomsAvant);
    EXPECT_EQ(Colonne(QStringLiteral("select dateheure from majlocal where idtable='appareils'")).value(0), TamponAvant);
    EXPECT_EQ(Ecran->CheckedListBox->item(0)->checkState(), Qt::Unchecked);

    ASSERT_TRUE(WaitUntil([&] { return Ecran->ListeMajProc == nullptr; }, 20000));
    EXPECT_EQ(Requetes(QStringLiteral("appareils_sdis")), RequetesAvant + 2);
    EXPECT_EQ(Colonne(QStringLiteral("select nom from appareils where idappareils=%1").arg(Premier[QStringLiteral("idappareils")].toInt())),
              QStringList{QStringLiteral("VSAV renommé")});
    EXPECT_EQ(Tampons(QStringLiteral("appareils")), QStringLiteral("égaux"));
    EXPECT_NE(Colonne(QStringLiteral("select dateheure from majlocal where idtable='appareils'")).value(0), TamponAvant);
}

TEST_F(FrameConversationsMajTest, LaterWhileAStepRunsStartsTheScreenAndRunsNoFurtherStep)
{
    Faute(QStringLiteral("appareils_sdis"), FaultKind::Delay, 1, 1500);
    Ecran = NouvelEcran();
    Ecran->Go();
    ASSERT_TRUE(WaitUntil([&] { return Ecran->CheckedListBox->count() > 0; }, 15000));
    Ecran->btMaj->click();
    ASSERT_TRUE(AttendLigne(QStringLiteral("[Message] maj appareils")));
    // The store stays free while the table downloads (1.5 s): the screen's
    // own polls and loads, started already, may hold it a moment.
    EXPECT_TRUE(WaitUntil([&] {
        std::unique_lock<std::recursive_mutex> Essai(Ecran->Cache().ProtectionBaseSqlite, std::try_to_lock);
        return Essai.owns_lock();
    }, 1000));
    Ecran->btPlustard->click();
    EXPECT_TRUE(Ecran->OkDemarre);
    EXPECT_EQ(*DemarragesRefresh, 1);
    EXPECT_EQ(Ecran->ListeMajProc, nullptr);
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabListeConversations);

    ASSERT_TRUE(AttendLigne(QStringLiteral("[Message] ok appareils")));
    EXPECT_TRUE(LignesAvec(QStringLiteral("[Message] maj masquedesaisie")).empty());
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabListeConversations);
    EXPECT_EQ(*DemarragesRefresh, 1);
    EXPECT_EQ(Compte(QStringLiteral("appareils")), 6);   // the step that ran is complete
    EXPECT_EQ(Compte(QStringLiteral("masquedesaisie")), 0);
}

TEST_F(FrameConversationsMajTest, ForcedUpdateReloadsEveryTableWhileTheScreenStaysUsable)
{
    Ecran = NouvelEcran();
    MetToutAJour(*Ecran);
    ASSERT_EQ(*DemarragesRefresh, 1);
    const size_t OkAvant = LignesAvec(QStringLiteral("[Message] ok ")).size();

    Faute(QStringLiteral("appareils_sdis"), FaultKind::Delay, 1, 1000);
    QTest::mouseClick(Ecran->Button3, Qt::LeftButton);
    EXPECT_TRUE(Ecran->Popup1->isVisible());
    Ecran->btForcerMaj->click();
    EXPECT_FALSE(Ecran->Popup1->isVisible());
    EXPECT_EQ(Libelles(*Ecran->CheckedListBox), KLibellesServeur);
    EXPECT_FALSE(Ecran->btMaj->isEnabled());
    EXPECT_EQ(Compte(QStringLiteral("majlocal")), 0);

    // During the slow download the UI thread uses the store freely.
    ASSERT_TRUE(WaitUntil([] { return TacheEnCours(QStringLiteral("Maj appareils")); }));
    {
        std::unique_lock<std::recursive_mutex> Essai(Ecran->Cache().ProtectionBaseSqlite, std::try_to_lock);
        EXPECT_TRUE(Essai.owns_lock());
    }
    TMasqueJSON Formulaire;
    Formulaire.Setidmasquedesaisie(2);
    QString Texte, Data;
    Ecran->InterpreteMasque(Formulaire, Texte, Data, true);
    EXPECT_EQ(Texte, QStringLiteral("Demande de moyens"));

    ASSERT_TRUE(WaitUntil([&] { return LignesAvec(QStringLiteral("[Message] ok ")).size() == OkAvant + 6; }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return Ecran->ListeMajProc == nullptr; }));
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabListeConversations);
    EXPECT_EQ(*DemarragesRefresh, 1);
    for (const QString& Id : KTables)
        EXPECT_EQ(Tampons(Id), QStringLiteral("égaux")) << Id.toStdString();
    EXPECT_EQ(Compte(QStringLiteral("appareils")), 6);
}

TEST_F(FrameConversationsMajTest, DestroyingTheScreenEndsALoaderThatRetries)
{
    Faute(QStringLiteral("appareils_sdis"), FaultKind::Status);
    Ecran = NouvelEcran();
    Ecran->Go();
    ASSERT_TRUE(WaitUntil([&] { return Ecran->CheckedListBox->count() > 0; }, 15000));
    Ecran->btMaj->click();
    ASSERT_TRUE(AttendLigne(QStringLiteral("[Error] appareils ")));
    Ecran.reset();
    // The pause before the next attempt is 5 s; the stop wakes it now.
    EXPECT_TRUE(AttendFinDesMaj(2500));
    EXPECT_EQ(Requetes(QStringLiteral("appareils_sdis")), 1);
}

TEST_F(FrameConversationsMajTest, DestroyingTheScreenDuringADownloadStoresNothing)
{
    Faute(QStringLiteral("appareils_sdis"), FaultKind::Delay, 1, 1500);
    Ecran = NouvelEcran();
    Ecran->Go();
    ASSERT_TRUE(WaitUntil([&] { return Ecran->CheckedListBox->count() > 0; }, 15000));
    Ecran->btMaj->click();
    ASSERT_TRUE(AttendLigne(QStringLiteral("/appareils_sdis?")));   // the request has left
    ASSERT_TRUE(WaitUntil([&] { return Server->Delayed() == 1; }, 10000));   // and is held at the server
    Ecran.reset();
    // The task stops waiting for the slow answer at once.
    EXPECT_TRUE(AttendFinDesMaj(1000));
    // The slow answer leaves the server, to nobody.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto Log = Server->Log();
            return std::any_of(Log.begin(), Log.end(),
                               [](const auto& E) { return E.Target.contains(QStringLiteral("/appareils_sdis?")); });
        },
        10000));
    EXPECT_EQ(Compte(QStringLiteral("appareils")), 0);
    EXPECT_EQ(Compte(QStringLiteral("majlocal")), 0);
}

}  // namespace
