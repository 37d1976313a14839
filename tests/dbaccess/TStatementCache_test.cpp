// Prepared statements kept per connection: reused for the same text, never
// handed to two users at once, bounded, finalized when the connection closes,
// and re-read after a schema change.
#include "DbTestSupport.h"
#include "TStatementCache.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <thread>

namespace {

// Statements the engine holds for the connection (kept and running).
int StatementsOf(sqlite3* ADb)
{
    int Count = 0;
    // Walks the engine's list of prepared statements for the handle, so every statement not yet
    // finalized counts, whether the cache holds it idle or a query is using it.
    for (sqlite3_stmt* S = sqlite3_next_stmt(ADb, nullptr); S; S = sqlite3_next_stmt(ADb, S))
        ++Count;
    return Count;
}

sqlite3_stmt* PrepareOn(sqlite3* ADb, const QByteArray& ASql)
{
    sqlite3_stmt* Stmt = nullptr;
    // A length of -1 makes the engine read the text up to its terminating NUL; a failed prepare is
    // reported without stopping the test.
    EXPECT_EQ(sqlite3_prepare_v2(ADb, ASql.constData(), -1, &Stmt, nullptr), SQLITE_OK);
    return Stmt;
}

class TStatementCacheTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        // Three rows with ids 1 to 3, so "id >= n" yields 4 - n rows and "id > n" yields 3 - n
        // rows.
        Exec(QStringLiteral("create table t (id integer primary key, nom varchar(20));"
                            "insert into t values (1, 'un'), (2, 'deux'), (3, 'trois')"));
    }

    int Count(const QString& ASql)
    {
        auto Q = Query(ASql);
        Q->Open();
        return Q->RecordCount();
    }

    sqlite3* Db() { return FConnection->Handle(); }
};

} // namespace

TEST_F(TStatementCacheTest, SameTextReusesOneStatementAndTheCacheIsBounded)
{
    // Taken after SetUp, so statements the fixture already holds are left out of the comparison
    // below.
    const int Before = StatementsOf(Db());
    auto Q = Query(QStringLiteral("select * from t where id >= :i_id"));
    for (int I = 1; I <= 3; ++I) {
        Q->Close();
        Q->ParamByName(QStringLiteral("i_id")).SetAsInteger(I);
        Q->Open();
        // For example, I = 1 gives 3 rows and I = 3 gives 1 row.
        EXPECT_EQ(Q->RecordCount(), 4 - I);
    }
    // Only one more statement for three opens with new parameter values: the same text was
    // prepared once and then reused.
    EXPECT_EQ(StatementsOf(Db()), Before + 1);

    for (int I = 0; I < 3 * TStatementCache::DefaultCapacity; ++I)
        EXPECT_EQ(Count(QStringLiteral("select * from t where id > %1").arg(I)), std::max(0, 3 - I));
    EXPECT_EQ(FConnection->StatementCache().IdleCount(), TStatementCache::DefaultCapacity);
    // The engine holds exactly the idle statements, so every statement pushed out beyond the
    // capacity, the parameterised one included, was finalized rather than dropped.
    EXPECT_EQ(StatementsOf(Db()), TStatementCache::DefaultCapacity);

    // Closing the connection must empty the cache, since its statements belong to the old handle.
    FConnection->Close();
    EXPECT_EQ(FConnection->StatementCache().IdleCount(), 0);
    // Reopened, the same texts run on the new handle.
    EXPECT_EQ(Count(QStringLiteral("select * from t where id > 1")), 2);
}

TEST_F(TStatementCacheTest, AStatementInUseIsNeverHandedOutTwice)
{
    // A capacity of 2, driven directly with hand-prepared statements so that eviction can be
    // counted precisely.
    TStatementCache Cache(2);
    Cache.Attach(Db());
    const QByteArray Sql("select id from t");
    const size_t Hash = TStatementCache::HashOf(Sql);
    TStatementCache::TEntry A{PrepareOn(Db(), Sql), Sql.size(), nullptr};
    sqlite3_stmt* First = A.Stmt;
    Cache.Give(Db(), Sql, Hash, 0, A);

    TStatementCache::TEntry Taken, Again;
    ASSERT_TRUE(Cache.Take(Db(), Sql, Hash, 0, Taken));
    EXPECT_EQ(Taken.Stmt, First);
    // The taken statement no longer sits in the idle list, so a second Take for the same key finds
    // nothing.
    EXPECT_FALSE(Cache.Take(Db(), Sql, Hash, 0, Again)) << "the statement in use was handed out again";
    EXPECT_FALSE(Cache.Take(Db(), Sql, Hash, 1, Again)) << "another offset is another statement";

    // A second statement for the same text, given back with the first: both are kept.
    TStatementCache::TEntry B{PrepareOn(Db(), Sql), Sql.size(), nullptr};
    Cache.Give(Db(), Sql, Hash, 0, Taken);
    // Two idle entries under one key are both kept while they fit within the capacity.
    Cache.Give(Db(), Sql, Hash, 0, B);
    EXPECT_EQ(Cache.IdleCount(), 2);

    // Beyond the capacity the least recently given back is finalized.
    const QByteArray Other("select nom from t");
    const int Before = StatementsOf(Db());
    // The third idle entry goes past the capacity of 2: one prepare and one finalize leave the
    // engine's count at Before.
    Cache.Give(Db(), Other, TStatementCache::HashOf(Other), 0, {PrepareOn(Db(), Other), Other.size(), nullptr});
    EXPECT_EQ(Cache.IdleCount(), 2);
    EXPECT_EQ(StatementsOf(Db()), Before);

    // After a Clear nothing is kept: a statement given back is finalized.
    ASSERT_TRUE(Cache.Take(Db(), Sql, Hash, 0, Taken));
    Cache.Clear();
    Cache.Give(Db(), Sql, Hash, 0, Taken);
    EXPECT_EQ(Cache.IdleCount(), 0);
    // Clear finalizes the idle entry that was left, and Give after Clear finalizes Taken, so the
    // count ends two below Before.
    EXPECT_EQ(StatementsOf(Db()), Before - 2);
}

TEST_F(TStatementCacheTest, ColumnsFollowASchemaChange)
{
    auto Q = Query(QStringLiteral("select * from t order by id"));
    Q->Open();
    EXPECT_EQ(Q->FieldNames(), (QStringList{QStringLiteral("id"), QStringLiteral("nom")}));
    Q->Close();

    // Changed on this connection, then from another connection to the same file.
    Exec(QStringLiteral("alter table t add column ville varchar(20) default 'Valence'"));
    // Reopening after a change on this connection must show the new column; the rows that already
    // existed take its default value.
    Q->Open();
    EXPECT_EQ(Q->FieldNames(), (QStringList{QStringLiteral("id"), QStringLiteral("nom"), QStringLiteral("ville")}));
    // The field is found even though its name is written in a different case.
    EXPECT_EQ(Q->FieldByName(QStringLiteral("VILLE")).AsString(), QStringLiteral("Valence"));
    Q->Close();

    // A second connection to the same file changes the schema outside FConnection, so the
    // statement that FConnection has cached is now stale.
    TDbConnection Other;
    Other.Params() << QStringLiteral("Database=") + FPath;
    TDbQuery Alter;
    Alter.SetConnection(&Other);
    Alter.SetSQL(QStringLiteral("alter table t add column cp integer default 26000"));
    Alter.ExecSQL();
    Q->Open();
    ASSERT_EQ(Q->FieldCount(), 4);
    EXPECT_EQ(Q->FieldByName(QStringLiteral("cp")).AsInteger(), 26000);
    EXPECT_EQ(Q->FieldByName(QStringLiteral("cp")).DataType(), TFieldType::ftInteger);
}

TEST_F(TStatementCacheTest, QueriesOnTwoThreadsWithTheSameTextEachGetTheirRows)
{
    const auto Run = [this](int AFrom, int* AErrors) {
        TDbQuery Q;
        Q.SetConnection(FConnection.get());
        Q.SetSQL(QStringLiteral("select id, nom from t where id = :i_id"));
        for (int I = 0; I < 300; ++I) {
            // The offsets differ, so at the same step the threads ask for different ids; for
            // example, at I = 0 thread 1 asks for id 1 and thread 2 for id 2.
            const int Id = (AFrom + I) % 3 + 1;
            Q.Close();
            Q.ParamByName(QStringLiteral("i_id")).SetAsInteger(Id);
            Q.Open();
            // A wrong id or row count means a statement was shared with the other thread.
            if (Q.RecordCount() != 1 || Q.FieldByName(QStringLiteral("id")).AsInteger() != Id)
                ++*AErrors;
        }
    };
    // One counter per thread, so the two threads never write the same int.
    int Errors1 = 0, Errors2 = 0;
    std::thread T1(Run, 0, &Errors1);
    std::thread T2(Run, 1, &Errors2);
    T1.join();
    T2.join();
    EXPECT_EQ(Errors1 + Errors2, 0);
}
