// Seed files: relative dates, and clear refusal of bad seeds.
#include "DataStore.h"
#include "TestServer.h"

#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using dravo::testserver::DataStore;

TEST(DataStore, DemoSeedLoadsWithDatesRelativeToToday)
{
    ASSERT_TRUE(QFileInfo::exists(dravo::testserver::TestServer::DefaultSeedFile()));
    DataStore Store;
    Store.LoadSeedFile(dravo::testserver::TestServer::DefaultSeedFile());
    const QString Today = QDate::currentDate().toString("yyyy-MM-dd");
    const QString Yesterday = QDate::currentDate().addDays(-1).toString("yyyy-MM-dd");
    const QJsonArray Conversations = Store.Table("conversations");
    ASSERT_EQ(Conversations.size(), 3);
    EXPECT_EQ(Conversations[0].toObject().value("dateheure").toString(), Today + "T08:00:00.000");
    EXPECT_EQ(Conversations[2].toObject().value("dateheure").toString(), Yesterday + "T17:00:00.000");

    // Every input type code is present, a hidden one included.
    QStringList Codes;
    for (const QJsonValue& Field : Store.Table("champssaisie"))
        Codes << Field.toObject().value("idtypesaisie").toString();
    for (const char* Code : {"s", "s4", "b", "h", "t", "i", "f", "c", "cm"})
        EXPECT_TRUE(Codes.contains(Code)) << Code;
    EXPECT_TRUE(std::any_of(Codes.begin(), Codes.end(), [](const QString& C) { return C.startsWith("h_"); }));

    // A change is undone by a reset.
    Store.SetTable("appareils", QJsonArray{}, "appareils");
    EXPECT_TRUE(Store.Table("appareils").isEmpty());
    Store.Reset();
    EXPECT_EQ(Store.Table("appareils").size(), 8);
}

TEST(DataStore, BadSeedsAreRefusedWithTheirFault)
{
    struct Case
    {
        const char* Json;
        const char* MessagePart;
    };
    const Case Cases[] = {
        {"{not json", "not JSON"},
        {"[1,2]", "object of tables"},
        {R"({"sdis": {"idsdis": 1}})", "table 'sdis' must be a list"},
        {R"({"sdis": [3]})", "row 1 of table 'sdis' is not an object"},
        {R"({"sdis": [{"nomsdis": "x"}]})", "lacks its key 'idsdis'"},
        {R"({"sdis": [{"idsdis": 1}, {"idsdis": 1}]})", "holds key 1 twice"},
        {R"({"conversations": [{"idconversation": 1, "dateheure": "yesterday"}]})", "bad dateheure"},
        {R"({"conversations": [{"idconversation": 1, "dateheure": "2024-02-30T10:00:00.000"}]})", "bad dateheure"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Json);
        DataStore Store;
        try {
            Store.LoadSeed(C.Json);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& E) {
            EXPECT_NE(std::string(E.what()).find(C.MessagePart), std::string::npos) << E.what();
        }
    }

    QTemporaryDir Dir;
    EXPECT_THROW(dravo::testserver::TestServer(Dir.filePath("missing.json")), std::runtime_error);
}
