#include "TConversationSteps.h"

#include "EDatabaseError.h"
#include "TDbConnection.h"
#include "TDbQuery.h"
#include "TZandrelLogger.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

// Readable failure messages for texts.
void PrintTo(const QString& AText, std::ostream* AOs)
{
    *AOs << '"' << AText.toStdString() << '"';
}

namespace {

// A cache file in a private temporary directory, with a connection that
// records every statement the engine runs on it.
class ConversationStepsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FPath = FDir.filePath(QStringLiteral("conversations.sdb"));
    }

    // Opens (creating when missing) the file; returns whether it existed.
    bool OpenConnection()
    {
        const bool existed = QFile::exists(FPath);
        FConnection = std::make_unique<TDbConnection>();
        FConnection->Params() << QStringLiteral("DriverID=SQLite") << QStringLiteral("Database=") + FPath;
        FConnection->Open();
        FStatements.clear();
        sqlite3_trace_v2(FConnection->Handle(), SQLITE_TRACE_STMT, &ConversationStepsFile::Trace, this);
        return existed;
    }

    void CloseConnection() { FConnection.reset(); }

    void Exec(const QString& ASql)
    {
        TDbQuery q;
        q.SetConnection(FConnection.get());
        q.SetSQL(ASql);
        q.ExecSQL();
    }

    // The statements run since the connection opened, less the reading and
    // recording of versions and the column look-ups (with the engine's own
    // statements inside them, reported with a leading "--"): the schema
    // statements.
    QStringList SchemaStatements() const
    {
        QStringList result;
        for (const QString& s : FStatements)
            if (!s.startsWith(QLatin1String("Select * from version")) &&
                !s.startsWith(QLatin1String("insert into version")) &&
                !s.startsWith(QLatin1String("select name from pragma_table_info")) &&
                !s.startsWith(QLatin1String("--")))
                result << s;
        return result;
    }

    // "noversion" values in insertion order.
    QList<int> VersionRows()
    {
        QList<int> rows;
        TDbQuery q;
        q.SetConnection(FConnection.get());
        q.Open(QStringLiteral(R"(select "noversion" from version order by "No")"));
        for (; !q.Eof(); q.Next())
            rows << q.Fields(0).AsInteger();
        return rows;
    }

    static QList<int> Range(int AFirst, int ALast)
    {
        QList<int> r;
        for (int v = AFirst; v <= ALast; ++v)
            r << v;
        return r;
    }

    static QStringList StepTexts(const QList<int>& AVersions)
    {
        const TConversationSteps steps;
        QStringList r;
        for (int i = 0; i < steps.Count(); ++i)
            if (AVersions.contains(steps.Items(i).Version))
                r << steps.Items(i).Sql;
        return r;
    }

    QTemporaryDir FDir;
    QString FPath;
    std::unique_ptr<TDbConnection> FConnection;
    QStringList FStatements;

private:
    static int Trace(unsigned, void* AContext, void*, void* ASql)
    {
        static_cast<ConversationStepsFile*>(AContext)->FStatements
            << QString::fromUtf8(static_cast<const char*>(ASql));
        return 0;
    }
};

TEST(TConversationSteps, FifteenStepsWithTheirExactStatements)
{
    const TConversationSteps steps;
    ASSERT_EQ(steps.Count(), 15);
    for (int i = 0; i < steps.Count(); ++i)
        EXPECT_EQ(steps.Items(i).Version, 10000 + i);
    EXPECT_EQ(steps.TargetVersion(), 10014);
    // Every statement, character for character (doubled blanks and inner
    // double quotes included).
    const struct {
        int Version;
        const char* Sql;
    } cases[] = {
        {10000,
         R"(CREATE TABLE IF NOT EXISTS "version" ("No" INTEGER PRIMARY KEY  AUTOINCREMENT  NOT NULL,)"
         R"("noversion" INTEGER, "DateCreation" DATETIME);)"},
        {10001,
         R"(CREATE TABLE  IF NOT EXISTS conversations(  idconversation integer PRIMARY KEY NOT NULL,)"
         R"(  dateheure  DateTime,  idappareils_createur  integer,  titre varchar(45),)"
         R"(  participants varchar(512),  nonlus integer);)"},
        {10002,
         R"(CREATE TABLE  IF NOT EXISTS participants(  idparticipants integer ,  idconversation integer,)"
         R"(  idappareils integer,  nom varchar(45),)"
         R"(  CONSTRAINT participants_pk PRIMARY KEY (idparticipants,idconversation));)"},
        {10003,
         R"(CREATE TABLE  IF NOT EXISTS conversation_messages(  idconversation_messages integer PRIMARY KEY NOT NULL,)"
         R"(  idappareils integer,  idconversation integer,  dateheure  DateTime,  nom varchar(512),)"
         R"(  message varchar(512),  latitude double,  longitude double,  nonlu boolean);)"},
        {10004,
         R"(CREATE TABLE IF NOT EXISTS messages_raccourcis (  idmessages_raccourcis integer PRIMARY KEY NOT NULL,)"
         R"(  idsdis integer,  message VARCHAR(45),   messagedirect boolean,  actif boolean );)"},
        {10005,
         R"(CREATE TABLE IF NOT EXISTS masquedesaisie (  idmasquedesaisie integer PRIMARY KEY NOT NULL,)"
         R"(  nom varchar(45),  identifiant varchar(45) );)"},
        {10006,
         R"(CREATE TABLE IF NOT EXISTS champssaisie (  idchampssaisie integer PRIMARY KEY NOT NULL,)"
         R"(  idmasquedesaisie int,  idtypesaisie varchar(5),  nomduchamp varchar(45),  max int,  min int,)"
         R"(  unite varchar(5),  libelle varchar(45),  obligatoire boolean,   active boolean ,)"
         R"(  idchoix varchar(5) DEFAULT NULL );)"},
        {10007,
         R"(CREATE TABLE IF NOT EXISTS choix (  idchoix varchar(5) primary key NOT NULL,)"
         R"(  libelle varchar(45) DEFAULT NULL );)"},
        {10008,
         R"(CREATE TABLE IF NOT EXISTS elementschoix (  idelementschoix varchar(10) primary key NOT NULL,)"
         R"(  idchoix varchar(5) NOT NULL,  libelle varchar(45) DEFAULT NULL,  extra boolean );)"},
        {10009,
         R"(CREATE TABLE IF NOT EXISTS terrains (  idterrains VARCHAR(24) NOT NULL,)"
         R"(  NomDuTerrain VARCHAR(64),  TypeDeTerrain INT(11),  Elevation_metres DOUBLE,  Latitude DOUBLE,)"
         R"(  Longitude DOUBLE,  pelican boolean,  codepays VARCHAR(5),  PRIMARY KEY (idterrains,)"
         R"( codepays) );)"},
        {10010,
         R"(CREATE TABLE IF NOT EXISTS majdistant (  idtable VARCHAR(45) primary key NOT NULL,)"
         R"(  dateheure datetime );)"},
        {10011,
         R"(CREATE TABLE IF NOT EXISTS majlocal (  idtable VARCHAR(45) primary key NOT NULL,)"
         R"(  dateheure datetime );)"},
        {10012,
         R"(CREATE TABLE IF NOT EXISTS appareils (  idappareils int primary key,  nom varchar(45),)"
         R"(  idsdis int,  identifiant varchar(45) );)"},
        {10013,
         R"(ALTER TABLE "conversation_messages"ADD COLUMN reponsea integer;)"},
        {10014,
         R"(CREATE TABLE IF NOT EXISTS infos (  idinfos integer PRIMARY KEY,  idappareils int,)"
         R"(  idsdis int );)"},
    };
    ASSERT_EQ(std::size(cases), 15u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Version);
        EXPECT_EQ(steps.Items(int(i)).Version, cases[i].Version);
        EXPECT_EQ(steps.Items(int(i)).Sql, QString::fromUtf8(cases[i].Sql));
    }
    EXPECT_THROW(steps.Items(15), ERangeError);
    EXPECT_THROW(steps.Items(-1), ERangeError);
}

TEST_F(ConversationStepsFile, MissingFileReceivesEveryStepAndFifteenDatedRows)
{
    const bool existed = OpenConnection();
    ASSERT_FALSE(existed);
    EXPECT_EQ(TConversationSteps::UpgradeDatabase(*FConnection, existed), Range(10000, 10014));
    EXPECT_EQ(SchemaStatements(), StepTexts(Range(10000, 10014)));
    EXPECT_EQ(VersionRows(), Range(10000, 10014));

    TDbQuery q;
    q.SetConnection(FConnection.get());
    q.Open(QStringLiteral(R"(select "DateCreation" from version)"));
    const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}$)"));
    for (; !q.Eof(); q.Next())
        EXPECT_TRUE(form.match(q.Fields(0).AsString()).hasMatch()) << q.Fields(0).AsString().toStdString();

    // The schema is usable: the column added by step 10013 and the last table are there.
    Exec(QStringLiteral("insert into conversation_messages (idconversation_messages, reponsea) values (1, 0)"));
    Exec(QStringLiteral("insert into infos (idinfos, idappareils, idsdis) values (1, 2, 3)"));
    EXPECT_EQ(TConversationSteps::GetDatabaseVersion(*FConnection), 10014);
}

// Existing files whose "version" table holds the given rows, in that order.
TEST_F(ConversationStepsFile, ExistingFileReceivesOnlyTheStepsAboveItsHighestRow)
{
    struct TCase {
        const char* Label;
        QList<int> SchemaApplied;   // steps whose statements built the file
        QList<int> Recorded;        // its "version" rows, in insertion order
        QList<int> Expected;        // steps run and recorded now
    };
    const TCase cases[] = {
        {"up to date", Range(10000, 10014), Range(10000, 10014), {}},
        {"stops at 10012", Range(10000, 10012), Range(10000, 10012), {10013, 10014}},
        {"rows out of order", Range(10000, 10014), {10000, 10014, 10005}, {}},
        {"only the version table", {10000}, {10000}, Range(10001, 10014)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        QFile::remove(FPath);
        OpenConnection();
        for (const QString& sql : StepTexts(c.SchemaApplied))
            Exec(sql);
        for (int v : c.Recorded)
            TConversationSteps::SetDatabaseVersion(*FConnection, v);
        CloseConnection();

        const bool existed = OpenConnection();
        ASSERT_TRUE(existed);
        EXPECT_EQ(TConversationSteps::UpgradeDatabase(*FConnection, existed), c.Expected);
        EXPECT_EQ(SchemaStatements(), StepTexts(c.Expected));
        EXPECT_EQ(VersionRows(), c.Recorded + c.Expected);
        EXPECT_EQ(TConversationSteps::GetDatabaseVersion(*FConnection), 10014);
        CloseConnection();
    }
}

// A file that lost its "version" table reads as version 0, so every step runs
// again; the column of step 10013 is already there, so that step is recorded
// without running and the file opens.
TEST_F(ConversationStepsFile, LostVersionTableIsRebuiltWithoutAddingTheColumnTwice)
{
    OpenConnection();
    TConversationSteps::UpgradeDatabase(*FConnection, false);
    Exec(QStringLiteral("insert into conversation_messages (idconversation_messages, reponsea) values (7, 3)"));
    Exec(QStringLiteral("drop table version"));
    CloseConnection();

    const bool existed = OpenConnection();
    EXPECT_EQ(TConversationSteps::GetDatabaseVersion(*FConnection), 0);
    ZandrelLog();   // made before the capture
    ZandrelLog()->Flush();   // the live stream is written by the log thread
    testing::internal::CaptureStderr();
    EXPECT_EQ(TConversationSteps::UpgradeDatabase(*FConnection, existed), Range(10000, 10014));
    // The log tells which step was recorded without running, once.
    ZandrelLog()->Flush();
    const QString logged = QString::fromLocal8Bit(testing::internal::GetCapturedStderr());
    EXPECT_EQ(logged.count(QStringLiteral("[Message] Version 10013 : colonne")), 1) << logged.toStdString();
    EXPECT_EQ(logged.count(QStringLiteral("[Message] Version 100")), 1) << logged.toStdString();
    QList<int> runAgain = Range(10000, 10014);
    runAgain.removeOne(10013);
    EXPECT_EQ(SchemaStatements(), StepTexts(runAgain));
    EXPECT_EQ(VersionRows(), Range(10000, 10014));

    TDbQuery q;
    q.SetConnection(FConnection.get());
    q.Open(QStringLiteral("select reponsea from conversation_messages where idconversation_messages = 7"));
    EXPECT_EQ(q.Fields(0).AsInteger(), 3);
}

// A step that fails raises the database error; the steps before it stay
// recorded and the next opening tries the failed step again.
TEST_F(ConversationStepsFile, FailingStepRaisesAndKeepsEarlierSteps)
{
    OpenConnection();
    for (const QString& sql : StepTexts(Range(10000, 10012)))
        if (!sql.contains(QLatin1String("conversation_messages(")))
            Exec(sql);
    for (int v : Range(10000, 10012))
        TConversationSteps::SetDatabaseVersion(*FConnection, v);
    CloseConnection();

    bool existed = OpenConnection();
    EXPECT_THROW(TConversationSteps::UpgradeDatabase(*FConnection, existed), EDatabaseError);
    EXPECT_EQ(VersionRows(), Range(10000, 10012));

    Exec(StepTexts({10003}).first());
    CloseConnection();
    existed = OpenConnection();
    EXPECT_EQ(TConversationSteps::UpgradeDatabase(*FConnection, existed), QList<int>({10013, 10014}));
}

TEST_F(ConversationStepsFile, UnreadableOrEmptyVersionTableReadsZero)
{
    OpenConnection();
    EXPECT_EQ(TConversationSteps::GetDatabaseVersion(*FConnection), 0);   // no table
    Exec(StepTexts({10000}).first());
    EXPECT_EQ(TConversationSteps::GetDatabaseVersion(*FConnection), 0);   // no row
    Exec(QStringLiteral(R"(insert into version ("noversion") values ('abc'))"));
    EXPECT_EQ(TConversationSteps::GetDatabaseVersion(*FConnection), 0);   // unreadable value
}

} // namespace
