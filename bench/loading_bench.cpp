// Loading messages into the conversations cache, and one poll of the refresh
// thread, against the test server on loopback.
//
//  Stocke/10000          the storing step of a message load that brings
//                        10,000 new messages (existence by key, in short
//                        transactions of 500); goal: at least 10,000 messages/s and
//                        at least 20 % of the bare baseline below.
//  SqliteBrut/10000      baseline: the same rows through one bare sqlite3
//                        prepared insert in one transaction, same schema.
//  RienDeNouveau/50000   a whole message load (server call, store step) that
//                        brings nothing new, 50,000 messages cached; goal:
//                        20 ms at most.
//  LitteralTousMessages/50000  baseline of the rule read word for word: every
//                        local message read into a dataset to test the ids.
//  Passe/1000            CPU time of one poll pass on the client (the UI
//                        thread running it; the server's threads are not
//                        counted) with 1,000 conversations and nothing new;
//                        goal: 5 ms at most.
//  AppelStats/1000       baseline: the bare stats_conversations call of that
//                        pass (connection, request, answer read).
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

#include <ctime>
#include <functional>
#include <memory>

namespace {

double CpuThreadMs()
{
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return double(T.tv_sec) * 1e3 + double(T.tv_nsec) / 1e6;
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

void Passe(benchmark::State& State)
{
    TBanc Banc;
    PrepareConversations(Banc, static_cast<int>(State.range(0)));
    std::unique_ptr<TThreadRefresh> Refresh;
    OnUiThread([&] { Refresh = std::make_unique<TThreadRefresh>(Banc.Ecran.get(), false); });
    for (auto _ : State) {
        double Cpu = 0;
        OnUiThread([&] {
            const double Avant = CpuThreadMs();
            Refresh->Passe();
            // The steps the pass handed over run here too.
            QCoreApplication::processEvents();
            Cpu = CpuThreadMs() - Avant;
        });
        State.SetIterationTime(Cpu / 1e3);
    }
    OnUiThread([&] { Refresh.reset(); });
}
BENCHMARK(Passe)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime();

void AppelStats(benchmark::State& State)
{
    TBanc Banc;
    PrepareConversations(Banc, static_cast<int>(State.range(0)));
    const TFabriqueConnexion Fabrique = Banc.Ecran->FabriqueConnexion();
    const QDateTime Jour = QDate::currentDate().startOfDay();
    for (auto _ : State) {
        double Cpu = 0;
        OnUiThread([&] {
            const double Avant = CpuThreadMs();
            const std::shared_ptr<TDravoConnexion> Cnx = Fabrique();
            benchmark::DoNotOptimize(Cnx->DravoBaseService().stats_conversations(Jour, 101).size());
            Cpu = CpuThreadMs() - Avant;
        });
        State.SetIterationTime(Cpu / 1e3);
    }
}
BENCHMARK(AppelStats)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
