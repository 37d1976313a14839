// Throughput of the loopback test application server, against a bare httplib
// server sending the same bytes in the same run.
//  - Conversation lists: 16 clients each make KCallsPerClient calls of the
//    Conversations operation answering 200 conversations; the bare server
//    answers every GET with the bytes the test server gave for that call. The
//    ratio entry runs both, one after the other, in each repetition (goal: the
//    test server at least 25 % of the bare server's rate).
//  - Message posts: KPosts nouveaumessages_conversation calls into a store
//    holding the demo's thousand messages (some thousands by the last round),
//    then as many into one holding 100,000, in turn over KRounds rounds; the
//    median ratio of the two rates shows whether posting slows down as
//    messages accumulate (goal: a steady rate, ratio near 1).
// Both servers listen on free loopback ports in this process.
#include "TestServer.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int KConversations = 200;
constexpr int KDevice = 104;
constexpr int KClients = 16;
constexpr int KCallsPerClient = 250;
constexpr int KPosts = 1000;
constexpr int KRounds = 5;
constexpr int KStoredMessages = 100000;

QString TodayAt(const char* ATime)
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + QLatin1String(ATime);
}

std::string Encoded(const QString& AText)
{
    return QUrl::toPercentEncoding(AText).toStdString();
}

// 200 conversations of the device dated today with three participants each,
// besides the seed's devices and messages.
void SeedConversations(dravo::testserver::DataStore& AStore)
{
    QJsonArray Conversations;
    QJsonArray Participants;
    for (int Id = 1; Id <= KConversations; ++Id) {
        Conversations.append(QJsonObject{{"idconversation", Id},
                                         {"idappareils", KDevice},
                                         {"dateheure", TodayAt("08:00:00.000")},
                                         {"titre", QStringLiteral("Conversation n°%1").arg(Id)}});
        for (int Device : {KDevice, 101, 102})
            Participants.append(QJsonObject{{"idconversation", Id}, {"idappareils", Device}});
    }
    AStore.SetTable(QStringLiteral("conversations"), Conversations);
    AStore.SetTable(QStringLiteral("participants"), Participants);
}

std::string ListTarget()
{
    return "/dravobase/DravoBaseService/Conversations?idAppareils=" + std::to_string(KDevice) +
           "&idConversation=0&DateHeure=" + Encoded(TodayAt("00:00:00.000"));
}

// KClients threads, each with its own keep-alive client, KCallsPerClient GETs
// of ATarget each; requests per second by wall clock. Each client connects
// and makes one call before the clock starts, so that the time measured is
// the answering, not a burst of connections (which meets the listen backlog).
// Sets an error on the state when an answer is not AExpected.
double ListRate(int APort, const std::string& ATarget, const std::string& AExpected, benchmark::State& AState)
{
    std::atomic<int> Failures{0};
    std::latch Connected(KClients);
    std::latch Go(1);
    std::vector<std::thread> Clients;
    for (int C = 0; C < KClients; ++C)
        Clients.emplace_back([&] {
            httplib::Client Client("127.0.0.1", APort);
            Client.set_keep_alive(true);
            Client.set_read_timeout(20, 0);
            auto Call = [&] {
                const auto Answer = Client.Get(ATarget);
                if (!Answer || Answer->status != 200 || Answer->body != AExpected)
                    ++Failures;
            };
            Call();
            Connected.count_down();
            Go.wait();
            for (int I = 0; I < KCallsPerClient; ++I)
                Call();
        });
    Connected.wait();
    const auto Start = std::chrono::steady_clock::now();
    Go.count_down();
    for (std::thread& T : Clients)
        T.join();
    const std::chrono::duration<double> Elapsed = std::chrono::steady_clock::now() - Start;
    if (Failures > 0)
        AState.SkipWithError("an answer failed or differed");
    return KClients * KCallsPerClient / Elapsed.count();
}

// A bare httplib server answering every GET with ABody, with the transport
// settings of the test server (no Nagle delay, same keep-alive time-out and
// request count) and a serving thread for each client, as the test server
// has.
struct BareServer
{
    httplib::Server Server;
    std::thread Thread;
    int Port = 0;

    explicit BareServer(const std::string& ABody)
    {
        Server.Get(".*", [ABody](const httplib::Request&, httplib::Response& ARes) {
            ARes.set_content(ABody, "application/json; charset=utf-8");
        });
        Server.new_task_queue = [] { return new httplib::ThreadPool(KClients); };
        Server.set_keep_alive_timeout(2);
        Server.set_keep_alive_max_count(dravo::testserver::TestServer::KKeepAliveRequests);
        Server.set_tcp_nodelay(true);
        Port = Server.bind_to_any_port("127.0.0.1");
        Thread = std::thread([this] { Server.listen_after_bind(); });
    }
    ~BareServer()
    {
        Server.stop();
        Thread.join();
    }
};

struct ListSetup
{
    dravo::testserver::TestServer Server;
    std::string Target = ListTarget();
    std::string Body;
    std::unique_ptr<BareServer> Bare;

    ListSetup()
    {
        SeedConversations(Server.Store());
        Server.Start("127.0.0.1", 0);
        httplib::Client Client("127.0.0.1", Server.Port());
        const auto Answer = Client.Get(Target);
        if (Answer && Answer->status == 200)
            Body = Answer->body;
        Bare = std::make_unique<BareServer>(Body);
    }
};

void BM_TestServer_ConversationList_16Clients(benchmark::State& AState)
{
    ListSetup Setup;
    double Rate = 0;
    for (auto _ : AState)
        Rate = ListRate(Setup.Server.Port(), Setup.Target, Setup.Body, AState);
    AState.counters["requests/s"] = Rate;
    AState.counters["bytes"] = double(Setup.Body.size());
}

void BM_BareServer_ConversationList_16Clients(benchmark::State& AState)
{
    ListSetup Setup;
    double Rate = 0;
    for (auto _ : AState)
        Rate = ListRate(Setup.Bare->Port, Setup.Target, Setup.Body, AState);
    AState.counters["requests/s"] = Rate;
}

void BM_Ratio_ConversationList_TestServer_to_Bare(benchmark::State& AState)
{
    ListSetup Setup;
    double Test = 0;
    double Bare = 0;
    for (auto _ : AState) {
        Test = ListRate(Setup.Server.Port(), Setup.Target, Setup.Body, AState);
        Bare = ListRate(Setup.Bare->Port, Setup.Target, Setup.Body, AState);
    }
    AState.counters["test_requests/s"] = Test;
    AState.counters["bare_requests/s"] = Bare;
    AState.counters["ratio"] = Bare > 0 ? Test / Bare : 0;
}

// KPosts messages posted over one keep-alive connection; posts per second.
double PostRate(dravo::testserver::TestServer& AServer, int AFirst, benchmark::State& AState)
{
    httplib::Client Client("127.0.0.1", AServer.Port());
    Client.set_keep_alive(true);
    const std::string When = Encoded(TodayAt("09:00:00.000"));
    const auto Start = std::chrono::steady_clock::now();
    for (int I = 0; I < KPosts; ++I) {
        const std::string Target = "/dravobase/DravoBaseService/nouveaumessages_conversation?DateHeure=" + When +
                                   "&LATITUDE=44.12&LONGITUDE=4.08&idAppareils=101&idconversation=1&idreponseA=0"
                                   "&AMESSAGE=Message%20" + std::to_string(AFirst + I);
        const auto Answer = Client.Get(Target);
        if (!Answer || Answer->status != 200)
            AState.SkipWithError("a post failed");
    }
    const std::chrono::duration<double> Elapsed = std::chrono::steady_clock::now() - Start;
    return KPosts / Elapsed.count();
}

// KStoredMessages messages spread over the seed's three conversations.
void FillMessages(dravo::testserver::DataStore& AStore)
{
    QJsonArray Messages = AStore.Table(QStringLiteral("conversation_messages"));
    const qsizetype First = Messages.size() + 1;
    for (qsizetype Id = First; Messages.size() < KStoredMessages; ++Id)
        Messages.append(QJsonObject{{"idconversation_messages", Id},
                                    {"idappareils", 101},
                                    {"idconversation", int(1 + Id % 3)},
                                    {"dateheure", TodayAt("08:30:00.000")},
                                    {"message", QStringLiteral("Message stocké %1").arg(Id)},
                                    {"latitude", 44.1},
                                    {"longitude", 4.08},
                                    {"reponsea", 0}});
    AStore.SetTable(QStringLiteral("conversation_messages"), Messages);
}

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues[AValues.size() / 2];
}

void BM_Ratio_MessagePosts_After100000_to_Empty(benchmark::State& AState)
{
    double Empty = 0;
    double Full = 0;
    double Ratio = 0;
    for (auto _ : AState) {
        // Two servers, one with the demo store and one with 100,000 messages,
        // posted to in turn over KRounds rounds: each round's two rates are
        // taken under the same load of the machine, and the medians are kept
        // (one short pass on each side moved the ratio by half).
        dravo::testserver::TestServer Small;
        dravo::testserver::TestServer Large;
        Small.Start("127.0.0.1", 0);
        Large.Start("127.0.0.1", 0);
        FillMessages(Large.Store());
        // Warm-up: connection, first allocations.
        PostRate(Small, -2 * KPosts, AState);
        PostRate(Large, -2 * KPosts, AState);
        std::vector<double> Smalls, Larges, Ratios;
        for (int Round = 0; Round < KRounds; ++Round) {
            Smalls.push_back(PostRate(Small, Round * KPosts, AState));
            Larges.push_back(PostRate(Large, Round * KPosts, AState));
            Ratios.push_back(Larges.back() / Smalls.back());
        }
        Empty = Median(Smalls);
        Full = Median(Larges);
        Ratio = Median(Ratios);
    }
    AState.counters["posts/s_empty"] = Empty;
    AState.counters["posts/s_100000"] = Full;
    AState.counters["ratio"] = Ratio;
}

}  // namespace

BENCHMARK(BM_TestServer_ConversationList_16Clients)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareServer_ConversationList_16Clients)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio_ConversationList_TestServer_to_Bare)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio_MessagePosts_After100000_to_Empty)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
