// Cost of the REST client: 1,000 sequential stats_conversations calls, each
// answered with 200 rows over loopback by the test application server, made
//  - through a connection (TDravoConnexion and its DravoBaseService proxy:
//    request hooks, log lines, byte counters, JSON read into the records);
//  - with a bare QNetworkAccessManager doing the same GET and keeping the bytes;
//  - with a bare httplib::Client doing the same GET and keeping the bytes.
// The last entry runs the connection and the bare Qt client one after the
// other in each repetition and gives the ratio of their rates (goal: at
// least 0.5), and the ratio to the bare httplib client as well.
//
// The server runs in this process on a free loopback port; its store gets
// 200 conversations of device 104 dated today, with a few messages.
#include "TDravoConnexion.h"
#include "TZandrelLogger.h"
#include "TestServer.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <httplib.h>


#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int KCalls = 1000;
constexpr int KRows = 200;
constexpr int KDevice = 104;
constexpr int KMessagesPerConversation = 2;
constexpr int KConversationsWithMessages = 10;

QString TodayAt(const char* ATime)
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + QLatin1String(ATime);
}

// 200 conversations of the device dated today, the device taking part in
// each, and a few messages so that the counts are not all zero.
void Seed(dravo::testserver::DataStore& AStore)
{
    QJsonArray Conversations;
    QJsonArray Participants;
    QJsonArray Messages;
    int MessageId = 1;
    for (int Id = 1; Id <= KRows; ++Id) {
        Conversations.append(QJsonObject{{"idconversation", Id},
                                         {"idappareils", KDevice},
                                         {"dateheure", TodayAt("08:00:00.000")},
                                         {"titre", QStringLiteral("Conversation %1").arg(Id)}});
        Participants.append(QJsonObject{{"idconversation", Id}, {"idappareils", KDevice}});
        if (Id <= KConversationsWithMessages)
            for (int m = 0; m < KMessagesPerConversation; ++m)
                Messages.append(QJsonObject{{"idconversation_messages", MessageId++},
                                            {"idappareils", KDevice},
                                            {"idconversation", Id},
                                            {"dateheure", TodayAt("08:05:00.000")},
                                            {"message", QStringLiteral("Message")},
                                            {"latitude", 44.1},
                                            {"longitude", 4.08},
                                            {"reponsea", 0}});
    }
    AStore.SetTable(QStringLiteral("conversations"), Conversations);
    AStore.SetTable(QStringLiteral("participants"), Participants);
    AStore.SetTable(QStringLiteral("conversation_messages"), Messages);
}

dravo::testserver::TestServer& Server()
{
    static dravo::testserver::TestServer* S = [] {
        auto* s = new dravo::testserver::TestServer();
        Seed(s->Store());
        s->Start("127.0.0.1", 0);
        return s;
    }();
    return *S;
}

// A logger writing its file into a temporary folder, without live lines.
struct TQuietLogger {
    QTemporaryDir Dir;
    std::unique_ptr<TZandrelLogger> Logger;
    TQuietLogger()
    {
        TZandrelLoggerSettings Settings;
        Settings.Folder = Dir.path();
        Settings.ExecutableFileName = Dir.filePath(QStringLiteral("bench"));
        Settings.LiveStream = [](const QString&) {};
        Logger = std::make_unique<TZandrelLogger>(Settings);
    }
};

std::unique_ptr<TDravoConnexion> MakeConnexion(TZandrelLogger& ALogger)
{
    auto Connexion = std::make_unique<TDravoConnexion>(TInstanceOwnership::Entities, QStringList(), &ALogger);
    Connexion->ClientDravoBase().SetUri(Server().BaseUrl() + QStringLiteral("/dravobase"));
    return Connexion;
}

QDateTime Today()
{
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

// The request the proxy sends, as path and query.
std::string Target()
{
    return "/dravobase/DravoBaseService/stats_conversations?DateHeure="
        + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString()
        + "T00%3A00%3A00.000&idAppareils=" + std::to_string(KDevice);
}

QUrl BareUrl()
{
    return QUrl::fromEncoded(Server().BaseUrl().toUtf8() + QByteArray::fromStdString(Target()));
}

void RestCall(TDravoConnexion& AConnexion, benchmark::State& AState)
{
    const auto Rows = AConnexion.DravoBaseService().stats_conversations(Today(), KDevice);
    if (Rows.Count() != KRows)
        AState.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(Rows.data());
}

void BareQtCall(QNetworkAccessManager& AManager, const QUrl& AUrl, benchmark::State& AState)
{
    QNetworkRequest Request(AUrl);
    Request.setRawHeader("XData-ExpandLevel", "3");
    QNetworkReply* Reply = AManager.get(Request);
    QEventLoop Loop;
    QObject::connect(Reply, &QNetworkReply::finished, &Loop, &QEventLoop::quit);
    if (!Reply->isFinished())
        Loop.exec();
    const QByteArray Body = Reply->readAll();
    if (Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200 || Body.size() < KRows * 40)
        AState.SkipWithError("bad bare answer");
    benchmark::DoNotOptimize(Body.data());
    delete Reply;
}

void BareHttplibCall(httplib::Client& AClient, const std::string& ATarget, benchmark::State& AState)
{
    const auto Result = AClient.Get(ATarget, httplib::Headers{{"XData-ExpandLevel", "3"}});
    if (!Result || Result->status != 200 || Result->body.size() < size_t(KRows) * 40)
        AState.SkipWithError("bad httplib answer");
    else
        benchmark::DoNotOptimize(Result->body.data());
}

void SetRate(benchmark::State& AState)
{
    AState.counters["calls/s"] = benchmark::Counter(double(AState.iterations()) * KCalls, benchmark::Counter::kIsRate);
}

void BM_RestClient_stats_conversations(benchmark::State& state)
{
    TQuietLogger Log;
    auto Connexion = MakeConnexion(*Log.Logger);
    for (auto _ : state)
        for (int i = 0; i < KCalls; ++i)
            RestCall(*Connexion, state);
    SetRate(state);
}

void BM_BareQt_stats_conversations(benchmark::State& state)
{
    QNetworkAccessManager Manager;
    const QUrl Url = BareUrl();
    for (auto _ : state)
        for (int i = 0; i < KCalls; ++i)
            BareQtCall(Manager, Url, state);
    SetRate(state);
}

void BM_BareHttplib_stats_conversations(benchmark::State& state)
{
    httplib::Client Client(Server().Host(), Server().Port());
    Client.set_keep_alive(true);
    const std::string Path = Target();
    for (auto _ : state)
        for (int i = 0; i < KCalls; ++i)
            BareHttplibCall(Client, Path, state);
    SetRate(state);
}

// 1,000 calls of ACall, timed by wall clock: calls per second.
template <class F>
double CallsPerSecond(F ACall)
{
    const auto Start = std::chrono::steady_clock::now();
    for (int i = 0; i < KCalls; ++i)
        ACall();
    const std::chrono::duration<double> Elapsed = std::chrono::steady_clock::now() - Start;
    return KCalls / Elapsed.count();
}

// The three clients one after the other in the same iteration.
void BM_Ratio_RestClient_to_Bare(benchmark::State& state)
{
    TQuietLogger Log;
    auto Connexion = MakeConnexion(*Log.Logger);
    QNetworkAccessManager Manager;
    const QUrl Url = BareUrl();
    httplib::Client Client(Server().Host(), Server().Port());
    Client.set_keep_alive(true);
    const std::string Path = Target();
    double Rest = 0;
    double BareQt = 0;
    double BareHttplib = 0;
    for (auto _ : state) {
        Rest = CallsPerSecond([&] { RestCall(*Connexion, state); });
        BareQt = CallsPerSecond([&] { BareQtCall(Manager, Url, state); });
        BareHttplib = CallsPerSecond([&] { BareHttplibCall(Client, Path, state); });
    }
    state.counters["rest_calls/s"] = Rest;
    state.counters["bareqt_calls/s"] = BareQt;
    state.counters["barehttplib_calls/s"] = BareHttplib;
    state.counters["ratio_qt"] = BareQt > 0 ? Rest / BareQt : 0;
    state.counters["ratio_httplib"] = BareHttplib > 0 ? Rest / BareHttplib : 0;
}

} // namespace

BENCHMARK(BM_RestClient_stats_conversations)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareQt_stats_conversations)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareHttplib_stats_conversations)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio_RestClient_to_Bare)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
