// A fault soak: the whole program (the main window offscreen, device 104 of
// the demo data) against the test server for a set time while some 45 % of
// the server's answers fail in every way its fault control offers (error
// status, malformed body, truncated body, dropped connection, delays short
// and past the client's time-out, each some 7.5 %), other devices post
// messages into the device's conversations and the operator types and sends
// some, going from one conversation to the other now and then (the first
// three attempts to send fail: an error status, a dropped connection, an
// answer past the time-out); every fourth of the operator's
// messages is a report too long for the server's request line, which the
// server refuses for good at every attempt. Then the faults stop, the program
// settles, and what the operator relies on is checked from the outside: the
// server's store (read through its own test control, not through the
// operations the program calls), the cache file, the notifications the
// desktop received and the widgets, found by their names:
// - every fault kind, the two delays counted apart, hit at least 5 % of the
//   answers, and at least a few send attempts failed, so that sends went
//   through retries (a soak without faults proves nothing);
// - the cache holds every message of the device's conversations on the
//   server once, and no other;
// - each conversation has one row, the open conversation shows each of its
//   messages once;
// - every message the operator sent is on the server once, apart from the
//   refused reports: none of them is on the server, each waits in the
//   outbox marked refused, is shown once as not sent in its conversation and
//   counted apart in the status strip, and nothing else waits there;
// - every message of another device was announced exactly once, on its own
//   or within a summary;
// - the memory in use after the warm-up grew by no more than the bubbles
//   and messages that arrived need (see MemoireAttendue);
// - the error strip is hidden.
// The figures are printed on one last line ("soak: ...").
//
// DRAVO_SOAK_SECONDES: length of the faulty period in seconds (default 25,
// the CI run; scripts/soak runs longer ones).
// DRAVO_SOAK_PAUSE_MS: the refresh pause (default: the program's 2000 ms for
// runs of two minutes or more, 100 ms for shorter ones, so that a short run
// still sees many polls).
#include "FakeNotificationService.h"
#include "LectureCache.h"
#include "TDravoConnexion.h"
#include "TFormMain.h"
#include "TFrameMain.h"
#include "TFrameChat.h"
#include "TFrameConversations.h"
#include "THTMLText.h"
#include "TLbiChat.h"
#include "TListBox.h"
#include "TModStyleDravo.h"
#include "TestServer.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>
#include <httplib.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>

namespace {

using dravo::testserver::Fault;
using dravo::testserver::FaultKind;
using dravo::testserver::TestServer;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Their shadow memory, quarantine and own allocator make the figures meaningless.
constexpr bool KSousSanitizer = true;
#else
constexpr bool KSousSanitizer = false;
#endif

constexpr int KAppareil = 104;

// The kinds of fault, counted apart: the two delays are one short (answered
// late) and one past the client's time-out (given up, then answered).
struct TGenre {
    FaultKind Kind;
    int DelayMs;
    const char* Nom;
};
constexpr int KDelaiCourtMs = 1500;
constexpr int KDelaiLongMs = TDravoConnexion::KTimeoutMs + 1000;
constexpr TGenre KGenres[] = {
    {FaultKind::Status, 0, "status"},       {FaultKind::Malformed, 0, "malformed"},
    {FaultKind::Truncated, 0, "truncated"}, {FaultKind::Drop, 0, "drop"},
    {FaultKind::Delay, KDelaiCourtMs, "short delay"}, {FaultKind::Delay, KDelaiLongMs, "delay past the time-out"},
};
constexpr size_t KNombreGenres = std::size(KGenres);
// Each kind hits 7.5 % of the answers (45 % in all) over a long run, more
// in the first hundred or so (some 60 % in all: the seeds below are chosen
// for the short runs), and must have hit at least 5 % of them. The injector's draws are seeded and each rule draws on
// its own, so a kind's count depends only on how many requests came: the
// seeds are chosen so that from the 20th request on every kind has hit at
// least 5 % of two more than 105 % of the requests (answers still under way
// when the faults are cleared are not counted, the 5 % is rounded up), from
// the 40th with a fault to spare; the shares keep it so over longer runs
// (checked over the first 20,000 requests with the injector's generator).
constexpr double KPartParGenre = 0.075;
constexpr double KPartMinParGenre = 0.05;
constexpr quint32 KGraineGenres = 49639;
int FautesMinParGenre(int ARequetes)
{
    return std::max(1, int(std::ceil(ARequetes * KPartMinParGenre)));
}
// The first send attempts fail in these ways whatever the draws (an answer
// lost to the time-out included), so that sends go through retries: at least
// that many send attempts must have failed.
const QString KOperationEnvoi = QStringLiteral("nouveaumessages_conversation");
constexpr TGenre KEnvoisFautes[] = {KGenres[0], KGenres[3], KGenres[5]};
constexpr int KEnvoisFautesMin = int(std::size(KEnvoisFautes));

// What the memory in use may grow by after the warm-up: what each bubble
// shown since takes (its widgets and text: some 20 KB each over a long soak,
// up to 29 KB when few are added), what each message stored since takes (in
// the test server's store, which lives in this process, and in the program's
// records: some 4 KB), and a margin for the allocations of the moment (an
// exchange under way, Qt's caches), which stay within a few hundred KB of
// the figure these give. A bubble lost at every poll (17 KB) adds about
// 2 MB over the CI run's 130 or so polls after its warm-up and 3 MB or more
// over a 10-minute soak's 260: more than the margin and the bound's slack.
// A refused report is a bubble of some 8,000 characters, a hundred lines of
// them laid out, kept in the outbox too: about 8 bytes a character when
// 40 reports were refused in two minutes against 40 short messages sent, so
// 10 bytes a character of the reports sent after the warm-up.
constexpr double KMoParBulle = 0.020;
constexpr double KMoParMessage = 0.004;
constexpr double KMoParCaractereRapport = 10.0 / (1024 * 1024);
constexpr double KMargeMo = 1.0;

// Every KEnvoiRefuse-th message of the operator is refused for good.
constexpr int KEnvoiRefuse = 4;
// A report the server refuses for good: longer than its request line once
// put in the address of the send. Starts with its number, then a colon.
QString RapportTropLong(int ANumero)
{
    return QStringLiteral("Rapport soak n°%1 : ").arg(ANumero) +
           QString(TestServer::KMaxRequestLine, QLatin1Char('x'));
}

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

// Memory the program holds from the allocator, in MiB: what it allocated and
// did not free (the allocator's free lists and retained arenas not counted).
double EnUsageMo()
{
    const struct mallinfo2 M = mallinfo2();
    return double(M.uordblks + M.hblkhd) / (1024.0 * 1024.0);
}

// The faults: one for each of the first send attempts, then every kind for
// every request, each hitting KPartParGenre of them. The injector tries its
// rules in order, each drawing on its own, so that rule i hits a share s of
// all requests when its fraction is s / (1 - i*s).
std::vector<Fault> Fautes()
{
    std::vector<Fault> R;
    for (const TGenre& G : KEnvoisFautes) {
        Fault F;
        F.Operation = KOperationEnvoi;
        F.Kind = G.Kind;
        F.DelayMs = G.DelayMs;
        F.Status = 500;
        F.Count = 1;
        R.push_back(F);
    }
    double Deja = 0;
    quint32 Graine = KGraineGenres;
    for (const TGenre& G : KGenres) {
        Fault F;
        F.Operation = QStringLiteral("*");
        F.Kind = G.Kind;
        F.DelayMs = G.DelayMs;
        F.Status = 500;
        F.Fraction = KPartParGenre / (1.0 - Deja);
        F.Seed = Graine++;
        Deja += KPartParGenre;
        R.push_back(F);
    }
    return R;
}

// The kind of fault a logged answer had, or -1.
int GenreDe(const dravo::testserver::RequestLogEntry& AEntry)
{
    for (size_t I = 0; I < KNombreGenres; ++I)
        if (Fault::KindName(KGenres[I].Kind) == AEntry.Fault && KGenres[I].DelayMs == AEntry.FaultDelayMs)
            return int(I);
    return -1;
}

// What the server answered, counted from its serving threads: requests under
// /dravobase and /osm while the faults are armed (a faulted one also when it
// is answered after they were cleared: it was drawn while they were armed),
// the faults applied by kind, and the polls (stats_conversations) answered
// without a fault.
struct TComptes {
    std::atomic<bool> Compte{false};   // counting started (before the faults are armed)
    std::atomic<bool> Actif{false};    // faults armed
    std::atomic<int> Requetes{0};
    std::atomic<int> Fautes{0};
    std::atomic<int> EnvoisFautes{0};   // of them, send attempts
    std::atomic<int> Inconnues{0};      // of them, of no kind listed
    std::array<std::atomic<int>, KNombreGenres> ParGenre{};
    std::atomic<int> PassagesReussis{0};
    std::atomic<int> Passages{0};
};

// A message of the server's store.
struct TMessageServeur {
    int Conversation = 0;
    int Appareil = 0;
    QString Texte;
};

class FaultSoak : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Notifications.Start()) << "private bus: " << Notifications.Erreur().toStdString();
        ASSERT_TRUE(Dir.isValid());
        CreateModStyleDravo();
        Server.Start("127.0.0.1", 0);
        Controle = std::make_unique<httplib::Client>("127.0.0.1", Server.Port());
        Controle->set_read_timeout(30, 0);
        TDravoConnexion::SetAdresseImposee(Server.BaseUrl() + QStringLiteral("/dravobase"));
        LibereConnexionPartagee();
        Comptes = std::make_shared<TComptes>();
        const std::shared_ptr<TComptes> C = Comptes;
        Server.SetOnRequest([C](const dravo::testserver::RequestLogEntry& AEntry) {
            const bool Poll = AEntry.Target.contains(QLatin1String("/stats_conversations?"));
            if (Poll) {
                ++C->Passages;
                if (AEntry.Fault.isEmpty() && AEntry.Status == 200)
                    ++C->PassagesReussis;
            }
            if (!C->Compte || !(AEntry.Target.startsWith(QLatin1String("/dravobase")) ||
                                AEntry.Target.startsWith(QLatin1String("/osm"))))
                return;
            if (AEntry.Fault.isEmpty()) {
                if (C->Actif)
                    ++C->Requetes;
                return;
            }
            ++C->Requetes;
            ++C->Fautes;
            if (AEntry.Target.contains(QLatin1String("/") + KOperationEnvoi + QLatin1Char('?')))
                ++C->EnvoisFautes;
            const int Genre = GenreDe(AEntry);
            if (Genre < 0)
                ++C->Inconnues;
            else
                ++C->ParGenre[size_t(Genre)];
        });
    }
    void TearDown() override
    {
        Form.reset();
        AttendPoolLibre(6000 * KLenteurSanitizer);
        LibereConnexionPartagee();
        TDravoConnexion::SetAdresseImposee(QString());
        Server.SetOnRequest({});
        Controle.reset();
        Server.Stop();
    }

    // ---- The widgets, by their names ------------------------------------------------------

    template <class T = QWidget>
    T* W(const char* ANom) const
    {
        T* R = Form->findChild<T*>(QString::fromLatin1(ANom));
        EXPECT_NE(R, nullptr) << ANom;
        return R;
    }
    QString Page() const
    {
        // The conversations screen's pages (the main frame's have the same name).
        auto* Ecran = Form->findChild<QWidget*>(QStringLiteral("FrameConversations"));
        auto* Pages = Ecran ? Ecran->findChild<QStackedWidget*>(QStringLiteral("TabControlMain")) : nullptr;
        QWidget* P = Pages ? Pages->currentWidget() : nullptr;
        return P ? P->objectName() : QString();
    }
    // The rows of the conversation list that the operator sees, by title.
    std::map<QString, QWidget*> Rangees(int* ANombre = nullptr) const
    {
        std::map<QString, QWidget*> R;
        int N = 0;
        QWidget* Liste = W("lbConversations");
        for (QWidget* F : Liste->findChildren<QWidget*>(QStringLiteral("FrameConversationLbi")))
            if (F->isVisibleTo(Liste)) {
                ++N;
                R[F->findChild<QLabel*>(QStringLiteral("TextTitre"))->text()] = F;
            }
        if (ANombre)
            *ANombre = N;
        return R;
    }
    // The bubbles of the open conversation, one for each row of its list.
    // A long conversation makes a row's bubble only near the view and hides
    // the rows far from it: each row is asked for its bubble, as a screen
    // reader reading the whole list does.
    std::vector<TFrameChat*> BullesDesRangees() const
    {
        std::vector<TFrameChat*> R;
        auto* Liste = W<TListBox>("lbChat");
        for (int I = 0; I < Liste->Count(); ++I) {
            auto* Rangee = qobject_cast<TLbiChat*>(Liste->ListItems(I));
            TFrameChat* Bulle = Rangee ? Rangee->FrameChat() : nullptr;
            EXPECT_NE(Bulle, nullptr) << "row " << I << " without a bubble";
            if (Bulle)
                R.push_back(Bulle);
        }
        return R;
    }
    // The texts of the bubbles shown, each as Compact gives it.
    QStringList Bulles() const
    {
        QStringList R;
        for (TFrameChat* B : BullesDesRangees())
            R << Compact(B->htMessage->HTMLText());
        return R;
    }
    // A text without its line breaks (a bubble breaks its lines at its
    // width) nor blanks, to compare a bubble with the text it shows.
    static QString Compact(QString AText)
    {
        AText.remove(QStringLiteral("<br>"));
        AText.remove(QRegularExpression(QStringLiteral("\\s")));
        return AText;
    }
    // The texts of the bubbles marked as not sent, each as Compact gives it.
    QStringList BullesRefusees() const
    {
        QStringList R;
        for (TFrameChat* B : BullesDesRangees())
            if (B->TextDroite->text() == QStringLiteral("Non envoyé"))
                R << Compact(B->htMessage->HTMLText());
        return R;
    }
    // How many of ABulles show the refused report ATexte (a long bubble may
    // show its start only).
    static int Montrant(const QStringList& ABulles, const QString& ATexte)
    {
        const QString Debut = Compact(ATexte.left(ATexte.indexOf(QLatin1Char(':')) + 1).toHtmlEscaped());
        int N = 0;
        for (const QString& B : ABulles)
            N += B.startsWith(Debut);
        return N;
    }
    // The operator's messages waiting in the outbox: refused ones (AEtat
    // "refuse <> 0") or still to send ("refuse = 0").
    QStringList BoiteEnvoi(const char* AEtat) const
    {
        return ColonneTexte(Dir.filePath(QStringLiteral("conversations.sdb")),
                            QStringLiteral("select message from boite_envoi where ") + QLatin1String(AEtat));
    }
    bool BandeauErreurCache() const { return W("TextErreur")->isHidden() && W("LayoutData")->height() == 20; }

    // ---- Driving like an operator --------------------------------------------------------

    // Login, SDIS, device, reference update, then the conversation list.
    void Demarre()
    {
        Form = std::make_unique<TFormMain>(QStringList{}, Dir.path());
        Form->show();
        QTest::mouseClick(W<QPushButton>("btOk"), Qt::LeftButton);
        // The lists come off the UI thread: each choice once it is listed.
        auto* Sdis = W<QComboBox>("cbSdis");
        ASSERT_NE(Sdis, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return Sdis->findText("SDIS du Gard") >= 0; }, 10000 * KLenteurSanitizer));
        Sdis->setCurrentIndex(Sdis->findText("SDIS du Gard"));
        auto* Appareils = W<QComboBox>("ComboBox1");
        ASSERT_TRUE(WaitUntil([&] { return Appareils->findText("104 PC Colonne Céven") >= 0; },
                              10000 * KLenteurSanitizer));
        Appareils->setCurrentIndex(Appareils->findText("104 PC Colonne Céven"));
        QTest::mouseClick(W<QPushButton>("btChargerInfos"), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return Form->findChild<QWidget*>("FrameConversations") && Page() == "TabMaj"; },
                              20000 * KLenteurSanitizer));
        QTest::mouseClick(W<QPushButton>("btMaj"), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return Page() == "TabListeConversations" && Rangees().size() == 2; },
                              30000 * KLenteurSanitizer));
    }
    // Opens the conversation titled ATitre from the list (back to the list first).
    bool Ouvre(const QString& ATitre)
    {
        if (Page() != "TabListeConversations")
            QTest::mouseClick(W<QToolButton>("btRetourListe"), Qt::LeftButton);
        // The row is looked up again at every check: a load that ends
        // meanwhile rebuilds the rows.
        const auto Rangee = [&]() -> QWidget* {
            const auto R = Rangees();
            const auto L = R.find(ATitre);
            return L == R.end() ? nullptr : L->second;
        };
        if (!TapeAuCentre(Rangee, 5000 * KLenteurSanitizer))
            return false;
        return WaitUntil([&] { return Page() == "TabMessages" && W<QLabel>("Text2")->text() == ATitre; }, 5000);
    }

    // ---- The server's store, through its test control -----------------------------------------

    QJsonArray Table(const char* ANom)
    {
        const auto R = Controle->Get(std::string("/_test/store?table=") + ANom);
        EXPECT_TRUE(R && R->status == 200) << ANom;
        if (!R || R->status != 200)
            return {};
        return QJsonDocument::fromJson(QByteArray::fromStdString(R->body)).object().value("value").toArray();
    }
    // The messages of the device's conversations of the day, by id.
    std::map<qint64, TMessageServeur> MessagesServeur()
    {
        std::set<int> DuJour, Miennes;
        const QString Minuit = QDate::currentDate().startOfDay().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
        for (const QJsonValue& V : Table("conversations"))
            if (V.toObject().value("dateheure").toString() >= Minuit)
                DuJour.insert(V.toObject().value("idconversation").toInt());
        for (const QJsonValue& V : Table("participants"))
            if (V.toObject().value("idappareils").toInt() == KAppareil)
                Miennes.insert(V.toObject().value("idconversation").toInt());
        std::map<qint64, TMessageServeur> R;
        for (const QJsonValue& V : Table("conversation_messages")) {
            const QJsonObject O = V.toObject();
            const int Conversation = O.value("idconversation").toInt();
            if (DuJour.count(Conversation) && Miennes.count(Conversation))
                R[O.value("idconversation_messages").toInteger()] = {Conversation, O.value("idappareils").toInt(),
                                                                     O.value("message").toString()};
        }
        return R;
    }

    // ---- The cache file ------------------------------------------------------------------------

    // The cached messages: id -> times present.
    std::map<qint64, int> MessagesEnCache() const
    {
        std::map<qint64, int> R;
        for (qint64 Id : ColonneEntiers(Dir.filePath(QStringLiteral("conversations.sdb")),
                                        QStringLiteral("select idconversation_messages from conversation_messages")))
            ++R[Id];
        return R;
    }
    static bool CacheEgalServeur(const std::map<qint64, int>& ACache, const std::map<qint64, TMessageServeur>& AServeur)
    {
        if (ACache.size() != AServeur.size())
            return false;
        for (const auto& [Id, Fois] : ACache)
            if (Fois != 1 || !AServeur.count(Id))
                return false;
        return true;
    }

    TFakeNotificationService Notifications;
    QTemporaryDir Dir;
    TestServer Server;
    std::unique_ptr<httplib::Client> Controle;
    std::shared_ptr<TComptes> Comptes;
    std::unique_ptr<TFormMain> Form;
};

TEST_F(FaultSoak, TheProgramRidesOutEveryKindOfFaultAndEndsConsistent)
{
    const int Secondes = EntierEnv("DRAVO_SOAK_SECONDES", 25, 5, 24 * 3600);
    const int Pause = EntierEnv("DRAVO_SOAK_PAUSE_MS", Secondes >= 120 ? 2000 : 100, 10, 60000);
    // Warm-up: the first fifth of the run, at most one minute.
    const qint64 ChaudMs = std::min<qint64>(60000, Secondes * 1000LL / 5);
    constexpr int KPostePeriodeMs = 1000;    // another device posts
    constexpr int KEnvoiPeriodeMs = 3000;    // the operator sends
    constexpr int KNavigationMs = 15000;     // the operator opens the other conversation
    constexpr int KEchantillonMs = 5000;     // memory sample

    Demarre();
    if (HasFatalFailure())
        return;
    Form->FrameMain->FrameConversation->SetPauseRefresh(Pause);
    // The conversations listed, with their titles and who else is in them.
    std::map<int, QString> Titres;
    for (const QJsonValue& V : Table("conversations"))
        Titres[V.toObject().value("idconversation").toInt()] = V.toObject().value("titre").toString();
    const auto Listees = Rangees();
    std::map<int, std::vector<int>> Participants;
    for (const QJsonValue& V : Table("participants")) {
        const QJsonObject O = V.toObject();
        const int Conversation = O.value("idconversation").toInt();
        if (Listees.count(Titres[Conversation]) && O.value("idappareils").toInt() != KAppareil)
            Participants[Conversation].push_back(O.value("idappareils").toInt());
    }
    ASSERT_EQ(Participants.size(), 2u);
    std::vector<int> Conversations;
    for (const auto& P : Participants)
        Conversations.push_back(P.first);
    ASSERT_TRUE(Ouvre(Titres[Conversations[0]]));
    int Ouverte = Conversations[0];
    const int AnnoncesAvant = Notifications.Notified().size();

    Comptes->Compte = true;
    Comptes->Actif = true;
    for (const Fault& F : Fautes())
        Server.AddFault(F);

    QStringList Envoyes;              // the operator's texts the server takes
    std::map<QString, int> Refuses;   // the reports it refuses, with their conversation
    std::set<QString> TextesAutres;   // the other devices' texts
    int Messages = 0;
    int MessagesApresChaud = 0;
    qint64 CaracteresRapportsApresChaud = 0;
    int BullesChaud = -1;
    double RssChaud = 0, RssMax = 0, EnUsageChaud = 0;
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
            if (BullesChaud >= 0)
                ++MessagesApresChaud;
            ProchainPoste = T + KPostePeriodeMs;
        }
        if (T >= ProchainEnvoi && Page() == "TabMessages") {
            const int Numero = int(Envoyes.size() + Refuses.size()) + 1;
            if (Numero % KEnvoiRefuse == 0) {
                // Pasted, as an operator puts a long report in.
                const QString Texte = RapportTropLong(Numero);
                W<QPlainTextEdit>("MemoChat2")->insertPlainText(Texte);
                Refuses[Texte] = Ouverte;
                if (BullesChaud >= 0)
                    CaracteresRapportsApresChaud += Texte.size();
            } else {
                const QString Texte = QStringLiteral("Envoi soak %1").arg(Numero);
                QTest::keyClicks(W<QPlainTextEdit>("MemoChat2"), Texte);
                Envoyes << Texte;
            }
            QTest::mouseClick(W<QToolButton>("btEnvoiMessage"), Qt::LeftButton);
            ASSERT_TRUE(W<QPlainTextEdit>("MemoChat2")->toPlainText().isEmpty()) << "the send did not take the text";
            if (BullesChaud >= 0)
                ++MessagesApresChaud;
            ProchainEnvoi = T + KEnvoiPeriodeMs;
        }
        if (T >= ProchaineNavigation) {
            IndexConversation = (IndexConversation + 1) % Conversations.size();
            EXPECT_TRUE(Ouvre(Titres[Conversations[IndexConversation]]));
            Ouverte = Conversations[IndexConversation];
            ProchaineNavigation = Horloge.elapsed() + KNavigationMs;
        }
        if (T >= ProchainEchantillon) {
            // The server's request log lives in this process too: emptied so
            // that it does not count as the program's memory.
            Server.ClearLog();
            const double Rss = RssMo();
            if (BullesChaud < 0) {
                RssChaud = Rss;
                EnUsageChaud = EnUsageMo();
                // Counted without making the bubbles of rows far from the
                // view: the soak goes on as the operator leaves it.
                BullesChaud = W<TListBox>("lbChat")->Count();
            }
            RssMax = std::max(RssMax, Rss);
            ProchainEchantillon = T + KEchantillonMs;
        }
    }
    Server.ClearFaults();
    Comptes->Actif = false;

    // Settling: every operator text reaches the server or is refused, every
    // server message the cache, polls succeed again (the last faulted
    // exchange ends within the client's time-out), the open conversation
    // shows its messages and its refused reports.
    const int PassagesFin = Comptes->PassagesReussis;
    std::map<qint64, TMessageServeur> Serveur;
    const int KCalmeMs = (30000 + 5 * Pause) * KLenteurSanitizer;
    const auto Recus = [&] {
        std::map<QString, int> R;
        for (const auto& [Id, M] : Serveur)
            if (M.Appareil == KAppareil)
                ++R[M.Texte];
        return R;
    };
    const auto DeLOuverte = [&] {
        int N = 0;
        for (const auto& [Id, M] : Serveur)
            N += M.Conversation == Ouverte;
        return N;
    };
    const auto RefusesDe = [&](int AConversation) {
        int N = 0;
        for (const auto& [Texte, Conversation] : Refuses)
            N += Conversation == AConversation;
        return N;
    };
    const bool Calme = WaitUntil(
        [&] {
            if (Comptes->PassagesReussis < PassagesFin + 3 || !BandeauErreurCache())
                return false;
            Serveur = MessagesServeur();
            const auto SurServeur = Recus();
            for (const QString& T : Envoyes)
                if (!SurServeur.count(T))
                    return false;
            return BoiteEnvoi("refuse = 0").isEmpty() && BoiteEnvoi("refuse <> 0").size() == int(Refuses.size()) &&
                   CacheEgalServeur(MessagesEnCache(), Serveur) &&
                   Bulles().size() == DeLOuverte() + RefusesDe(Ouverte);
        },
        KCalmeMs);
    QTest::qWait(300);
    Serveur = MessagesServeur();

    // The cache: every server message once, nothing else.
    const std::map<qint64, int> Cache = MessagesEnCache();
    int EnCacheUneFois = 0;
    for (const auto& M : Serveur) {
        const auto C = Cache.find(M.first);
        EnCacheUneFois += C != Cache.end() && C->second == 1;
    }
    EXPECT_EQ(EnCacheUneFois, int(Serveur.size()));
    int EnTrop = 0;
    for (const auto& C : Cache)
        EnTrop += !Serveur.count(C.first);
    EXPECT_EQ(EnTrop, 0) << "the cache holds messages the server does not";

    // Shown once: each conversation one row; the open one shows its
    // messages, the soak's texts each in one bubble.
    int NombreRangees = 0;
    const auto Rangees_ = Rangees(&NombreRangees);
    bool RangeesUneFois = NombreRangees == int(Conversations.size());
    for (int C : Conversations)
        RangeesUneFois = RangeesUneFois && Rangees_.count(Titres[C]);
    const QStringList Affichees = Bulles();
    bool BullesUneFois = Affichees.size() == DeLOuverte() + RefusesDe(Ouverte);
    for (const auto& [Id, M] : Serveur)
        if (M.Conversation == Ouverte && (TextesAutres.count(M.Texte) || Envoyes.contains(M.Texte))) {
            const int Fois = int(Affichees.count(Compact(M.Texte.toHtmlEscaped())));
            BullesUneFois = BullesUneFois && Fois == 1;
        }
    const bool AfficheUneFois = RangeesUneFois && BullesUneFois;
    EXPECT_TRUE(AfficheUneFois) << "rows " << NombreRangees << ", bubbles " << Affichees.size() << " for "
                                << DeLOuverte() << " messages";

    // The operator's messages: each on the server once.
    const auto SurServeur = Recus();
    int RecusUneFois = 0;
    for (const QString& T : Envoyes) {
        const auto S = SurServeur.find(T);
        const int Fois = S == SurServeur.end() ? 0 : S->second;
        EXPECT_EQ(Fois, 1) << T.toStdString();
        RecusUneFois += Fois == 1;
    }

    // The refused reports: none on the server; each once in the outbox,
    // marked refused, and nothing else there; each shown once as not sent in
    // its conversation (each conversation opened in turn); the status strip
    // counts them apart.
    int RefusesSurServeur = 0;
    for (const auto& [Id, M] : Serveur)
        RefusesSurServeur += M.Appareil == KAppareil && Refuses.count(M.Texte);
    EXPECT_EQ(RefusesSurServeur, 0) << "refused reports on the server";
    const QStringList EnAttente = BoiteEnvoi("refuse = 0");
    EXPECT_TRUE(EnAttente.isEmpty()) << EnAttente.size() << " messages still waiting to be sent";
    const QStringList MarquesRefuses = BoiteEnvoi("refuse <> 0");
    int RefusesMontres = 0;
    for (const int Conversation : Conversations) {
        if (Conversation != Ouverte) {
            EXPECT_TRUE(Ouvre(Titres[Conversation])) << Titres[Conversation].toStdString();
            Ouverte = Conversation;
            EXPECT_TRUE(WaitUntil([&] { return Bulles().size() == DeLOuverte() + RefusesDe(Ouverte); },
                                  10000 * KLenteurSanitizer))
                << Titres[Conversation].toStdString();
        }
        const QStringList Marquees = BullesRefusees();
        EXPECT_EQ(Marquees.size(), RefusesDe(Conversation)) << Titres[Conversation].toStdString();
        for (const auto& [Texte, Dans] : Refuses)
            if (Dans == Conversation) {
                const bool Montre = Montrant(Marquees, Texte) == 1 && MarquesRefuses.count(Texte) == 1;
                EXPECT_TRUE(Montre) << Texte.left(20).toStdString() << " not shown once as refused";
                RefusesMontres += Montre;
            }
    }
    EXPECT_EQ(MarquesRefuses.size(), int(Refuses.size()));
    if (!Refuses.empty()) {
        EXPECT_EQ(W<QLabel>("TextEnAttente")->text(), QStringLiteral("%1 message(s) non envoyé(s)").arg(Refuses.size()));
    }

    // Notifications: each message of another device announced once, on its
    // own (its text) or within a summary ("Vous avez N nouveaux messages").
    std::map<QString, int> Annonces;
    int DansResumes = 0, Etrangeres = 0;
    const QVector<TFakeNotification> Recues = Notifications.Notified();
    for (int i = AnnoncesAvant; i < Recues.size(); ++i) {
        const TFakeNotification& N = Recues[i];
        int Resume = 0;
        if (std::sscanf(N.Body.toUtf8().constData(), "Vous avez %d nouveaux messages", &Resume) == 1)
            DansResumes += Resume;
        else if (TextesAutres.count(N.Body))
            ++Annonces[N.Body];
        else
            ++Etrangeres;
    }
    int Doublons = 0, Seules = 0;
    for (const auto& A : Annonces) {
        Doublons += A.second - 1;
        ++Seules;
    }
    EXPECT_EQ(Doublons, 0) << "messages announced twice";
    EXPECT_EQ(Etrangeres, 0) << "notifications of no message of another device";
    EXPECT_EQ(Seules + DansResumes, int(TextesAutres.size()))
        << Seules << " announced on their own and " << DansResumes << " in summaries for " << TextesAutres.size()
        << " messages of other devices";
    const bool AnnoncesUneFois =
        Doublons == 0 && Etrangeres == 0 && Seules + DansResumes == int(TextesAutres.size());

    // Memory after the warm-up.
    Server.ClearLog();
    const double RssFin = RssMo();
    const double EnUsageFin = EnUsageMo();
    RssMax = std::max(RssMax, RssFin);
    const int BullesEnPlus = std::max(0, int(Affichees.size()) - BullesChaud);
    const double Croissance = EnUsageFin - EnUsageChaud;
    const double Borne = KMargeMo + KMoParBulle * BullesEnPlus + KMoParMessage * MessagesApresChaud +
                         KMoParCaractereRapport * double(CaracteresRapportsApresChaud);
    if (!KSousSanitizer) {
        EXPECT_LE(Croissance, Borne) << "memory in use grew by " << Croissance << " MB after the warm-up ("
                                     << BullesEnPlus << " more bubbles, " << MessagesApresChaud << " messages, "
                                     << CaracteresRapportsApresChaud << " characters of refused reports)";
    }

    // Every kind of fault hit its share of the answers, and sends failed.
    const int FautesMin = FautesMinParGenre(Comptes->Requetes);
    for (size_t I = 0; I < KNombreGenres; ++I)
        EXPECT_GE(Comptes->ParGenre[I].load(), FautesMin)
            << KGenres[I].Nom << " faults injected of " << Comptes->Requetes.load() << " answers";
    EXPECT_EQ(Comptes->Inconnues.load(), 0) << "faults of no kind listed";
    EXPECT_GE(Comptes->EnvoisFautes.load(), KEnvoisFautesMin) << "send attempts faulted";

    const bool Bandeau = BandeauErreurCache();
    EXPECT_TRUE(Bandeau) << "the error strip still shows: " << W<QLabel>("TextErreur")->text().toStdString();
    EXPECT_TRUE(Calme) << "the program did not settle within " << KCalmeMs << " ms";

    const int Requetes = Comptes->Requetes;
    const int Fautes_ = Comptes->Fautes;
    QString Genres;
    for (size_t I = 0; I < KNombreGenres; ++I)
        Genres += (Genres.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1String(KGenres[I].Nom) +
                  QLatin1Char(' ') + QString::number(Comptes->ParGenre[I].load()) + QStringLiteral(" (") +
                  QString::number(Requetes ? 100.0 * Comptes->ParGenre[I].load() / Requetes : 0.0, 'f', 1) +
                  QStringLiteral(" %)");
    Genres += QStringLiteral("; at least ") + QString::number(FautesMin) + QStringLiteral(" each");
    const auto Mo = [](double V) { return QString::number(V, 'f', 1); };
    const QString Ligne =
        QStringLiteral("soak: ") + QString::number(Secondes) + QStringLiteral(" s, faults ") + QString::number(Fautes_) +
        QLatin1Char('/') + QString::number(Requetes) + QStringLiteral(" answers (") +
        QString::number(Requetes ? 100.0 * Fautes_ / Requetes : 0.0, 'f', 1) + QStringLiteral(" %: ") + Genres +
        QStringLiteral("), polls ") + QString::number(Comptes->Passages.load()) +
        QStringLiteral(", server messages ") + QString::number(Serveur.size()) + QStringLiteral(" cached once ") +
        QString::number(EnCacheUneFois) + QStringLiteral(", shown once ") +
        (AfficheUneFois ? QStringLiteral("ok") : QStringLiteral("FAILED")) + QStringLiteral(", sent ") +
        QString::number(Envoyes.size()) + QStringLiteral(" (attempts faulted ") +
        QString::number(Comptes->EnvoisFautes.load()) + QStringLiteral(") received once ") +
        QString::number(RecusUneFois) + QStringLiteral(", refused ") + QString::number(Refuses.size()) +
        QStringLiteral(" shown refused once ") + QString::number(RefusesMontres) + QStringLiteral(", other devices' messages ") +
        QString::number(TextesAutres.size()) + QStringLiteral(" announced once ") +
        (AnnoncesUneFois ? QStringLiteral("ok") : QStringLiteral("FAILED")) + QStringLiteral(" (") +
        QString::number(Seules) + QStringLiteral(" alone, ") + QString::number(DansResumes) +
        QStringLiteral(" in summaries), memory in use ") + Mo(EnUsageChaud) + QStringLiteral(" MB after warm-up → ") +
        Mo(EnUsageFin) + QStringLiteral(" MB (+") + Mo(Croissance) + QStringLiteral(", bound +") + Mo(Borne) +
        QStringLiteral(" for ") + QString::number(BullesEnPlus) + QStringLiteral(" bubbles and ") +
        QString::number(MessagesApresChaud) + QStringLiteral(" messages, ") +
        QString::number(CaracteresRapportsApresChaud) + QStringLiteral(" characters of refused reports") +
        (KSousSanitizer ? QStringLiteral(", not checked under the sanitizer") : QString()) + QStringLiteral("), RSS ") +
        Mo(RssChaud) + QStringLiteral(" → ") + Mo(RssFin) + QStringLiteral(" MB (peak ") + Mo(RssMax) +
        QStringLiteral("), error strip ") + (Bandeau ? QStringLiteral("hidden") : QStringLiteral("SHOWN"));
    std::fflush(stderr);
    std::printf("%s\n", Ligne.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace
