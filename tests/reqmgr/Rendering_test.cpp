// Rendering of a query's SQL before each open and execute: conditional
// blocks, special parameters, the header comment and Explain.
#include "RqTestSupport.h"

#include <QDateTime>

#include <functional>

using RqRenderingTest = RqFixture;

namespace {
QString Param(const char* AText, const char* AName, const char* AValue)
{
    QString result;
    TRqAuto::RemplaceParam(QString::fromUtf8(AText), QString::fromUtf8(AName), result, QString::fromUtf8(AValue));
    return result;
}

QString Define(const char* AText, const char* AName, bool AValue)
{
    QString result;
    TRqAuto::RemplaceDefine(QString::fromUtf8(AText), QString::fromUtf8(AName), result, AValue);
    return result;
}
} // namespace

TEST(RqRemplaceParamTest, MarkersDefaultsAndLongerNames)
{
    const struct {
        const char* text;
        const char* name;
        const char* value;
        const char* result;
    } cases[] = {
        // A longer name is skipped; "_" and "@" do not make a longer name;
        // an empty "()" stays after the value.
        {"%#id1 %#id %#id() %#ID_x %#id@", "Id", "v", "%#id1 v v() v_x v@"},
        // Order-by: the group's content when the value is empty, the value otherwise.
        {"order by %#orderby(DateHeure desc) limit 1", "orderby", "", "order by DateHeure desc limit 1"},
        {"order by %#orderby(DateHeure desc) limit 1", "orderby", "nom", "order by nom limit 1"},
        // The first default stands for the later occurrences.
        {"%#x(1) + %#x(2)", "x", "", "1 + 1"},
        // Nested default.
        {"select %#n(coalesce(max(a), 0) + 1) from t", "n", "", "select coalesce(max(a), 0) + 1 from t"},
        // A marker ending the text.
        {"where a = %#fin", "fin", "3", "where a = 3"},
        // A value holding its own marker is inserted once.
        {"a %#x b %#x", "x", "%#x", "a %#x b %#x"},
        {"a %#x b", "x", "%", "a % b"},
        // No marker: unchanged.
        {"select 1", "x", "v", "select 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Param(c.text, c.name, c.value), QString::fromUtf8(c.result)) << c.text << " / " << c.value;
}

TEST(RqRemplaceDefineTest, BlocksKeepOneBody)
{
    const struct {
        const char* text;
        const char* name;
        bool value;
        const char* result;
    } cases[] = {
        {"a ifdef s b elseif c endif d", "s", true, "a  b  d"},
        {"a ifdef s b elseif c endif d", "s", false, "a  c  d"},
        {"a IFDEF s b ENDIF d", "s", true, "a  b  d"},
        {"a ifdef s b endif d", "s", false, "a  d"},
        // A block without endif loses only "ifdef" and its name.
        {"a ifdef s b elseif c", "s", false, "a  b elseif c"},
        {"a ifdef s b", "s", true, "a  b"},
        // Every block of the name is resolved.
        {"ifdef s 1 endif ifdef s 2 elseif 3 endif", "s", false, "  3 "},
        // Other names are left alone.
        {"ifdef t 1 endif", "s", false, "ifdef t 1 endif"},
        // An outer block with False removes the inner blocks of its first body.
        {"ifdef o ifdef i x endif elseif y endif", "o", false, " y "},
        {"ifdef", "", false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Define(c.text, c.name, c.value), QString::fromUtf8(c.result)) << c.text << " / " << c.value;
}

TEST_F(RqRenderingTest, SwitchesDecideTheBodies)
{
    Ajoute(QStringLiteral("a"), QStringLiteral("select 1 ifdef actifs as actifs elseif as tous endif"));
    auto q = Requete(QStringLiteral("a"));
    EXPECT_EQ(q->RemplaceParams(), QStringLiteral("/* a*/\r\nselect 1  as tous "));
    q->ParametresDefine().FindDefine(QStringLiteral("ACTIFS"))->SetValue(true);
    EXPECT_EQ(q->RemplaceParams(), QStringLiteral("/* a*/\r\nselect 1  as actifs "));
}

TEST_F(RqRenderingTest, ManagerAndOwnParametersAndTheParametresSpeciauxParameter)
{
    Ajoute(QStringLiteral("a"), QStringLiteral("select %#lim(1) as l, %#@m(2) as m, '%#interne' as i, :ParametresSpeciaux as p"));
    auto q = Requete(QStringLiteral("a"));
    EXPECT_EQ(q->RemplaceParams(),
              QStringLiteral("/* a*/\r\nselect 1 as l, 2 as m, '' as i, :ParametresSpeciaux as p"));

    Manager->ParametresSpeciaux().FindParam(QStringLiteral("@m"))->SetValue(QStringLiteral("20"));
    q->ParametresSpeciaux().FindParam(QStringLiteral("interne"))->SetValue(QStringLiteral("@#v=ok;@$v"));
    q->ParamByName(QStringLiteral("ParametresSpeciaux")).SetAsString(QStringLiteral("LIM=5|inconnu=7|sans egal"));
    EXPECT_EQ(q->RemplaceParams(),
              QStringLiteral("/* a*/\r\nselect 5 as l, 20 as m, 'ok' as i, :ParametresSpeciaux as p"));
}

TEST_F(RqRenderingTest, ConversationsRequestRunsWithItsHeader)
{
    Sql(QStringLiteral("CREATE TABLE  IF NOT EXISTS conversations(  idconversation integer PRIMARY KEY NOT NULL,  "
                       "dateheure  DateTime,  idappareils_createur  integer,  titre varchar(45),  participants "
                       "varchar(512),  nonlus integer);"));
    Sql(QStringLiteral("insert into conversations (idconversation, dateheure) values "
                       "(1, '2023-08-01 10:00:00.000'), (2, '2023-09-01 10:00:00.000'), (3, '2023-10-01 10:00:00.000')"));
    const QString text = QStringLiteral("select\r\n  *\r\nfrom conversations      \r\nwhere dateheure >:dt_dateheure\r\n"
                                        "order by dateheure desc ");
    Ajoute(QStringLiteral("conversations"), text);
    auto q = Requete(QStringLiteral("conversations"));
    EXPECT_EQ(q->ParamByName(QStringLiteral("DT_DATEHEURE")).DataType(), TFieldType::ftDateTime);
    q->ParamByName(QStringLiteral("DT_DATEHEURE")).SetAsDateTime(QDateTime(QDate(2023, 8, 29), QTime(0, 0)));
    q->Open();
    EXPECT_EQ(q->SQL(), QStringLiteral("/* conversations*/\r\n") + text);
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->FieldByName(QStringLiteral("idconversation")).AsInteger(), 3);

    // Explain applies to every open while it is set.
    q->Close();
    q->SetExplain(true);
    q->Open();
    EXPECT_EQ(q->SQL(), QStringLiteral("Explain /* conversations*/\r\n") + text);
    q->Close();
    q->Open();
    EXPECT_TRUE(q->SQL().startsWith(QStringLiteral("Explain /* conversations*/")));
    q->Close();
    q->SetExplain(false);
    q->PrepareSql();
    EXPECT_EQ(q->SQL(), QStringLiteral("/* conversations*/\r\n") + text);
    EXPECT_FALSE(q->Active());
}

TEST_F(RqRenderingTest, ExecuteRendersBeforeRunning)
{
    Sql(QStringLiteral("create table t (a integer)"));
    Ajoute(QStringLiteral("ins"), QStringLiteral("insert into t (a) values (%#v(1)) ifdef deux ; insert into t (a) values (2) endif"));
    auto q = Requete(QStringLiteral("ins"));
    q->ExecSQL();
    q->ParametresSpeciaux().FindParam(QStringLiteral("v"))->SetValue(QStringLiteral("5"));
    q->ParametresDefine().FindDefine(QStringLiteral("deux"))->SetValue(true);
    q->ExecSQL();
    EXPECT_EQ(q->SQL(), QStringLiteral("/* ins*/\r\ninsert into t (a) values (5)  ; insert into t (a) values (2) "));

    TDbQuery check;
    check.SetConnection(&Connecte());
    check.Open(QStringLiteral("select group_concat(a) as s from (select a from t order by rowid)"));
    EXPECT_EQ(check.FieldByName(QStringLiteral("s")).AsString(), QStringLiteral("1,5,2"));
}

TEST_F(RqRenderingTest, CollectionsSaveAndLoad)
{
    TRqAuto q;
    TRqAutoParam& p = q.ParametresSpeciaux().Add();
    p.SetName(QStringLiteral("lim"));
    p.SetValue(QStringLiteral("5"));
    p.SetDoc(QStringLiteral("limite"));
    p.SetDefaultValue(QStringLiteral("1"));
    p.SetFixe(true);
    TRqAutoDefine& d = q.ParametresDefine().Add();
    d.SetName(QStringLiteral("actifs"));
    d.SetValue(true);

    TRqAuto copy;
    copy.LoadCollections(q.SaveCollections());
    ASSERT_EQ(copy.ParametresSpeciaux().Count(), 1);
    const TRqAutoParam& c = copy.ParametresSpeciaux()[0];
    EXPECT_EQ(c.Name(), QStringLiteral("lim"));
    EXPECT_EQ(c.Value(), QStringLiteral("5"));
    EXPECT_EQ(c.Doc(), QStringLiteral("limite"));
    EXPECT_EQ(c.DefaultValue(), QStringLiteral("1"));
    EXPECT_TRUE(c.Fixe());
    ASSERT_EQ(copy.ParametresDefine().Count(), 1);
    EXPECT_TRUE(copy.ParametresDefine()[0].Value());

    // Empty collections are written too.
    TRqAuto empty;
    EXPECT_TRUE(empty.SaveCollections().contains("\"ParamSpeciaux\""));
    EXPECT_TRUE(empty.SaveCollections().contains("\"Defines\""));

    for (const char* bad : {"not json", "[1]", "{\"ParamSpeciaux\": 3}", "{\"Defines\": [1]}"}) {
        EXPECT_THROW(copy.LoadCollections(QByteArray(bad)), EConvertError) << bad;
        EXPECT_EQ(copy.ParametresSpeciaux().Count(), 1) << "a bad text changes nothing: " << bad;
    }

    // Copying an item: Fixe is not copied for parameters; switches copy all.
    TRqAutoParam& other = copy.ParametresSpeciaux().Add();
    other.Assign(p);
    EXPECT_EQ(other.Name(), QStringLiteral("lim"));
    EXPECT_FALSE(other.Fixe());
    TRqAutoDefine& otherDefine = copy.ParametresDefine().Add();
    otherDefine.Assign(d);
    EXPECT_EQ(otherDefine.Name(), QStringLiteral("actifs"));
    EXPECT_TRUE(otherDefine.Value());
}

TEST(RqCollectionsTest, LookupAndRemovalIgnoreCaseInBothCollections)
{
    TRqAuto q;
    TRqAutoParams& params = q.ParametresSpeciaux();
    TRqAutoDefines& defines = q.ParametresDefine();
    for (const char* name : {"Un", "deux", "TROIS"}) {
        params.Add().SetName(QString::fromLatin1(name));
        defines.Add().SetName(QString::fromLatin1(name));
    }
    EXPECT_EQ(params.FindParam(QStringLiteral("un")), &params[0]);
    EXPECT_EQ(params.ParamByName(QStringLiteral("Trois")), &params[2]);
    EXPECT_EQ(defines.DefineByName(QStringLiteral("DEUX")), &defines[1]);
    EXPECT_EQ(params.FindParam(QStringLiteral("quatre")), nullptr);
    EXPECT_EQ(params.Owner(), &q);
    EXPECT_EQ(defines.Requete(), &q);
    EXPECT_EQ(params[1].Collection(), &params);
    EXPECT_EQ(defines[1].Collection(), &defines);

    EXPECT_TRUE(params.Remove(QStringLiteral("DEUX")));
    EXPECT_FALSE(params.Remove(QStringLiteral("deux")));
    EXPECT_TRUE(defines.Remove(0));
    EXPECT_FALSE(defines.Remove(2));
    EXPECT_FALSE(defines.Remove(-1));
    ASSERT_EQ(params.Count(), 2);
    ASSERT_EQ(defines.Count(), 2);
    EXPECT_EQ(params[1].Name(), QStringLiteral("TROIS"));
    EXPECT_EQ(defines[0].Name(), QStringLiteral("deux"));
    EXPECT_THROW(params[2], ERangeError);
    EXPECT_THROW(defines.GetItem(-1), ERangeError);

    // SetItem copies into the item in place.
    TRqAuto other;
    TRqAutoParam& source = other.ParametresSpeciaux().Add();
    source.SetName(QStringLiteral("cinq"));
    source.SetValue(QStringLiteral("5"));
    params.SetItem(0, source);
    EXPECT_EQ(params[0].Name(), QStringLiteral("cinq"));
    EXPECT_EQ(params[0].Value(), QStringLiteral("5"));
    EXPECT_EQ(params[0].Collection(), &params);
}

TEST_F(RqRenderingTest, UnchangedInputsReuseTheRenderingAndEveryChangeRendersAnew)
{
    Ajoute(QStringLiteral("a"), QStringLiteral("select %#lim(1) as l, %#@m(2) as m ifdef d , 3 as d endif, "
                                               ":ParametresSpeciaux as p"));
    auto q = Requete(QStringLiteral("a"));
    const QString first = q->RemplaceParams();
    EXPECT_EQ(first, QStringLiteral("/* a*/\r\nselect 1 as l, 2 as m , :ParametresSpeciaux as p"));
    const QString again = q->RemplaceParams();
    EXPECT_EQ(again.constData(), first.constData()) << "same inputs: the previous text is handed out again";

    // Each input in turn; every change shows at the next rendering.
    const struct {
        const char* change;
        std::function<void()> apply;
        const char* rendered;
    } cases[] = {
        {"own parameter's value", [&] { q->ParametresSpeciaux().FindParam(QStringLiteral("lim"))->SetValue(QStringLiteral("5")); },
         "/* a*/\r\nselect 5 as l, 2 as m , :ParametresSpeciaux as p"},
        {"manager parameter's value", [&] { Manager->ParametresSpeciaux().FindParam(QStringLiteral("@m"))->SetValue(QStringLiteral("20")); },
         "/* a*/\r\nselect 5 as l, 20 as m , :ParametresSpeciaux as p"},
        {"switch's value", [&] { q->ParametresDefine().FindDefine(QStringLiteral("d"))->SetValue(true); },
         "/* a*/\r\nselect 5 as l, 20 as m  , 3 as d , :ParametresSpeciaux as p"},
        {"the ParametresSpeciaux parameter", [&] { q->ParamByName(QStringLiteral("ParametresSpeciaux")).SetAsString(QStringLiteral("lim=7")); },
         "/* a*/\r\nselect 7 as l, 20 as m  , 3 as d , :ParametresSpeciaux as p"},
        {"manager parameter renamed", [&] { Manager->ParametresSpeciaux().FindParam(QStringLiteral("@m"))->SetName(QStringLiteral("@n")); },
         "/* a*/\r\nselect 7 as l, %#@m(2) as m  , 3 as d , :ParametresSpeciaux as p"},
        {"manager parameter added", [&] {
             TRqAutoParam& m = Manager->ParametresSpeciaux().Add();
             m.SetName(QStringLiteral("@M"));
             m.SetValue(QStringLiteral("9"));
         },
         "/* a*/\r\nselect 7 as l, 9 as m  , 3 as d , :ParametresSpeciaux as p"},
        {"base text", [&] { q->SetRequeteDeBase(QStringLiteral("select %#lim as l, %#@M as m")); },
         "/* a*/\r\nselect 7 as l, 9 as m"},
        {"manager left", [&] { q->SetRqManager(nullptr); }, "/* a*/\r\nselect 7 as l, %#@M as m"},
        {"request id", [&] { q->SetRequeteID(QStringLiteral("B")); }, "/* b*/\r\nselect 7 as l, %#@M as m"},
    };
    for (const auto& c : cases) {
        c.apply();
        EXPECT_EQ(q->RemplaceParams(), QString::fromUtf8(c.rendered)) << c.change;
    }
}
