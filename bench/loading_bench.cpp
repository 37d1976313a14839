// Loading messages into the conversations cache, and one poll of the refresh
// thread, against the test server on loopback.
//
//  Charge/10000          a whole message load that brings 10,000 new
//                        messages, as the screen runs it: asked for on the UI
//                        thread, the task's server call, its store step (in
//                        short transactions of 500) and its hand-over to the
//                        UI thread, until that has run; goal: at least 10,000
//                        messages/s and at least 20 % of the bare load below.
//  ChargeBrute/10000     baseline: the same answer asked for by a bare HTTP
//                        client, read by Qt's JSON reader and inserted through
//                        one bare sqlite3 prepared insert in one transaction.
//  Stocke/10000          the store step alone (existence by key, short
//                        transactions), diagnostic beside
//  SqliteBrut/10000      the same rows through the bare insert alone.
//  RienDeNouveau/50000   a whole message load (server call, store step) that
//                        brings nothing new, 50,000 messages cached; goal:
//                        20 ms at most.
//  LitteralTousMessages/50000  baseline of the rule read word for word: every
//                        local message read into a dataset to test the ids.
//  Passe/1000            one poll pass with 1,000 conversations and nothing
//                        new, run on a thread of its own as the refresh
//                        thread runs it: the CPU time of that thread and of
//                        the client's network thread (the server's threads
//                        not counted); goal: 5 ms at most. Beside it
//                        (ui_cpu_ms) the UI thread's CPU time for the steps
//                        the pass handed to it, and the pass's wall time
//                        (wall_ms).
//  AppelStats/1000       baseline: the stats_conversations call of that pass
//                        alone (connection, request, answer read), measured
//                        the same way.
#include "BenchSupport.h"
#include "IDravoBaseService.h"
#include "TCacheConversations.h"
#include "TDbConnection.h"
#include "TDravoConnexion.h"
#include "TFrameConversationLbi.h"
#include "TFrameConversations.h"
#include "TLbiConversation.h"
#include "TListBox.h"
#include "TNotificationCenter.h"
#include "TRqAuto.h"
#include "TRqConversation.h"
#include "TStat.h"
#include "TThreadRefresh.h"
#include "TZandrelLogger.h"
#include "TestServer.h"

#include <QApplication>
#include <QDateEdit>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <httplib.h>
#include <pthread.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>

namespace {

double CpuMs(clockid_t AClock)
{
    timespec T{};
    clock_gettime(AClock, &T);
    return double(T.tv_sec) * 1e3 + double(T.tv_nsec) / 1e6;
}

double CpuThreadMs()
{
    return CpuMs(CLOCK_THREAD_CPUTIME_ID);
}

// The CPU clock of the UI thread.
clockid_t HorlogeUi()
{
    pthread_t Ui{};
    OnUiThread([&] { Ui = pthread_self(); });
    clockid_t Horloge = CLOCK_THREAD_CPUTIME_ID;
    pthread_getcpuclockid(Ui, &Horloge);
    return Horloge;
}

// The CPU clock of the client's network thread (named "Dravo network"),
// found by its name among the process's threads; the process's own clock of
// no thread (never advancing) when there is none.
clockid_t HorlogeReseau()
{
    const QDir Taches(QStringLiteral("/proc/self/task"));
    for (const QString& Tid : Taches.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile Nom(Taches.filePath(Tid + QStringLiteral("/comm")));
        if (Nom.open(QIODevice::ReadOnly) && Nom.readAll().trimmed() == "Dravo network")
            // The thread's CPU clock as the kernel numbers it (what
            // pthread_getcpuclockid makes for a thread of this process).
            return clockid_t((~clockid_t(Tid.toInt()) << 3) | 6);
    }
    return CLOCK_THREAD_CPUTIME_ID;
}

// A conversations screen of device 101 on a cache of its own, talking to an
// in-process test server.
struct TBanc : TBancEcran {
    TBanc()
    {
        CreeEcran(101);
        OnUiThread([&] { Ecran->DatePickerConversation->setDate(QDate::currentDate()); });
    }
    void Execute(const char* ASql)
    {
        const TCacheConversations::TAcces Acces(Ecran->Cache());
        char* Erreur = nullptr;
        sqlite3_exec(Ecran->Cache().SqliteConnexion()->Handle(), ASql, nullptr, nullptr, &Erreur);
        sqlite3_free(Erreur);
    }
};

std::vector<Tmessages_conversation> Messages(int ADebut, int ANombre)
{
    std::vector<Tmessages_conversation> R(static_cast<size_t>(ANombre));
    const QDateTime Base = QDate::currentDate().startOfDay().addSecs(8 * 3600);
    for (int i = 0; i < ANombre; ++i) {
        Tmessages_conversation& M = R[static_cast<size_t>(i)];
        M.idconversation_messages = ADebut + i;
        M.idappareils = i % 3 ? 104 : 101;
        M.idconversation = 1 + i % 20;
        M.dateheure = Base.addMSecs(i * 250);
        M.message = QStringLiteral("Point de situation n°%1 : feu fixé, 2 CCF sur zone, vent nord-ouest").arg(i);
        M.nom = QStringLiteral("CCF Alès %1").arg(i % 7);
    }
    return R;
}

void Stocke(benchmark::State& State)
{
    TBanc Banc;
    const std::vector<Tmessages_conversation> Lot = Messages(1, static_cast<int>(State.range(0)));
    for (auto _ : State) {
        State.PauseTiming();
        Banc.Execute("delete from conversation_messages");
        State.ResumeTiming();
        const auto Bilan = Banc.Ecran->Cache().StockeMessages(Lot, 101, nullptr);
        benchmark::DoNotOptimize(Bilan.Stockes.size());
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(Stocke)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void SqliteBrut(benchmark::State& State)
{
    QTemporaryDir Dossier;
    sqlite3* Db = nullptr;
    sqlite3_open(Dossier.filePath(QStringLiteral("brut.sdb")).toUtf8().constData(), &Db);
    sqlite3_exec(Db,
                 "pragma journal_mode=wal; pragma synchronous=normal;"
                 "CREATE TABLE conversation_messages(idconversation_messages integer PRIMARY KEY NOT NULL,"
                 " idappareils integer, idconversation integer, dateheure DateTime, nom varchar(512),"
                 " message varchar(512), latitude double, longitude double, nonlu boolean, reponsea integer);",
                 nullptr, nullptr, nullptr);
    const std::vector<Tmessages_conversation> Lot = Messages(1, static_cast<int>(State.range(0)));
    // The texts as the engine takes them, made outside the measure.
    std::vector<std::array<QByteArray, 3>> Textes;
    for (const Tmessages_conversation& M : Lot)
        Textes.push_back({M.dateheure.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8(), M.message.toUtf8(),
                          M.nom.toUtf8()});
    sqlite3_stmt* Insere = nullptr;
    sqlite3_prepare_v2(Db,
                       "insert into conversation_messages (idconversation_messages,idappareils,idconversation,"
                       "dateheure,message,latitude,longitude,nom,nonlu,reponsea) values (?,?,?,?,?,?,?,?,?,?)",
                       -1, &Insere, nullptr);
    for (auto _ : State) {
        State.PauseTiming();
        sqlite3_exec(Db, "delete from conversation_messages", nullptr, nullptr, nullptr);
        State.ResumeTiming();
        sqlite3_exec(Db, "begin", nullptr, nullptr, nullptr);
        for (size_t i = 0; i < Lot.size(); ++i) {
            const Tmessages_conversation& M = Lot[i];
            sqlite3_bind_int64(Insere, 1, M.idconversation_messages);
            sqlite3_bind_int64(Insere, 2, M.idappareils);
            sqlite3_bind_int64(Insere, 3, M.idconversation);
            sqlite3_bind_text(Insere, 4, Textes[i][0].constData(), int(Textes[i][0].size()), SQLITE_STATIC);
            sqlite3_bind_text(Insere, 5, Textes[i][1].constData(), int(Textes[i][1].size()), SQLITE_STATIC);
            sqlite3_bind_double(Insere, 6, M.latitude);
            sqlite3_bind_double(Insere, 7, M.longitude);
            sqlite3_bind_text(Insere, 8, Textes[i][2].constData(), int(Textes[i][2].size()), SQLITE_STATIC);
            sqlite3_bind_int64(Insere, 9, M.idappareils != 101);
            sqlite3_bind_int64(Insere, 10, M.reponsea);
            sqlite3_step(Insere);
            sqlite3_reset(Insere);
        }
        sqlite3_exec(Db, "commit", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(Insere);
    sqlite3_close(Db);
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(SqliteBrut)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// ANombre new messages of today in conversation 1 of device 101, on the server.
void MessagesSurServeur(dravo::testserver::TestServer& AServeur, int ANombre)
{
    const QString Jour = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    AServeur.Store().WithTables([&](dravo::testserver::Tables& T) {
        for (int i = 0; i < ANombre; ++i)
            T.Append(QStringLiteral("conversation_messages"),
                     QJsonObject{{"idconversation_messages", 1000 + i}, {"idappareils", i % 3 ? 104 : 101},
                                 {"idconversation", 1},
                                 {"dateheure", Jour + QStringLiteral("T08:%1:%2.000")
                                                          .arg((i / 60) % 60, 2, 10, QLatin1Char('0'))
                                                          .arg(i % 60, 2, 10, QLatin1Char('0'))},
                                 {"message", QStringLiteral("Point de situation n°%1 : feu fixé, 2 CCF sur zone, "
                                                            "vent nord-ouest")
                                                 .arg(i)},
                                 {"latitude", 0}, {"longitude", 0}, {"reponsea", 0}});
    });
}

void Charge(benchmark::State& State)
{
    const int Nombre = static_cast<int>(State.range(0));
    TBanc Banc;
    MessagesSurServeur(*Banc.Serveur, Nombre);
    TCacheConversations& Cache = Banc.Ecran->Cache();
    const int Dernier = 1000 + Nombre - 1;
    for (auto _ : State) {
        State.PauseTiming();
        Banc.Execute("delete from conversation_messages");
        Banc.Ecran->Etat()->MaxIdMessages = -1;
        State.ResumeTiming();
        const auto Debut = std::chrono::steady_clock::now();
        OnUiThread([&] { Banc.Ecran->RechargeReponse(); });
        while (Cache.MaxIdMessages() < Dernier || Banc.Ecran->Etat()->ChargeMessages.EnCours())
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        // Its hand-over to the UI thread, posted before this, has run.
        OnUiThread([] {});
        State.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - Debut).count());
        State.PauseTiming();
        // What the hand-over started (the counters' rebuild) ends outside the measure.
        for (int i = 0; i < 2000 && Banc.Ecran->Etat()->ChargeStats.EnCours(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * Nombre);
}
BENCHMARK(Charge)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime();

void ChargeBrute(benchmark::State& State)
{
    const int Nombre = static_cast<int>(State.range(0));
    dravo::testserver::TestServer Serveur;
    Serveur.Start("127.0.0.1", 0);
    MessagesSurServeur(Serveur, Nombre);
    QTemporaryDir Dossier;
    sqlite3* Db = nullptr;
    sqlite3_open(Dossier.filePath(QStringLiteral("brut.sdb")).toUtf8().constData(), &Db);
    sqlite3_exec(Db,
                 "pragma journal_mode=wal; pragma synchronous=normal;"
                 "CREATE TABLE conversation_messages(idconversation_messages integer PRIMARY KEY NOT NULL,"
                 " idappareils integer, idconversation integer, dateheure DateTime, nom varchar(512),"
                 " message varchar(512), latitude double, longitude double, nonlu boolean, reponsea integer);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* Insere = nullptr;
    sqlite3_prepare_v2(Db,
                       "insert into conversation_messages (idconversation_messages,idappareils,idconversation,"
                       "dateheure,message,latitude,longitude,nom,nonlu,reponsea) values (?,?,?,?,?,?,?,?,?,?)",
                       -1, &Insere, nullptr);
    QUrlQuery Parametres;
    Parametres.addQueryItem(QStringLiteral("idconversation"), QStringLiteral("0"));
    Parametres.addQueryItem(QStringLiteral("idconversation_messages"), QStringLiteral("0"));
    Parametres.addQueryItem(QStringLiteral("idAppareils"), QStringLiteral("101"));
    Parametres.addQueryItem(QStringLiteral("DateHeure"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
                                                             QStringLiteral("T00:00:00.000"));
    const std::string Cible =
        "/dravobase/DravoBaseService/messages_conversation?" + Parametres.toString(QUrl::FullyEncoded).toStdString();
    httplib::Client Client("127.0.0.1", Serveur.Port());
    Client.set_read_timeout(30, 0);
    int Lus = 0;
    for (auto _ : State) {
        State.PauseTiming();
        sqlite3_exec(Db, "delete from conversation_messages", nullptr, nullptr, nullptr);
        State.ResumeTiming();
        const auto Debut = std::chrono::steady_clock::now();
        const auto Reponse = Client.Get(Cible);
        if (!Reponse || Reponse->status != 200) {
            State.SkipWithError("messages_conversation failed");
            break;
        }
        const QJsonArray Liste =
            QJsonDocument::fromJson(QByteArray::fromStdString(Reponse->body)).object().value(QStringLiteral("value")).toArray();
        sqlite3_exec(Db, "begin", nullptr, nullptr, nullptr);
        for (const QJsonValue& V : Liste) {
            const QJsonObject M = V.toObject();
            const QByteArray Date = M.value(QStringLiteral("dateheure")).toString().replace(QLatin1Char('T'), QLatin1Char(' ')).toUtf8();
            const QByteArray Texte = M.value(QStringLiteral("message")).toString().toUtf8();
            const QByteArray Nom = M.value(QStringLiteral("nom")).toString().toUtf8();
            const qint64 Appareil = M.value(QStringLiteral("idappareils")).toInteger();
            sqlite3_bind_int64(Insere, 1, M.value(QStringLiteral("idconversation_messages")).toInteger());
            sqlite3_bind_int64(Insere, 2, Appareil);
            sqlite3_bind_int64(Insere, 3, M.value(QStringLiteral("idconversation")).toInteger());
            sqlite3_bind_text(Insere, 4, Date.constData(), int(Date.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(Insere, 5, Texte.constData(), int(Texte.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(Insere, 6, M.value(QStringLiteral("latitude")).toDouble());
            sqlite3_bind_double(Insere, 7, M.value(QStringLiteral("longitude")).toDouble());
            sqlite3_bind_text(Insere, 8, Nom.constData(), int(Nom.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(Insere, 9, Appareil != 101);
            sqlite3_bind_int64(Insere, 10, M.value(QStringLiteral("reponsea")).toInteger());
            sqlite3_step(Insere);
            sqlite3_reset(Insere);
        }
        sqlite3_exec(Db, "commit", nullptr, nullptr, nullptr);
        State.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - Debut).count());
        Lus = int(Liste.size());
    }
    sqlite3_finalize(Insere);
    sqlite3_close(Db);
    Serveur.Stop();
    State.counters["messages"] = Lus;
    State.SetItemsProcessed(State.iterations() * Nombre);
}
BENCHMARK(ChargeBrute)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime();

// The server holds conversation 1 of device 101 with its seed messages; the
// cache holds ANombre messages, the highest id above the server's.
void RemplitCache(TBanc& ABanc, int ANombre)
{
    ABanc.Ecran->Cache().StockeMessages(Messages(100, ANombre), 0, nullptr);
}

void RienDeNouveau(benchmark::State& State)
{
    TBanc Banc;
    RemplitCache(Banc, static_cast<int>(State.range(0)));
    const QDateTime Jour = QDate::currentDate().startOfDay();
    const int MaxId = Banc.Ecran->Cache().MaxIdMessages();
    const TFabriqueConnexion Fabrique = Banc.Ecran->FabriqueConnexion();
    for (auto _ : State) {
        // The task's body: its connection, the call, the store step.
        const std::shared_ptr<TDravoConnexion> Cnx = Fabrique();
        const TListeArray<Tmessages_conversation> Liste =
            Cnx->DravoBaseService().messages_conversation(0, MaxId, 101, Jour);
        benchmark::DoNotOptimize(Banc.Ecran->Cache().StockeMessages(Liste, 101, nullptr).Stockes.size());
    }
}
BENCHMARK(RienDeNouveau)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

void LitteralTousMessages(benchmark::State& State)
{
    TBanc Banc;
    RemplitCache(Banc, static_cast<int>(State.range(0)));
    const QDateTime Jour = QDate::currentDate().startOfDay();
    const TFabriqueConnexion Fabrique = Banc.Ecran->FabriqueConnexion();
    for (auto _ : State) {
        const std::shared_ptr<TDravoConnexion> Cnx = Fabrique();
        const TListeArray<Tmessages_conversation> Liste =
            Cnx->DravoBaseService().messages_conversation(0, 1 << 30, 101, Jour);
        std::lock_guard<std::recursive_mutex> Guard(Banc.Ecran->Cache().ProtectionBaseSqlite);
        const std::unique_ptr<TRqAuto> Tous =
            Banc.Ecran->Cache().DBConversation()->rq_conversation_messages(std::make_unique<TPi_idconversation>(0));
        benchmark::DoNotOptimize(Tous->RecordCount() + int(Liste.size()));
    }
}
BENCHMARK(LitteralTousMessages)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 conversations of device 101 on the server, each with its counters
// and its row on the screen, all up to date.
void PrepareConversations(TBanc& ABanc, int ANombre)
{
    ABanc.Serveur->Store().WithTables([&](dravo::testserver::Tables& T) {
        const QString Quand = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T09:00:00.000");
        for (int i = 0; i < ANombre; ++i) {
            const int Id = 1000 + i;
            T.Append(QStringLiteral("conversations"),
                     QJsonObject{{"idconversation", Id}, {"idappareils", 101}, {"dateheure", Quand}, {"titre", "c"}});
            T.Append(QStringLiteral("participants"), QJsonObject{{"idconversation", Id}, {"idappareils", 101}});
        }
    });
    OnUiThread([&] {
        std::lock_guard<std::recursive_mutex> Guard(ABanc.Ecran->ProtectionRefresh());
        // The seed's conversation 1 (5 messages), read already.
        auto S = std::make_unique<TStat>(1);
        S->SetnbMessagesInternes(5);
        ABanc.Ecran->ListeStat()[1] = std::move(S);
        for (int i = 0; i < ANombre; ++i) {
            const int Id = 1000 + i;
            ABanc.Ecran->ListeStat()[Id] = std::make_unique<TStat>(Id);
            auto* Lbi = new TLbiConversation(ABanc.Ecran->lbConversations);
            auto* Frame = new TFrameConversationLbi(Lbi);
            Lbi->SetFrameConversationLbi(Frame);
            Frame->SetidConversation(Id);
            Lbi->SetHauteur(Frame->height());
            ABanc.Ecran->lbConversations->AddItem(Lbi);
        }
    });
}

// The client's threads as the program has them while it polls: the network
// thread lives as long as some connection does (in the program, the shared
// one, made at login); a connection kept here holds it, and its clock.
struct TFilsClient {
    std::shared_ptr<TDravoConnexion> Gardee;
    clockid_t Ui;
    clockid_t Reseau;
    explicit TFilsClient(TBanc& ABanc)
    {
        Gardee = ABanc.Ecran->FabriqueConnexion()();
        Gardee->DravoBaseService().stats_conversations(QDate::currentDate().startOfDay(), 101);
        Ui = HorlogeUi();
        Reseau = HorlogeReseau();
    }
};

// One pass on this thread (not the UI thread: a thread of its own, as the
// refresh thread); the CPU time of this thread and of the network thread.
void Passe(benchmark::State& State)
{
    TBanc Banc;
    PrepareConversations(Banc, static_cast<int>(State.range(0)));
    std::unique_ptr<TThreadRefresh> Refresh;
    OnUiThread([&] { Refresh = std::make_unique<TThreadRefresh>(Banc.Ecran.get(), false); });
    const TFilsClient Fils(Banc);
    double Ui = 0, Mur = 0, Reseau = 0;
    for (auto _ : State) {
        const double Ui0 = CpuMs(Fils.Ui), Reseau0 = CpuMs(Fils.Reseau), Cpu0 = CpuThreadMs();
        const auto Debut = std::chrono::steady_clock::now();
        Refresh->Passe();
        const double Cpu = CpuThreadMs() - Cpu0;
        Mur += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Debut).count();
        const double CpuReseau = CpuMs(Fils.Reseau) - Reseau0;
        // The steps the pass handed to the UI thread, posted before this, have run.
        OnUiThread([] {});
        Ui += CpuMs(Fils.Ui) - Ui0;
        Reseau += CpuReseau;
        State.SetIterationTime((Cpu + CpuReseau) / 1e3);
    }
    const double N = double(std::max<benchmark::IterationCount>(State.iterations(), 1));
    State.counters["ui_cpu_ms"] = Ui / N;
    State.counters["network_cpu_ms"] = Reseau / N;
    State.counters["wall_ms"] = Mur / N;
    OnUiThread([&] { Refresh.reset(); });
}
BENCHMARK(Passe)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime();

void AppelStats(benchmark::State& State)
{
    TBanc Banc;
    PrepareConversations(Banc, static_cast<int>(State.range(0)));
    const TFabriqueConnexion Fabrique = Banc.Ecran->FabriqueConnexion();
    const QDateTime Jour = QDate::currentDate().startOfDay();
    const TFilsClient Fils(Banc);
    for (auto _ : State) {
        const double Reseau0 = CpuMs(Fils.Reseau), Cpu0 = CpuThreadMs();
        {
            const std::shared_ptr<TDravoConnexion> Cnx = Fabrique();
            benchmark::DoNotOptimize(Cnx->DravoBaseService().stats_conversations(Jour, 101).size());
        }
        State.SetIterationTime((CpuThreadMs() - Cpu0 + CpuMs(Fils.Reseau) - Reseau0) / 1e3);
    }
}
BENCHMARK(AppelStats)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
