// The conversations screen: its cache file, the device check of Go, the start,
// the stop, the list column's width and the small handlers.
#include "EcranConversationsFixture.h"

#include "IInterfaceMain.h"
#include "TDbField.h"
#include "TFrameConversationLbi.h"
#include "TLbiConversation.h"
#include "TListBox.h"
#include "TRqAuto.h"
#include "TRqConversation.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include <algorithm>

namespace {

using FrameConversationsTest = EcranConversationsFixture;

TEST_F(FrameConversationsTest, FirstStartCreatesTheCacheWithEveryStepAndOneInfosRow)
{
    // No cache file exists before the first screen is built.
    ASSERT_FALSE(QFileInfo::exists(CheminCache()));
    Ecran = NouvelEcran(101, 30);
    EXPECT_TRUE(QFileInfo::exists(CheminCache()));
    QStringList Etapes;
    // Expects every version step from 10000 to 10014: 15 rows in order. DatabaseVersion reports
    // the last one.
    for (int v = 10000; v <= 10014; ++v)
        Etapes << QString::number(v);
    EXPECT_EQ(Colonne(QStringLiteral("select noversion from version order by noversion")), Etapes);
    EXPECT_EQ(Ecran->DatabaseVersion(), 10014);
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabMaj);
    // Pages switched in code: no tab list, hidden or not.
    EXPECT_EQ(Ecran->findChild<QTabBar*>(), nullptr);
    // Building the screen sets InterfaceMain to it; destroying it sets InterfaceMain back to null.
    EXPECT_EQ(InterfaceMain, static_cast<IInterfaceMain*>(Ecran.get()));
    // The infos row is written by Go, not by the constructor.
    EXPECT_EQ(Compte(QStringLiteral("infos")), 0);

    Ecran->Go();
    // Go writes one infos row in the background: id 1, then the device and SDIS ids given to
    // NouvelEcran.
    ASSERT_TRUE(WaitUntil([&] { return Compte(QStringLiteral("infos")) == 1; }, 10000));
    EXPECT_EQ(Colonne(QStringLiteral("select idinfos||','||idappareils||','||idsdis from infos")),
              QStringList{QStringLiteral("1,101,30")});
    Ecran.reset();
    EXPECT_EQ(InterfaceMain, nullptr);
}

TEST_F(FrameConversationsTest, ACacheThatCannotBeOpenedLeavesNoScreen)
{
    // Its folder cannot exist: a file stands where the folder's parent goes.
    QFile Fichier(Dossier() + QStringLiteral("fichier"));
    ASSERT_TRUE(Fichier.open(QIODevice::WriteOnly));
    Fichier.close();
    EXPECT_THROW(TFrameConversations(nullptr, Dossier() + QStringLiteral("fichier/dossier/")), std::exception);
    EXPECT_EQ(InterfaceMain, nullptr);
}

// Go on a cache that served device 101 of SDIS 30.
struct CasAppareil {
    const char* Nom;
    int IdAppareil;
    int IdSdis;
    // The ten cached tables are expected empty only in the AnotherDevice case.
    bool Vide;            // the ten cached tables emptied
    const char* Infos;    // the infos row afterwards
};

class GoSurCacheExistant : public EcranConversationsFixture, public ::testing::WithParamInterface<CasAppareil> {};

TEST_P(GoSurCacheExistant, WipesTheCacheOnlyForAnotherDevice)
{
    const CasAppareil& Cas = GetParam();
    // A screen is built and destroyed only to create the cache file and its tables.
    NouvelEcran().reset();   // creates the file
    Execute(QStringLiteral(
        "insert into conversations (idconversation,titre) values (1,'a');"
        "insert into participants (idparticipants,idconversation,nom) values (1,1,'p');"
        "insert into conversation_messages (idconversation_messages,idconversation,message) values (1,1,'m');"
        "insert into messages_raccourcis (idmessages_raccourcis,idsdis,message) values (1,30,'q');"
        "insert into masquedesaisie (idmasquedesaisie,nom) values (1,'m');"
        "insert into champssaisie (idchampssaisie,idmasquedesaisie) values (1,1);"
        "insert into elementschoix (idelementschoix,idchoix) values ('e','c');"
        "insert into terrains (idterrains,codepays) values ('T','FR');"
        "insert into majdistant (idtable,dateheure) values ('appareils','2024-05-02 08:00:00.000');"
        "insert into majlocal (idtable,dateheure) values ('appareils','2024-05-02 08:00:00.000');"
        "insert into appareils (idappareils,nom) values (101,'VSAV');"
        "insert into infos (idinfos,idappareils,idsdis) values (1,101,30);"));

    // The new screen's device and SDIS come from the parameter; the cache was filled for device
    // 101, SDIS 30.
    Ecran = NouvelEcran(Cas.IdAppareil, Cas.IdSdis);
    // The update that follows the device check stores no stamps here, and
    // the polls and loads of the started screen bring nothing.
    for (const char* Operation : {"MajConversations", "stats_conversations", "Conversations", "messages_conversation"})
        Faute(QString::fromLatin1(Operation), dravo::testserver::FaultKind::Drop);
    Ecran->Go();
    // The device check is a task: the update that follows it asks the
    // server for its stamps.
    ASSERT_TRUE(WaitUntil([&] { return Requetes(QStringLiteral("MajConversations")) > 0; }, 10000));

    const QStringList Dix{QStringLiteral("conversation_messages"), QStringLiteral("conversations"),
                          QStringLiteral("majlocal"), QStringLiteral("appareils"),
                          QStringLiteral("masquedesaisie"), QStringLiteral("messages_raccourcis"),
                          QStringLiteral("terrains"), QStringLiteral("participants"),
                          QStringLiteral("elementschoix"), QStringLiteral("majdistant")};
    // Each of the ten tables holds its one row, or none when the cache was wiped.
    for (const QString& Table : Dix)
        EXPECT_EQ(Compte(Table), Cas.Vide ? 0 : 1) << Table.toStdString();
    // champssaisie keeps its row in every case, even when the other ten tables are emptied.
    EXPECT_EQ(Compte(QStringLiteral("champssaisie")), 1);
    // Another device rewrites infos as "1,102,30". Another SDIS on the same device keeps
    // "1,101,30" and wipes nothing.
    EXPECT_EQ(Colonne(QStringLiteral("select idinfos||','||idappareils||','||idsdis from infos")),
              QStringList{QString::fromLatin1(Cas.Infos)});
}

// The last argument names each instance after its Nom field.
INSTANTIATE_TEST_SUITE_P(
    Cas, GoSurCacheExistant,
    ::testing::Values(CasAppareil{"SameDevice", 101, 30, false, "1,101,30"},
                      CasAppareil{"AnotherDevice", 102, 30, true, "1,102,30"},
                      CasAppareil{"SameDeviceAnotherSdis", 101, 99, false, "1,101,30"}),
    [](const ::testing::TestParamInfo<CasAppareil>& AInfo) { return std::string(AInfo.param.Nom); });

TEST_F(FrameConversationsTest, DecidedPermissionStartsAtOnceAndOnlyOnce)
{
    Ecran = NouvelEcran();
    Execute(QStringLiteral("insert into messages_raccourcis (idmessages_raccourcis,idsdis,message) values "
                           "(1,30,'Départ'),(2,99,'Autre SDIS');"
                           "insert into appareils (idappareils,nom,idsdis) values (101,'VSAV',30),(102,'FPT',30);"));
    // The first Demarre starts the refresh once and shows the list. The second, at the end, must
    // not start it again.
    Ecran->Demarre();
    EXPECT_TRUE(Ecran->OkDemarre);
    EXPECT_EQ(*DemarragesRefresh, 1);
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabListeConversations);
    // The quick messages offered are those of this SDIS.
    Ecran->btMessages_raccourcisClick();
    ASSERT_EQ(Ecran->lvMessagesCourts->count(), 1);
    EXPECT_EQ(Ecran->lvMessagesCourts->item(0)->text(), QString::fromUtf8("Départ"));
    // The date picker starts on today.
    EXPECT_EQ(Ecran->DatePickerConversation->date(), QDate::currentDate());

    Ecran->Demarre();
    EXPECT_EQ(*DemarragesRefresh, 1);
}

struct CasLargeur {
    int Largeur;
    int LargeurListe;
    int Gauche;
};

class LargeurEcran : public EcranConversationsFixture, public ::testing::WithParamInterface<CasLargeur> {};

TEST_P(LargeurEcran, ListTakesTheWholeWidthUpTo500ThenACentredColumn)
{
    const CasLargeur& Cas = GetParam();
    Ecran = NouvelEcran();
    Ecran->TabControlMain->setCurrentWidget(Ecran->TabListeConversations);
    Ecran->resize(Cas.Largeur, 600);
    Ecran->show();
    // Polls until the layout has settled after show; the failure message prints the actual left
    // edge and width.
    EXPECT_TRUE(WaitUntil([&] {
        return Ecran->LayoutListeConversations->width() == Cas.LargeurListe &&
               Ecran->LayoutListeConversations->x() == Cas.Gauche;
    }))
        << Ecran->LayoutListeConversations->x() << " " << Ecran->LayoutListeConversations->width();
}

// At 400 and 500 px the list fills the width from x 0. Wider, it stays 500 px and is centred: at
// 900, (900 − 500) / 2 = 200. At 501 the expected left is 1.
INSTANTIATE_TEST_SUITE_P(Largeurs, LargeurEcran,
                         ::testing::Values(CasLargeur{400, 400, 0}, CasLargeur{500, 500, 0},
                                           CasLargeur{501, 500, 1}, CasLargeur{900, 500, 200}));

TEST_F(FrameConversationsTest, DestroyingAnUnstartedScreenDoesNotWaitForItsTasks)
{
    // Delays each MajConversations answer by 3000 ms, so the update is still waiting when the
    // screen is destroyed.
    Faute(QStringLiteral("MajConversations"), dravo::testserver::FaultKind::Delay, -1, 3000);
    Ecran = NouvelEcran();
    Ecran->Go();
    // Waits until the Maj task is running, so destruction happens mid-request.
    ASSERT_TRUE(WaitUntil([] { return TacheEnCours(QStringLiteral("Maj")); }));
    QElapsedTimer Chrono;
    Chrono.start();
    Ecran.reset();
    // Destruction takes under 2500 ms, shorter than the 3000 ms delay, so the destructor does not
    // wait for the reply.
    EXPECT_LT(Chrono.elapsed(), 2500);
    EXPECT_EQ(InterfaceMain, nullptr);
    // The task's answer arrives after the screen is gone and is dropped.
    EXPECT_TRUE(AttendFinDesMaj(8000));
    // The late answer stores no stamps in majdistant.
    EXPECT_EQ(Compte(QStringLiteral("majdistant")), 0);
}

TEST_F(FrameConversationsTest, IndicatorShowsAndHidesTheBusyLayer)
{
    Ecran = NouvelEcran();
    Ecran->show();
    // Shown, then hidden: the busy layer, its animation and the animation's enabled state follow
    // each setting.
    for (bool Visible : {true, false}) {
        Ecran->SetIndicatorVisible(Visible);
        EXPECT_EQ(Ecran->IndicatorVisible(), Visible);
        EXPECT_EQ(Ecran->RectangleIndicator->isVisible(), Visible);
        EXPECT_EQ(Ecran->AniIndicator2->isVisible(), Visible);
        EXPECT_EQ(Ecran->AniIndicator2->isEnabled(), Visible);
    }
}

TEST_F(FrameConversationsTest, DeviceRowsCarryIdNameAndTheirPicture)
{
    Ecran = NouvelEcran();
    // The third argument picks the checked or unchecked picture.
    Ecran->AjouteAppareils(12, QStringLiteral("VSAV Alès"), false);
    Ecran->AjouteAppareils(57, QStringLiteral("FPT Nîmes"), true);
    ASSERT_EQ(Ecran->lvAppareils->count(), 2);
    const struct {
        int Id;
        const char* Nom;
        const QLabel* Image;
    } Attendus[] = {{12, "VSAV Alès", Ecran->ImageUnchecked}, {57, "FPT Nîmes", Ecran->ImageChecked}};
    for (int i = 0; i < 2; ++i) {
        const QListWidgetItem* Item = Ecran->lvAppareils->item(i);
        EXPECT_EQ(Item->text(), QString::fromUtf8(Attendus[i].Nom));
        // The id is stored as an int under Qt::UserRole and as a string under UserRole + 2.
        EXPECT_EQ(Item->data(Qt::UserRole).toInt(), Attendus[i].Id);
        EXPECT_EQ(Item->data(Qt::UserRole + 2).toString(), QString::number(Attendus[i].Id));
        EXPECT_EQ(Item->icon().pixmap(32, 32).toImage(), Attendus[i].Image->pixmap().toImage());
    }
    // The two pictures differ; otherwise the icon comparisons above would prove nothing.
    EXPECT_NE(Ecran->ImageChecked->pixmap().toImage(), Ecran->ImageUnchecked->pixmap().toImage());
}

TEST_F(FrameConversationsTest, FieldDisplayHandlersWriteCoordinatesAndOneLineTexts)
{
    Ecran = NouvelEcran();
    // An in-memory database is used only to produce fields holding known values.
    TDbConnection C;
    C.Params() << QStringLiteral("Database=:memory:");
    TDbQuery Q;
    Q.SetConnection(&C);
    // m holds "a", CR LF, "b", LF, "c".
    Q.Open(QStringLiteral("select 43.5 as lat, -4.25 as lng, 'a'||char(13)||char(10)||'b'||char(10)||'c' as m"));
    QString Texte;
    Ecran->adsAlerteslatitudeGetText(Q.FieldByName(QStringLiteral("lat")), Texte, true);
    // 43.5 is 43 degrees 30 minutes north. −4.25 is 4 degrees 15 minutes with the O suffix, and
    // the single-digit degree gets a leading space.
    EXPECT_EQ(Texte, QString::fromUtf8("43°30' 0'' N"));
    Ecran->adsAlerteslongitudeGetText(Q.FieldByName(QStringLiteral("lng")), Texte, true);
    EXPECT_EQ(Texte, QString::fromUtf8(" 4°15' 0'' O"));
    Ecran->adsDravoMessagesmessageGetText(Q.FieldByName(QStringLiteral("m")), Texte, true);
    // CR LF and a lone LF each become one space, giving "a b c".
    EXPECT_EQ(Texte, QStringLiteral("a b c"));
    Ecran->AureliusDataset1reponseGetText(Q.FieldByName(QStringLiteral("m")), Texte, true);
    EXPECT_EQ(Texte, QStringLiteral("a b c"));

    // A state change of the dataset logs exactly one line containing "dsBrowse".
    Ecran->BindSourceDB3SubDataSourceStateChange(&Q);
    EXPECT_EQ(LignesAvec(QStringLiteral("dsBrowse")).size(), 1u);
}

TEST_F(FrameConversationsTest, NameAndEventsAreStoredAsGiven)
{
    Ecran = NouvelEcran();
    Ecran->SetNomAppareil(QStringLiteral("CCF 12"));
    EXPECT_EQ(Ecran->TextNom->text(), QStringLiteral("CCF 12"));
    // A new screen starts with send disabled, the coordinates and reply-to layouts hidden, and no
    // message being answered.
    EXPECT_FALSE(Ecran->btEnvoiMessage->isEnabled());
    EXPECT_TRUE(Ecran->LayoutInfosCoordonnees->isHidden());
    EXPECT_TRUE(Ecran->LayoutReponseA->isHidden());
    EXPECT_EQ(Ecran->idReponseA, 0);
    // Each named child must be found by findChild, whatever its type.
    for (const char* Nom : {"RectangleIndicator", "AniIndicator2", "TextNom", "Line1", "btRetourListe", "CircleQTOT",
                            "TextQTOT", "CircleQC", "TextQC", "TabControlMain", "TabMessages", "TabDestinataires",
                            "TabMasque", "TabListeConversations", "TabMaj", "DatePickerConversation",
                            "lbConversations", "LayoutData", "TextData", "TextAlive", "TextErreur", "Timer1",
                            "TimerScroll", "NotificationCenter1", "LayoutListeConversations", "btNouvelleConversation",
                            "Button3", "Popup1", "btForcerMaj", "CheckedListBox", "btPlustard", "btMaj",
                            "FrameListeChat", "LayoutChat", "LayoutSaisie", "MemoChat2", "btEnvoiMessage",
                            "MultiView1", "DateEdit1", "lvAppareils", "ImageChecked", "ImageUnchecked", "Text2",
                            "TextParticipants"})
        EXPECT_NE(Ecran->findChild<QObject*>(QString::fromLatin1(Nom)), nullptr) << Nom;
}

TEST_F(FrameConversationsTest, MessagesHeaderShowsTheConversationOpened)
{
    Ecran = NouvelEcran();
    Execute(QStringLiteral("insert into conversations (idconversation,dateheure,titre,participants) values "
                           "(1,'2024-05-02 08:00:00.000','Feu de forêt','VSAV 1,FPT'),"
                           "(2,'2024-05-03 08:00:00.000','Relève','CCF 12');"));
    // Conversations since 1 January 2024 are loaded into the list; both rows inserted qualify.
    Ecran->AfficheConversations(Ecran->Cache().Conversations(QDate(2024, 1, 1)));
    ASSERT_EQ(Ecran->lbConversations->Count(), 2);
    // Opens a row through the same handler a click on it would call.
    const auto Ouvre = [&](int AIndex) {
        Ecran->LbiConversationsClick(static_cast<TLbiConversation*>(Ecran->lbConversations->ListItems(AIndex)));
    };
    Ouvre(0);   // newest first
    // Conversation 2 opens, and the header shows its title and participants.
    EXPECT_EQ(Ecran->IdConversationCourante, 2);
    EXPECT_EQ(Ecran->Text2->text(), QStringLiteral("Relève"));
    EXPECT_EQ(Ecran->TextParticipants->text(), QStringLiteral("CCF 12"));
    Ouvre(1);
    EXPECT_EQ(Ecran->IdConversationCourante, 1);
    EXPECT_EQ(Ecran->Text2->text(), QString::fromUtf8("Feu de forêt"));
    EXPECT_EQ(Ecran->TextParticipants->text(), QStringLiteral("VSAV 1,FPT"));
}

TEST_F(FrameConversationsTest, TheTotalBadgeHoldsAnyCount)
{
    Ecran = NouvelEcran();
    Ecran->resize(700, 500);
    Ecran->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Ecran.get()));
    // Counts up to 999 show as they are; 1000 and above show "999+". Each text must fit its label,
    // and the label must stay inside the circle.
    for (const auto& [Nombre, Texte] : {std::pair{7, "7"}, std::pair{999, "999"}, std::pair{1000, "999+"},
                                        std::pair{20058, "999+"}}) {
        SCOPED_TRACE(Nombre);
        Ecran->MajTotConversations(Nombre);
        // Flushes layout requests so the label's geometry reflects the new text before it is
        // measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(Ecran->TextQTOT->text(), QString::fromLatin1(Texte));
        EXPECT_LE(Ecran->TextQTOT->fontMetrics().horizontalAdvance(Ecran->TextQTOT->text()),
                  Ecran->TextQTOT->contentsRect().width());
        EXPECT_TRUE(Ecran->CircleQTOT->rect().contains(Ecran->TextQTOT->geometry()));
    }
}

TEST_F(FrameConversationsTest, ScreenshotOfTheConversationList)
{
    Ecran = NouvelEcran();
    Ecran->resize(700, 500);
    // One poll only, whose loads end before the rows below are put in: then
    // nothing changes them (their conversations are none of the server's).
    Ecran->SetPauseRefresh(3600000);
    Ecran->Demarre();
    // Timeouts are multiplied by KLenteurSanitizer.
    ASSERT_TRUE(WaitUntil([&] { return DemarragesRefresh->load() > 0; }, 10000 * KLenteurSanitizer));
    ASSERT_TRUE(WaitUntil([&] { return Ecran->lbConversations->Count() > 0 && !Ecran->IndicatorVisible(); },
                          10000 * KLenteurSanitizer));
    // Waits until the pool is idle, so no load can add rows after the Clear below.
    ASSERT_TRUE(AttendPoolLibre(10000 * KLenteurSanitizer));
    QCoreApplication::processEvents();
    // Empties the list, leaving only the three hand-built rows.
    Ecran->lbConversations->Clear();
    const struct {
        int Id;
        const char* Titre;
        const char* Destinataires;
        int NonLus;
        int Jours;
    } Lignes[] = {{903, "Feu de forêt Saint-Christol", "VSAV 1,FPT Alès,CCF 12", 2, 0},
                  {902, "Point de situation", "VSAV 1,CODIS", 0, 0},
                  {901, "Relève de 18 h", "VSAV 1,FPT Nîmes", 1, 1}};
    // Jours is days before now. Each row's height is set from its frame before the row is added.
    for (const auto& L : Lignes) {
        auto* Lbi = new TLbiConversation(Ecran->lbConversations);
        auto* Frame = new TFrameConversationLbi(Lbi);
        Lbi->SetFrameConversationLbi(Frame);
        Frame->SetidConversation(L.Id);
        Frame->SetDateHeure(QDateTime::currentDateTime().addDays(-L.Jours));
        Frame->SetTitre(QString::fromUtf8(L.Titre));
        Frame->SetDestinataires(QString::fromUtf8(L.Destinataires));
        Frame->SetNbNonLus(L.NonLus);
        Lbi->SetHauteur(Frame->height());
        Ecran->lbConversations->AddItem(Lbi);
    }
    Ecran->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Ecran.get()));
    // What the picture shows: the three rows, each with its title, the
    // unread count only where there is one.
    const QList<TFrameConversationLbi*> Rangees =
        Ecran->lbConversations->findChildren<TFrameConversationLbi*>(QStringLiteral("FrameConversationLbi"));
    ASSERT_EQ(Rangees.size(), 3);
    for (const auto& L : Lignes) {
        SCOPED_TRACE(L.Titre);
        // Rows are found by their TextTitre text, not by position.
        const auto Rangee = std::find_if(Rangees.begin(), Rangees.end(), [&](const TFrameConversationLbi* F) {
            return F->findChild<QLabel*>(QStringLiteral("TextTitre"))->text() == QString::fromUtf8(L.Titre);
        });
        ASSERT_NE(Rangee, Rangees.end());
        EXPECT_TRUE((*Rangee)->isVisibleTo(Ecran.get()));
        const QLabel* Nombre = (*Rangee)->findChild<QLabel*>(QStringLiteral("TextQ"));
        // The unread count shows only on rows that have unread messages, and then shows that
        // number.
        EXPECT_EQ(Nombre->isVisibleTo(Ecran.get()), L.NonLus != 0);
        if (L.NonLus != 0) {
            EXPECT_EQ(Nombre->text(), QString::number(L.NonLus));
        }
    }
    // The capture must produce a file at the returned path.
    const QString Chemin = Capture(*Ecran, QStringLiteral("ecran-liste-conversations"));
    EXPECT_TRUE(QFileInfo::exists(Chemin)) << Chemin.toStdString();
}

}  // namespace
