#include "EDatabaseError.h"
#include "TDbConnection.h"
#include "TDbQuery.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QVariant Scalar(TDbConnection& ACnx, const QString& ASql)
{
    TDbQuery Q;
    Q.SetConnection(&ACnx);
    Q.Open(ASql);
    return Q.Fields(0).AsVariant();
}

} // namespace

TEST(TDbConnection, OpeningAMissingFileCreatesItWithTheCacheSettings)
{
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("conversations.sdb"));
    ASSERT_FALSE(QFile::exists(Path));
    TDbConnection Cnx;
    Cnx.Params().clear();
    Cnx.Params() << QStringLiteral("Database=") + Path << QStringLiteral("LockingMode=Normal")
                 << QStringLiteral("DriverID=SQLite")
                 << QStringLiteral("OpenMode=CreateUTF8 | CreateUTF16 | ReadWrite | ReadOnly")
                 << QStringLiteral("SQLiteAdvanced=page_size=10000") << QStringLiteral("UpdateOptions.LockWait=True");
    EXPECT_EQ(Cnx.DriverID(), QStringLiteral("SQLite"));
    EXPECT_FALSE(Cnx.Connected());
    Cnx.SetConnected(true);
    EXPECT_TRUE(Cnx.Connected());
    EXPECT_TRUE(QFile::exists(Path));
    EXPECT_EQ(Scalar(Cnx, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(Scalar(Cnx, QStringLiteral("PRAGMA synchronous")).toInt(), 1);  // NORMAL
    // The page size of the parameters is not a power of two: the engine keeps its default.
    EXPECT_EQ(Scalar(Cnx, QStringLiteral("PRAGMA page_size")).toInt(), 4096);
    Cnx.SetConnected(false);
    EXPECT_FALSE(Cnx.Connected());
}

TEST(TDbConnection, OpeningFailuresNameTheFile)
{
    QTemporaryDir Dir;
    struct Case {
        const char* Label;
        QString Path;
        QString Extra;
    } Cases[] = {
        {"missing directory", Dir.filePath(QStringLiteral("nodir/sub/base.sdb")), QString()},
        {"read-write on a missing file", Dir.filePath(QStringLiteral("absent.sdb")), QStringLiteral("OpenMode=ReadWrite")},
        {"another driver", Dir.filePath(QStringLiteral("other.sdb")), QStringLiteral("DriverID=MySQL")},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Label);
        TDbConnection Cnx;
        Cnx.Params() << QStringLiteral("Database=") + C.Path;
        if (!C.Extra.isEmpty())
            Cnx.Params() << C.Extra;
        try {
            Cnx.Open();
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& E) {
            EXPECT_TRUE(E.Message().contains(C.Path)) << E.Message().toStdString();
        }
        EXPECT_FALSE(Cnx.Connected());
        EXPECT_FALSE(QFile::exists(C.Path));
    }
}

TEST(TDbConnection, TransactionGroupsStatements)
{
    QTemporaryDir Dir;
    TDbConnection Cnx;
    Cnx.Params() << QStringLiteral("Database=") + Dir.filePath(QStringLiteral("t.sdb"));
    TDbQuery Q;
    Q.SetConnection(&Cnx);
    Q.SetSQL(QStringLiteral("create table t (a integer)"));
    Q.ExecSQL();  // opens the connection on first use
    Q.SetSQL(QStringLiteral("insert into t values (1)"));

    Cnx.StartTransaction();
    EXPECT_TRUE(Cnx.InTransaction());
    Q.ExecSQL();
    Cnx.Rollback();
    EXPECT_EQ(Scalar(Cnx, QStringLiteral("select count(*) from t")).toInt(), 0);

    Cnx.StartTransaction();
    Q.ExecSQL();
    Q.ExecSQL();
    Cnx.Commit();
    EXPECT_FALSE(Cnx.InTransaction());
    EXPECT_EQ(Scalar(Cnx, QStringLiteral("select count(*) from t")).toInt(), 2);
    EXPECT_THROW(Cnx.Commit(), EDatabaseError);
}
