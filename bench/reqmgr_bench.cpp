// Cost of running named requests through the request manager against the
// bare sqlite3 API, each pair timed in the same run:
//   - the conversations request (rendering before the open, binding, reading
//     every row into the dataset) against preparing and stepping the same SQL
//     on the same 10,000-row table (BM_RqAutoVsSqlite3);
//   - a named insert of a message (a TRqAuto declared once, its parameters set
//     and the query executed for each row) against one statement prepared
//     once, bound and stepped for each row, both writing the same 10,000 rows
//     from the same values, in one transaction (BM_InsertTransaction) and in
//     autocommit (BM_InsertAutocommit);
//   - the same messages posted as new rows of a query open on the
//     conversation_messages request (Insert, fields set, Post), the way the
//     screens store the messages they load, against the same bare insert
//     (BM_PostTransaction);
//   - the generated class's insert_conversation (declaration of the query,
//     execution and last inserted id for each row) against the bare insert
//     and sqlite3_last_insert_rowid (BM_InsertConversationTransaction).
// Each pair reports both medians and their ratio as counters; "ratio" is the
// named side's time over the bare side's, "speed" the bare side's over the
// named side's (the named side's share of the bare speed).
#include "DbValue.h"
#include "TDbConnection.h"
#include "TDbQuery.h"
#include "TRqConversation.h"
#include "TRqConversationParams.h"
#include "TRqAuto.h"
#include "TRqManager.h"
#include "TRqProviderList.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

const QString KConversations = QStringLiteral("select\r\n  *\r\nfrom conversations      \r\nwhere dateheure "
                                              ">:dt_dateheure\r\norder by dateheure desc ");
const QDateTime KDepuis(QDate(2023, 8, 29), QTime(0, 0));
constexpr int KRows = 10000;

const QString KInsertMessage = QStringLiteral(
    "insert into conversation_messages \r\n  (idconversation_messages,idappareils,idconversation,dateheure,nom,"
    "message,latitude,longitude,nonlu)\r\nvalues\r\n  (:i_idconversation_messages,:i_idappareils,:i_idconversation,"
    ":dt_dateheure,:s_nom,:s_message,:f_latitude,:f_longitude,:b_nonlu)");
const QString KConversationMessages = QStringLiteral(
    "select\r\n  conversation_messages.*\r\n  ,A.idappareils as idappareils_reponsea\r\n  ,A.message as "
    "message_reponsea \r\n  ,A.nom as nom_reponsea\r\nfrom conversation_messages\r\nleft join "
    "conversation_messages A \r\n  on A.idconversation_messages=conversation_messages.reponsea\r\nwhere "
    "(conversation_messages.idconversation = :i_idconversation) or (:i_idconversation=0)    \r\norder by dateheure "
    "asc                                     ");
const QString KInsertConversation = QStringLiteral(
    "insert into conversations \r\n  (idconversation,dateheure)\r\nvalues\r\n  (:i_idconversation,:dt_dateheure)");
constexpr int KInserts = 10000;

// The values of one message row, made before any timing; both sides write
// them (text to UTF-8, date-time to its storage text) while timed.
struct TMessage {
    int Id;
    int Appareil;
    int Conversation;
    QDateTime DateHeure;
    QString Nom;
    QString Message;
    double Latitude;
    double Longitude;
    bool NonLu;
};

// A SQLite file with the conversations table, a provider holding the request
// and a manager, made once for every benchmark of the run.
class TBase {
public:
    TBase()
    {
        if (!FDir.isValid())
            throw std::runtime_error("no temporary folder");
        FConnection.Params() << QStringLiteral("DriverID=SQLite")
                             << QStringLiteral("Database=") + FDir.filePath(QStringLiteral("bench.sdb"));
        FConnection.Open();
        TDbQuery q;
        q.SetConnection(&FConnection);
        q.SetSQL(QStringLiteral("CREATE TABLE  IF NOT EXISTS conversations(  idconversation integer PRIMARY KEY NOT "
                                "NULL,  dateheure  DateTime,  idappareils_createur  integer,  titre varchar(45),  "
                                "participants varchar(512),  nonlus integer);"));
        q.ExecSQL();
        FConnection.StartTransaction();
        q.SetSQL(QStringLiteral("insert into conversations values (:i_id, :dt_d, :i_c, :s_t, :s_p, :i_n)"));
        for (int i = 1; i <= KRows; ++i) {
            q.ParamByName(QStringLiteral("i_id")).SetAsInteger(i);
            q.ParamByName(QStringLiteral("dt_d")).SetAsDateTime(KDepuis.addSecs(qint64(i) * 60 - KRows * 6));
            q.ParamByName(QStringLiteral("i_c")).SetAsInteger(i % 17);
            q.ParamByName(QStringLiteral("s_t")).SetAsString(QStringLiteral("Conversation %1").arg(i));
            q.ParamByName(QStringLiteral("s_p")).SetAsString(QStringLiteral("VSAV 1, FPT 2, CCF %1").arg(i % 9));
            q.ParamByName(QStringLiteral("i_n")).SetAsInteger(i % 3);
            q.ExecSQL();
        }
        FConnection.Commit();

        q.SetSQL(QStringLiteral(
            "CREATE TABLE  IF NOT EXISTS conversation_messages(  idconversation_messages integer PRIMARY KEY NOT "
            "NULL,  idappareils integer,  idconversation integer,  dateheure  DateTime,  nom varchar(512),  message "
            "varchar(512),  latitude double,  longitude double,  nonlu boolean, reponsea integer);"));
        q.ExecSQL();
        q.SetSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS conversations_ins(idconversation integer PRIMARY KEY NOT "
                                "NULL, dateheure DateTime)"));
        q.ExecSQL();
        for (int i = 1; i <= KInserts; ++i)
            FMessages.push_back({i, i % 7, i % 50, KDepuis.addSecs(i), QStringLiteral("VSAV %1").arg(i % 9),
                                 QStringLiteral("Message numéro %1 de la conversation, reçu à l'instant").arg(i),
                                 45.1 + i * 1e-5, 5.7 - i * 1e-5, i % 2 == 0});

        FProvider.Requetes().Add(QStringLiteral("conversations"), KConversations);
        FProvider.Requetes().Add(QStringLiteral("insert_message"), KInsertMessage);
        FProvider.Requetes().Add(QStringLiteral("conversation_messages"), KConversationMessages);
        FProvider.Requetes().Add(QStringLiteral("insert_conversation"),
                                 QString(KInsertConversation).replace(QStringLiteral("conversations "),
                                                                      QStringLiteral("conversations_ins ")));
        FManager.SetConnection(&FConnection);
        FManager.SetProvider(&FProvider);
        FQuery = FManager.CreateRequete(QStringLiteral("conversations"));
        FRendered = FQuery->RemplaceParams().toUtf8();
        FInsert = FManager.CreateRequete(QStringLiteral("insert_message"));
        FInsertSql = FInsert->RemplaceParams().toUtf8();
        FMessagesQuery = FManager.CreateRequete(QStringLiteral("conversation_messages"));
        FGenere = std::make_unique<TRqConversation>(&FManager);
        FInsertConversation = FManager.CreateRequete(QStringLiteral("insert_conversation"));
        FInsertConversationSql = FInsertConversation->RemplaceParams().toUtf8();
    }

    // Empties the tables the inserts write, outside any timing.
    void Vide()
    {
        Exec("delete from conversation_messages");
        Exec("delete from conversations_ins");
    }

    // Every message through the named query: parameters set, query executed.
    void InsertsRqAuto(bool ATransaction)
    {
        if (ATransaction)
            FConnection.StartTransaction();
        TRqAuto& q = *FInsert;
        for (const TMessage& m : FMessages) {
            q.ParamByName(QStringLiteral("i_idconversation_messages")).SetAsInteger(m.Id);
            q.ParamByName(QStringLiteral("i_idappareils")).SetAsInteger(m.Appareil);
            q.ParamByName(QStringLiteral("i_idconversation")).SetAsInteger(m.Conversation);
            q.ParamByName(QStringLiteral("dt_dateheure")).SetAsDateTime(m.DateHeure);
            q.ParamByName(QStringLiteral("s_nom")).SetAsString(m.Nom);
            q.ParamByName(QStringLiteral("s_message")).SetAsString(m.Message);
            q.ParamByName(QStringLiteral("f_latitude")).SetAsFloat(m.Latitude);
            q.ParamByName(QStringLiteral("f_longitude")).SetAsFloat(m.Longitude);
            q.ParamByName(QStringLiteral("b_nonlu")).SetAsBoolean(m.NonLu);
            q.ExecSQL();
        }
        if (ATransaction)
            FConnection.Commit();
    }

    // Every message through one statement prepared once: bound, stepped, reset.
    void InsertsSqlite3(bool ATransaction)
    {
        sqlite3* db = FConnection.Handle();
        sqlite3_stmt* stmt = Prepare(FInsertSql);
        if (ATransaction)
            Exec("begin");
        for (const TMessage& m : FMessages) {
            const QByteArray dateheure = DbValue::DateTimeToText(m.DateHeure).toUtf8();
            const QByteArray nom = m.Nom.toUtf8();
            const QByteArray message = m.Message.toUtf8();
            sqlite3_bind_int64(stmt, 1, m.Id);
            sqlite3_bind_int64(stmt, 2, m.Appareil);
            sqlite3_bind_int64(stmt, 3, m.Conversation);
            sqlite3_bind_text(stmt, 4, dateheure.constData(), int(dateheure.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 5, nom.constData(), int(nom.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 6, message.constData(), int(message.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(stmt, 7, m.Latitude);
            sqlite3_bind_double(stmt, 8, m.Longitude);
            sqlite3_bind_int64(stmt, 9, m.NonLu ? 1 : 0);
            if (sqlite3_step(stmt) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(db));
            sqlite3_reset(stmt);
        }
        if (ATransaction)
            Exec("commit");
        sqlite3_finalize(stmt);
    }

    // Every message posted as a new row of the query open on the messages
    // of a conversation that has none yet.
    void InsertsPost()
    {
        TRqAuto& q = *FMessagesQuery;
        q.Close();
        q.ParamByName(QStringLiteral("i_idconversation")).SetAsInteger(-1);
        q.Open();
        FConnection.StartTransaction();
        for (const TMessage& m : FMessages) {
            q.Insert();
            q.FieldByName(QStringLiteral("idconversation_messages")).SetAsInteger(m.Id);
            q.FieldByName(QStringLiteral("idappareils")).SetAsInteger(m.Appareil);
            q.FieldByName(QStringLiteral("idconversation")).SetAsInteger(m.Conversation);
            q.FieldByName(QStringLiteral("dateheure")).SetAsDateTime(m.DateHeure);
            q.FieldByName(QStringLiteral("nom")).SetAsString(m.Nom);
            q.FieldByName(QStringLiteral("message")).SetAsString(m.Message);
            q.FieldByName(QStringLiteral("latitude")).SetAsFloat(m.Latitude);
            q.FieldByName(QStringLiteral("longitude")).SetAsFloat(m.Longitude);
            q.FieldByName(QStringLiteral("nonlu")).SetAsBoolean(m.NonLu);
            q.Post();
        }
        FConnection.Commit();
        q.Close();
    }

    // Every conversation through the generated class (declaration, execution
    // and last inserted id per row), in one transaction.
    qint64 InsertsGenere()
    {
        qint64 sum = 0;
        FConnection.StartTransaction();
        for (const TMessage& m : FMessages)
            sum += FGenere->insert_conversation(*FInsertConversation, std::make_unique<TPdt_dateheure>(m.DateHeure),
                                                std::make_unique<TPi_idconversation>(m.Id));
        FConnection.Commit();
        return sum;
    }

    // The same rows through one statement prepared once, and the last
    // inserted id read for each.
    qint64 InsertsGenereSqlite3()
    {
        sqlite3* db = FConnection.Handle();
        sqlite3_stmt* stmt = Prepare(FInsertConversationSql);
        qint64 sum = 0;
        Exec("begin");
        for (const TMessage& m : FMessages) {
            const QByteArray dateheure = DbValue::DateTimeToText(m.DateHeure).toUtf8();
            // The text's parameter order: idconversation, dateheure.
            sqlite3_bind_int64(stmt, 1, m.Id);
            sqlite3_bind_text(stmt, 2, dateheure.constData(), int(dateheure.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) != SQLITE_DONE)
                throw std::runtime_error(sqlite3_errmsg(db));
            sqlite3_reset(stmt);
            sum += sqlite3_last_insert_rowid(db);
        }
        Exec("commit");
        sqlite3_finalize(stmt);
        return sum;
    }

    // The request through the manager's query: rendered, bound and read whole.
    int RunRqAuto()
    {
        FQuery->Close();
        FQuery->ParamByName(QStringLiteral("DT_DATEHEURE")).SetAsDateTime(KDepuis);
        FQuery->Open();
        return FQuery->RecordCount();
    }

    // The same SQL on the bare API: prepare, bind, step every row reading
    // every column.
    int RunSqlite3()
    {
        sqlite3* db = FConnection.Handle();
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, FRendered.constData(), int(FRendered.size()), &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        const QByteArray depuis = KDepuis.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
        sqlite3_bind_text(stmt, 1, depuis.constData(), int(depuis.size()), SQLITE_TRANSIENT);
        int rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(stmt, c)); break;
                case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(stmt, c)); break;
                case SQLITE_TEXT: benchmark::DoNotOptimize(sqlite3_column_text(stmt, c)); break;
                default: break;
                }
            }
            ++rows;
        }
        sqlite3_finalize(stmt);
        return rows;
    }

private:
    void Exec(const char* ASql)
    {
        if (sqlite3_exec(FConnection.Handle(), ASql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(FConnection.Handle()));
    }

    sqlite3_stmt* Prepare(const QByteArray& ASql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(FConnection.Handle(), ASql.constData(), int(ASql.size()), &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(FConnection.Handle()));
        return stmt;
    }

    QTemporaryDir FDir;
    TDbConnection FConnection;
    TRqProviderList FProvider;
    TRqManager FManager;
    std::unique_ptr<TRqAuto> FQuery;
    QByteArray FRendered;
    std::vector<TMessage> FMessages;
    std::unique_ptr<TRqAuto> FInsert;
    QByteArray FInsertSql;
    std::unique_ptr<TRqAuto> FMessagesQuery;
    std::unique_ptr<TRqConversation> FGenere;
    std::unique_ptr<TRqAuto> FInsertConversation;
    QByteArray FInsertConversationSql;
};

TBase& Base()
{
    static TBase base;
    return base;
}

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues.empty() ? 0 : AValues[AValues.size() / 2];
}

void BM_RqAutoConversations(benchmark::State& state)
{
    TBase& base = Base();
    for (auto _ : state)
        benchmark::DoNotOptimize(base.RunRqAuto());
}

void BM_Sqlite3Conversations(benchmark::State& state)
{
    TBase& base = Base();
    for (auto _ : state)
        benchmark::DoNotOptimize(base.RunSqlite3());
}

// Both in turn in each iteration; counters: the two medians in microseconds
// and their ratio.
void BM_RqAutoVsSqlite3(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    TBase& base = Base();
    std::vector<double> rq, bare;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(base.RunRqAuto());
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(base.RunSqlite3());
        const auto t2 = Clock::now();
        rq.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        bare.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    const double mRq = Median(rq);
    const double mBare = Median(bare);
    state.counters["rqauto_median_us"] = mRq;
    state.counters["sqlite3_median_us"] = mBare;
    state.counters["ratio"] = mBare > 0 ? mRq / mBare : 0;
}

// Times ANamed and ABare in turn in each iteration, each on emptied tables;
// counters: both medians in milliseconds, ratio (named / bare) and speed
// (bare / named).
template <class TNamed, class TBare>
void ComparePair(benchmark::State& state, TNamed ANamed, TBare ABare)
{
    using Clock = std::chrono::steady_clock;
    TBase& base = Base();
    std::vector<double> named, bare;
    for (auto _ : state) {
        state.PauseTiming();
        base.Vide();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        ANamed(base);
        const auto t1 = Clock::now();
        state.PauseTiming();
        base.Vide();
        state.ResumeTiming();
        const auto t2 = Clock::now();
        ABare(base);
        const auto t3 = Clock::now();
        named.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        bare.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    }
    const double mNamed = Median(named);
    const double mBare = Median(bare);
    state.counters["named_median_ms"] = mNamed;
    state.counters["sqlite3_median_ms"] = mBare;
    state.counters["ratio"] = mBare > 0 ? mNamed / mBare : 0;
    state.counters["speed"] = mNamed > 0 ? mBare / mNamed : 0;
}

void BM_InsertTransaction(benchmark::State& state)
{
    ComparePair(
        state, [](TBase& b) { b.InsertsRqAuto(true); }, [](TBase& b) { b.InsertsSqlite3(true); });
}

void BM_InsertAutocommit(benchmark::State& state)
{
    ComparePair(
        state, [](TBase& b) { b.InsertsRqAuto(false); }, [](TBase& b) { b.InsertsSqlite3(false); });
}

void BM_PostTransaction(benchmark::State& state)
{
    ComparePair(
        state, [](TBase& b) { b.InsertsPost(); }, [](TBase& b) { b.InsertsSqlite3(true); });
}

void BM_InsertConversationTransaction(benchmark::State& state)
{
    ComparePair(
        state, [](TBase& b) { benchmark::DoNotOptimize(b.InsertsGenere()); },
        [](TBase& b) { benchmark::DoNotOptimize(b.InsertsGenereSqlite3()); });
}

} // namespace

BENCHMARK(BM_RqAutoConversations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3Conversations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RqAutoVsSqlite3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_InsertTransaction)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_InsertAutocommit)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_PostTransaction)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_InsertConversationTransaction)->Unit(benchmark::kMillisecond)->Iterations(7);
