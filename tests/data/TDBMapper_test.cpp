/*
 * Tests how TDBMapper copies a record's fields into the current row of a dataset (SauveEnBase) and
 * back (ChargeDepuisBase, CreateDepuisBase), matching fields to columns by name. Before each test
 * the fixture opens a database file in a fresh temporary directory, upgrades its schema, and hands
 * out queries bound to that connection. Saving tests insert one row, call the mapper and post,
 * then reopen the table to compare column by column. Loading tests seed rows with SQL and read
 * them back through selects whose column lists vary. Records are often reached through their class
 * descriptor, whose field list drives the generic fill and compare loops.
 */
#include "TDBMapper.h"

#include "EDatabaseError.h"
#include "TConversationSteps.h"
#include "TDbConnection.h"
#include "TDbMemTable.h"
#include "TDbQuery.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <thread>

namespace {

// An up-to-date cache file in a private temporary directory.
class TDBMapperTest : public ::testing::Test {
protected:
    // Each test gets its own directory and file, so tables start empty and the single row expected
    // after one insert is the only row.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FConnection.Params() << QStringLiteral("Database=") + FDir.filePath(QStringLiteral("conversations.sdb"));
        FConnection.Open();
        // Brings the new empty file to the current schema, so the tables named in the tests exist
        // before any query opens.
        TConversationSteps::UpgradeDatabase(FConnection, false);
    }

    // The caller owns the returned query, which uses FConnection by pointer, so it must be
    // destroyed before the fixture; queries kept in test-body locals are.
    std::unique_ptr<TDbQuery> Query(const QString& ASql)
    {
        auto q = std::make_unique<TDbQuery>();
        q->SetConnection(&FConnection);
        q->SetSQL(ASql);
        return q;
    }

    // Used for statements without a result, such as the inserts that seed the loading tests.
    void Exec(const QString& ASql) { Query(ASql)->ExecSQL(); }

    // Distinct non-default values in every field but id.
    static void Fill(const TClassDescriptor& AClass, void* AObj)
    {
        // n counts only the non-id fields, so the first gets 11, 1.25, "v1 é", true or minute 1,
        // and the second gets 12, 2.25, "v2 é" or minute 2. No two fields of one kind share a
        // value.
        int n = 1;
        for (const auto& f : AClass.Fields) {
            if (f.Name == QLatin1String("id"))
                continue;
            switch (f.Kind) {
            case TFieldKind::Integer: f.Set(AObj, 10 + n); break;
            case TFieldKind::Float: f.Set(AObj, 0.25 + n); break;
            // A boolean can differ from its default in only one way, so every boolean field is
            // true.
            case TFieldKind::Boolean: f.Set(AObj, true); break;
            // The accented letter makes the round trip through the text column carry a non-ASCII
            // character.
            case TFieldKind::Text: f.Set(AObj, QStringLiteral("v%1 é").arg(n)); break;
            // The 125 milliseconds check that saving and reading back keeps sub-second precision.
            case TFieldKind::DateTime: f.Set(AObj, QDateTime(QDate(2023, 8, 29), QTime(10, n, 30, 125))); break;
            // A kind without a case here fails the test and names the field, rather than leaving
            // it at a default that a comparison could match by chance.
            default: ADD_FAILURE() << f.Name.toStdString();
            }
            ++n;
        }
    }

    QTemporaryDir FDir;
    TDbConnection FConnection;
};

// A column read as a field of that kind reads it.
QVariant ReadAs(TFieldKind AKind, const TDbField& AColumn)
{
    // Uses the accessor of the field's kind, so the result has the same type as the field's Get
    // value and the two QVariants can compare equal; any other kind gives an invalid QVariant.
    switch (AKind) {
    case TFieldKind::Integer: return AColumn.AsInteger();
    case TFieldKind::Float: return AColumn.AsFloat();
    case TFieldKind::Boolean: return AColumn.AsBoolean();
    case TFieldKind::Text: return AColumn.AsString();
    case TFieldKind::DateTime: return AColumn.AsDateTime();
    default: return QVariant();
    }
}

// One table and the record type saved into it. Save erases the type so that cases of different
// classes fit in one array.
struct TSaveCase {
    const char* Table;
    const TClassDescriptor& Class;
    QStringList Dropped;   // fields without a column in the table
    std::function<void(const void*, TDbDataSet&)> Save;
};

template <class T>
TSaveCase Case(const char* ATable, QStringList ADropped)
{
    // The lambda casts the untyped pointer back to T before calling the typed mapper, so a case
    // must only be given objects made by its own descriptor.
    return {ATable, T::ClassInfo(), std::move(ADropped),
            [](const void* o, TDbDataSet& q) { TDBMapper<T>::SauveEnBase(*static_cast<const T*>(o), q); }};
}

// Each server record saved into its local table stores the fields that have
// a column there, with their values, and drops the others silently; `id` is
// never copied.
TEST_F(TDBMapperTest, ServerRecordsSavedIntoTheirTablesKeepTheirColumnsOnly)
{
    // Dropped names must follow the order of the class's field list, because they are compared as
    // an ordered list after id.
    const TSaveCase cases[] = {
        Case<Tappareils_sdis>("appareils", {"nomsdis", "sdisdetest"}),
        Case<Tmasquedesaisie_sdis>("masquedesaisie", {}),
        Case<Thmessages_raccourcis>("messages_raccourcis", {}),
        Case<Tpelicandromes>("terrains", {}),
        Case<Tchampssaisie_sdis>("champssaisie", {"idsdis"}),
        Case<Tmaj_conversations>("majdistant", {}),
        Case<Telementschoix_sdis>("elementschoix", {"idsdis", "active"}),
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Table);
        // Objects are created and destroyed through the descriptor, so the loop needs no record
        // type. The deleter still runs when an assertion ends the test early.
        std::unique_ptr<void, std::function<void(void*)>> saved(c.Class.Create(), c.Class.Destroy);
        Fill(c.Class, saved.get());
        // Set after Fill so that a distinct nonzero id would show in the table if the mapper
        // copied it.
        c.Class.FindField(QStringLiteral("id"))->Set(saved.get(), 77);

        auto q = Query(QStringLiteral("select * from %1").arg(QLatin1String(c.Table)));
        q->Open();
        // Save writes into the row being inserted and Post stores it; the second query then reads
        // the row from the table.
        q->Insert();
        c.Save(saved.get(), *q);
        q->Post();

        auto back = Query(QStringLiteral("select * from %1").arg(QLatin1String(c.Table)));
        back->Open();
        ASSERT_EQ(back->RecordCount(), 1);
        QStringList withoutColumn;
        for (const auto& f : c.Class.Fields) {
            // Columns are looked up by field name, so a field without a column is collected
            // instead of compared.
            const TDbField* column = back->FindField(f.Name);
            if (!column) {
                withoutColumn << f.Name;
                continue;
            }
            EXPECT_EQ(ReadAs(f.Kind, *column), f.Get(saved.get())) << f.Name.toStdString();
        }
        // Fails if id has a column, if a dropped field gained one, or if a field not listed in
        // Dropped has no column.
        EXPECT_EQ(withoutColumn, QStringList{QStringLiteral("id")} + c.Dropped);
        // Every column of the table was written.
        for (int i = 0; i < back->FieldCount(); ++i)
            EXPECT_FALSE(back->Fields(i).IsNull()) << back->Fields(i).FieldName().toStdString();
    }
}

// Checks the saved values on one concrete record: only the table's four columns receive values,
// and nomsdis and sdisdetest are skipped.
TEST_F(TDBMapperTest, AppareilsRowGetsExactlyItsFourColumns)
{
    Tappareils_sdis a;
    a.id = 5;
    a.idappareils = 12;
    a.nom = QStringLiteral("VSAV 1");
    a.idsdis = 107;
    a.identifiant = QStringLiteral("vsav1");
    a.nomsdis = QStringLiteral("SDIS 07");
    a.sdisdetest = true;

    auto q = Query(QStringLiteral("select * from appareils"));
    q->Open();
    q->Insert();
    TDBappareils_sdis::SauveEnBase(a, *q);
    q->Post();

    // Naming the four columns makes Fields(i) follow this order, whatever the table's own column
    // order is.
    auto back = Query(QStringLiteral("select idappareils, nom, idsdis, identifiant from appareils"));
    back->Open();
    ASSERT_EQ(back->RecordCount(), 1);
    EXPECT_EQ(back->Fields(0).AsInteger(), 12);
    EXPECT_EQ(back->Fields(1).AsString(), QStringLiteral("VSAV 1"));
    EXPECT_EQ(back->Fields(2).AsInteger(), 107);
    EXPECT_EQ(back->Fields(3).AsString(), QStringLiteral("vsav1"));

    // A dataset with an "id" column does not get the record's id either.
    TDbMemTable m;
    // A memory table with only these two columns; the record's other fields have no column and are
    // skipped without error.
    m.AddFieldDef(QStringLiteral("id"), TFieldType::ftInteger);
    m.AddFieldDef(QStringLiteral("idappareils"), TFieldType::ftInteger);
    m.CreateDataSet();
    m.Insert();
    TDBappareils_sdis::SauveEnBase(a, m);
    m.Post();
    EXPECT_TRUE(m.FieldByName(QStringLiteral("id")).IsNull());
    EXPECT_EQ(m.FieldByName(QStringLiteral("idappareils")).AsInteger(), 12);
}

TEST_F(TDBMapperTest, LoadingSetsEveryMappedFieldAndLeavesIdAlone)
{
    // The values follow the table's column order: idchampssaisie 3, idmasquedesaisie 4,
    // idtypesaisie 'i', nomduchamp 'age', max 120, min 1, unite 'ans', libelle 'Age', obligatoire
    // 1, active 0, idchoix 'c1'.
    Exec(QStringLiteral("insert into champssaisie values (3, 4, 'i', 'age', 120, 1, 'ans', 'Age', 1, 0, 'c1')"));
    // The added id column carries 99, so c.id staying 0 shows that id is not read even when a
    // column for it exists.
    auto q = Query(QStringLiteral("select *, 99 as id from champssaisie"));
    q->Open();
    Tsqlite_champssaisie c;
    TDBsqlite_champssaisie::ChargeDepuisBase(c, *q);
    EXPECT_EQ(c.id, 0);
    EXPECT_EQ(c.idchampssaisie, 3);
    EXPECT_EQ(c.idmasquedesaisie, 4);
    EXPECT_EQ(c.idtypesaisie, QStringLiteral("i"));
    EXPECT_EQ(c.nomduchamp, QStringLiteral("age"));
    EXPECT_EQ(c.max, 120);
    EXPECT_EQ(c.min, 1);
    EXPECT_EQ(c.unite, QStringLiteral("ans"));
    EXPECT_EQ(c.libelle, QStringLiteral("Age"));
    EXPECT_TRUE(c.obligatoire);
    EXPECT_FALSE(c.active);
    EXPECT_EQ(c.idchoix, QStringLiteral("c1"));
}

TEST_F(TDBMapperTest, NullColumnsLoadAsZeroFalseAndEmptyText)
{
    // Only the key is given, so every other column of the row is null.
    Exec(QStringLiteral("insert into champssaisie (idchampssaisie) values (8)"));
    auto q = Query(QStringLiteral("select * from champssaisie"));
    q->Open();
    Tsqlite_champssaisie c;
    // The starting values are not the defaults, so the checks show that null columns overwrite
    // fields with 0, empty text and false rather than leaving them unchanged.
    c.max = 5;
    c.libelle = QStringLiteral("old");
    c.obligatoire = true;
    TDBsqlite_champssaisie::ChargeDepuisBase(c, *q);
    EXPECT_EQ(c.idchampssaisie, 8);
    EXPECT_EQ(c.max, 0);
    EXPECT_EQ(c.libelle, QString());
    EXPECT_FALSE(c.obligatoire);
}

// A missing column raises the database error at that field: the fields
// before it are assigned, the ones after it keep their values, and
// CreateDepuisBase returns nothing.
TEST_F(TDBMapperTest, LoadingFromAResultWithoutAColumnRaises)
{
    // The row holds idelementschoix, idchoix, libelle and extra. The first select leaves out
    // idchoix, which is the second field of the class.
    Exec(QStringLiteral("insert into elementschoix values ('e1', 'c1', 'Oui', 1)"));
    auto q = Query(QStringLiteral("select idelementschoix, libelle from elementschoix"));
    q->Open();
    Tsqlite_elementschoix e;
    e.libelle = QStringLiteral("kept");
    try {
        TDBsqlite_elementschoix::ChargeDepuisBase(e, *q);
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& err) {
        EXPECT_TRUE(err.Message().contains(QLatin1String("idchoix"))) << err.Message().toStdString();
    }
    EXPECT_EQ(e.idelementschoix, QStringLiteral("e1"));
    EXPECT_EQ(e.libelle, QStringLiteral("kept"));

    // This select lacks only the extra column.
    auto noExtra = Query(QStringLiteral("select idelementschoix, idchoix, libelle from elementschoix"));
    noExtra->Open();
    std::unique_ptr<Tsqlite_elementschoix> created;
    // The throw happens inside CreateDepuisBase, so the assignment never runs and created stays
    // null; no half-filled object is returned.
    EXPECT_THROW(created = TDBsqlite_elementschoix::CreateDepuisBase(*noExtra), EDatabaseError);
    EXPECT_EQ(created, nullptr);

    auto all = Query(QStringLiteral("select * from elementschoix"));
    all->Open();
    created = TDBsqlite_elementschoix::CreateDepuisBase(*all);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->idchoix, QStringLiteral("c1"));
    EXPECT_TRUE(created->extra);
}

// The columns are matched to the fields once per list of column names: each
// new opening with other columns (reordered, renamed, added, missing, other
// case), even on the same query object, is read by name again.
TEST_F(TDBMapperTest, LoadingFollowsTheColumnsOfEachOpening)
{
    Exec(QStringLiteral("insert into champssaisie values (3, 4, 'i', 'age', 120, 1, 'ans', 'Age', 1, 0, 'c1')"));
    struct TShape {
        const char* Operator;   // what the select does to the columns
        const char* Sql;
        int Max, Min;           // max and min as read
        const char* Missing;    // the field whose column is missing, or nullptr
    };
    // Each shape gives max and min as they should be read. They differ from 120 and 1 only when
    // the select swaps them by alias.
    const TShape shapes[] = {
        {"every column", "select * from champssaisie", 120, 1, nullptr},
        {"min and max change places", "select idchampssaisie, idmasquedesaisie, idtypesaisie, nomduchamp, min, max,"
                                      " unite, libelle, obligatoire, active, idchoix from champssaisie", 120, 1, nullptr},
        {"columns reversed", "select idchoix, active, obligatoire, libelle, unite, min, max, nomduchamp, idtypesaisie,"
                             " idmasquedesaisie, idchampssaisie from champssaisie", 120, 1, nullptr},
        {"extra columns before and after, an id among them", "select 'x' as autre, *, 99 as id from champssaisie", 120, 1, nullptr},
        {"names in capitals", "select IDCHAMPSSAISIE, IDMASQUEDESAISIE, IDTYPESAISIE, NOMDUCHAMP, MAX, MIN, UNITE,"
                              " LIBELLE, OBLIGATOIRE, ACTIVE, IDCHOIX from champssaisie", 120, 1, nullptr},
        {"min and max read from each other", "select idchampssaisie, idmasquedesaisie, idtypesaisie, nomduchamp,"
                                             " min as max, max as min, unite, libelle, obligatoire, active, idchoix"
                                             " from champssaisie", 1, 120, nullptr},
        {"unite missing", "select idchampssaisie, idmasquedesaisie, idtypesaisie, nomduchamp, max, min, libelle,"
                          " obligatoire, active, idchoix from champssaisie", 120, 1, "unite"},
    };
    // One query object serves every shape and is reopened with new SQL each time, so the mapper
    // sees different column lists from the same dataset.
    auto q = Query(QString());
    // The second round repeats every shape after all the others have been read, so a column list
    // seen before must still map correctly.
    for (int round = 0; round < 2; ++round) {
        for (const auto& s : shapes) {
            SCOPED_TRACE(s.Operator);
            q->Close();
            q->SetSQL(QString::fromUtf8(s.Sql));
            q->Open();
            Tsqlite_champssaisie c;
            // For the missing-column shape only the error is checked, and c is discarded.
            if (s.Missing) {
                try {
                    TDBsqlite_champssaisie::ChargeDepuisBase(c, *q);
                    ADD_FAILURE() << "no error";
                } catch (const EDatabaseError& err) {
                    EXPECT_TRUE(err.Message().contains(QLatin1String(s.Missing))) << err.Message().toStdString();
                }
                continue;
            }
            TDBsqlite_champssaisie::ChargeDepuisBase(c, *q);
            EXPECT_EQ(c.id, 0);
            EXPECT_EQ(c.idchampssaisie, 3);
            EXPECT_EQ(c.idmasquedesaisie, 4);
            EXPECT_EQ(c.idtypesaisie, QStringLiteral("i"));
            EXPECT_EQ(c.nomduchamp, QStringLiteral("age"));
            // The expected values are 120 and 1 normally, and 1 and 120 when min and max are read
            // from each other.
            EXPECT_EQ(c.max, s.Max);
            EXPECT_EQ(c.min, s.Min);
            EXPECT_EQ(c.unite, QStringLiteral("ans"));
            EXPECT_EQ(c.libelle, QStringLiteral("Age"));
            EXPECT_TRUE(c.obligatoire);
            EXPECT_FALSE(c.active);
            EXPECT_EQ(c.idchoix, QStringLiteral("c1"));
        }
    }
}

// Saving into datasets with other columns, one after the other on the same
// table object: each gets the fields it has a column for, and only those.
TEST_F(TDBMapperTest, SavingFollowsTheColumnsOfEachDataset)
{
    Tappareils_sdis a;
    a.id = 5;
    a.idappareils = 12;
    a.nom = QStringLiteral("VSAV 1");
    a.idsdis = 107;
    a.identifiant = QStringLiteral("vsav1");

    // The shapes are a subset, a reordering with an id column, a single column, an unknown autre
    // column, and names in another case.
    const QStringList shapes[] = {
        {"idappareils", "nom"},
        {"nom", "idsdis", "idappareils", "id"},
        {"identifiant"},
        {"autre", "idsdis"},
        {"IDSDIS", "Nom"},
    };
    TDbMemTable m;
    for (int round = 0; round < 2; ++round) {
        for (const QStringList& columns : shapes) {
            SCOPED_TRACE(columns.join(QLatin1Char(',')).toStdString());
            // Close and ClearFieldDefs drop the previous shape's columns before the new ones are
            // defined on the same table object.
            m.Close();
            m.ClearFieldDefs();
            for (const QString& name : columns) {
                // nom is compared without regard to case so that Nom is typed as text; IDSDIS and
                // every other name except identifiant and autre become integers.
                const bool text = name.compare(QLatin1String("nom"), Qt::CaseInsensitive) == 0 || name == QLatin1String("identifiant")
                                  || name == QLatin1String("autre");
                m.AddFieldDef(name, text ? TFieldType::ftString : TFieldType::ftInteger);
            }
            m.CreateDataSet();
            m.Insert();
            TDBappareils_sdis::SauveEnBase(a, m);
            m.Post();
            for (const QString& name : columns) {
                const TDbField& f = m.FieldByName(name);
                const QString lower = name.toLower();
                // id is never written and autre matches no field, so both columns stay null.
                if (lower == QLatin1String("id") || lower == QLatin1String("autre"))
                    EXPECT_TRUE(f.IsNull()) << name.toStdString();
                else
                    EXPECT_EQ(f.AsVariant().toString(), a.ClassInfo().FindField(lower)->Get(&a).toString())
                        << name.toStdString();
            }
        }
    }
}

// Rows are mapped on several threads at once, each from datasets with its
// own column order.
TEST_F(TDBMapperTest, ThreadsMapTheirOwnColumnOrders)
{
    // Each thread builds its own memory table, so the tables are not shared between threads.
    const auto Work = [](QStringList AColumns, bool* AOk) {
        TDbMemTable m;
        for (const QString& name : AColumns)
            m.AddFieldDef(name, name == QLatin1String("extra") ? TFieldType::ftBoolean : TFieldType::ftString);
        m.CreateDataSet();
        m.Insert();
        for (const QString& name : AColumns)
            if (name != QLatin1String("extra"))
                m.FieldByName(name).SetAsString(name + QStringLiteral(" value"));
        m.FieldByName(QStringLiteral("extra")).SetAsBoolean(true);
        m.Post();
        *AOk = true;
        // The load is repeated up to 2000 times to give the two column orders many chances to
        // interleave, and the loop stops at the first wrong result.
        for (int i = 0; i < 2000 && *AOk; ++i) {
            Tsqlite_elementschoix e;
            TDBsqlite_elementschoix::ChargeDepuisBase(e, m);
            *AOk = e.idelementschoix == QLatin1String("idelementschoix value") && e.idchoix == QLatin1String("idchoix value")
                   && e.libelle == QLatin1String("libelle value") && e.extra;
        }
    };
    // Each thread writes only its own flag, and the flags are read after the joins.
    bool ok1 = false, ok2 = false;
    // The second list is the first reversed, so no column sits at the same position in both.
    std::thread t1(Work, QStringList{"idelementschoix", "idchoix", "libelle", "extra"}, &ok1);
    std::thread t2(Work, QStringList{"extra", "libelle", "idchoix", "idelementschoix"}, &ok2);
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

} // namespace
