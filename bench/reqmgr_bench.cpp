// Cost of running the conversations request through the request manager
// (rendering before the open, binding, reading every row into the dataset)
// against the bare sqlite3 API preparing and stepping the same SQL on the
// same 10,000-row table. BM_RqAutoVsSqlite3 times both in the same run and
// reports their medians and the ratio as counters.
#include "TDbConnection.h"
#include "TDbQuery.h"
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

        FProvider.Requetes().Add(QStringLiteral("conversations"), KConversations);
        FManager.SetConnection(&FConnection);
        FManager.SetProvider(&FProvider);
        FQuery = FManager.CreateRequete(QStringLiteral("conversations"));
        FRendered = FQuery->RemplaceParams().toUtf8();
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
    QTemporaryDir FDir;
    TDbConnection FConnection;
    TRqProviderList FProvider;
    TRqManager FManager;
    std::unique_ptr<TRqAuto> FQuery;
    QByteArray FRendered;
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

} // namespace

BENCHMARK(BM_RqAutoConversations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3Conversations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RqAutoVsSqlite3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
