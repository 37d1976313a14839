// Cost of the REST client: 1,000 sequential stats_conversations calls, each
// answered with 200 rows over loopback, through a connection (request hooks,
// log lines, JSON read into the records) against a bare HTTP client doing the
// same requests with Qt Network and reading the bytes only. The last entry
// gives the ratio of the two rates (goal: at least 0.5).
//
// The peer is a small keep-alive HTTP server inside this program that
// answers every request with the same body, in the server's form.
#include "TDravoConnexion.h"
#include "TZandrelLogger.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int KCalls = 1000;
constexpr int KRows = 200;

std::string StatsBody()
{
    std::string Body = "{\"value\":[";
    for (int i = 1; i <= KRows; ++i) {
        if (i > 1)
            Body += ',';
        Body += "{\"id\":" + std::to_string(i) + ",\"idconversation\":" + std::to_string(i)
            + ",\"nbmessages\":" + std::to_string(i * 3 % 97) + "}";
    }
    return Body + "]}";
}

// Answers every request on 127.0.0.1 with the same 200 answer; one thread per
// connection, connections kept alive.
class TCannedServer {
public:
    TCannedServer()
    {
        const std::string Body = StatsBody();
        FAnswer = "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
            + std::to_string(Body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + Body;
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int One = 1;
        ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &One, sizeof One);
        sockaddr_in Addr{};
        Addr.sin_family = AF_INET;
        Addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Addr.sin_port = 0;
        ::bind(FListen, reinterpret_cast<sockaddr*>(&Addr), sizeof Addr);
        ::listen(FListen, 16);
        socklen_t Len = sizeof Addr;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&Addr), &Len);
        FPort = ntohs(Addr.sin_port);
        FAccept = std::thread([this] { AcceptLoop(); });
    }
    ~TCannedServer()
    {
        FStop = true;
        ::shutdown(FListen, SHUT_RDWR);
        ::close(FListen);
        FAccept.join();
        for (int s : FSockets)
            ::shutdown(s, SHUT_RDWR);
        for (auto& t : FConnections)
            t.join();
    }
    int Port() const { return FPort; }

private:
    void AcceptLoop()
    {
        while (!FStop) {
            const int s = ::accept(FListen, nullptr, nullptr);
            if (s < 0)
                return;
            const int One = 1;
            ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
            FSockets.push_back(s);
            FConnections.emplace_back([this, s] { Serve(s); });
        }
    }
    void Serve(int s)
    {
        std::string Pending;
        char Buffer[8192];
        for (;;) {
            const ssize_t n = ::recv(s, Buffer, sizeof Buffer, 0);
            if (n <= 0)
                break;
            Pending.append(Buffer, size_t(n));
            size_t End;
            while ((End = Pending.find("\r\n\r\n")) != std::string::npos) {
                Pending.erase(0, End + 4);
                size_t Sent = 0;
                while (Sent < FAnswer.size()) {
                    const ssize_t w = ::send(s, FAnswer.data() + Sent, FAnswer.size() - Sent, MSG_NOSIGNAL);
                    if (w <= 0)
                        return;
                    Sent += size_t(w);
                }
            }
        }
        ::close(s);
    }

    std::string FAnswer;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FAccept;
    std::vector<int> FSockets;
    std::vector<std::thread> FConnections;
};

TCannedServer& Server()
{
    static TCannedServer S;
    return S;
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
    Connexion->ClientDravoBase().SetUri(QStringLiteral("http://127.0.0.1:%1/dravobase").arg(Server().Port()));
    return Connexion;
}

QDateTime Today()
{
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

QUrl BareUrl()
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/dravobase/DravoBaseService/stats_conversations?DateHeure=%2&idAppareils=104")
                    .arg(Server().Port())
                    .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00%3A00%3A00.000")));
}

void RestCall(TDravoConnexion& AConnexion, benchmark::State& AState)
{
    const auto Rows = AConnexion.DravoBaseService().stats_conversations(Today(), 104);
    if (Rows.Count() != KRows)
        AState.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(Rows.data());
}

void BareCall(QNetworkAccessManager& AManager, const QUrl& AUrl)
{
    QNetworkReply* Reply = AManager.get(QNetworkRequest(AUrl));
    QEventLoop Loop;
    QObject::connect(Reply, &QNetworkReply::finished, &Loop, &QEventLoop::quit);
    if (!Reply->isFinished())
        Loop.exec();
    benchmark::DoNotOptimize(Reply->readAll());
    delete Reply;
}

void BM_BareHttp_stats_conversations(benchmark::State& state)
{
    QNetworkAccessManager Manager;
    const QUrl Url = BareUrl();
    for (auto _ : state)
        for (int i = 0; i < KCalls; ++i)
            BareCall(Manager, Url);
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()) * KCalls, benchmark::Counter::kIsRate);
}

void BM_RestClient_stats_conversations(benchmark::State& state)
{
    TQuietLogger Log;
    auto Connexion = MakeConnexion(*Log.Logger);
    for (auto _ : state)
        for (int i = 0; i < KCalls; ++i)
            RestCall(*Connexion, state);
    state.counters["calls/s"] = benchmark::Counter(double(state.iterations()) * KCalls, benchmark::Counter::kIsRate);
}

// Both clients one after the other in the same iteration, timed by wall clock.
template <class F>
double CallsPerSecond(F ACall)
{
    const auto Start = std::chrono::steady_clock::now();
    for (int i = 0; i < KCalls; ++i)
        ACall();
    const std::chrono::duration<double> Elapsed = std::chrono::steady_clock::now() - Start;
    return KCalls / Elapsed.count();
}

void BM_Ratio_RestClient_to_BareHttp(benchmark::State& state)
{
    TQuietLogger Log;
    auto Connexion = MakeConnexion(*Log.Logger);
    QNetworkAccessManager Manager;
    const QUrl Url = BareUrl();
    double Rest = 0;
    double Bare = 0;
    for (auto _ : state) {
        Rest = CallsPerSecond([&] { RestCall(*Connexion, state); });
        Bare = CallsPerSecond([&] { BareCall(Manager, Url); });
    }
    state.counters["rest_calls/s"] = Rest;
    state.counters["bare_calls/s"] = Bare;
    state.counters["ratio"] = Bare > 0 ? Rest / Bare : 0;
}

} // namespace

BENCHMARK(BM_BareHttp_stats_conversations)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestClient_stats_conversations)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio_RestClient_to_BareHttp)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
