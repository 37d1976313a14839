// The answers' JSON text is written by hand for speed; it must be byte for
// byte what Qt's JSON writer makes of the same value, which the client reads.
#include "JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <limits>

using dravo::testserver::JsonObjectText;
using dravo::testserver::JsonValueText;

namespace {

QByteArray QtText(const QJsonValue& AValue)
{
    const QByteArray Text = QJsonDocument(QJsonArray{AValue}).toJson(QJsonDocument::Compact);
    return Text.mid(1, Text.size() - 2);
}

}  // namespace

TEST(JsonText, ValuesAreWrittenAsQtWritesThem)
{
    const QString LoneHigh(QChar(0xd83d));
    const QString LoneLow(QChar(0xde92));
    const QJsonValue Values[] = {
        QJsonValue(QJsonValue::Null), true, false, 0, -1, 30, 2147483647, qint64(9007199254740993LL),
        std::numeric_limits<qint64>::min(), 0.5, -0.0, 44.1, 4.0, 1e6, 1e21, 1.5e-7, 123456789.125,
        std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
        QString(), QStringLiteral("SDIS du Gard"), QStringLiteral("Mas d'Avène n°3 – œuvre €"),
        QStringLiteral("quote \" backslash \\ slash /"), QStringLiteral("\b\f\n\r\t"),
        QString(QChar(0)) + QChar(0x1f) + QChar(0x7f) + QChar(0x80) + QChar(0x7ff) + QChar(0x800) + QChar(0xfffe) +
            QChar(0xffff),
        QStringLiteral("🚒 véhicule"), LoneHigh, LoneLow + LoneHigh, LoneHigh + QStringLiteral("x"),
        QJsonArray{1, "a", QJsonObject{{"b", 2.5}}}, QJsonObject{{"z", 1}, {"a", QJsonArray{}}},
    };
    for (const QJsonValue& V : Values) {
        SCOPED_TRACE(QtText(V).toStdString());
        EXPECT_EQ(JsonValueText(V), QtText(V));
    }
    // Values read from JSON text keep their integer or decimal form.
    const QJsonArray Parsed = QJsonDocument::fromJson("[1, 1.0, 100000000, 1e3, -7, 0.1, 12345678901234]").array();
    for (const QJsonValue& V : Parsed)
        EXPECT_EQ(JsonValueText(V), QtText(V));
}

TEST(JsonText, ObjectsKeepTheirMemberOrder)
{
    JsonObjectText Object;
    Object.Add(QStringLiteral("id"), 3).Add(QStringLiteral("nom\"é"), QStringLiteral("x")).AddRaw(QStringLiteral("a"), "[1]");
    EXPECT_EQ(Object.Text(), QByteArray(R"({"id":3,"nom\"é":"x","a":[1]})"));
    EXPECT_EQ(JsonObjectText().Text(), QByteArray("{}"));
}
