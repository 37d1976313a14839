// Binding follows the parameter's data type: a value set as text (or as a
// number of another kind) is converted to the type the request manager gave
// the parameter, and a value that does not convert is refused naming it.
#include "DbTestSupport.h"
#include "EDatabaseError.h"

#include <gtest/gtest.h>

namespace {

class TDbParamBindingTest : public DbFixture {
protected:
    // The engine's storage class and value of the bound parameter.
    QVariantList Bound(TFieldType AType, const QVariant& AValue)
    {
        auto Q = Query(QStringLiteral("select typeof(:p_x), :p_x"));
        Q->ParamByName(QStringLiteral("p_x")).SetDataType(AType);
        Q->ParamByName(QStringLiteral("p_x")).SetValue(AValue);
        Q->Open();
        return {Q->Fields(0).AsString(), Q->Fields(1).AsVariant()};
    }
};

} // namespace

TEST_F(TDbParamBindingTest, IntegerParameterSetFromTextMatchesZero)
{
    Exec(QStringLiteral("create table t (id integer primary key, nom varchar(10));"
                        "insert into t values (1, 'un'), (2, 'deux'), (3, 'trois')"));
    auto Q = Query(QStringLiteral("select count(*) from t where id=:i_id or :i_id=0"));
    Q->ParamByName(QStringLiteral("i_id")).SetDataType(TFieldType::ftInteger);
    struct Case {
        QVariant Value;
        int Count;
    } Cases[] = {{QStringLiteral("0"), 3}, {QStringLiteral("2"), 1}, {QStringLiteral(" 3 "), 1}, {0.0, 3}, {2.0, 1}};
    for (const Case& C : Cases) {
        Q->Close();
        Q->ParamByName(QStringLiteral("i_id")).SetValue(C.Value);
        Q->Open();
        EXPECT_EQ(Q->Fields(0).AsInteger(), C.Count) << C.Value.toString().toStdString();
    }
}

TEST_F(TDbParamBindingTest, ValuesAreConvertedToTheParameterType)
{
    const QDateTime When(QDate(2023, 8, 29), QTime(10, 11, 12, 345));
    struct Case {
        const char* What;
        TFieldType Type;
        QVariant Value;
        QString StorageClass;
        QVariant Stored;
    } Cases[] = {
        {"integer from text", TFieldType::ftInteger, QStringLiteral("42"), "integer", 42LL},
        {"integer from integral float", TFieldType::ftInteger, 7.0, "integer", 7LL},
        {"integer from integral text", TFieldType::ftInteger, QStringLiteral("3.0"), "integer", 3LL},
        {"large integer from text", TFieldType::ftLargeint, QStringLiteral("5000000000"), "integer", 5000000000LL},
        {"integer from Boolean", TFieldType::ftInteger, true, "integer", 1LL},
        {"float from text", TFieldType::ftFloat, QStringLiteral("2.5"), "real", 2.5},
        {"float from integer", TFieldType::ftFloat, 3, "real", 3.0},
        {"date-time from text", TFieldType::ftDateTime, QStringLiteral("2023-08-29 10:11:12"), "text",
         QStringLiteral("2023-08-29 10:11:12.000")},
        {"date-time from ISO text", TFieldType::ftDateTime, QStringLiteral("2023-08-29T10:11:12.345Z"), "text",
         QStringLiteral("2023-08-29 10:11:12.345")},
        {"date-time from date-time", TFieldType::ftDateTime, When, "text", QStringLiteral("2023-08-29 10:11:12.345")},
        {"string from integer", TFieldType::ftString, 12, "text", QStringLiteral("12")},
        {"string from float", TFieldType::ftString, 2.5, "text", QStringLiteral("2.5")},
        {"string stays text", TFieldType::ftString, QStringLiteral("007"), "text", QStringLiteral("007")},
        {"Boolean from text true", TFieldType::ftBoolean, QStringLiteral("true"), "integer", 1LL},
        {"Boolean from text 0", TFieldType::ftBoolean, QStringLiteral("0"), "integer", 0LL},
        {"Boolean from integer", TFieldType::ftBoolean, 5, "integer", 1LL},
        {"blank text to an integer is null", TFieldType::ftInteger, QStringLiteral("  "), "null", QVariant()},
        {"empty text to a date-time is null", TFieldType::ftDateTime, QString(QLatin1String("")), "null", QVariant()},
        {"null stays null", TFieldType::ftInteger, QVariant(), "null", QVariant()},
        {"untyped text stays text", TFieldType::ftUnknown, QStringLiteral("0"), "text", QStringLiteral("0")},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Bound(C.Type, C.Value), (QVariantList{C.StorageClass, C.Stored})) << C.What;
}

TEST_F(TDbParamBindingTest, UnconvertibleValuesRaiseNamingTheParameter)
{
    Exec(QStringLiteral("create table t (id integer primary key, quand datetime)"));
    struct Case {
        const char* Name;
        TFieldType Type;
        QVariant Value;
    } Cases[] = {
        {"i_idconversation", TFieldType::ftInteger, QStringLiteral("abc")},
        {"i_idconversation", TFieldType::ftInteger, QStringLiteral("1.5")},
        {"i_idconversation", TFieldType::ftInteger, 2.7},
        {"f_latitude", TFieldType::ftFloat, QStringLiteral("douze")},
        {"dt_dateheure", TFieldType::ftDateTime, QStringLiteral("hier")},
        {"dt_dateheure", TFieldType::ftDateTime, QStringLiteral("2023-02-30 10:00")},
        {"b_nonlu", TFieldType::ftBoolean, QStringLiteral("peut-être")},
    };
    for (const bool Open : {true, false}) {
        for (const Case& C : Cases) {
            const QString Name = QString::fromLatin1(C.Name);
            auto Q = Query(Open ? QStringLiteral("select * from t where id = :%1").arg(Name)
                                : QStringLiteral("insert into t (id, quand) values (1, :%1)").arg(Name));
            Q->ParamByName(Name).SetDataType(C.Type);
            Q->ParamByName(Name).SetValue(C.Value);
            try {
                if (Open)
                    Q->Open();
                else
                    Q->ExecSQL();
                ADD_FAILURE() << "no error for " << C.Name << " = " << C.Value.toString().toStdString();
            } catch (const EDatabaseError& E) {
                EXPECT_TRUE(E.Message().contains(QStringLiteral("parameter '%1'").arg(Name))) << E.Message().toStdString();
                EXPECT_TRUE(E.Message().contains(C.Value.toString())) << E.Message().toStdString();
            }
            EXPECT_FALSE(Q->Active());
        }
    }
    auto Count = Query(QStringLiteral("select count(*) from t"));
    Count->Open();
    EXPECT_EQ(Count->Fields(0).AsInteger(), 0);
}
