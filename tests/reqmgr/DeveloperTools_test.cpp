// Developer tools: parameter check, open and execute helpers, loading the
// texts from the table "requetes" and the generated form description.
#include "RqTestSupport.h"
#include "TFieldTypeStr.h"

#include <QClipboard>
#include <QGuiApplication>

using RqDeveloperToolsTest = RqFixture;

TEST_F(RqDeveloperToolsTest, TesteParametresNamesEveryNullParameter)
{
    Ajoute(QStringLiteral("a"), QStringLiteral("select :i_a as a, :s_b as b, :dt_c as c"));
    auto q = Requete(QStringLiteral("a"));
    q->ParamByName(QStringLiteral("s_b")).SetAsString(QStringLiteral("x"));
    try {
        q->TesteParametres();
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Le ou les parametres:  i_a, dt_c de la requete a ne sont pas initialisés !"));
    }
    q->ParamByName(QStringLiteral("i_a")).SetAsInteger(1);
    try {
        q->TesteParametres();
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Le ou les parametres:  dt_c de la requete a ne sont pas initialisés !"));
    }
}

TEST_F(RqDeveloperToolsTest, OpenRequeteChecksParametersFirst)
{
    Connecte();
    Ajoute(QStringLiteral("a"), QStringLiteral("select :i_a + 1 as r"));
    auto q = Requete(QStringLiteral("a"));
    EXPECT_THROW(Manager->OpenRequete(q.get(), nullptr), Exception);
    EXPECT_FALSE(q->Active());
    Manager->OpenRequete(q.get(), [](TRqAuto* R) { R->ParamByName(QStringLiteral("I_A")).SetAsInteger(41); });
    ASSERT_TRUE(q->Active());
    EXPECT_EQ(q->FieldByName(QStringLiteral("r")).AsInteger(), 42);

    auto other = Manager->OpenRequete(QStringLiteral("A"), [](TRqAuto* R) { R->ParamByName(QStringLiteral("i_a")).SetAsInteger(1); });
    EXPECT_EQ(other->FieldByName(QStringLiteral("r")).AsInteger(), 2);
    auto made = Manager->OpenRequete([&]() { return Manager->CreateRequete(QStringLiteral("a")); });
    EXPECT_FALSE(made->Active());
}

TEST_F(RqDeveloperToolsTest, ExecRequeteRunsAndFreesItsQuery)
{
    Sql(QStringLiteral("create table t (a integer)"));
    Ajoute(QStringLiteral("ins"), QStringLiteral("insert into t (a) values (:i_a)"));
    Manager->ExecRequete(QStringLiteral("ins"), [](TRqAuto* R) { R->ParamByName(QStringLiteral("i_a")).SetAsInteger(7); });
    EXPECT_THROW(Manager->ExecRequete(QStringLiteral("ins"), nullptr), Exception);
    EXPECT_TRUE(Manager->ListeRequeteAuto().empty());
    bool called = false;
    Manager->ExecRequete([&called]() { called = true; });
    EXPECT_TRUE(called);

    TDbQuery check;
    check.SetConnection(Connection.get());
    check.Open(QStringLiteral("select count(*) as n, max(a) as m from t"));
    EXPECT_EQ(check.FieldByName(QStringLiteral("n")).AsInteger(), 1);
    EXPECT_EQ(check.FieldByName(QStringLiteral("m")).AsInteger(), 7);
}

TEST_F(RqDeveloperToolsTest, ChargeDepuisBaseAppendsTheRowsAndRefreshes)
{
    Sql(QStringLiteral("create table requetes (idRequete text, Requete text, ParametresExecution text, autre text)"));
    Sql(QStringLiteral("insert into requetes values ('un', 'select 1 as x', '%:I_X=1||', 'ignored')"));
    Ajoute(QStringLiteral("deja"), QStringLiteral("select 0 as x"));
    auto q = Requete(QStringLiteral("un"));
    EXPECT_TRUE(q->RequeteDeBase().isEmpty());

    Manager->ChargeDepuisBase();
    ASSERT_EQ(Provider->Requetes().Count(), 2);
    EXPECT_EQ(Provider->Requetes()[1].Name, QStringLiteral("un"));
    EXPECT_EQ(Provider->Requetes()[1].Params, QStringLiteral("%:I_X=1||"));
    EXPECT_EQ(Provider->ListeParametresExecution().value(QStringLiteral("un")), QStringLiteral("%:I_X=1||"));
    EXPECT_EQ(q->RequeteDeBase(), QStringLiteral("select 1 as x")) << "live queries are preprocessed again";

    // A second load appends the rows again: the next refresh fails on them.
    Manager->ChargeDepuisBase();
    EXPECT_EQ(Provider->Requetes().Count(), 3);
    EXPECT_THROW(Provider->Rafraichir(), EArgumentException);
}

TEST_F(RqDeveloperToolsTest, ChargeDepuisBaseNeedsAProviderListAndAConnection)
{
    EXPECT_THROW(Manager->ChargeDepuisBase(), EArgumentException);
    TRqProvider plain;
    Connecte();
    Manager->SetProvider(&plain);
    EXPECT_THROW(Manager->ChargeDepuisBase(), EArgumentException);
    Manager->SetProvider(nullptr);
}

TEST_F(RqDeveloperToolsTest, GenereChampsDescribesTheFields)
{
    Sql(QStringLiteral("create table g (n integer, b boolean, d datetime)"));
    Ajoute(QStringLiteral("g"), QStringLiteral("select * from g"));
    auto q = Requete(QStringLiteral("g"));
    q->setObjectName(QStringLiteral("rq_g"));
    q->GenereChamps(true, false, false);
    const QStringList expected = {
        "object dsrqg: TDataSource", "DataSet = rq_g", "Left = 417", "Top = 72", "end",
        "object Labeln: TLabel", "    Left =10", "    Top =10", "    Caption = 'lbln Integer'", "  AutoSize = true", "end",
        "object Editrqgn: TEdit", "  DataLink.DataSource = dsrqg", "  DataLink.FieldName = 'n'", "    Left =10",
        "    Top =36", "  Text = ''", "end",
        "object cbrqgb: TCheckBox", "  DataLink.DataSource = dsrqg", "  DataLink.FieldName = 'b'", "    Left =10",
        "    Top =83", "  Height = 21", "    Caption = 'b'", "end",
        "object Labeld: TLabel", "    Left =10", "    Top =104", "    Caption = 'lbld DateTime'", "  AutoSize = true", "end",
        "object Editrqgd: TDateTimePicker", "  DataLink.DataSource = dsrqg", "  DataLink.FieldName = 'd'",
        "    Left =10", "    Top =130", "end",
    };
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected.join(QLatin1Char('\n')));

    const QStringList fmx = q->GenereChampsLignes(false, false, true);
    ASSERT_GE(fmx.size(), 4);
    EXPECT_EQ(fmx[0], QStringLiteral("object layoutrqg: tlayout"));
    EXPECT_EQ(fmx[1], QStringLiteral("  Size.Width = 305.000000000000000000"));
    EXPECT_EQ(fmx[2], QStringLiteral("Size.Height =151"));
    EXPECT_EQ(fmx.last(), QStringLiteral("end"));
    EXPECT_TRUE(fmx.contains(QStringLiteral("    object TimeEditrqgd: TTimeEdit")));
}

TEST(RqFieldTypeStrTest, NamesFollowTheEnumeration)
{
    EXPECT_EQ(FieldTypeName(TFieldType::ftUnknown), QStringLiteral("Unknown"));
    EXPECT_EQ(FieldTypeName(TFieldType::ftWideString), QStringLiteral("WideString"));
    EXPECT_EQ(FieldTypeName(TFieldType::ftLongWord), QStringLiteral("LongWord"));
    EXPECT_EQ(FieldTypeName(TFieldType::ftSingle), QStringLiteral("Single"));
    EXPECT_THROW(FieldTypeName(TFieldType(52)), ERangeError);
}
