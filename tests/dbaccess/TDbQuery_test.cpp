#include "DbTestSupport.h"
#include "EDatabaseError.h"
#include "TDbQuery.h"

#include <gtest/gtest.h>

namespace {

// The cache's message and participant tables, as the schema steps make them.
const char* const Schema =
    "CREATE TABLE IF NOT EXISTS conversations(  idconversation integer PRIMARY KEY NOT NULL,  dateheure  DateTime,"
    "  idappareils_createur  integer,  titre varchar(45),  participants varchar(512),  nonlus integer);"
    "CREATE TABLE IF NOT EXISTS participants(  idparticipants integer ,  idconversation integer,  idappareils integer,"
    "  nom varchar(45),  CONSTRAINT participants_pk PRIMARY KEY (idparticipants,idconversation));"
    "CREATE TABLE IF NOT EXISTS conversation_messages(  idconversation_messages integer PRIMARY KEY NOT NULL,"
    "  idappareils integer,  idconversation integer,  dateheure  DateTime,  nom varchar(512),  message varchar(512),"
    "  latitude double,  longitude double,  nonlu boolean);"
    "ALTER TABLE \"conversation_messages\"ADD COLUMN reponsea integer;";

const char* const ConversationMessages =
    "select\r\n  conversation_messages.*\r\n  ,A.idappareils as idappareils_reponsea\r\n"
    "  ,A.message as message_reponsea \r\n  ,A.nom as nom_reponsea\r\nfrom conversation_messages\r\n"
    "left join conversation_messages A \r\n  on A.idconversation_messages=conversation_messages.reponsea\r\n"
    "where (conversation_messages.idconversation = :i_idconversation) or (:i_idconversation=0)    \r\n"
    "order by dateheure asc                                     ";

class TDbQueryTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        Exec(QString::fromLatin1(Schema));
    }

    QList<QVariantList> Table(const QString& ASql)
    {
        auto Q = Query(ASql);
        Q->Open();
        QList<QVariantList> Rows;
        for (; !Q->Eof(); Q->Next()) {
            QVariantList Row;
            for (int I = 0; I < Q->FieldCount(); ++I)
                Row.append(Q->Fields(I).AsVariant());
            Rows.append(Row);
        }
        return Rows;
    }

    // Three messages of conversation 1, the last answering the first.
    void FillMessages()
    {
        Exec(QStringLiteral(
            "insert into conversation_messages (idconversation_messages, idappareils, idconversation, dateheure, nom, message, nonlu, reponsea) values"
            " (1, 10, 1, '2023-08-29 10:00:00.000', 'Alpha', 'un', 1, 0),"
            " (2, 11, 1, '2023-08-29 10:05:00.000', 'Bravo', 'deux', 0, 0),"
            " (3, 12, 1, '2023-08-29 10:10:00.000', 'Charlie', 'trois', null, 1),"
            " (4, 12, 2, '2023-08-29 10:20:00.000', 'Charlie', 'autre', 0, 0)"));
    }
};

} // namespace

TEST_F(TDbQueryTest, ExecSqlRunsStatementsInOrderBindingByName)
{
    auto Q = Query(QStringLiteral(
        "insert into conversations (idconversation, titre) values (:I_ID, 'a');\r\n"
        "update conversations set titre = titre || 'b' where idconversation = :i_id;  \r\n"
        "insert into conversations (idconversation, titre) select idconversation + 1, titre || 'c' from conversations where idconversation = :i_id;"));
    ASSERT_EQ(Q->ParamCount(), 1);
    Q->ParamByName(QStringLiteral("I_ID")).SetAsInteger(5);
    Q->ExecSQL();
    EXPECT_EQ(Q->RowsAffected(), 3);
    EXPECT_EQ(Table(QStringLiteral("select idconversation, titre from conversations order by 1")),
              (QList<QVariantList>{{5, QStringLiteral("ab")}, {6, QStringLiteral("abc")}}));
}

TEST_F(TDbQueryTest, NavigationOverAResult)
{
    FillMessages();
    auto Q = Query(QString::fromLatin1(ConversationMessages));
    Q->ParamByName(QStringLiteral("I_IDCONVERSATION")).SetAsInteger(1);
    Q->Open();
    EXPECT_TRUE(Q->Active());
    EXPECT_EQ(Q->RecordCount(), 3);
    QStringList Seen;
    for (; !Q->Eof(); Q->Next())
        Seen << Q->FieldByName(QStringLiteral("message")).AsString();
    EXPECT_EQ(Seen, (QStringList{QStringLiteral("un"), QStringLiteral("deux"), QStringLiteral("trois")}));
    EXPECT_EQ(Q->RecNo(), 3);
    Q->Prior();
    EXPECT_EQ(Q->RecNo(), 2);
    Q->First();
    EXPECT_TRUE(Q->Bof());
    EXPECT_EQ(Q->FieldByName(QStringLiteral("message_reponsea")).AsString(), QString());
    Q->Close();
    EXPECT_FALSE(Q->Active());

    // 0 selects the messages of every conversation; the parameter kept its type.
    Q->ParamByName(QStringLiteral("i_idconversation")).SetAsInteger(0);
    Q->Open();
    EXPECT_EQ(Q->RecordCount(), 4);

    Q->Open(QStringLiteral("select max(idconversation) as maxid from conversations"));
    EXPECT_EQ(Q->RecordCount(), 1);
    EXPECT_TRUE(Q->FieldByName(QStringLiteral("maxid")).IsNull());
    EXPECT_EQ(Q->FieldByName(QStringLiteral("MAXID")).AsInteger(), 0);

    Q->Open(QStringLiteral("select * from conversations"));
    EXPECT_TRUE(Q->Eof());
    EXPECT_TRUE(Q->IsEmpty());
    EXPECT_EQ(Q->RecNo(), 0);
    EXPECT_EQ(Q->FieldCount(), 6);
}

TEST_F(TDbQueryTest, FieldsTypesNullsAndMissingNames)
{
    FillMessages();
    auto Q = Query(QStringLiteral("select m.*, 1.5 as f, 'x' as t, count(*) over () as n from conversation_messages m where idconversation_messages = 3"));
    Q->Open();
    struct Case {
        const char* Name;
        TFieldType Type;
    } Types[] = {
        {"idconversation_messages", TFieldType::ftInteger}, {"dateheure", TFieldType::ftDateTime},
        {"nom", TFieldType::ftString}, {"latitude", TFieldType::ftFloat}, {"nonlu", TFieldType::ftBoolean},
        {"f", TFieldType::ftFloat}, {"t", TFieldType::ftString}, {"n", TFieldType::ftLargeint},
    };
    for (const Case& C : Types)
        EXPECT_EQ(Q->FieldByName(QString::fromLatin1(C.Name)).DataType(), C.Type) << C.Name;
    EXPECT_EQ(Q->FieldByName(QStringLiteral("nom")).Size(), 512);
    EXPECT_EQ(Q->Fields(0).FieldName(), QStringLiteral("idconversation_messages"));

    // Nulls: latitude (double), nonlu (boolean) of message 3.
    const TDbField& Lat = Q->FieldByName(QStringLiteral("latitude"));
    const TDbField& NonLu = Q->FieldByName(QStringLiteral("nonlu"));
    EXPECT_TRUE(Lat.IsNull());
    EXPECT_EQ(Lat.AsFloat(), 0.0);
    EXPECT_EQ(Lat.AsInteger(), 0);
    EXPECT_EQ(Lat.AsString(), QString());
    EXPECT_FALSE(NonLu.AsBoolean());
    EXPECT_FALSE(NonLu.AsVariant().isValid());
    EXPECT_FALSE(Q->FieldByName(QStringLiteral("longitude")).AsDateTime().isValid());
    EXPECT_EQ(Q->FieldByName(QStringLiteral("dateheure")).AsDateTime(),
              QDateTime(QDate(2023, 8, 29), QTime(10, 10)));

    EXPECT_EQ(Q->FindField(QStringLiteral("extra")), nullptr);
    try {
        Q->FieldByName(QStringLiteral("extra"));
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("'extra'"))) << E.Message().toStdString();
    }
    EXPECT_THROW(Q->Fields(Q->FieldCount()), EDatabaseError);
    EXPECT_THROW(Q->FieldByName(QStringLiteral("nom")).SetAsString(QStringLiteral("x")), EDatabaseError);
}

TEST_F(TDbQueryTest, LocateOnOneAndTwoKeys)
{
    Exec(QStringLiteral("insert into participants values (10, 1, 10, 'Alpha'), (11, 1, 11, 'Bravo'), (10, 2, 10, 'Alpha2')"));
    auto Q = Query(QStringLiteral("select * from participants order by idconversation, idparticipants"));
    int Scrolls = 0;
    Q->SetAfterScroll([&](TDbDataSet*) { ++Scrolls; });
    Q->Open();
    Scrolls = 0;
    struct Case {
        const char* Keys;
        QVariant Values;
        bool Found;
        const char* Nom;  // current row's name afterwards
    } Cases[] = {
        {"idparticipants;idconversation", QVariantList{10, 2}, true, "Alpha2"},
        {"nom", QStringLiteral("Bravo"), true, "Bravo"},
        {"nom", QStringLiteral("bravo"), false, "Bravo"},
        {"idparticipants", QStringLiteral("10"), true, "Alpha"},
        {"idparticipants ; idconversation", QVariantList{11, 2}, false, "Alpha"},
        {"idparticipants", 10.5, false, "Alpha"},
    };
    int Found = 0;
    for (const Case& C : Cases) {
        EXPECT_EQ(Q->Locate(QString::fromLatin1(C.Keys), C.Values), C.Found) << C.Keys;
        EXPECT_EQ(Q->FieldByName(QStringLiteral("nom")).AsString(), QString::fromLatin1(C.Nom)) << C.Keys;
        Found += C.Found ? 1 : 0;
    }
    EXPECT_EQ(Scrolls, Found);
    EXPECT_THROW(Q->Locate(QStringLiteral("idparticipants;idconversation"), 10), EDatabaseError);
    EXPECT_THROW(Q->Locate(QStringLiteral("inconnu"), 10), EDatabaseError);
}

TEST_F(TDbQueryTest, InsertThroughAJoinWritesOnlyTheBaseTableColumns)
{
    FillMessages();
    auto Q = Query(QString::fromLatin1(ConversationMessages));
    Q->ParamByName(QStringLiteral("I_IDCONVERSATION")).SetAsInteger(1);
    Q->Open();
    EXPECT_EQ(Q->UpdateTableName(), QStringLiteral("conversation_messages"));
    EXPECT_TRUE(Q->FieldByName(QStringLiteral("message")).Writable());
    EXPECT_FALSE(Q->FieldByName(QStringLiteral("message_reponsea")).Writable());

    Q->Insert();
    Q->FieldByName(QStringLiteral("idconversation_messages")).SetAsInteger(9);
    Q->FieldByName(QStringLiteral("idconversation")).SetAsInteger(1);
    Q->FieldByName(QStringLiteral("message")).SetAsString(QStringLiteral("neuf"));
    Q->FieldByName(QStringLiteral("nonlu")).SetAsBoolean(true);
    Q->FieldByName(QStringLiteral("reponsea")).SetAsInteger(2);
    Q->FieldByName(QStringLiteral("message_reponsea")).SetAsString(QStringLiteral("jamais écrit"));
    Q->FieldByName(QStringLiteral("nom_reponsea")).SetAsString(QStringLiteral("jamais écrit"));
    Q->Post();

    EXPECT_EQ(Q->RecordCount(), 4);
    EXPECT_EQ(Q->FieldByName(QStringLiteral("message")).AsString(), QStringLiteral("neuf"));
    EXPECT_EQ(Q->FieldByName(QStringLiteral("message_reponsea")).AsString(), QStringLiteral("jamais écrit"));
    EXPECT_EQ(Table(QStringLiteral("select idconversation_messages, idconversation, message, nonlu, reponsea, nom "
                                   "from conversation_messages where idconversation_messages = 9")),
              (QList<QVariantList>{{9, 1, QStringLiteral("neuf"), true, 2, QVariant()}}));
    // The messages answered were not touched.
    EXPECT_EQ(Table(QStringLiteral("select message, nom from conversation_messages where idconversation_messages = 2")),
              (QList<QVariantList>{{QStringLiteral("deux"), QStringLiteral("Bravo")}}));

    // An id left unassigned is given by the table and shows in the dataset.
    Q->Insert();
    Q->FieldByName(QStringLiteral("message")).SetAsString(QStringLiteral("auto"));
    Q->Post();
    EXPECT_EQ(Q->FieldByName(QStringLiteral("idconversation_messages")).AsInteger(), 10);
}

TEST_F(TDbQueryTest, EditPostUpdatesTheRowByItsKey)
{
    Exec(QStringLiteral("insert into participants values (10, 1, 10, 'Alpha'), (10, 2, 10, 'Alpha2')"));
    auto Q = Query(QStringLiteral("select nom, idconversation, idparticipants from participants order by idconversation"));
    Q->Open();
    Q->Next();
    Q->Edit();
    EXPECT_EQ(Q->State(), TDbDataSetState::dsEdit);
    Q->FieldByName(QStringLiteral("nom")).SetAsString(QStringLiteral("Zoulou"));
    Q->FieldByName(QStringLiteral("idconversation")).SetAsInteger(3);
    Q->Post();
    EXPECT_EQ(Q->State(), TDbDataSetState::dsBrowse);
    EXPECT_EQ(Q->FieldByName(QStringLiteral("nom")).AsString(), QStringLiteral("Zoulou"));
    EXPECT_EQ(Table(QStringLiteral("select idparticipants, idconversation, nom from participants order by idconversation")),
              (QList<QVariantList>{{10, 1, QStringLiteral("Alpha")}, {10, 3, QStringLiteral("Zoulou")}}));

    // A row deleted behind the dataset's back is reported, and the edit stays pending.
    Exec(QStringLiteral("delete from participants where idconversation = 3"));
    Q->Edit();
    Q->FieldByName(QStringLiteral("nom")).SetAsString(QStringLiteral("Perdu"));
    EXPECT_THROW(Q->Post(), EDatabaseError);
    EXPECT_EQ(Q->State(), TDbDataSetState::dsEdit);
    Q->Cancel();
    EXPECT_EQ(Q->FieldByName(QStringLiteral("nom")).AsString(), QStringLiteral("Zoulou"));

    // Without the key columns an edit cannot be written.
    auto NoKey = Query(QStringLiteral("select nom from participants"));
    NoKey->Open();
    NoKey->Edit();
    NoKey->FieldByName(QStringLiteral("nom")).SetAsString(QStringLiteral("x"));
    EXPECT_THROW(NoKey->Post(), EDatabaseError);
}

TEST_F(TDbQueryTest, EditOnAnEmptyResultInserts)
{
    auto Q = Query(QStringLiteral("select * from conversations"));
    Q->Open();
    Q->Edit();
    EXPECT_EQ(Q->State(), TDbDataSetState::dsInsert);
    Q->FieldByName(QStringLiteral("idconversation")).SetAsInteger(1);
    Q->FieldByName(QStringLiteral("titre")).SetAsString(QStringLiteral("t"));
    Q->Post();
    EXPECT_EQ(Table(QStringLiteral("select idconversation, titre from conversations")),
              (QList<QVariantList>{{1, QStringLiteral("t")}}));

    // A computed result has no table to write into.
    auto Computed = Query(QStringLiteral("select 1 as a"));
    Computed->Open();
    Computed->Insert();
    Computed->FieldByName(QStringLiteral("a")).SetAsInteger(2);
    EXPECT_THROW(Computed->Post(), EDatabaseError);
}

TEST_F(TDbQueryTest, DateTimesRoundTripToTheMillisecondAndCompareInOrder)
{
    const QDateTime Base(QDate(2023, 8, 29), QTime(9, 59, 59, 999));
    const QDateTime Times[] = {Base.addMSecs(1), Base, Base.addDays(-40), Base.addMSecs(2)};
    auto Ins = Query(QStringLiteral("insert into conversations (idconversation, dateheure) values (:i_id, :dt_dateheure)"));
    for (int I = 0; I < 4; ++I) {
        Ins->ParamByName(QStringLiteral("I_ID")).SetAsInteger(I + 1);
        Ins->ParamByName(QStringLiteral("DT_DATEHEURE")).SetAsDateTime(Times[I]);
        Ins->ExecSQL();
    }
    // A date-time written through a field reads back the same.
    auto Q = Query(QStringLiteral("select * from conversations where dateheure > :dt_dateheure order by dateheure desc"));
    Q->ParamByName(QStringLiteral("DT_DATEHEURE")).SetAsDateTime(Base);
    Q->Open();
    ASSERT_EQ(Q->RecordCount(), 2);
    EXPECT_EQ(Q->FieldByName(QStringLiteral("dateheure")).AsDateTime(), Base.addMSecs(2));
    Q->Next();
    EXPECT_EQ(Q->FieldByName(QStringLiteral("dateheure")).AsDateTime(), Base.addMSecs(1));
    Q->Insert();
    Q->FieldByName(QStringLiteral("idconversation")).SetAsInteger(9);
    Q->FieldByName(QStringLiteral("dateheure")).SetAsDateTime(Base.addMSecs(123));
    Q->Post();
    EXPECT_EQ(Table(QStringLiteral("select cast(dateheure as text) from conversations where idconversation = 9")),
              (QList<QVariantList>{{QStringLiteral("2023-08-29 10:00:00.122")}}));
    EXPECT_EQ(Q->FieldByName(QStringLiteral("dateheure")).AsDateTime(), Base.addMSecs(123));
}

namespace {

// A query whose before-open and before-execute hooks put their own text in place.
class TRenderingQuery : public TDbQuery {
public:
    QString Rendered;
    int Opens = 0;
    int Executes = 0;

protected:
    void DoBeforeOpen() override
    {
        ++Opens;
        SetSQL(Rendered);
        TDbQuery::DoBeforeOpen();
    }
    void DoBeforeExecute() override
    {
        ++Executes;
        SetSQL(Rendered);
        TDbQuery::DoBeforeExecute();
    }
};

} // namespace

TEST_F(TDbQueryTest, TextSetInTheHooksIsTheOneThatRuns)
{
    Exec(QStringLiteral("insert into conversations (idconversation, titre) values (1, 'un'), (2, 'deux')"));
    TRenderingQuery Q;
    Q.SetConnection(FConnection.get());
    Q.SetSQL(QStringLiteral("select 'not this' as titre"));
    Q.Rendered = QStringLiteral("/* conversations*/\r\nselect titre from conversations where idconversation = :i_id");
    QStringList Events;
    Q.SetBeforeOpen([&](TDbDataSet*) { Events << QStringLiteral("open"); });
    Q.SetBeforeExecute([&](TDbDataSet*) { Events << QStringLiteral("execute"); });
    // The parameter does not exist before the hook renders the text.
    EXPECT_EQ(Q.FindParam(QStringLiteral("I_ID")), nullptr);
    EXPECT_THROW(Q.Open(), EDatabaseError);  // rendered, but the new parameter has no value
    Q.ParamByName(QStringLiteral("I_ID")).SetAsInteger(2);
    Q.Open();
    EXPECT_EQ(Q.FieldByName(QStringLiteral("titre")).AsString(), QStringLiteral("deux"));

    Q.Rendered = QStringLiteral("/* maj*/\r\nupdate conversations set titre = 'x' where idconversation = :i_id");
    Q.ExecSQL();
    EXPECT_EQ(Q.RowsAffected(), 1);
    EXPECT_FALSE(Q.Active());
    EXPECT_EQ(Table(QStringLiteral("select titre from conversations order by 1")),
              (QList<QVariantList>{{QStringLiteral("un")}, {QStringLiteral("x")}}));
    EXPECT_EQ(Q.Opens, 2);
    EXPECT_EQ(Q.Executes, 1);
    EXPECT_EQ(Events, (QStringList{QStringLiteral("open"), QStringLiteral("open"), QStringLiteral("execute")}));
}

TEST_F(TDbQueryTest, AfterScrollAndControlNotifications)
{
    Exec(QStringLiteral("insert into conversations (idconversation) values (1), (2)"));
    auto Q = Query(QStringLiteral("select * from conversations order by idconversation"));
    QList<int> Scrolls;
    int Changes = 0;
    Q->SetAfterScroll([&](TDbDataSet* D) { Scrolls << D->FieldByName(QStringLiteral("idconversation")).AsInteger(); });
    Q->AddDataChangeListener([&](TDbDataSet*) { ++Changes; });

    Q->Open();   // 1
    Q->Next();   // 2
    Q->Next();   // at the end: no move, no event
    Q->Locate(QStringLiteral("idconversation"), 1);  // 1
    Q->Locate(QStringLiteral("idconversation"), 7);  // not found: no event
    Q->First();  // 1
    EXPECT_EQ(Scrolls, (QList<int>{1, 2, 1, 1}));
    EXPECT_EQ(Changes, 4);

    // While controls are disabled the listeners hear nothing; AfterScroll still runs.
    Changes = 0;
    Q->DisableControls();
    Q->DisableControls();
    Q->Insert();
    Q->FieldByName(QStringLiteral("idconversation")).SetAsInteger(3);
    Q->Post();
    Q->Next();
    Q->EnableControls();
    EXPECT_TRUE(Q->ControlsDisabled());
    EXPECT_EQ(Changes, 0);
    Q->EnableControls();
    EXPECT_FALSE(Q->ControlsDisabled());
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Scrolls.size(), 5);
}

TEST_F(TDbQueryTest, EngineAndUsageErrorsAreReported)
{
    struct Case {
        const char* Sql;
        bool Open;
        const char* InMessage;
    } Cases[] = {
        {"select * from inconnue", true, "no such table: inconnue"},
        {"select * from inconnue", true, "SQL: select * from inconnue"},
        {"delete from conversations", true, "no result set"},
        {"insert into conversations (idconversation) values (1); insert into conversations (idconversation) values (1)",
         false, "UNIQUE constraint failed"},
        {"select * from conversations where idconversation = :sans_type", true, "sans_type"},
        {"select * from conversations where idconversation = ?", true, "not supported"},
    };
    for (const Case& C : Cases) {
        auto Q = Query(QString::fromLatin1(C.Sql));
        try {
            if (C.Open)
                Q->Open();
            else
                Q->ExecSQL();
            ADD_FAILURE() << "no error: " << C.Sql;
        } catch (const EDatabaseError& E) {
            EXPECT_TRUE(E.Message().contains(QString::fromLatin1(C.InMessage))) << E.Message().toStdString();
        }
        EXPECT_FALSE(Q->Active());
    }
    // The first statement of the failing pair stays applied (each statement commits on its own).
    EXPECT_EQ(Table(QStringLiteral("select count(*) from conversations")), (QList<QVariantList>{{1}}));

    TDbQuery NoConnection;
    NoConnection.SetSQL(QStringLiteral("select 1"));
    EXPECT_THROW(NoConnection.Open(), EDatabaseError);
}
