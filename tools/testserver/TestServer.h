// The loopback test application server: the REST/JSON peer of the client
// (entity sets and the two service contracts under "/dravobase", map tiles
// under "/osm"), with test controls under "/_test" and the same controls as
// C++ calls for in-process tests. It binds only 127.0.0.0/8 or ::1.
#pragma once
#include "BaseService.h"
#include "DataStore.h"
#include "EntitySets.h"
#include "FaultInjector.h"
#include "RequestLog.h"
#include "ToolsService.h"
#include "TrafficGenerator.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace dravo::testserver {

class TestServer
{
public:
    // Serving threads: this many wait for connections; more start while every
    // one is busy, up to KMaxWorkers busy at once (a worker waiting in a fault
    // delay does not count).
    static constexpr size_t KMinWorkers = 8;
    static constexpr size_t KMaxWorkers = 256;
    // Requests answered on one keep-alive connection before it is closed.
    static constexpr size_t KKeepAliveRequests = 1000;
    // The longest request line read (httplib's limit); longer ones answer 414.
    static constexpr int KMaxRequestLine = 8192;

    // Loads ASeedFile (the demo seed when empty). Throws std::runtime_error for
    // a seed that cannot be read or is invalid.
    explicit TestServer(const QString& ASeedFile = QString());
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // The demo seed: "seed.json" beside the executable, else the one of the
    // source tree this program was built from.
    static QString DefaultSeedFile();

    // Whether AHost is a loopback address (127.0.0.0/8, ::1 or "localhost").
    static bool IsLoopbackHost(const std::string& AHost);

    // Binds AHost:APort (APort 0: any free port) and serves on a thread pool.
    // Throws std::runtime_error for a non-loopback host (nothing is bound) or
    // when the address cannot be bound.
    void Start(const std::string& AHost = "127.0.0.1", int APort = 0);
    // Stops serving and waits for the serving threads; delayed answers end early.
    void Stop();
    bool IsRunning() const;

    const std::string& Host() const { return FHost; }
    int Port() const { return FPort; }
    // "http://HOST:PORT" (IPv6 hosts in brackets).
    QString BaseUrl() const;

    DataStore& Store() { return FStore; }
    BaseService& Base() { return FBase; }

    // Store back to the seed; faults and request log cleared.
    void Reset();

    std::vector<RequestLogEntry> Log() const { return FLog.Entries(); }
    void ClearLog() { FLog.Clear(); }

    void AddFault(const Fault& AFault) { FFaults.Add(AFault); }
    void ClearFaults() { FFaults.Clear(); }
    // Requests held in a fault's delay right now (arrived, not yet answered):
    // lets a test order what the client sees without guessing at timings.
    int Delayed() const { return FDelayed.load(); }

    // Posts a message as device AIdAppareils into a conversation (the device
    // joins it if needed) dated now; returns the message id.
    qint32 PostMessage(qint32 AIdAppareils, qint32 AIdConversation, const QString& AText, qint32 AReponseA = 0);

    // Another device posts a message every APeriodSeconds until StopTraffic.
    void StartTraffic(int APeriodSeconds) { FTraffic.Start(APeriodSeconds); }
    void StopTraffic() { FTraffic.Stop(); }

    // Called after each request (from the serving threads).
    void SetOnRequest(std::function<void(const RequestLogEntry&)> AHandler);

private:
    struct Answer
    {
        int Status = 200;
        QByteArray Body;
        std::string ContentType = "application/json; charset=utf-8";
    };

    void Handle(const httplib::Request& AReq, httplib::Response& ARes);
    // The error handler: gives httplib's own refusals the JSON error form;
    // false for an answer of the server's own, left as it is.
    bool Refused(const httplib::Request& AReq, httplib::Response& ARes);
    // Keeps AEntry in the log and passes it to the request handler.
    void Logged(const RequestLogEntry& AEntry);
    Answer Route(const httplib::Request& AReq, const QString& APath);
    Answer HandleTestControl(const httplib::Request& AReq, const QString& APath);
    void Sleep(int AMilliseconds);

    DataStore FStore;
    EntitySets FEntities{FStore};
    BaseService FBase{FStore};
    ToolsService FTools{FStore};
    FaultInjector FFaults;
    RequestLog FLog;
    TrafficGenerator FTraffic{FBase};

    std::unique_ptr<httplib::Server> FServer;
    std::thread FListenThread;
    std::string FHost;
    int FPort = 0;

    std::atomic<int> FDelayed{0};

    std::mutex FStopLock;
    std::condition_variable FStopWake;
    bool FStopping = false;

    std::mutex FHandlerLock;
    std::function<void(const RequestLogEntry&)> FOnRequest;
};

}  // namespace dravo::testserver
