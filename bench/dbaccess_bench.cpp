// Opening a 10,000-row select through the database-access layer (statement,
// fields, whole result read into rows) against bare sqlite3 prepare/step
// reading the same columns, on the same file.
#include "TDbConnection.h"
#include "TDbQuery.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

const int RowCount = 10000;
const char* const SelectSql = "select * from conversation_messages";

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
            "  message varchar(512),  latitude double,  longitude double,  nonlu boolean, reponsea integer)"));
        Q.ExecSQL();
        Q.SetSQL(QStringLiteral("insert into conversation_messages values (:i_id, 12, :i_id / 50, :dt_dateheure, 'Poste de commandement',"
                                " 'Message numéro ' || :i_id, 44.5, 4.25, 0, null)"));
        Connection.StartTransaction();
        const QDateTime Start(QDate(2023, 8, 29), QTime(8, 0));
        for (int I = 1; I <= RowCount; ++I) {
            Q.ParamByName(QStringLiteral("I_ID")).SetAsInteger(I);
            Q.ParamByName(QStringLiteral("DT_DATEHEURE")).SetAsDateTime(Start.addSecs(I));
            Q.ExecSQL();
        }
        Connection.Commit();
    }
};

TBenchBase& Base()
{
    static TBenchBase B;
    return B;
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

} // namespace

BENCHMARK(BM_OpenThroughLayer)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenBareSqlite)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
