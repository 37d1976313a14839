#include "DbValue.h"
#include "Exception.h"

#include <gtest/gtest.h>

TEST(DbValue, DateTimeTextFormsAreRead)
{
    struct Case {
        const char* Text;
        QDateTime Expected;  // invalid: not a date-time text
    } Cases[] = {
        {"2023-08-29 10:11:12.345", QDateTime(QDate(2023, 8, 29), QTime(10, 11, 12, 345))},
        {"2023-08-29 10:11:12", QDateTime(QDate(2023, 8, 29), QTime(10, 11, 12))},
        {"2023-08-29 10:11", QDateTime(QDate(2023, 8, 29), QTime(10, 11))},
        {"2023-08-29", QDateTime(QDate(2023, 8, 29), QTime(0, 0))},
        {"2023-08-29T10:11:12.3Z", QDateTime(QDate(2023, 8, 29), QTime(10, 11, 12, 300))},
        {" 2023-08-29 10:11:12.345678 ", QDateTime(QDate(2023, 8, 29), QTime(10, 11, 12, 345))},
        {"2023-02-30 10:00", QDateTime()},
        {"2023-08-29 25:00", QDateTime()},
        {"29/08/2023", QDateTime()},
        {"2023-08-29 10:11:12.", QDateTime()},
        {"2023-08-29 10:11 x", QDateTime()},
    };
    for (const Case& C : Cases) {
        const auto Read = DbValue::TextToDateTime(QString::fromLatin1(C.Text));
        EXPECT_EQ(Read.has_value(), C.Expected.isValid()) << C.Text;
        if (Read && C.Expected.isValid()) {
            EXPECT_EQ(*Read, C.Expected) << C.Text;
        }
    }
}

TEST(DbValue, StoredDateTimeTextSortsInTimeOrderAndKeepsMilliseconds)
{
    const QDateTime Base(QDate(2023, 12, 31), QTime(23, 59, 59, 998));
    const QDateTime Times[] = {Base.addMSecs(-1000LL * 86400 * 400), Base.addSecs(-3600), Base, Base.addMSecs(1),
                               Base.addMSecs(2), Base.addMSecs(86400000)};
    QString Previous;
    for (const QDateTime& T : Times) {
        const QString Text = DbValue::DateTimeToText(T);
        EXPECT_LT(Previous, Text);
        EXPECT_EQ(DbValue::ToDateTime(Text, QStringLiteral("x")), T);
        Previous = Text;
    }
    // SQLite's julian day form: 2451545.0 is noon of 2000-01-01.
    EXPECT_EQ(DbValue::ToDateTime(2451545.0, QStringLiteral("x")), QDateTime(QDate(2000, 1, 1), QTime(12, 0)));
}

TEST(DbValue, StorageTextIsTheFixedWidthClockForm)
{
    struct Case {
        QDateTime Value;
        const char* Text;
    } Cases[] = {
        {QDateTime(QDate(2023, 8, 29), QTime(10, 11, 12, 345)), "2023-08-29 10:11:12.345"},
        {QDateTime(QDate(2024, 2, 29), QTime(0, 0)), "2024-02-29 00:00:00.000"},
        {QDateTime(QDate(999, 1, 2), QTime(3, 4, 5, 6)), "0999-01-02 03:04:05.006"},
        {QDateTime(QDate(1, 1, 1), QTime(23, 59, 59, 999)), "0001-01-01 23:59:59.999"},
        {QDateTime(QDate(9999, 12, 31), QTime(12, 0, 0, 50)), "9999-12-31 12:00:00.050"},
    };
    for (const Case& C : Cases) {
        EXPECT_EQ(DbValue::DateTimeToText(C.Value), QString::fromLatin1(C.Text));
        // The same text as the locale formatter writes for that pattern.
        EXPECT_EQ(DbValue::DateTimeToText(C.Value), C.Value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
    }
    EXPECT_EQ(DbValue::DateTimeToText(QDateTime()), QString());
}

TEST(DbValue, ReadingsOfNullsAndBadValues)
{
    const QVariant Null;
    EXPECT_EQ(DbValue::ToInt64(Null, QStringLiteral("x")), 0);
    EXPECT_EQ(DbValue::ToDouble(Null, QStringLiteral("x")), 0.0);
    EXPECT_FALSE(DbValue::ToBool(Null, QStringLiteral("x")));
    EXPECT_EQ(DbValue::ToText(Null, TFieldType::ftString), QString());
    EXPECT_FALSE(DbValue::ToDateTime(Null, QStringLiteral("x")).isValid());

    EXPECT_EQ(DbValue::ToInt64(QStringLiteral(" 42 "), QStringLiteral("x")), 42);
    EXPECT_EQ(DbValue::ToDouble(QStringLiteral("48.5"), QStringLiteral("x")), 48.5);
    EXPECT_TRUE(DbValue::ToBool(QStringLiteral("True"), QStringLiteral("x")));
    EXPECT_EQ(DbValue::ToText(QVariant(1LL), TFieldType::ftBoolean), QStringLiteral("True"));
    try {
        DbValue::ToInt64(QStringLiteral("abc"), QStringLiteral("field 'nom'"));
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("field 'nom'")));
    }
    EXPECT_THROW(DbValue::ToInt32(QVariant(5000000000LL), QStringLiteral("x")), ERangeError);
    EXPECT_THROW(DbValue::ToDateTime(QStringLiteral("hier"), QStringLiteral("x")), EConvertError);
    EXPECT_THROW(DbValue::ToBool(QStringLiteral("peut-être"), QStringLiteral("x")), EConvertError);
}
