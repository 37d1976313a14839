// The named requests of the local cache, run through TRqConversation on a real
// cache file built by the schema steps.
#include "TRqConversation.h"

#include "EDatabaseError.h"
#include "TConversationRqSource.h"
#include "TConversationSteps.h"
#include "TDbConnection.h"
#include "TDbQuery.h"
#include "TListRqParams.h"
#include "TListeDeRequetes.h"
#include "TRqAuto.h"
#include "TRqManager.h"
#include "TRqProviderList.h"
#include "TZandrelLogger.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>

// Readable failure messages for texts.
void PrintTo(const QString& AText, std::ostream* AOs)
{
    *AOs << '"' << AText.toStdString() << '"';
}

namespace {

// Builds a local date-time from its parts, with hour and minute defaulting to zero. Le(2023, 8,
// 30) is therefore midnight, which is the boundary the date-filtered requests below are tested
// against.
QDateTime Le(int AYear, int AMonth, int ADay, int AHour = 0, int AMinute = 0)
{
    return QDateTime(QDate(AYear, AMonth, ADay), QTime(AHour, AMinute));
}

// Wraps a value in a heap-allocated parameter box of type TBox, the form in which the request
// methods take their parameters. Passing nullptr instead of a box is the missing-box error case
// tested further down.
template <class TBox, class TValue>
std::unique_ptr<TBox> Box(TValue AValue)
{
    return std::make_unique<TBox>(std::move(AValue));
}

// A small population of every cached table. Dates are stored the way the
// database layer writes date-time parameters.
const char* const KDonnees = R"(
insert into conversations (idconversation,dateheure,titre) values
  (1,'2023-08-28 10:00:00.000','a'),(2,'2023-08-30 09:00:00.000','b'),
  (3,'2023-08-31 12:00:00.000','c'),(4,'2023-08-30 00:00:00.000','d');
insert into participants (idparticipants,idconversation,idappareils,nom) values
  (1,1,10,'p1'),(2,2,11,'p2'),(3,2,12,'p3');
insert into conversation_messages (idconversation_messages,idappareils,idconversation,dateheure,nom,message,nonlu,reponsea) values
  (101,10,2,'2023-08-30 09:05:00.000','Alpha','premier',1,null),
  (102,11,2,'2023-08-20 09:06:00.000','Bravo','réponse',0,101),
  (103,12,1,'2023-08-28 10:01:00.000','Charlie','orphelin',1,999),
  (104,10,3,'2023-09-01 08:00:00.000','Alpha','dernier',1,null);
insert into messages_raccourcis (idmessages_raccourcis,idsdis,message) values (1,107,'Zulu'),(2,107,'Alpha'),(3,108,'Autre');
insert into masquedesaisie (idmasquedesaisie,nom,identifiant) values (1,'Bilan','b'),(2,'Alerte','a');
insert into champssaisie (idchampssaisie,idmasquedesaisie,idtypesaisie,nomduchamp) values (1,1,'s','f1'),(2,2,'i','f2'),(3,1,'b','f3');
insert into choix (idchoix,libelle) values ('ss','liste');
insert into elementschoix (idelementschoix,idchoix,libelle,extra) values ('e1','ss','un',0),('e2','tt','deux',0),('e3','ss','trois',1);
insert into terrains (idterrains,NomDuTerrain,pelican,codepays) values ('T1','Nom1',1,'FR'),('T2','Nom2',0,'FR');
insert into majdistant (idtable,dateheure) values ('appareils','2023-08-01 00:00:00.000'),('terrains','2023-08-02 00:00:00.000');
insert into majlocal (idtable,dateheure) values ('appareils','2023-07-01 00:00:00.000'),('choix','2023-07-02 00:00:00.000');
insert into appareils (idappareils,nom,idsdis,identifiant) values (10,'VSAV 1',107,'v1'),(11,'FPT',107,'f1');
insert into infos (idinfos,idappareils,idsdis) values (1,10,107);
)";

// Gives each test a fresh temporary directory holding an SQLite file upgraded by the schema steps.
// It also creates a request source on that connection and a TRqConversation bound to the source's
// request manager.
class RqConversationTest : public ::testing::Test {
protected:
    // Order matters here: the directory must exist before its file path is used, the connection
    // must be open before the schema steps run, and the source must exist before Rq takes its
    // manager.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Connection = std::make_unique<TDbConnection>();
        Connection->Params() << QStringLiteral("DriverID=SQLite")
                             << QStringLiteral("Database=") + Dir.filePath(QStringLiteral("conversations.sdb"));
        Connection->Open();
        // Creates the cached tables and the version table; DeleteToutEmptiesTheTenCachedTablesOnly
        // expects 15 version rows after this step.
        TConversationSteps::UpgradeDatabase(*Connection, false);
        Source = std::make_unique<TConversationRqSource>(Connection.get());
        Rq = std::make_unique<TRqConversation>(Source->RqManager1());
        ZandrelLog();   // made before any stderr capture
    }

    // Frees Rq, then the source, then the connection, in reverse order of creation. Rq uses the
    // manager owned by the source, and the source holds a raw pointer to the connection. All three
    // go before the temporary directory is removed.
    void TearDown() override
    {
        Rq.reset();
        Source.reset();
        Connection.reset();
    }

    // Empties every table but version, then fills them with the population
    // above.
    void Peuple()
    {
        // Leaves the version table untouched, so the schema steps' rows survive every
        // repopulation.
        Sql(QStringLiteral("delete from conversation_messages; delete from conversations; delete from participants;"
                           " delete from messages_raccourcis; delete from masquedesaisie; delete from champssaisie;"
                           " delete from choix; delete from elementschoix; delete from terrains; delete from majdistant;"
                           " delete from majlocal; delete from appareils; delete from infos;"));
        // Decoded as UTF-8 because the population holds non-ASCII text such as 'réponse'.
        Sql(QString::fromUtf8(KDonnees));
    }

    // Runs a script that returns no rows on the fixture's connection; Peuple relies on it
    // accepting several statements separated by semicolons.
    void Sql(const QString& AScript)
    {
        TDbQuery q;
        q.SetConnection(Connection.get());
        q.SetSQL(AScript);
        q.ExecSQL();
    }

    // The first column of every row of ASql, null shown as "<null>".
    QStringList Lignes(const QString& ASql)
    {
        TDbQuery q;
        q.SetConnection(Connection.get());
        q.Open(ASql);
        return Colonne(q, 0);
    }

    // Walks from First to Eof, so the data set is left past its last row. A second read of the
    // same query works because each call starts again at First. Nulls become "<null>" so that they
    // stay distinct from empty texts.
    static QStringList Colonne(TDbDataSet& ADataSet, int AIndex)
    {
        QStringList values;
        for (ADataSet.First(); !ADataSet.Eof(); ADataSet.Next())
            values << (ADataSet.Fields(AIndex).IsNull() ? QStringLiteral("<null>") : ADataSet.Fields(AIndex).AsString());
        return values;
    }

    static QStringList Colonne(TDbDataSet& ADataSet, const QString& AName)
    {
        return Colonne(ADataSet, ADataSet.FieldByName(AName).Index());
    }

    // count(*) always yields exactly one row, whose text is converted to an integer.
    int Compte(const QString& ATable) { return Lignes(QStringLiteral("select count(*) from ") + ATable).at(0).toInt(); }

    // A query of the screen's kind: on the manager, not yet declared.
    std::unique_ptr<TRqAuto> Requete()
    {
        // The caller owns this query; its request id is set only when a request method runs it.
        auto q = std::make_unique<TRqAuto>();
        q->SetRqManager(Source->RqManager1());
        return q;
    }

    QTemporaryDir Dir;
    std::unique_ptr<TDbConnection> Connection;
    std::unique_ptr<TConversationRqSource> Source;
    std::unique_ptr<TRqConversation> Rq;
};

// ---------------------------------------------------------------------------
// Every request on a populated file

TEST_F(RqConversationTest, SelectRequestsReturnTheirRows)
{
    // Worked example for the first case: conversations dated strictly after 2023-08-30 00:00 are 2
    // (08-30 09:00) and 3 (08-31); 4 is dated exactly at midnight and is dropped. Newest first
    // gives 3, 2.
    Peuple();
    using TOuvre = std::function<std::unique_ptr<TRqAuto>(TRqConversation&)>;
    // Each case opens one request through its rq_ method and names the result column to compare.
    // Unordered requests are sorted before the comparison so that the test does not depend on the
    // database's row order.
    const struct {
        const char* id;
        TOuvre ouvre;
        const char* colonne;
        QStringList attendu;   // values of the column, in result order
        bool trie;             // the request sets no order: compare sorted
    } cases[] = {
        // dated strictly after the date, newest first
        {"conversations", [](TRqConversation& R) { return R.rq_conversations(Box<TPdt_dateheure>(Le(2023, 8, 30))); },
         "idconversation", {"3", "2"}, false},
        {"participants", [](TRqConversation& R) { return R.rq_participants(Box<TPi_idconversation>(2)); },
         "idparticipants", {"2", "3"}, true},
        {"conversation_messages", [](TRqConversation& R) { return R.rq_conversation_messages(Box<TPi_idconversation>(2)); },
         "idconversation_messages", {"102", "101"}, false},
        {"messages_raccourcis", [](TRqConversation& R) { return R.rq_messages_raccourcis(Box<TPi_idsdis>(107)); },
         "idmessages_raccourcis", {"2", "1"}, false},
        {"masquedesaisie", [](TRqConversation& R) { return R.rq_masquedesaisie(); }, "idmasquedesaisie", {"2", "1"}, false},
        {"champssaisie", [](TRqConversation& R) { return R.rq_champssaisie(Box<TPi_idmasquedesaisie>(1)); },
         "idchampssaisie", {"1", "3"}, true},
        {"elementschoix", [](TRqConversation& R) { return R.rq_elementschoix(Box<TPs_idchoix>(QStringLiteral("ss"))); },
         "idelementschoix", {"e1", "e3"}, true},
        {"masquedesaisie_parid", [](TRqConversation& R) { return R.rq_masquedesaisie_parid(Box<TPi_idmasquedesaisie>(2)); },
         "nom", {"Alerte"}, false},
        // dated at or after the date
        {"stats_conversations", [](TRqConversation& R) { return R.rq_stats_conversations(Box<TPdt_dateheure>(Le(2023, 8, 30))); },
         "idconversation", {"2", "3", "4"}, true},
        {"pelicandromes", [](TRqConversation& R) { return R.rq_pelicandromes(); }, "idterrains", {"T1"}, false},
        {"majdistant", [](TRqConversation& R) { return R.rq_majdistant(); }, "idtable", {"appareils", "terrains"}, true},
        {"majlocal", [](TRqConversation& R) { return R.rq_majlocal(); }, "idtable", {"appareils", "choix"}, true},
        {"maj", [](TRqConversation& R) { return R.rq_maj(); }, "idtable", {"appareils", "terrains"}, true},
        {"appareils", [](TRqConversation& R) { return R.rq_appareils(); }, "nom", {"FPT", "VSAV 1"}, true},
        {"lastid_conversations", [](TRqConversation& R) { return R.rq_lastid_conversations(); }, "lastid", {"104"}, false},
        {"maxid_conversations", [](TRqConversation& R) { return R.rq_maxid_conversations(); }, "maxid", {"4"}, false},
        {"maxid_conversation_messages", [](TRqConversation& R) { return R.rq_maxid_conversation_messages(); },
         "maxid", {"104"}, false},
    };
    // Other cases show the requests' orders. Messages of conversation 2 come back oldest first
    // (102 on 08-20, then 101 on 08-30). Shortcuts of 107 are ordered by text (Alpha=2 before
    // Zulu=1). The stats request keeps 4 because its bound is inclusive. maj lists the tables of
    // majdistant, so choix, which is only in majlocal, is absent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::unique_ptr<TRqAuto> q = c.ouvre(*Rq);
        ASSERT_TRUE(q);
        // The query returned by an rq_ select is expected to be open, tagged with the request id
        // and positioned on its first row.
        EXPECT_TRUE(q->Active());
        EXPECT_EQ(q->RequeteID(), QString::fromLatin1(c.id));
        EXPECT_EQ(q->RecNo(), 1) << "left on the first row";
        QStringList valeurs = Colonne(*q, QString::fromLatin1(c.colonne));
        // Sorting happens only for the cases flagged as having no ORDER BY in their request.
        if (c.trie)
            valeurs.sort();
        EXPECT_EQ(valeurs, c.attendu);
    }
}

// Each execute request is run on a freshly populated file and checked through an independent query
// over the table it changes.
TEST_F(RqConversationTest, ExecuteRequestsChangeTheirTable)
{
    using TExecute = std::function<void(TRqConversation&)>;
    const struct {
        const char* id;
        TExecute execute;
        const char* controle;   // a query over the changed table
        QStringList attendu;
    } cases[] = {
        {"delete_messages_raccourcis", [](TRqConversation& R) { R.rq_delete_messages_raccourcis(Box<TPi_idsdis>(107)); },
         "select idmessages_raccourcis from messages_raccourcis", {"3"}},
        {"delete_masquedesaisie", [](TRqConversation& R) { R.rq_delete_masquedesaisie(); },
         "select count(*) from masquedesaisie", {"0"}},
        {"update_message_nonlu",
         [](TRqConversation& R) { R.rq_update_message_nonlu(Box<TPi_idconversation_messages>(101)); },
         "select idconversation_messages from conversation_messages where nonlu=1 order by 1", {"103", "104"}},
        {"delete_terrains", [](TRqConversation& R) { R.rq_delete_terrains(); }, "select count(*) from terrains", {"0"}},
        {"delete_majdistant", [](TRqConversation& R) { R.rq_delete_majdistant(); }, "select count(*) from majdistant", {"0"}},
        {"delete_champssaisie", [](TRqConversation& R) { R.rq_delete_champssaisie(); },
         "select count(*) from champssaisie", {"0"}},
        {"delete_elementschoix", [](TRqConversation& R) { R.rq_delete_elementschoix(); },
         "select count(*) from elementschoix", {"0"}},
        {"update_majlocal",
         [](TRqConversation& R) {
             // terrains has no majlocal row before this call, yet one appears afterwards, so the
             // update also inserts when its table is missing.
             R.rq_update_majlocal(Box<TPdt_dateheure>(Le(2023, 9, 1, 12, 30)), Box<TPs_idtable>(QStringLiteral("terrains")));
         },
         "select idtable || ' ' || dateheure from majlocal order by 1",
         {"appareils 2023-07-01 00:00:00.000", "choix 2023-07-02 00:00:00.000", "terrains 2023-09-01 12:30:00.000"}},
        {"delete_appareils", [](TRqConversation& R) { R.rq_delete_appareils(); }, "select count(*) from appareils", {"0"}},
        {"delete_majlocal", [](TRqConversation& R) { R.rq_delete_majlocal(Box<TPs_idtable>(QStringLiteral("choix"))); },
         "select idtable from majlocal", {"appareils"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Repopulating inside the loop keeps one case's deletions from changing what the next case
        // sees.
        Peuple();
        c.execute(*Rq);
        EXPECT_EQ(Lignes(QString::fromLatin1(c.controle)), c.attendu);
        // The temporary query is gone: nothing stays declared under the id.
        EXPECT_EQ(Source->RqManager1()->Requetes(QString::fromLatin1(c.id)), nullptr);
    }
}

// Both the rq_ form and the form running on the caller's query return the id they inserted: 50 and
// 77 here.
TEST_F(RqConversationTest, InsertConversationReturnsTheInsertedId)
{
    EXPECT_EQ(Rq->rq_insert_conversation(Box<TPdt_dateheure>(Le(2023, 9, 2, 8, 15)), Box<TPi_idconversation>(50)), 50);
    auto q = Requete();
    EXPECT_EQ(Rq->insert_conversation(*q, Box<TPdt_dateheure>(Le(2023, 9, 3)), Box<TPi_idconversation>(77)), 77);
    EXPECT_EQ(Lignes(QStringLiteral("select idconversation || ' ' || dateheure from conversations order by 1")),
              QStringList({"50 2023-09-02 08:15:00.000", "77 2023-09-03 00:00:00.000"}));
    // The temporary query of the rq_ call is freed, while q is still alive and declared, so
    // exactly one query remains under the id.
    EXPECT_EQ(Source->RqManager1()->Requetes(QStringLiteral("insert_conversation"))->Count(), 1)
        << "only the caller's query stays declared";
}

// ---------------------------------------------------------------------------
// Edge cases of the request texts

TEST_F(RqConversationTest, DeleteMajlocalDeletesOneTableOrAllForTheEmptyId)
{
    // An empty or null id deletes every row of majlocal, a known id deletes only its own row, and
    // an unknown id deletes nothing.
    const struct {
        QString id;
        QStringList restent;
    } cases[] = {
        {QStringLiteral(""), {}},
        {QString(), {}},   // a null text is the empty id, not an SQL null
        {QStringLiteral("appareils"), {"choix", "terrains"}},
        {QStringLiteral("inconnue"), {"appareils", "choix", "terrains"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        // majlocal is reset before each case because the empty-id cases empty it.
        Sql(QStringLiteral("delete from majlocal; insert into majlocal (idtable,dateheure) values"
                           " ('appareils','2023-07-01'),('choix','2023-07-02'),('terrains','2023-07-03');"));
        Rq->rq_delete_majlocal(Box<TPs_idtable>(c.id));
        EXPECT_EQ(Lignes(QStringLiteral("select idtable from majlocal order by 1")), c.restent);
    }
}

TEST_F(RqConversationTest, ConversationMessagesOfAllConversationsWithTheAnsweredMessage)
{
    Peuple();
    // Id 0 selects the messages of every conversation. Ordered by date, that is 102 (08-20), 103
    // (08-28), 101 (08-30) and 104 (09-01).
    auto q = Rq->rq_conversation_messages(Box<TPi_idconversation>(0));
    // Every conversation, oldest first.
    EXPECT_EQ(Colonne(*q, QStringLiteral("idconversation_messages")), QStringList({"102", "103", "101", "104"}));
    // 102 answers 101; 103 answers a message that does not exist; 101 and 104 answer none.
    EXPECT_EQ(Colonne(*q, QStringLiteral("idappareils_reponsea")), QStringList({"10", "<null>", "<null>", "<null>"}));
    EXPECT_EQ(Colonne(*q, QStringLiteral("message_reponsea")), QStringList({"premier", "<null>", "<null>", "<null>"}));
    EXPECT_EQ(Colonne(*q, QStringLiteral("nom_reponsea")), QStringList({"Alpha", "<null>", "<null>", "<null>"}));
    EXPECT_EQ(Colonne(*q, QStringLiteral("message")), QStringList({"réponse", "orphelin", "premier", "dernier"}));
}

// Runs on the upgraded file without Peuple, so the tables are empty. An aggregate with no GROUP BY
// still yields one row, whose value is null.
TEST_F(RqConversationTest, MaxidOnEmptyTablesGivesOneNullRow)
{
    const struct {
        const char* id;
        std::function<std::unique_ptr<TRqAuto>(TRqConversation&)> ouvre;
        const char* colonne;
    } cases[] = {
        {"maxid_conversations", [](TRqConversation& R) { return R.rq_maxid_conversations(); }, "maxid"},
        {"maxid_conversation_messages", [](TRqConversation& R) { return R.rq_maxid_conversation_messages(); }, "maxid"},
        {"lastid_conversations", [](TRqConversation& R) { return R.rq_lastid_conversations(); }, "lastid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto q = c.ouvre(*Rq);
        EXPECT_EQ(q->RecordCount(), 1);
        EXPECT_TRUE(q->FieldByName(QString::fromLatin1(c.colonne)).IsNull());
    }
}

TEST_F(RqConversationTest, DeleteToutEmptiesTheTenCachedTablesOnly)
{
    Peuple();
    // The count is read before the request so that the version table can be checked afterwards as
    // unchanged.
    const int versions = Compte(QStringLiteral("version"));
    ASSERT_EQ(versions, 15);
    // Of the thirteen tables Peuple fills, ten are emptied. champssaisie, choix and infos keep
    // their rows, and so does the version table.
    Rq->rq_delete_tout();
    for (const char* table : {"conversation_messages", "conversations", "majlocal", "appareils", "masquedesaisie",
                              "messages_raccourcis", "terrains", "participants", "elementschoix", "majdistant"})
        EXPECT_EQ(Compte(QString::fromLatin1(table)), 0) << table;
    EXPECT_EQ(Compte(QStringLiteral("champssaisie")), 3);
    EXPECT_EQ(Compte(QStringLiteral("choix")), 1);
    EXPECT_EQ(Compte(QStringLiteral("infos")), 1);
    EXPECT_EQ(Compte(QStringLiteral("version")), versions);
    // delete_tout is an execute, so its temporary query is freed like the others.
    EXPECT_EQ(Source->RqManager1()->Requetes(QStringLiteral("delete_tout")), nullptr);
}

TEST_F(RqConversationTest, UpdateMajlocalReplacesTheRowOfItsTable)
{
    Peuple();
    // The second update for appareils replaces the first one's date rather than adding a second
    // row.
    Rq->rq_update_majlocal(Box<TPdt_dateheure>(Le(2023, 9, 1, 12, 0)), Box<TPs_idtable>(QStringLiteral("appareils")));
    Rq->rq_update_majlocal(Box<TPdt_dateheure>(Le(2023, 9, 2, 6, 0)), Box<TPs_idtable>(QStringLiteral("appareils")));
    EXPECT_EQ(Lignes(QStringLiteral("select idtable || ' ' || dateheure from majlocal order by 1")),
              QStringList({"appareils 2023-09-02 06:00:00.000", "choix 2023-07-02 00:00:00.000"}));
    // maj now pairs the server's stamp with the new local one; terrains was never refilled.
    auto q = Rq->rq_maj();
    // terrains has a majdistant row but no majlocal row, and maj still returns it with a null
    // hloc. maj is therefore driven by majdistant with the local stamp joined optionally.
    ASSERT_TRUE(q->Locate(QStringLiteral("idtable"), QStringLiteral("terrains")));
    EXPECT_TRUE(q->FieldByName(QStringLiteral("hloc")).IsNull());
    ASSERT_TRUE(q->Locate(QStringLiteral("idtable"), QStringLiteral("appareils")));
    EXPECT_EQ(q->FieldByName(QStringLiteral("hloc")).AsDateTime(), Le(2023, 9, 2, 6, 0));
}

TEST_F(RqConversationTest, StatsCountAllMessagesWhateverTheirDates)
{
    Peuple();
    // Conversations dated at or after 08-30 are 2, 3 and 4; conversation 1 (08-28) is left out.
    auto q = Rq->rq_stats_conversations(Box<TPdt_dateheure>(Le(2023, 8, 30)));
    QStringList lignes;
    for (q->First(); !q->Eof(); q->Next())
        lignes << QStringLiteral("%1:%2/%3")
                      .arg(q->FieldByName(QStringLiteral("idconversation")).AsInteger())
                      .arg(q->FieldByName(QStringLiteral("nbmessages")).AsInteger())
                      .arg(q->FieldByName(QStringLiteral("nonlus")).AsInteger());
    lignes.sort();
    // Conversation 2 has a message dated before the date; 4 has none.
    EXPECT_EQ(lignes, QStringList({"2:2/1", "3:1/1", "4:0/0"}));
}

// ---------------------------------------------------------------------------
// The select and execute algorithms

TEST_F(RqConversationTest, SelectCallsAfterScrollOnceAlsoOnAnEmptyResult)
{
    // Checks how a select invokes the query's AfterScroll handler: once per run, with the query
    // itself, after the rows are loaded.
    Peuple();
    auto q = Requete();
    QList<int> appels;   // the row count seen by each call
    q->SetAfterScroll([&](TDbDataSet* D) {
        EXPECT_EQ(D, q.get());
        appels << D->RecordCount();
    });
    // With the 08-30 bound the handler sees two rows; with the 2030 bound it sees none but is
    // still called, and the query stays open and empty.
    Rq->conversations(*q, Box<TPdt_dateheure>(Le(2023, 8, 30)));
    EXPECT_EQ(appels, QList<int>({2}));
    Rq->conversations(*q, Box<TPdt_dateheure>(Le(2030, 1, 1)));
    EXPECT_EQ(appels, QList<int>({2, 0}));
    EXPECT_TRUE(q->Active());
    EXPECT_TRUE(q->IsEmpty());
    // Executes leave the handler alone and do not call it.
    Rq->delete_appareils(*q);
    EXPECT_EQ(appels, QList<int>({2, 0}));
    EXPECT_TRUE(static_cast<bool>(q->AfterScroll()));
}

// Running a select on a query that already carries the id takes the provider's current text.
// Without this, the old text would still return both appliances.
TEST_F(RqConversationTest, SelectDeclaresTheQueryAnewUnderTheSameId)
{
    Peuple();
    auto q = Requete();
    Rq->appareils(*q);
    EXPECT_EQ(q->RecordCount(), 2);
    // The provider's text changes; the query already carries the id.
    Source->RqProviderList1()->Requetes().FindParam(QStringLiteral("appareils"))->Sql =
        QStringLiteral("select * from appareils where idappareils = 11");
    // Rafraichir makes the provider list take the edited text into account before the second run.
    Source->RqProviderList1()->Rafraichir();
    Rq->appareils(*q);
    EXPECT_EQ(Colonne(*q, QStringLiteral("nom")), QStringList({"FPT"}));
    // The text run is prefixed with a comment naming the request id.
    EXPECT_TRUE(q->SQL().startsWith(QStringLiteral("/* appareils*/\r\n")));
}

TEST_F(RqConversationTest, RequestRunsAnyQueryOfTheManagerUnderItsId)
{
    Peuple();
    // A query declared under another request is redeclared and its old
    // parameters do not survive.
    auto q = Source->RqManager1()->CreateRequete(QStringLiteral("participants"));
    Rq->participants(*q, Box<TPi_idconversation>(1));
    // Running it as masquedesaisie redeclares it under the new id and drops the participants
    // parameter, because masquedesaisie takes none.
    Rq->masquedesaisie(*q);
    EXPECT_EQ(q->RequeteID(), QStringLiteral("masquedesaisie"));
    EXPECT_EQ(q->ParamCount(), 0);
    EXPECT_EQ(q->OBJ(), QStringLiteral("sqlite_masquedesaisie"));
    EXPECT_EQ(Colonne(*q, QStringLiteral("nom")), QStringList({"Alerte", "Bilan"}));
}

// ---------------------------------------------------------------------------
// Errors

TEST_F(RqConversationTest, FailingRequestLogsOneLineWithItsIdAndRaisesAgain)
{
    Peuple();
    auto ecran = Requete();
    int appels = 0;
    ecran->SetAfterScroll([&](TDbDataSet*) { ++appels; });
    // This query has a connection and a text but no request manager.
    auto sansGestionnaire = std::make_unique<TRqAuto>();
    sansGestionnaire->SetConnection(Connection.get());
    sansGestionnaire->SetSQL(QStringLiteral("select * from appareils"));

    const struct {
        const char* id;
        std::function<void()> run;
        QString classe;   // of the exception that reaches the caller
        // The cases run in order against one population. The tables dropped by earlier cases are
        // never used by later ones: participants fails on its missing box, stats on its invalid
        // date, and appareils on the missing manager.
        int declarees;    // queries left declared under the id: the caller's only
    } cases[] = {
        // a database error on the caller's query
        {"pelicandromes",
         [&] {
             Sql(QStringLiteral("drop table terrains"));
             Rq->pelicandromes(*ecran);
         },
         QStringLiteral("EDatabaseError"), 1},
        // a database error in an rq_ execute
        {"delete_appareils",
         [&] {
             Sql(QStringLiteral("drop table appareils"));
             Rq->rq_delete_appareils();
         },
         QStringLiteral("EDatabaseError"), 0},
        // a failing rq_ select returns no query
        {"elementschoix",
         [&] {
             Sql(QStringLiteral("drop table elementschoix"));
             auto q = Rq->rq_elementschoix(Box<TPs_idchoix>(QStringLiteral("ss")));
             // Reached only if the select returned instead of throwing.
             ADD_FAILURE() << "a query was returned";
         },
         QStringLiteral("EDatabaseError"), 0},
        // a missing box
        {"participants", [&] { Rq->participants(*ecran, nullptr); }, QStringLiteral("EArgumentException"), 1},
        // an invalid date-time
        {"stats_conversations", [&] { Rq->rq_stats_conversations(Box<TPdt_dateheure>(QDateTime())); },
         QStringLiteral("EArgumentException"), 0},
        // a query outside any request manager would run a stale text
        {"appareils", [&] { Rq->appareils(*sansGestionnaire); }, QStringLiteral("EArgumentException"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const QString id = QString::fromLatin1(c.id);
        QString message;
        QString classe;
        ZandrelLog()->Flush();   // the live stream is written by the log thread
        testing::internal::CaptureStderr();
        try {
            c.run();
        } catch (const Exception& E) {
            message = E.Message();
            classe = E.ClassName();
        }
        ZandrelLog()->Flush();
        const QString logged = QString::fromLocal8Bit(testing::internal::GetCapturedStderr());
        EXPECT_EQ(classe, c.classe);
        // An empty message would mean that no Exception reached the caller for this case.
        ASSERT_FALSE(message.isEmpty());
        // One error line, the id, a blank and the message of the raised exception.
        EXPECT_EQ(logged.count(QStringLiteral("[Error]")), 1) << logged.toStdString();
        EXPECT_TRUE(logged.contains(QStringLiteral("[Error] ") + id + QLatin1Char(' ') + message))
            << logged.toStdString();
        // A screen query survives its failure, so pelicandromes and participants expect one
        // declared query. The rq_ temporaries and the manager-less query leave none.
        const TListeDeRequetes* declarees = Source->RqManager1()->Requetes(id);
        EXPECT_EQ(declarees ? declarees->Count() : 0, c.declarees) << "temporary queries are freed";
    }
    // The failing select kept the handler and did not call it.
    EXPECT_TRUE(static_cast<bool>(ecran->AfterScroll()));
    // The pelicandromes select failed before loading any rows, so the handler was never called.
    EXPECT_EQ(appels, 0);
}

// An exception that does not derive from Exception, here one thrown by the AfterScroll handler
// during the select, reaches the caller as it is and writes no "[Error]" line.
TEST_F(RqConversationTest, ForeignExceptionsPassUnlogged)
{
    auto q = Requete();
    q->SetAfterScroll([](TDbDataSet*) { throw std::runtime_error("handler"); });
    ZandrelLog()->Flush();   // the live stream is written by the log thread
    testing::internal::CaptureStderr();
    EXPECT_THROW(Rq->masquedesaisie(*q), std::runtime_error);
    ZandrelLog()->Flush();
    const QString logged = QString::fromLocal8Bit(testing::internal::GetCapturedStderr());
    EXPECT_FALSE(logged.contains(QStringLiteral("[Error]"))) << logged.toStdString();
}

// The source must be built on a connection, but that connection need not be open; this one has no
// database file and is never opened.
TEST(ConversationRqSourceTest, CarriesTheNamedRequestsOnTheConnection)
{
    // A null connection is rejected at construction with EArgumentException.
    EXPECT_THROW(TConversationRqSource{nullptr}, EArgumentException);
    TDbConnection connection;
    connection.Params() << QStringLiteral("DriverID=SQLite");
    TConversationRqSource source(&connection);
    EXPECT_EQ(source.RqManager1()->objectName(), QStringLiteral("RqManager1"));
    EXPECT_EQ(source.RqProviderList1()->objectName(), QStringLiteral("RqProviderList1"));
    EXPECT_EQ(source.RqManager1()->Connection(), &connection);
    // The manager takes its request texts from the source's provider list on the same connection.
    EXPECT_EQ(source.RqManager1()->Provider(), source.RqProviderList1());
    EXPECT_FALSE(source.RqManager1()->Active());
    EXPECT_EQ(source.RqManager1()->SourceFileName(), QStringLiteral("RqConversation"));
    // The provider list carries 29 named requests.
    EXPECT_EQ(source.RqProviderList1()->Requetes().Count(), 29);
    const TListRqParam* item = source.RqProviderList1()->Requetes().FindParam(QStringLiteral("delete_majlocal"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Params, QStringLiteral("%:S_IDTABLE=||"));
    QString sql;
    // GetRequete returns true for a known id and fills in the same text the list item holds.
    EXPECT_TRUE(source.RqProviderList1()->GetRequete(QStringLiteral("delete_majlocal"), sql));
    EXPECT_EQ(sql, item->Sql);
}

} // namespace
