// The base of generated request classes: the last-insert-id query per driver.
#include "RqTestSupport.h"
#include "TRqParamBoxes.h"
#include "TRqSourceManager.h"

using RqSourceManagerTest = RqFixture;

TEST_F(RqSourceManagerTest, LastInsertIdOnSqlite)
{
    Sql(QStringLiteral("create table t (id integer primary key, v text)"));
    TRqSourceManager source(Manager.get());
    EXPECT_EQ(source.SqlLastInsertId(), QStringLiteral("select last_insert_rowid()"));
    Sql(QStringLiteral("insert into t (id, v) values (41, 'a')"));
    Sql(QStringLiteral("insert into t (v) values ('b')"));
    EXPECT_EQ(source.GetLastInsertId(), 42);
    // An id beyond 32 bits does not fit the answer.
    Sql(QStringLiteral("insert into t (id, v) values (5000000000, 'c')"));
    EXPECT_THROW(source.GetLastInsertId(), ERangeError);
}

TEST_F(RqSourceManagerTest, LastInsertIdOnEveryDriverIdTheConnectionOpensAsSqlite)
{
    const char* const drivers[] = {"DriverID=SQLite", "DriverID=sqlite", "DriverID= SQLITE ", "DriverID=", nullptr};
    for (const char* driver : drivers) {
        SCOPED_TRACE(driver ? driver : "no driver id");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        TDbConnection connection;
        connection.Params() << QStringLiteral("Database=") + dir.filePath(QStringLiteral("id.sdb"));
        if (driver)
            connection.Params() << QString::fromLatin1(driver);
        connection.Open();
        Manager->SetConnection(&connection);
        TDbQuery q;
        q.SetConnection(&connection);
        q.SetSQL(QStringLiteral("create table t (id integer primary key, v text); "
                                "insert into t (id, v) values (6, 'a'); insert into t (v) values ('b')"));
        q.ExecSQL();
        TRqSourceManager source(Manager.get());
        EXPECT_NO_THROW(EXPECT_EQ(source.GetLastInsertId(), 7));
        Manager->SetConnection(nullptr);
    }
}

TEST_F(RqSourceManagerTest, LastInsertIdQueryPerDriver)
{
    const struct {
        const char* driver;
        const char* sql;
    } cases[] = {
        {"DriverID=SQLite", "select last_insert_rowid()"},
        {"DriverID=MySQL", "select last_insert_id();"},
        // Every driver id the connection opens as SQLite reads the SQLite way.
        {"DriverID=sqlite", "select last_insert_rowid()"},
        {"DriverID=", "select last_insert_rowid()"},
        {nullptr, "select last_insert_rowid()"},   // none: the layer's only driver, SQLite
    };
    for (const auto& c : cases) {
        TDbConnection connection;
        if (c.driver)
            connection.Params() << QString::fromLatin1(c.driver);
        Manager->SetConnection(&connection);
        EXPECT_EQ(TRqSourceManager(Manager.get()).SqlLastInsertId(), QString::fromLatin1(c.sql)) << (c.driver ? c.driver : "none");
    }
    Manager->SetConnection(nullptr);
    EXPECT_THROW(TRqSourceManager{Manager.get()}, EArgumentException);
    EXPECT_THROW(TRqSourceManager{nullptr}, EArgumentException);
}

TEST(RqParamBoxesTest, BoxesHoldTheirValue)
{
    EXPECT_EQ(TRqParamInteger(107).FValue, 107);
    EXPECT_EQ(TRqParamString(QStringLiteral("appareils")).FValue, QStringLiteral("appareils"));
    const QDateTime when(QDate(2023, 8, 29), QTime(12, 0));
    EXPECT_EQ(TRqParamDateTime(when).FValue, when);
}
