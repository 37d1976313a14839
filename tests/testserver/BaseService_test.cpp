// The base contract's operations over plain HTTP: result shapes, what they
// compute from the seed, the de-duplicated repeat of a sent message, and 400/404.
#include "ServerFixture.h"

using BaseServiceHttp = ServerFixture;

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace {

std::string Op(const std::string& AOperation, const std::string& AQuery)
{
    return "/dravobase/DravoBaseService/" + AOperation + "?" + AQuery;
}

std::string Encoded(const QString& AText)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(AText)).toStdString();
}

QStringList Keys(const QJsonValue& AValue)
{
    return AValue.toObject().keys();
}

QStringList Sorted(QStringList AList)
{
    AList.sort();
    return AList;
}

}  // namespace

TEST_F(BaseServiceHttp, ListOperationsAnswerTheirRecordMembers)
{
    const std::string D = Today();
    struct Case
    {
        std::string Path;
        int Count;
        QStringList Members;
    };
    const Case Cases[] = {
        {Op("appareils_sdis", "idsdis=30"), 6,
         {"id", "idappareils", "nom", "idsdis", "identifiant", "nomsdis", "sdisdetest"}},
        {Op("Conversations", "idAppareils=104&idConversation=0&DateHeure=" + D), 2,
         {"id", "idconversation", "idappareils", "dateheure", "titre"}},
        {Op("participants_conversation", "idconversation=1"), 4,
         {"id", "idconversation", "idappareils", "nom", "idsdis", "identifiant"}},
        {Op("messages_conversation", "idconversation=0&idconversation_messages=0&idAppareils=104&DateHeure=" + D), 7,
         {"id", "idconversation_messages", "idappareils", "idconversation", "dateheure", "message", "latitude",
          "longitude", "reponsea", "nom"}},
        {Op("stats_conversations", "DateHeure=" + D + "&idAppareils=104"), 2, {"id", "idconversation", "nbmessages"}},
        {Op("messages_raccourcis", "IdSdis=30"), 4,
         {"id", "idmessages_raccourcis", "idsdis", "message", "messagedirect", "actif"}},
        {Op("MajConversations", "idsdis=30"), 8, {"id", "idtable", "dateheure"}},
        {Op("Masquedesaisie", "IdSdis=30"), 2, {"id", "idmasquedesaisie", "nom", "identifiant"}},
        {Op("Champssaisie", "IdSdis=30"), 11,
         {"id", "idchampssaisie", "idmasquedesaisie", "idtypesaisie", "nomduchamp", "max", "min", "unite", "libelle",
          "obligatoire", "active", "idchoix", "idsdis"}},
        {Op("ElementsChoix", "IdSdis=30"), 9, {"id", "idelementschoix", "idchoix", "idsdis", "active", "libelle", "extra"}},
        {Op("Choix", "IdSdis=30"), 2, {"id", "idchoix", "idsdis", "libelle", "active"}},
        {"/dravobase/DravoBaseService/pelicandromes", 4,
         {"id", "idterrains", "NomDuTerrain", "TypeDeTerrain", "Elevation_metres", "Latitude", "Longitude", "pelican",
          "codepays"}},
        {Op("Lieux_dits", "codeinsee=30007"), 4, {"id", "idtoponymie", "lat", "lng", "idnaturetopo", "graphie", "naturetopo"}},
        {Op("Lieux_dits", "codeinsee=99999"), 0, {}},
        {Op("Masquedesaisie", "IdSdis=12345"), 0, {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        const HttpAnswer A = Get(C.Path, 3);
        ASSERT_EQ(A.Status, 200) << A.Body;
        ASSERT_EQ(A.Value().size(), C.Count) << A.Body;
        for (const QJsonValue& Item : A.Value())
            EXPECT_EQ(Sorted(Keys(Item)), Sorted(C.Members));
    }
}

TEST_F(BaseServiceHttp, ConversationsAndMessagesFollowDeviceDateAndIds)
{
    const std::string D = Today();
    // Device 101 takes part in conversation 1 (today) and 3 (yesterday).
    auto Ids = [](const HttpAnswer& A, const char* AMember) {
        std::vector<int> Result;
        for (const QJsonValue& V : A.Value())
            Result.push_back(V.toObject().value(AMember).toInt());
        return Result;
    };
    EXPECT_EQ(Ids(Get(Op("Conversations", "idAppareils=101&idConversation=0&DateHeure=" + D)), "idconversation"),
              std::vector<int>({1}));
    EXPECT_EQ(Ids(Get(Op("Conversations", "idAppareils=101&idConversation=0&DateHeure=2000-01-01T00:00:00.000")),
                  "idconversation"),
              std::vector<int>({1, 3}));
    EXPECT_EQ(Ids(Get(Op("Conversations", "idAppareils=104&idConversation=1&DateHeure=" + D)), "idconversation"),
              std::vector<int>({2}));
    EXPECT_EQ(Ids(Get(Op("messages_conversation", "idconversation=2&idconversation_messages=0&idAppareils=104&DateHeure=" + D)),
                  "idconversation_messages"),
              std::vector<int>({6, 7}));
    EXPECT_EQ(Ids(Get(Op("messages_conversation", "idconversation=0&idconversation_messages=5&idAppareils=104&DateHeure=" + D)),
                  "idconversation_messages"),
              std::vector<int>({6, 7}));
    // A conversation the device is not in yields nothing.
    EXPECT_TRUE(Get(Op("messages_conversation", "idconversation=2&idconversation_messages=0&idAppareils=101&DateHeure=" + D))
                    .Value()
                    .isEmpty());

    const HttpAnswer Messages = Get(Op("messages_conversation", "idconversation=1&idconversation_messages=0&idAppareils=101&DateHeure=" + D));
    const QJsonObject Reply = Messages.Value()[3].toObject();
    EXPECT_EQ(Reply.value("reponsea").toInt(), 2);
    EXPECT_EQ(Reply.value("nom").toString(), QString::fromUtf8("PC Colonne Cévennes"));
    EXPECT_TRUE(Messages.Value()[2].toObject().value("message").toString().startsWith("jsonmc:"));
    EXPECT_TRUE(Messages.Value()[4].toObject().value("message").toString().startsWith("jsonms:"));

    const HttpAnswer Stats = Get(Op("stats_conversations", "DateHeure=" + D + "&idAppareils=104"));
    EXPECT_EQ(Stats.Value()[0].toObject().value("nbmessages").toInt(), 5);
    EXPECT_EQ(Stats.Value()[1].toObject().value("nbmessages").toInt(), 2);

    const QJsonObject Device = Get(Op("appareils_sdis", "idsdis=99")).Value()[0].toObject();
    EXPECT_EQ(Device.value("nomsdis").toString(), QString::fromUtf8("SDIS de démonstration"));
    EXPECT_TRUE(Device.value("sdisdetest").toBool());
}

TEST_F(BaseServiceHttp, SentMessageIsStoredOnceAndRepeatGetsTheSameId)
{
    const std::string Text = Encoded(QString::fromUtf8("Feu fixé à 11h & route coupée"));
    const std::string Query = "DateHeure=" + Today().substr(0, 10) + "T11:02:03.456&LATITUDE=44.1&LONGITUDE=4.05"
                              "&idAppareils=101&idconversation=1&idreponseA=4&AMESSAGE=" + Text;
    const HttpAnswer First = Get(Op("nouveaumessages_conversation", Query));
    ASSERT_EQ(First.Status, 200) << First.Body;
    const int Id = First.Object().value("value").toInt();
    EXPECT_EQ(Id, 10);
    const HttpAnswer Repeat = Get(Op("nouveaumessages_conversation", Query));
    EXPECT_EQ(Repeat.Object().value("value").toInt(), Id);

    const HttpAnswer Stats = Get(Op("stats_conversations", "DateHeure=" + Today() + "&idAppareils=101"));
    EXPECT_EQ(Stats.Value()[0].toObject().value("nbmessages").toInt(), 6);
    const QJsonObject Stored =
        Get(Op("messages_conversation", "idconversation=1&idconversation_messages=9&idAppareils=102&DateHeure=" + Today()))
            .Value()[0]
            .toObject();
    EXPECT_EQ(Stored.value("message").toString(), QString::fromUtf8("Feu fixé à 11h & route coupée"));
    EXPECT_EQ(Stored.value("dateheure").toString().right(12), "11:02:03.456");
    EXPECT_EQ(Stored.value("reponsea").toInt(), 4);
    EXPECT_DOUBLE_EQ(Stored.value("latitude").toDouble(), 44.1);
    EXPECT_EQ(Stored.value("nom").toString(), QString::fromUtf8("CCF Alès 1"));
}

TEST_F(BaseServiceHttp, NewConversationHasCreatorAndRecipients)
{
    const HttpAnswer Created = Get(Op("NouvelleConversation", "idAppareils=106&IdPositions=0&Titre=" +
                                                                  Encoded(QString::fromUtf8("Départ de feu")) +
                                                                  "&Destinataires=102,105,106"));
    ASSERT_EQ(Created.Status, 200) << Created.Body;
    const int Id = Created.Object().value("value").toInt();
    EXPECT_EQ(Id, 4);
    std::vector<int> Devices;
    for (const QJsonValue& V : Get(Op("participants_conversation", "idconversation=" + std::to_string(Id))).Value())
        Devices.push_back(V.toObject().value("idappareils").toInt());
    EXPECT_EQ(Devices, std::vector<int>({106, 102, 105}));
    const HttpAnswer Listed = Get(Op("Conversations", "idAppareils=105&idConversation=2&DateHeure=" + Today()));
    ASSERT_EQ(Listed.Value().size(), 1);
    EXPECT_EQ(Listed.Value()[0].toObject().value("titre").toString(), QString::fromUtf8("Départ de feu"));
    EXPECT_EQ(Listed.Value()[0].toObject().value("idappareils").toInt(), 106);
}

TEST_F(BaseServiceHttp, ConversationListFollowsEveryChangeOfTheTable)
{
    // Each list comes after one that read the table in its previous state.
    const std::string List = Op("Conversations", "idAppareils=104&idConversation=0&DateHeure=2000-01-01T00:00:00.000");
    auto Titles = [&] {
        std::vector<QString> Result;
        for (const QJsonValue& V : Get(List).Value())
            Result.push_back(V.toObject().value("titre").toString());
        return Result;
    };
    const std::string Seeded = Get(List).Body;
    const std::vector<QString> SeedTitles = Titles();
    ASSERT_FALSE(SeedTitles.empty());

    QJsonArray Rows = Server->Store().Table("conversations");
    QJsonObject First = Rows[0].toObject();
    First["titre"] = QStringLiteral("Titre changé");
    Rows[0] = First;
    Server->Store().SetTable("conversations", Rows);
    std::vector<QString> Expected = SeedTitles;
    Expected[0] = QStringLiteral("Titre changé");
    EXPECT_EQ(Titles(), Expected);

    ASSERT_EQ(Get(Op("NouvelleConversation", "idAppareils=104&IdPositions=0&Titre=Nouvelle&Destinataires=101")).Status, 200);
    Expected.push_back(QStringLiteral("Nouvelle"));
    EXPECT_EQ(Titles(), Expected);

    ASSERT_EQ(Post("/_test/reset", "").Status, 200);
    EXPECT_EQ(Get(List).Body, Seeded);
}

TEST_F(BaseServiceHttp, ConversationListsReadWhileConversationsAreCreated)
{
    // Readers list the device's conversations while a client creates more:
    // every answer is whole (increasing ids, each with its title) and none
    // has fewer conversations than the one before.
    constexpr int KCreated = 30;
    const std::string List = Op("Conversations", "idAppareils=101&idConversation=0&DateHeure=2000-01-01T00:00:00.000");
    std::atomic<bool> Writing{true};
    std::atomic<int> BadReads{0};
    std::vector<std::thread> Readers;
    for (int R = 0; R < 3; ++R)
        Readers.emplace_back([&] {
            httplib::Client C("127.0.0.1", Server->Port());
            qsizetype Previous = 0;
            while (Writing) {
                const auto A = C.Get(List);
                const QJsonArray Rows = QJsonDocument::fromJson(QByteArray::fromStdString(A ? A->body : "")).object().value("value").toArray();
                int Last = 0;
                for (const QJsonValue& Row : Rows) {
                    const int Id = Row.toObject().value("idconversation").toInt();
                    const QString Title = Row.toObject().value("titre").toString();
                    if (Id <= Last || Title.isEmpty() || (Id > 3 && Title != QStringLiteral("c%1").arg(Id)))
                        ++BadReads;
                    Last = Id;
                }
                if (!A || A->status != 200 || Rows.size() < Previous)
                    ++BadReads;
                Previous = Rows.size();
            }
        });
    for (int I = 0; I < KCreated; ++I) {
        const std::string Id = std::to_string(4 + I);
        EXPECT_EQ(Get(Op("NouvelleConversation", "idAppareils=101&IdPositions=0&Titre=c" + Id + "&Destinataires=102")).Body,
                  "{\"value\":" + Id + "}");
    }
    Writing = false;
    for (std::thread& T : Readers)
        T.join();
    EXPECT_EQ(BadReads, 0);
    EXPECT_EQ(Get(List).Value().size(), 2 + KCreated);
}

TEST_F(BaseServiceHttp, MissingMalformedOrUnknownParametersAreRefused)
{
    const std::string D = Today();
    struct Case
    {
        std::string Path;
        int Status;
        const char* MessagePart;
    };
    const Case Cases[] = {
        {Op("appareils_sdis", ""), 400, "Missing parameter 'idsdis'"},
        {Op("appareils_sdis", "IDSDIS=30"), 400, "Missing parameter 'idsdis'"},  // names keep their case
        {Op("appareils_sdis", "idsdis=trente"), 400, "32-bit integer"},
        {Op("appareils_sdis", "idsdis=99999999999"), 400, "32-bit integer"},
        {Op("Conversations", "idAppareils=104&idConversation=0&DateHeure=2024-13-01T00:00:00.000"), 400, "DateHeure"},
        {Op("Conversations", "idAppareils=104&idConversation=0&DateHeure=01/05/2024"), 400, "yyyy-MM-dd"},
        {Op("nouveaumessages_conversation", "DateHeure=" + D + "&LATITUDE=44,1&LONGITUDE=4&idAppareils=101&idconversation=1&idreponseA=0&AMESSAGE=x"), 400, "'.'"},
        {Op("nouveaumessages_conversation", "DateHeure=" + D + "&LATITUDE=0&LONGITUDE=0&idAppareils=101&idconversation=77&idreponseA=0&AMESSAGE=x"), 404, "Conversation 77"},
        {Op("nouveaumessages_conversation", "DateHeure=" + D + "&LATITUDE=0&LONGITUDE=0&idAppareils=777&idconversation=1&idreponseA=0&AMESSAGE=x"), 404, "Device 777"},
        {Op("nouveaumessages_conversation", "DateHeure=" + D + "&LATITUDE=0&LONGITUDE=0&idAppareils=105&idconversation=1&idreponseA=0&AMESSAGE=x"), 403, "not a participant"},
        {Op("nouveaumessages_conversation", "DateHeure=" + D + "&LATITUDE=0&LONGITUDE=0&idAppareils=101&idconversation=1&idreponseA=6&AMESSAGE=x"), 400, "idreponseA"},
        {Op("NouvelleConversation", "idAppareils=104&IdPositions=0&Titre=t&Destinataires="), 400, "names no device"},
        {Op("NouvelleConversation", "idAppareils=104&IdPositions=0&Titre=t&Destinataires=101;102"), 400, "Destinataires"},
        {Op("NouvelleConversation", "idAppareils=104&IdPositions=0&Titre=t&Destinataires=101,888"), 404, "Device 888"},
        {Op("groupe_packages", ""), 404, "groupe_packages"},
        {"/dravobase/OtherService/Conversations", 404, "Nothing"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        const HttpAnswer A = Get(C.Path);
        EXPECT_EQ(A.Status, C.Status);
        EXPECT_TRUE(A.ErrorMessage().contains(QLatin1String(C.MessagePart))) << A.Body;
    }
    // Nothing was stored by the refused sends.
    EXPECT_EQ(Get(Op("stats_conversations", "DateHeure=" + D + "&idAppareils=101")).Value()[0].toObject().value("nbmessages").toInt(), 5);
}

TEST_F(BaseServiceHttp, ReadersAndWritersShareTheStoreConsistently)
{
    // Posts from several clients while others read: every post gets its own
    // id, and every read sees whole messages in increasing id order.
    constexpr int KWriters = 3;
    constexpr int KPostsEach = 40;
    const std::string D = Today();
    std::vector<std::thread> Threads;
    std::vector<std::vector<int>> Ids(KWriters);
    std::atomic<int> BadReads{0};
    std::atomic<bool> Writing{true};
    for (int W = 0; W < KWriters; ++W)
        Threads.emplace_back([&, W] {
            httplib::Client C("127.0.0.1", Server->Port());
            for (int I = 0; I < KPostsEach; ++I) {
                const auto A = C.Get(Op("nouveaumessages_conversation",
                                        "DateHeure=" + D + "&LATITUDE=0&LONGITUDE=0&idAppareils=101&idconversation=1"
                                        "&idreponseA=0&AMESSAGE=w" + std::to_string(W) + "m" + std::to_string(I)));
                if (A && A->status == 200)
                    Ids[W].push_back(QJsonDocument::fromJson(QByteArray::fromStdString(A->body)).object().value("value").toInt());
            }
        });
    for (int R = 0; R < 3; ++R)
        Threads.emplace_back([&] {
            httplib::Client C("127.0.0.1", Server->Port());
            while (Writing) {
                const auto A = C.Get(Op("messages_conversation",
                                        "idconversation=1&idconversation_messages=0&idAppareils=101&DateHeure=" + D));
                const QJsonArray Rows = QJsonDocument::fromJson(QByteArray::fromStdString(A ? A->body : "")).object().value("value").toArray();
                int Last = 0;
                for (const QJsonValue& Row : Rows) {
                    const int Id = Row.toObject().value("idconversation_messages").toInt();
                    if (Id <= Last || Row.toObject().value("message").toString().isEmpty())
                        ++BadReads;
                    Last = Id;
                }
                if (!A || A->status != 200 || Rows.isEmpty())
                    ++BadReads;
            }
        });
    for (int W = 0; W < KWriters; ++W)
        Threads[W].join();
    Writing = false;
    for (size_t T = KWriters; T < Threads.size(); ++T)
        Threads[T].join();

    std::set<int> All;
    for (const auto& List : Ids) {
        EXPECT_EQ(List.size(), size_t(KPostsEach));
        All.insert(List.begin(), List.end());
    }
    EXPECT_EQ(All.size(), size_t(KWriters * KPostsEach));
    EXPECT_EQ(BadReads, 0);
    EXPECT_EQ(Server->Store().Table("conversation_messages").size(), 9 + KWriters * KPostsEach);
}

// Ids as large as a real server's: the demo data with every conversation id
// above 1,500,000 and every message id above 2,000,000, the last message at
// 2^31 - 2. Loaded, listed, answered after, and added to up to 2^31 - 1;
// past that a new message is refused and nothing is stored.
TEST(BaseServiceLargeIds, IdsUpTo2Pow31Minus1InTheSeedAndAtRunTime)
{
    constexpr qint64 KConversation = 1500000, KMessage = 2000000, KMax = 2147483647;
    QFile Demo(dravo::testserver::TestServer::DefaultSeedFile());
    ASSERT_TRUE(Demo.open(QIODevice::ReadOnly));
    QJsonObject Seed = QJsonDocument::fromJson(Demo.readAll()).object();
    const auto Shift = [&](const char* ATable, const std::map<QString, qint64>& AMembers) {
        QJsonArray Rows = Seed.value(ATable).toArray();
        for (qsizetype I = 0; I < Rows.size(); ++I) {
            QJsonObject Row = Rows[I].toObject();
            for (const auto& [Member, By] : AMembers)
                if (Row.value(Member).toInteger() != 0)
                    Row[Member] = Row.value(Member).toInteger() + By;
            Rows[I] = Row;
        }
        Seed[ATable] = Rows;
    };
    Shift("conversations", {{"idconversation", KConversation}});
    Shift("participants", {{"idconversation", KConversation}});
    Shift("conversation_messages",
          {{"idconversation", KConversation}, {"idconversation_messages", KMessage}, {"reponsea", KMessage}});
    QJsonArray Messages = Seed.value("conversation_messages").toArray();
    ASSERT_GE(Messages.size(), 3);
    QJsonObject Last = Messages.last().toObject();
    const qint64 Before = Messages[Messages.size() - 2].toObject().value("idconversation_messages").toInteger();
    Last["idconversation_messages"] = KMax - 1;
    Messages.replace(Messages.size() - 1, Last);
    Seed["conversation_messages"] = Messages;
    const qint64 Conversation = Last.value("idconversation").toInteger();

    QTemporaryDir Dir;
    const QString File = Dir.filePath("grands.json");
    {
        QFile F(File);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(QJsonDocument(Seed).toJson());
    }
    dravo::testserver::TestServer Server(File);
    Server.Start("127.0.0.1", 0);
    httplib::Client Client("127.0.0.1", Server.Port());
    Client.set_read_timeout(10, 0);
    const auto Get = [&](const std::string& APath) {
        const auto R = Client.Get(APath);
        return std::make_pair(R ? R->status : 0, R ? QJsonDocument::fromJson(QByteArray::fromStdString(R->body)).object()
                                                  : QJsonObject());
    };
    // The last message is yesterday's, in a conversation of devices 201, 202 and 101.
    const std::string Today = QDate::currentDate().toString("yyyy-MM-dd").toStdString() + "T00:00:00.000";
    const std::string Yesterday =
        QDate::currentDate().addDays(-1).toString("yyyy-MM-dd").toStdString() + "T00:00:00.000";
    const std::string Device = "101";

    // The messages after the one before the last: the last, with its id whole.
    const auto After = Get(Op("messages_conversation", "idconversation=" + std::to_string(Conversation) +
                                                           "&idconversation_messages=" + std::to_string(Before) +
                                                           "&idAppareils=" + Device + "&DateHeure=" + Yesterday));
    ASSERT_EQ(After.first, 200);
    const QJsonArray Listed = After.second.value("value").toArray();
    ASSERT_EQ(Listed.size(), 1);
    EXPECT_EQ(Listed[0].toObject().value("idconversation_messages").toInteger(), KMax - 1);
    EXPECT_EQ(Listed[0].toObject().value("idconversation").toInteger(), Conversation);
    EXPECT_EQ(Listed[0].toObject().value("reponsea").toInteger(), KMessage + 8);

    // A new message takes the last id there is; the next one is refused.
    const auto Send = [&](const char* AText) {
        return Get(Op("nouveaumessages_conversation",
                      "DateHeure=" + Today.substr(0, 10) + "T11:02:03.456&LATITUDE=0&LONGITUDE=0&idAppareils=" +
                          std::to_string(Last.value("idappareils").toInt()) +
                          "&idconversation=" + std::to_string(Conversation) + "&idreponseA=0&AMESSAGE=" + AText));
    };
    const auto First = Send("premier");
    ASSERT_EQ(First.first, 200);
    EXPECT_EQ(First.second.value("value").toInteger(), KMax);
    const int Stored = Server.Store().Table("conversation_messages").size();
    const auto Second = Send("second");
    EXPECT_EQ(Second.first, 507);
    EXPECT_TRUE(Second.second.value("error").toObject().value("message").toString().contains("no id left"));
    EXPECT_EQ(Server.Store().Table("conversation_messages").size(), Stored);
    Server.Stop();

    // A key a real server cannot hand out is refused.
    for (const double Id : {2147483648.0, 2000000.5}) {
        SCOPED_TRACE(Id);
        QJsonObject Bad = Seed;
        QJsonArray Rows = Bad.value("conversation_messages").toArray();
        QJsonObject Row = Rows.last().toObject();
        Row["idconversation_messages"] = Id;
        Rows.replace(Rows.size() - 1, Row);
        Bad["conversation_messages"] = Rows;
        dravo::testserver::DataStore Store;
        try {
            Store.LoadSeed(QJsonDocument(Bad).toJson());
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& E) {
            EXPECT_NE(std::string(E.what()).find("not a 32-bit integer"), std::string::npos) << E.what();
        }
    }
}
