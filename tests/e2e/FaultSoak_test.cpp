// A fault soak: the whole program (the main window offscreen, device 104 of
// the demo data) against the test server for a set time while a fifth of the
// server's answers fail in every way its fault control offers (error status,
// malformed body, truncated body, dropped connection, delays short and past
// the client's time-out), other devices post messages into the device's
// conversations and the operator types and sends some, going from one
// conversation to the other now and then. Then the faults stop, the program
// settles, and what the operator relies on is checked: every message of the
// device's conversations on the server is in the cache once and shown once,
// every message the operator sent reached the server once, no notification
// came twice, memory stayed flat after the warm-up, the error strip is hidden.
// The figures are printed on one last line ("soak: ...").
//
// DRAVO_SOAK_SECONDES: length of the faulty period in seconds (default 25,
// the CI run; scripts/soak runs longer ones).
// DRAVO_SOAK_PAUSE_MS: the refresh pause (default: the program's 2000 ms for
// runs of two minutes or more, 250 ms for shorter ones, so that a short run
// still sees many polls).
#include "LectureCache.h"
#include "TDravoConnexion.h"
#include "TFormMain.h"
#include "TFrameChat.h"
#include "TFrameConversationLbi.h"
#include "TFrameConversations.h"
#include "TFrameListeChat.h"
#include "TFrameMain.h"
#include "TLbiChat.h"
#include "TLbiConversation.h"
#include "TListBox.h"
#include "TModStyleDravo.h"
#include "TThreadRefresh.h"
#include "TestServer.h"
#include "TestSupport.h"
#include "FakeNotificationService.h"

#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>

namespace {

using dravo::testserver::Fault;
using dravo::testserver::FaultKind;
using dravo::testserver::TestServer;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool KSousSanitizer = true;   // its shadow memory and quarantine make RSS meaningless
#else
constexpr bool KSousSanitizer = false;
#endif

constexpr int KAppareil = 104;
constexpr double KPartFautes = 0.20;
// Growth of resident memory allowed between the end of the warm-up and the
// end of the faulty period: a fixed margin (allocator pools, caches filling
// up) and a share for each message that arrived meanwhile (stored in the
// cache, possibly shown as a bubble).
constexpr double KMargeMemoireMo = 16.0;
constexpr double KMemoireParMessageMo = 0.03;

int EntierEnv(const char* ANom, int ADefaut, int AMin, int AMax)
{
    bool Ok = false;
    const int V = qEnvironmentVariableIntValue(ANom, &Ok);
    return Ok ? std::clamp(V, AMin, AMax) : ADefaut;
}

// Resident memory of this process, in MiB.
double RssMo()
{
    std::ifstream F("/proc/self/statm");
    long Taille = 0, Resident = 0;
    F >> Taille >> Resident;
    return double(Resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Faults of every kind that together hit AShare of the requests, each kind an
// equal part of it (the delay shared between a short one, answered late, and
// one past the client's 5 s time-out). The injector tries its rules in order,
// each drawing on its own, so that rule i of n hits s/n of all requests when
// its fraction is (s/n) / (1 - i*s/n).
std::vector<Fault> Fautes(double AShare)
{
    struct Genre {
        FaultKind Kind;
        int DelayMs;
        double Part;   // of the kind's share
    };
    const Genre Genres[] = {
        {FaultKind::Status, 0, 1.0},       {FaultKind::Malformed, 0, 1.0}, {FaultKind::Truncated, 0, 1.0},
        {FaultKind::Drop, 0, 1.0},         {FaultKind::Delay, 1500, 0.5},  {FaultKind::Delay, 6000, 0.5},
    };
    const double ParGenre = AShare / 5.0;
    std::vector<Fault> R;
    double Deja = 0;
    quint32 Graine = 1;
    for (const Genre& G : Genres) {
        const double Part = ParGenre * G.Part;
        Fault F;
        F.Operation = QStringLiteral("*");
        F.Kind = G.Kind;
        F.DelayMs = G.DelayMs;
        F.Status = 500;
        F.Fraction = Part / (1.0 - Deja);
        F.Seed = Graine++;
        Deja += Part;
        R.push_back(F);
    }
    return R;
}

// Requests under /dravobase and /osm answered while the faults are armed, and
// how many of them a fault hit (counted from the serving threads).
struct TComptes {
    std::atomic<bool> Actif{false};
    std::atomic<int> Requetes{0};
    std::atomic<int> Fautes{0};
    std::atomic<int> EnvoisFautes{0};   // of them, send attempts
    std::array<std::atomic<int>, 5> ParGenre{};
};

class FaultSoak : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Notifications.Start()) << "private bus: " << Notifications.Erreur().toStdString();
        ASSERT_TRUE(Dir.isValid());
        CreateModStyleDravo();
        Server.Start("127.0.0.1", 0);
        TDravoConnexion::SetAdresseImposee(Server.BaseUrl() + QStringLiteral("/dravobase"));
        LibereConnexionPartagee();
        Comptes = std::make_shared<TComptes>();
        const std::shared_ptr<TComptes> C = Comptes;
        Server.SetOnRequest([C](const dravo::testserver::RequestLogEntry& AEntry) {
            if (!C->Actif || !(AEntry.Target.startsWith(QLatin1String("/dravobase")) ||
                               AEntry.Target.startsWith(QLatin1String("/osm"))))
                return;
            ++C->Requetes;
            if (AEntry.Fault.isEmpty())
                return;
            ++C->Fautes;
            if (AEntry.Target.contains(QLatin1String("/nouveaumessages_conversation")))
                ++C->EnvoisFautes;
            for (FaultKind K : {FaultKind::Delay, FaultKind::Status, FaultKind::Malformed, FaultKind::Truncated,
                                FaultKind::Drop})
                if (Fault::KindName(K) == AEntry.Fault)
                    ++C->ParGenre[static_cast<size_t>(K)];
        });
    }
    void TearDown() override
    {
        Form.reset();
        AttendPoolLibre(6000);
        LibereConnexionPartagee();
        TDravoConnexion::SetAdresseImposee(QString());
        Server.SetOnRequest({});
        Server.Stop();
    }

    // Login, SDIS, device, reference update, then the conversation list.
    void Demarre()
    {
        Form = std::make_unique<TFormMain>(QStringList{}, Dir.path());
        Form->show();
        TFrameMain* Main = Form->FrameMain;
        QTest::mouseClick(Main->findChild<QPushButton*>("btOk"), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return Main->ListesEnCours() == 0; }, 10000));
        auto* Sdis = Main->findChild<QComboBox*>("cbSdis");
        ASSERT_NE(Sdis, nullptr);
        Sdis->setCurrentIndex(Sdis->findText("SDIS du Gard"));
        ASSERT_TRUE(WaitUntil([&] { return Main->ListesEnCours() == 0; }, 10000));
        auto* Appareils = Main->findChild<QComboBox*>("ComboBox1");
        Appareils->setCurrentIndex(Appareils->findText("104 PC Colonne Céven"));
        QTest::mouseClick(Main->findChild<QPushButton*>("btChargerInfos"), Qt::LeftButton);
        Ecran = Main->FrameConversation;
        ASSERT_NE(Ecran, nullptr);
        ASSERT_EQ(Ecran->MonIdAppareil(), KAppareil);
        ASSERT_TRUE(WaitUntil([&] { return Ecran->TabControlMain->currentWidget() == Ecran->TabMaj; }, 20000));
        QTest::mouseClick(Ecran->findChild<QPushButton*>("btMaj"), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil(
            [&] {
                return Ecran->TabControlMain->currentWidget() == Ecran->TabListeConversations &&
                       Ecran->lbConversations->Count() == 2 && Ecran->ThreadRefresh;
            },
            30000));
    }

    // The row of conversation AId, nullptr when it is not listed.
    TLbiConversation* Ligne(int AId) const
    {
        for (int i = 0; i < Ecran->lbConversations->Count(); ++i) {
            auto* L = static_cast<TLbiConversation*>(Ecran->lbConversations->ListItems(i));
            if (L->FrameConversationLbi()->idConversation() == AId)
                return L;
        }
        return nullptr;
    }
    // A tap at the middle of AWidget, through the window, as the operator does.
    void Tape(QWidget* AWidget)
    {
        if (auto* Rangee = qobject_cast<TListBoxItem*>(AWidget))
            Rangee->ListBox()->ScrollTo(Rangee);
        QCoreApplication::processEvents();
        const QPoint Point = AWidget->mapTo(Ecran->window(), AWidget->rect().center());
        QTest::mouseClick(Ecran->window()->windowHandle(), Qt::LeftButton, {}, Point);
    }
    // Opens conversation AId from the list (back to the list first).
    bool Ouvre(int AId)
    {
        if (Ecran->TabControlMain->currentWidget() != Ecran->TabListeConversations)
            QTest::mouseClick(Ecran->btRetourListe, Qt::LeftButton);
        TLbiConversation* L = Ligne(AId);
        if (!L)
            return false;
        Tape(L);
        return WaitUntil([&] {
            return Ecran->TabControlMain->currentWidget() == Ecran->TabMessages &&
                   Ecran->IdConversationCourante == AId;
        }, 5000);
    }

    // The messages of the device's conversations of the day, as the server
    // holds them: id -> conversation.
    std::map<qint64, int> MessagesServeur()
    {
        const QByteArray Corps = Server.Base().Call(
            QStringLiteral("messages_conversation"),
            {{QStringLiteral("idconversation"), QStringLiteral("0")},
             {QStringLiteral("idconversation_messages"), QStringLiteral("0")},
             {QStringLiteral("idAppareils"), QString::number(KAppareil)},
             {QStringLiteral("DateHeure"),
              QDate::currentDate().startOfDay().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"))}});
        std::map<qint64, int> R;
        for (const QJsonValue& V : QJsonDocument::fromJson(Corps).object().value(QStringLiteral("value")).toArray())
            R[V.toObject().value(QStringLiteral("idconversation_messages")).toInteger()] =
                V.toObject().value(QStringLiteral("idconversation")).toInt();
        return R;
    }
    QString CheminCache() const { return Dir.filePath(QStringLiteral("conversations.sdb")); }
    // Every server message is in the cache once, and the cache holds no other.
    bool CacheEgalServeur(const std::map<qint64, int>& AServeur)
    {
        const std::vector<qint64> Ids =
            ColonneEntiers(CheminCache(), QStringLiteral("select idconversation_messages from conversation_messages"));
        if (Ids.size() != AServeur.size())
            return false;
        for (qint64 Id : Ids)
            if (!AServeur.count(Id))
                return false;
        return std::set<qint64>(Ids.begin(), Ids.end()).size() == Ids.size();
    }
    // Ids of the bubbles shown, in list order.
    std::vector<qint64> Bulles() const
    {
        std::vector<qint64> R;
        for (int i = 0; i < Ecran->FrameListeChat->lbChat->Count(); ++i)
            if (auto* L = dynamic_cast<TLbiChat*>(Ecran->FrameListeChat->lbChat->ListItems(i)))
                R.push_back(L->FrameChat()->idMessage());
        return R;
    }

    TFakeNotificationService Notifications;
    QTemporaryDir Dir;
    TestServer Server;
    std::shared_ptr<TComptes> Comptes;
    std::unique_ptr<TFormMain> Form;
    TFrameConversations* Ecran = nullptr;
};

TEST_F(FaultSoak, TheProgramRidesOutAFifthOfTheAnswersFailingAndEndsConsistent)
{
    const int Secondes = EntierEnv("DRAVO_SOAK_SECONDES", 25, 5, 24 * 3600);
    const int Pause = EntierEnv("DRAVO_SOAK_PAUSE_MS", Secondes >= 120 ? 2000 : 250, 10, 60000);
    // Warm-up: the first fifth of the run, at most one minute.
    const qint64 ChaudMs = std::min<qint64>(60000, Secondes * 1000LL / 5);
    constexpr int KPostePeriodeMs = 1000;    // another device posts
    constexpr int KEnvoiPeriodeMs = 3000;    // the operator sends
    constexpr int KNavigationMs = 15000;     // the operator opens the other conversation
    constexpr int KEchantillonMs = 5000;     // memory sample

    Demarre();
    if (HasFatalFailure())
        return;
    Ecran->SetPauseRefresh(Pause);
    // The conversations and who is in them, from the server.
    std::map<int, std::vector<int>> Participants;
    for (const QJsonValue& V : Server.Store().Table(QStringLiteral("participants"))) {
        const QJsonObject O = V.toObject();
        const int Conversation = O.value(QStringLiteral("idconversation")).toInt();
        if (Ligne(Conversation) && O.value(QStringLiteral("idappareils")).toInt() != KAppareil)
            Participants[Conversation].push_back(O.value(QStringLiteral("idappareils")).toInt());
    }
    ASSERT_EQ(Participants.size(), 2u);
    std::vector<int> Conversations;
    for (const auto& P : Participants)
        Conversations.push_back(P.first);
    ASSERT_TRUE(Ouvre(Conversations[0]));

    for (const Fault& F : Fautes(KPartFautes))
        Server.AddFault(F);
    Comptes->Actif = true;

    QStringList Envoyes;              // the operator's texts
    std::set<QString> TextesAutres;   // the other devices' texts
    int Messages = 0;
    int MessagesApresChaud = 0;
    double RssChaud = 0, RssMax = 0, RssFin = 0;
    QElapsedTimer Horloge;
    Horloge.start();
    qint64 ProchainPoste = 0, ProchainEnvoi = 1000, ProchaineNavigation = KNavigationMs, ProchainEchantillon = ChaudMs;
    size_t IndexConversation = 0;
    while (Horloge.elapsed() < Secondes * 1000LL) {
        QTest::qWait(50);
        const qint64 T = Horloge.elapsed();
        if (T >= ProchainPoste) {
            const int Conversation = Conversations[size_t(Messages) % Conversations.size()];
            const std::vector<int>& Qui = Participants[Conversation];
            const int Appareil = Qui[size_t(Messages / int(Conversations.size())) % Qui.size()];
            const QString Texte = QStringLiteral("Soak %1 n°%2").arg(Appareil).arg(Messages + 1);
            Server.PostMessage(Appareil, Conversation, Texte);
            TextesAutres.insert(Texte);
            ++Messages;
            if (T >= ChaudMs)
                ++MessagesApresChaud;
            ProchainPoste = T + KPostePeriodeMs;
        }
        if (T >= ProchainEnvoi && Ecran->TabControlMain->currentWidget() == Ecran->TabMessages) {
            const QString Texte = QStringLiteral("Envoi soak %1").arg(Envoyes.size() + 1);
            QTest::keyClicks(Ecran->MemoChat2, Texte);
            QTest::mouseClick(Ecran->btEnvoiMessage, Qt::LeftButton);
            ASSERT_TRUE(Ecran->MemoChat2->toPlainText().isEmpty()) << "the send did not take the text";
            Envoyes << Texte;
            if (T >= ChaudMs)
                ++MessagesApresChaud;
            ProchainEnvoi = T + KEnvoiPeriodeMs;
        }
        if (T >= ProchaineNavigation) {
            IndexConversation = (IndexConversation + 1) % Conversations.size();
            EXPECT_TRUE(Ouvre(Conversations[IndexConversation]));
            ProchaineNavigation = Horloge.elapsed() + KNavigationMs;
        }
        if (T >= ProchainEchantillon) {
            // The server's request log lives in this process too: emptied so
            // that it does not count as the program's memory.
            Server.ClearLog();
            const double Rss = RssMo();
            if (RssChaud == 0)
                RssChaud = Rss;
            RssMax = std::max(RssMax, Rss);
            RssFin = Rss;
            ProchainEchantillon = T + KEchantillonMs;
        }
    }
    Server.ClearFaults();
    Comptes->Actif = false;
    Server.ClearLog();
    RssFin = RssMo();
    RssMax = std::max(RssMax, RssFin);

    // Settling: the outbox empties, every server message reaches the cache,
    // polls succeed again (the last faulted exchange ends within the client's
    // time-out), the open conversation shows its bubbles.
    const int BeatFin = Ecran->ThreadRefresh->NbBeat();
    std::map<qint64, int> Serveur;
    const int KCalmeMs = 30000 + 5 * Pause;
    const bool Calme = WaitUntil(
        [&] {
            if (Ecran->EnvoisEnAttente() != 0 || Ecran->ThreadRefresh->NbBeat() < BeatFin + 3 ||
                !Ecran->TextErreur->isHidden())
                return false;
            Serveur = MessagesServeur();
            if (!CacheEgalServeur(Serveur))
                return false;
            size_t Attendues = 0;
            for (const auto& M : Serveur)
                Attendues += M.second == Ecran->IdConversationCourante;
            return Bulles().size() == Attendues;
        },
        KCalmeMs);
    QTest::qWait(300);
    Serveur = MessagesServeur();

    // The cache: every server message once, nothing else.
    const std::vector<qint64> Cache =
        ColonneEntiers(CheminCache(), QStringLiteral("select idconversation_messages from conversation_messages"));
    std::map<qint64, int> FoisEnCache;
    for (qint64 Id : Cache)
        ++FoisEnCache[Id];
    int EnCacheUneFois = 0;
    for (const auto& M : Serveur)
        EnCacheUneFois += FoisEnCache[M.first] == 1;
    EXPECT_EQ(EnCacheUneFois, int(Serveur.size()));
    EXPECT_EQ(Cache.size(), Serveur.size()) << "the cache holds messages the server does not";

    // Shown once: each conversation one row; the open one's bubbles are its
    // messages, each once.
    std::multiset<int> Rangees;
    for (int i = 0; i < Ecran->lbConversations->Count(); ++i)
        Rangees.insert(static_cast<TLbiConversation*>(Ecran->lbConversations->ListItems(i))
                           ->FrameConversationLbi()
                           ->idConversation());
    const std::vector<qint64> Affichees = Bulles();
    std::set<qint64> Attendues;
    for (const auto& M : Serveur)
        if (M.second == Ecran->IdConversationCourante)
            Attendues.insert(M.first);
    const std::set<qint64> Uniques(Affichees.begin(), Affichees.end());
    const bool AfficheUneFois = std::set<int>(Rangees.begin(), Rangees.end()).size() == Rangees.size() &&
                                Rangees.size() == Conversations.size() && Uniques.size() == Affichees.size() &&
                                Uniques == Attendues;
    EXPECT_TRUE(AfficheUneFois) << "rows " << Rangees.size() << ", bubbles " << Affichees.size() << " ("
                                << Uniques.size() << " distinct) for " << Attendues.size() << " messages";

    // The operator's messages: each on the server once.
    std::map<QString, int> SurServeur;
    for (const QJsonValue& V : Server.Store().Table(QStringLiteral("conversation_messages"))) {
        const QJsonObject O = V.toObject();
        if (O.value(QStringLiteral("idappareils")).toInt() == KAppareil)
            ++SurServeur[O.value(QStringLiteral("message")).toString()];
    }
    int RecusUneFois = 0;
    for (const QString& T : Envoyes) {
        EXPECT_EQ(SurServeur[T], 1) << T.toStdString();
        RecusUneFois += SurServeur[T] == 1;
    }

    // Notifications: none of a message twice.
    std::map<QString, int> Annonces;
    int NombreAnnonces = 0;
    for (const TFakeNotification& N : Notifications.Notified()) {
        ++NombreAnnonces;
        if (TextesAutres.count(N.Body))
            ++Annonces[N.Body];
    }
    int Doublons = 0;
    for (const auto& A : Annonces)
        Doublons += A.second - 1;
    EXPECT_EQ(Doublons, 0);

    // Memory after the warm-up.
    const double Croissance = RssFin - RssChaud;
    const double Borne = KMargeMemoireMo + KMemoireParMessageMo * MessagesApresChaud;
    if (!KSousSanitizer) {
        EXPECT_LE(Croissance, Borne) << "resident memory grew by " << Croissance << " MB after the warm-up";
    }

    const bool Bandeau = Ecran->TextErreur->isHidden() && Ecran->LayoutData->height() == 20;
    EXPECT_TRUE(Bandeau) << "the error strip still shows: " << Ecran->TextErreur->text().toStdString();
    EXPECT_TRUE(Calme) << "the program did not settle within " << KCalmeMs << " ms";

    const int Requetes = Comptes->Requetes;
    const int Fautes_ = Comptes->Fautes;
    QString Genres;
    for (FaultKind K : {FaultKind::Status, FaultKind::Malformed, FaultKind::Truncated, FaultKind::Drop,
                        FaultKind::Delay})
        Genres += QStringLiteral("%1%2 %3").arg(Genres.isEmpty() ? QString() : QStringLiteral(", "),
                                               Fault::KindName(K)).arg(Comptes->ParGenre[size_t(K)].load());
    const QString Ligne_ =
        QStringLiteral("soak: %1 s, faults %2/%3 answers (%4 %: %5), server messages %6 cached once %7, shown once %8, "
                       "sent %9 (attempts faulted %19) received once %10, notifications %11 duplicates %12, RSS %13 MB after warm-up → %14 MB "
                       "(peak %15, bound +%16%17), error strip %18")
            .arg(Secondes)
            .arg(Fautes_)
            .arg(Requetes)
            .arg(Requetes ? 100.0 * Fautes_ / Requetes : 0.0, 0, 'f', 1)
            .arg(Genres)
            .arg(Serveur.size())
            .arg(EnCacheUneFois)
            .arg(AfficheUneFois ? QStringLiteral("ok") : QStringLiteral("FAILED"))
            .arg(Envoyes.size())
            .arg(RecusUneFois)
            .arg(NombreAnnonces)
            .arg(Doublons)
            .arg(RssChaud, 0, 'f', 1)
            .arg(RssFin, 0, 'f', 1)
            .arg(RssMax, 0, 'f', 1)
            .arg(Borne, 0, 'f', 1)
            .arg(KSousSanitizer ? QStringLiteral(", not checked under the sanitizer") : QString())
            .arg(Bandeau ? QStringLiteral("hidden") : QStringLiteral("SHOWN"))
            .arg(Comptes->EnvoisFautes.load());
    std::fflush(stderr);
    std::printf("%s\n", Ligne_.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace
