#include "EDatabaseError.h"
#include "TDbParam.h"

#include <gtest/gtest.h>

TEST(TDbParams, ParseNamesSkipsQuotesCommentsAndCasts)
{
    struct Case {
        QString Sql;
        QStringList Names;
    } Cases[] = {
        {QStringLiteral("select * from t where a=:i_a and b = :S_B"), {QStringLiteral("i_a"), QStringLiteral("S_B")}},
        {QStringLiteral("where (x = :i_id) or (:I_ID=0)"), {QStringLiteral("i_id")}},
        {QStringLiteral("select ':no', \"a:no\", `b:no`, [c:no] from t where d=:yes"), {QStringLiteral("yes")}},
        {QStringLiteral("select 'it''s :no' from t where e=:yes"), {QStringLiteral("yes")}},
        {QStringLiteral("/* a :no */ select 1 -- :no\n where f=:yes"), {QStringLiteral("yes")}},
        {QStringLiteral("select a::int, b : c, 'x' from t where g = :yes:"), {QStringLiteral("yes")}},
        {QStringLiteral("insert into t values (:dt_dateheure,:s_idtable);"), {QStringLiteral("dt_dateheure"), QStringLiteral("s_idtable")}},
        {QStringLiteral("select 'unclosed :no"), {}},
        {QString(), {}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(TDbParams::ParseNames(C.Sql), C.Names) << C.Sql.toStdString();
}

TEST(TDbParams, RebuildKeepsTypeAndValueOfKeptNames)
{
    TDbParams P;
    P.UpdateFromSql(QStringLiteral("select * from t where a=:A and b=:b"));
    P.ParamByName(QStringLiteral("a")).SetAsInteger(7);
    P.ParamByName(QStringLiteral("B")).SetDataType(TFieldType::ftDateTime);
    TDbParam* KeptA = P.FindParam(QStringLiteral("A"));

    P.UpdateFromSql(QStringLiteral("select * from t where c=:c and a=:a and b = :b"));
    ASSERT_EQ(P.Count(), 3);
    EXPECT_EQ(P[0].Name(), QStringLiteral("c"));
    EXPECT_EQ(P[0].DataType(), TFieldType::ftUnknown);
    EXPECT_TRUE(P[0].IsNull());
    EXPECT_EQ(&P[1], KeptA);
    EXPECT_EQ(P[1].DataType(), TFieldType::ftInteger);
    EXPECT_EQ(P[1].AsInteger(), 7);
    EXPECT_EQ(P[2].DataType(), TFieldType::ftDateTime);
    EXPECT_TRUE(P[2].IsNull());

    P.UpdateFromSql(QStringLiteral("select 1"));
    EXPECT_EQ(P.Count(), 0);
}

TEST(TDbParams, LookupIgnoresCaseAndMissingNamesAreReported)
{
    TDbParams P;
    P.UpdateFromSql(QStringLiteral("where x = :i_idsdis"));
    EXPECT_EQ(&P.ParamByName(QStringLiteral("I_IDSDIS")), P.FindParam(QStringLiteral("i_IdSdis")));
    EXPECT_EQ(P.FindParam(QStringLiteral("S_IDTABLE")), nullptr);
    try {
        P.ParamByName(QStringLiteral("S_IDTABLE"));
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("S_IDTABLE")));
    }
    EXPECT_THROW(P.Items(1), ERangeError);
}

TEST(TDbParams, TypedSettersSetTypeAndValue)
{
    TDbParam P(QStringLiteral("p"));
    const QDateTime When(QDate(2023, 8, 29), QTime(10, 11, 12, 345));
    P.SetAsDateTime(When);
    EXPECT_EQ(P.DataType(), TFieldType::ftDateTime);
    EXPECT_EQ(P.AsDateTime(), When);
    P.SetAsString(QStringLiteral("abc"));
    EXPECT_EQ(P.DataType(), TFieldType::ftString);
    EXPECT_EQ(P.AsVariant(), QVariant(QStringLiteral("abc")));
    EXPECT_THROW(P.AsInteger(), EConvertError);
    P.SetAsBoolean(true);
    EXPECT_EQ(P.DataType(), TFieldType::ftBoolean);
    EXPECT_EQ(P.AsInteger(), 1);
    P.Clear();
    EXPECT_TRUE(P.IsNull());
    EXPECT_EQ(P.DataType(), TFieldType::ftBoolean);
    EXPECT_EQ(P.AsInteger(), 0);
    EXPECT_EQ(P.AsString(), QString());
    P.SetAsDateTime(QDateTime());
    EXPECT_TRUE(P.IsNull());
}
