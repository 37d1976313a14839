// The database-access layer against bare sqlite3 on the same file, in the same
// run:
// - opening a 10,000-row select (statement, fields, whole result read into rows);
// - mapping 5,000 message rows into message records (TDBMapper over a query)
//   against bare prepare/step code filling the same records, and the same
//   records filled through the layer by FieldByName and typed reads (the
//   layer's own share, without the descriptor-driven mapper);
// - one select re-run 10,000 times with the same SQL and a new parameter
//   value against a bare statement prepared once (reset, bind, step);
// - 10,000 parameterised inserts in one transaction, and 1,000 in
//   auto-commit, against a bare statement prepared once.
// The paired benchmarks (…VsBare) time both sides in turn in each iteration and
// report both medians and their ratio (layer / bare) as counters.
// Date-times: both sides of the mapping make the same local QDateTime from a
// date and a time (one mktime a row). Its cost depends on the time zone
// setting: with TZ unset, glibc looks at /etc/localtime again on each call
// (about three times the cost with TZ=Europe/Paris), which weighs the same on
// both sides and so lowers the ratio; run with TZ set and unset.
#include "DbValue.h"
#include "RecordsServeur.h"
#include "TDBMapper.h"
#include "TDbConnection.h"
#include "TDbQuery.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

const int RowCount = 10000;
const int MappedRows = 5000;
const int Reruns = 10000;
const int TransactionInserts = 10000;
const int AutoCommitInserts = 1000;
const char* const SelectSql = "select * from conversation_messages";
const char* const MappedSql = "select * from conversation_messages where idconversation_messages <= 5000";
const char* const RerunSql = "select * from conversation_messages where idconversation_messages = :i_id";
const char* const InsertSql =
    "insert into bench_insert values (:i_id, :i_idappareils, :i_idconversation, :dt_dateheure, :s_nom,"
    " :s_message, :f_latitude, :f_longitude, :b_nonlu, :i_reponsea)";
const QDateTime Start(QDate(2023, 8, 29), QTime(8, 0));

struct TBenchBase {
    QTemporaryDir Dir;
    TDbConnection Connection;

    TBenchBase()
    {
        Connection.Params() << QStringLiteral("Database=") + Dir.filePath(QStringLiteral("bench.sdb"));
        TDbQuery Q;
        Q.SetConnection(&Connection);
        Q.SetSQL(QStringLiteral(
            "CREATE TABLE conversation_messages(  idconversation_messages integer PRIMARY KEY NOT NULL,"
            "  idappareils integer,  idconversation integer,  dateheure  DateTime,  nom varchar(512),"
            "  message varchar(512),  latitude double,  longitude double,  nonlu boolean, reponsea integer);"
            "CREATE TABLE bench_insert as select * from conversation_messages where 0"));
        Q.ExecSQL();
        Q.SetSQL(QStringLiteral("insert into conversation_messages values (:i_id, 12, :i_id / 50, :dt_dateheure, 'Poste de commandement',"
                                " 'Message numéro ' || :i_id, 44.5, 4.25, 0, null)"));
        Connection.StartTransaction();
        for (int I = 1; I <= RowCount; ++I) {
            Q.ParamByName(QStringLiteral("I_ID")).SetAsInteger(I);
            Q.ParamByName(QStringLiteral("DT_DATEHEURE")).SetAsDateTime(Start.addSecs(I));
            Q.ExecSQL();
        }
        Connection.Commit();
    }

    sqlite3_stmt* Prepare(const char* ASql)
    {
        sqlite3_stmt* Stmt = nullptr;
        if (sqlite3_prepare_v2(Connection.Handle(), ASql, -1, &Stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(Connection.Handle()));
        return Stmt;
    }

    void EmptyInsertTable()
    {
        sqlite3_exec(Connection.Handle(), "delete from bench_insert", nullptr, nullptr, nullptr);
    }
};

TBenchBase& Base()
{
    static TBenchBase B;
    return B;
}

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues.empty() ? 0 : AValues[AValues.size() / 2];
}

// Runs ALayer and ABare in turn once per iteration (ABetween untimed after
// each) and reports both medians in microseconds and their ratio.
template <class TLayer, class TBare, class TBetween>
void Paired(benchmark::State& AState, TLayer ALayer, TBare ABare, TBetween ABetween)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> Layer, Bare;
    for (auto _ : AState) {
        const auto T0 = Clock::now();
        ALayer();
        const auto T1 = Clock::now();
        ABetween();
        const auto T2 = Clock::now();
        ABare();
        const auto T3 = Clock::now();
        ABetween();
        Layer.push_back(std::chrono::duration<double, std::micro>(T1 - T0).count());
        Bare.push_back(std::chrono::duration<double, std::micro>(T3 - T2).count());
    }
    const double MLayer = Median(Layer);
    const double MBare = Median(Bare);
    AState.counters["layer_median_us"] = MLayer;
    AState.counters["bare_median_us"] = MBare;
    AState.counters["ratio"] = MBare > 0 ? MLayer / MBare : 0;
}

void BM_OpenThroughLayer(benchmark::State& AState)
{
    TDbQuery Q;
    Q.SetConnection(&Base().Connection);
    Q.SetSQL(QString::fromLatin1(SelectSql));
    for (auto _ : AState) {
        Q.Close();
        Q.Open();
        benchmark::DoNotOptimize(Q.RecordCount());
    }
    AState.SetItemsProcessed(AState.iterations() * RowCount);
}

void BM_OpenBareSqlite(benchmark::State& AState)
{
    sqlite3* Db = Base().Connection.Handle();
    for (auto _ : AState) {
        sqlite3_stmt* Stmt = nullptr;
        sqlite3_prepare_v2(Db, SelectSql, -1, &Stmt, nullptr);
        const int Columns = sqlite3_column_count(Stmt);
        qint64 Sum = 0;
        int Rows = 0;
        while (sqlite3_step(Stmt) == SQLITE_ROW) {
            for (int C = 0; C < Columns; ++C) {
                switch (sqlite3_column_type(Stmt, C)) {
                case SQLITE_INTEGER: Sum += sqlite3_column_int64(Stmt, C); break;
                case SQLITE_FLOAT: Sum += static_cast<qint64>(sqlite3_column_double(Stmt, C)); break;
                case SQLITE_TEXT: Sum += sqlite3_column_bytes(Stmt, C) + (sqlite3_column_text(Stmt, C) ? 1 : 0); break;
                default: break;
                }
            }
            ++Rows;
        }
        sqlite3_finalize(Stmt);
        benchmark::DoNotOptimize(Sum);
        benchmark::DoNotOptimize(Rows);
    }
    AState.SetItemsProcessed(AState.iterations() * RowCount);
}

// --- Mapping message rows into records ---------------------------------------

using TMessages = std::vector<std::unique_ptr<Tmessages_conversation>>;

// Through the layer: open the query, one record per row by the mapper.
void MapThroughLayer(TDbQuery& AQuery, TMessages& ARecords)
{
    ARecords.clear();
    AQuery.Close();
    AQuery.Open();
    for (AQuery.First(); !AQuery.Eof(); AQuery.Next())
        ARecords.push_back(TDBMapper<Tmessages_conversation>::CreateDepuisBase(AQuery));
}

// Through the layer without the descriptor-driven mapper: each member read by
// FieldByName and the typed reading of its type. Shows the layer's own share.
void ReadThroughLayer(TDbQuery& AQuery, TMessages& ARecords)
{
    static const QString Id = QStringLiteral("idconversation_messages"), Appareils = QStringLiteral("idappareils"),
                         Conversation = QStringLiteral("idconversation"), DateHeure = QStringLiteral("dateheure"),
                         Message = QStringLiteral("message"), Latitude = QStringLiteral("latitude"),
                         Longitude = QStringLiteral("longitude"), ReponseA = QStringLiteral("reponsea"),
                         Nom = QStringLiteral("nom");
    ARecords.clear();
    AQuery.Close();
    AQuery.Open();
    for (AQuery.First(); !AQuery.Eof(); AQuery.Next()) {
        auto R = std::make_unique<Tmessages_conversation>();
        R->idconversation_messages = AQuery.FieldByName(Id).AsInteger();
        R->idappareils = AQuery.FieldByName(Appareils).AsInteger();
        R->idconversation = AQuery.FieldByName(Conversation).AsInteger();
        R->dateheure = AQuery.FieldByName(DateHeure).AsDateTime();
        R->message = AQuery.FieldByName(Message).AsString();
        R->latitude = AQuery.FieldByName(Latitude).AsFloat();
        R->longitude = AQuery.FieldByName(Longitude).AsFloat();
        R->reponsea = AQuery.FieldByName(ReponseA).AsInteger();
        R->nom = AQuery.FieldByName(Nom).AsString();
        ARecords.push_back(std::move(R));
    }
}

int Digits(const unsigned char* AText, int AFrom, int ACount)
{
    int R = 0;
    for (int I = AFrom; I < AFrom + ACount; ++I)
        R = R * 10 + (AText[I] - '0');
    return R;
}

// The date-time text the layer stores ("yyyy-MM-dd hh:mm:ss.zzz"), read by
// fixed positions: the least a hand-written reader does.
QDateTime BareDateTime(sqlite3_stmt* AStmt, int AColumn)
{
    const unsigned char* T = sqlite3_column_text(AStmt, AColumn);
    if (!T || sqlite3_column_bytes(AStmt, AColumn) < 23)
        return QDateTime();
    return QDateTime(QDate(Digits(T, 0, 4), Digits(T, 5, 2), Digits(T, 8, 2)),
                     QTime(Digits(T, 11, 2), Digits(T, 14, 2), Digits(T, 17, 2), Digits(T, 20, 3)));
}

QString BareText(sqlite3_stmt* AStmt, int AColumn)
{
    const auto* T = reinterpret_cast<const char*>(sqlite3_column_text(AStmt, AColumn));
    return QString::fromUtf8(T, sqlite3_column_bytes(AStmt, AColumn));
}

// Bare: a statement prepared once, each row's columns by position straight
// into a new record.
void MapBare(sqlite3_stmt* AStmt, TMessages& ARecords)
{
    ARecords.clear();
    while (sqlite3_step(AStmt) == SQLITE_ROW) {
        auto R = std::make_unique<Tmessages_conversation>();
        R->idconversation_messages = sqlite3_column_int(AStmt, 0);
        R->idappareils = sqlite3_column_int(AStmt, 1);
        R->idconversation = sqlite3_column_int(AStmt, 2);
        R->dateheure = BareDateTime(AStmt, 3);
        R->nom = BareText(AStmt, 4);
        R->message = BareText(AStmt, 5);
        R->latitude = sqlite3_column_double(AStmt, 6);
        R->longitude = sqlite3_column_double(AStmt, 7);
        R->reponsea = sqlite3_column_int(AStmt, 9);
        ARecords.push_back(std::move(R));
    }
    sqlite3_reset(AStmt);
}

void BM_MapMessagesVsBare(benchmark::State& AState)
{
    TDbQuery Q;
    Q.SetConnection(&Base().Connection);
    Q.SetSQL(QString::fromLatin1(MappedSql));
    sqlite3_stmt* Stmt = Base().Prepare(MappedSql);
    TMessages Layer, Bare;
    Paired(AState, [&] { MapThroughLayer(Q, Layer); }, [&] { MapBare(Stmt, Bare); }, [] {});
    sqlite3_finalize(Stmt);
    if (Layer.size() != MappedRows || Bare.size() != MappedRows
        || Layer.back()->dateheure != Bare.back()->dateheure || Layer.back()->message != Bare.back()->message)
        AState.SkipWithError("the two sides read different records");
}

void BM_ReadMessagesVsBare(benchmark::State& AState)
{
    TDbQuery Q;
    Q.SetConnection(&Base().Connection);
    Q.SetSQL(QString::fromLatin1(MappedSql));
    sqlite3_stmt* Stmt = Base().Prepare(MappedSql);
    TMessages Layer, Bare;
    Paired(AState, [&] { ReadThroughLayer(Q, Layer); }, [&] { MapBare(Stmt, Bare); }, [] {});
    sqlite3_finalize(Stmt);
    if (Layer.size() != MappedRows || Layer.back()->dateheure != Bare.back()->dateheure)
        AState.SkipWithError("the two sides read different records");
}

// --- One select re-run with the same SQL -------------------------------------

void BM_RerunSelectVsBare(benchmark::State& AState)
{
    TDbQuery Q;
    Q.SetConnection(&Base().Connection);
    Q.SetSQL(QString::fromLatin1(RerunSql));
    sqlite3_stmt* Stmt = Base().Prepare(RerunSql);
    qint64 LayerSum = 0, BareSum = 0;
    const auto Layer = [&] {
        for (int I = 1; I <= Reruns; ++I) {
            Q.Close();
            Q.ParamByName(QStringLiteral("i_id")).SetAsInteger(I);
            Q.Open();
            LayerSum += Q.Fields(0).AsInteger();
        }
    };
    const auto Bare = [&] {
        for (int I = 1; I <= Reruns; ++I) {
            sqlite3_bind_int64(Stmt, 1, I);
            const int Columns = sqlite3_column_count(Stmt);
            while (sqlite3_step(Stmt) == SQLITE_ROW) {
                for (int C = 0; C < Columns; ++C) {
                    switch (sqlite3_column_type(Stmt, C)) {
                    case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(Stmt, C)); break;
                    case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(Stmt, C)); break;
                    case SQLITE_TEXT: benchmark::DoNotOptimize(sqlite3_column_text(Stmt, C)); break;
                    default: break;
                    }
                }
                BareSum += sqlite3_column_int64(Stmt, 0);
            }
            sqlite3_reset(Stmt);
        }
    };
    Paired(AState, Layer, Bare, [] {});
    sqlite3_finalize(Stmt);
    if (LayerSum != BareSum)
        AState.SkipWithError("the two sides read different rows");
}

// --- Parameterised inserts ---------------------------------------------------

void InsertThroughLayer(TDbQuery& AQuery, int ACount)
{
    for (int I = 1; I <= ACount; ++I) {
        AQuery.ParamByName(QStringLiteral("i_id")).SetAsInteger(I);
        AQuery.ParamByName(QStringLiteral("i_idappareils")).SetAsInteger(12);
        AQuery.ParamByName(QStringLiteral("i_idconversation")).SetAsInteger(I / 50);
        AQuery.ParamByName(QStringLiteral("dt_dateheure")).SetAsDateTime(Start.addSecs(I));
        AQuery.ParamByName(QStringLiteral("s_nom")).SetAsString(QStringLiteral("Poste de commandement"));
        AQuery.ParamByName(QStringLiteral("s_message")).SetAsString(QStringLiteral("Message numéro %1").arg(I));
        AQuery.ParamByName(QStringLiteral("f_latitude")).SetAsFloat(44.5);
        AQuery.ParamByName(QStringLiteral("f_longitude")).SetAsFloat(4.25);
        AQuery.ParamByName(QStringLiteral("b_nonlu")).SetAsBoolean(false);
        AQuery.ParamByName(QStringLiteral("i_reponsea")).Clear();
        AQuery.ExecSQL();
    }
}

void BindBareText(sqlite3_stmt* AStmt, int AIndex, const QString& AText)
{
    const QByteArray U = AText.toUtf8();
    sqlite3_bind_text(AStmt, AIndex, U.constData(), int(U.size()), SQLITE_TRANSIENT);
}

void InsertBare(sqlite3_stmt* AStmt, int ACount)
{
    for (int I = 1; I <= ACount; ++I) {
        sqlite3_bind_int64(AStmt, 1, I);
        sqlite3_bind_int64(AStmt, 2, 12);
        sqlite3_bind_int64(AStmt, 3, I / 50);
        // The same storage text the layer writes, made by the same function.
        BindBareText(AStmt, 4, DbValue::DateTimeToText(Start.addSecs(I)));
        BindBareText(AStmt, 5, QStringLiteral("Poste de commandement"));
        BindBareText(AStmt, 6, QStringLiteral("Message numéro %1").arg(I));
        sqlite3_bind_double(AStmt, 7, 44.5);
        sqlite3_bind_double(AStmt, 8, 4.25);
        sqlite3_bind_int64(AStmt, 9, 0);
        sqlite3_bind_null(AStmt, 10);
        if (sqlite3_step(AStmt) != SQLITE_DONE)
            throw std::runtime_error("bare insert failed");
        sqlite3_reset(AStmt);
    }
}

void Inserts(benchmark::State& AState, int ACount, bool ATransaction)
{
    TBenchBase& B = Base();
    TDbQuery Q;
    Q.SetConnection(&B.Connection);
    Q.SetSQL(QString::fromLatin1(InsertSql));
    // A null value needs a type (the request manager types ":i_" names).
    Q.ParamByName(QStringLiteral("i_reponsea")).SetDataType(TFieldType::ftInteger);
    sqlite3_stmt* Stmt = B.Prepare(InsertSql);
    B.EmptyInsertTable();
    Paired(
        AState,
        [&] {
            if (ATransaction)
                B.Connection.StartTransaction();
            InsertThroughLayer(Q, ACount);
            if (ATransaction)
                B.Connection.Commit();
        },
        [&] {
            if (ATransaction)
                sqlite3_exec(B.Connection.Handle(), "BEGIN", nullptr, nullptr, nullptr);
            InsertBare(Stmt, ACount);
            if (ATransaction)
                sqlite3_exec(B.Connection.Handle(), "COMMIT", nullptr, nullptr, nullptr);
        },
        [&] { B.EmptyInsertTable(); });
    sqlite3_finalize(Stmt);
}

void BM_InsertInTransactionVsBare(benchmark::State& AState)
{
    Inserts(AState, TransactionInserts, true);
}

void BM_InsertAutoCommitVsBare(benchmark::State& AState)
{
    Inserts(AState, AutoCommitInserts, false);
}

} // namespace

BENCHMARK(BM_OpenThroughLayer)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenBareSqlite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MapMessagesVsBare)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_ReadMessagesVsBare)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_RerunSelectVsBare)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_InsertInTransactionVsBare)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_InsertAutoCommitVsBare)->Unit(benchmark::kMillisecond)->Iterations(9);
