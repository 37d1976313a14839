#include "TestServer.h"

#include "JsonText.h"
#include "ServiceError.h"
#include "TileRenderer.h"
#include "WireFormat.h"
#include "WorkerPool.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <httplib.h>

#include <arpa/inet.h>
#include <csignal>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <stdexcept>

#ifndef DRAVO_TESTSERVER_SEED
#define DRAVO_TESTSERVER_SEED ""
#endif

namespace dravo::testserver {

namespace {

const QString KBasePath = QStringLiteral("/dravobase");

int PortOf(const sockaddr_storage& AAddress)
{
    if (AAddress.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(AAddress).sin_port);
    if (AAddress.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(AAddress).sin6_port);
    return -1;
}

// Shuts down the accepted socket of a request (found by its two port numbers
// among the process's descriptors), so that the client sees the connection
// closed without an answer.
bool DropConnection(const httplib::Request& AReq)
{
    DIR* Directory = opendir("/proc/self/fd");
    if (!Directory)
        return false;
    bool Dropped = false;
    while (dirent* Entry = readdir(Directory)) {
        char* End = nullptr;
        const long Fd = std::strtol(Entry->d_name, &End, 10);
        if (End == Entry->d_name || *End != '\0')
            continue;
        sockaddr_storage Local{}, Peer{};
        socklen_t LocalSize = sizeof(Local), PeerSize = sizeof(Peer);
        if (getsockname(static_cast<int>(Fd), reinterpret_cast<sockaddr*>(&Local), &LocalSize) != 0 ||
            getpeername(static_cast<int>(Fd), reinterpret_cast<sockaddr*>(&Peer), &PeerSize) != 0)
            continue;
        if (PortOf(Local) == AReq.local_port && PortOf(Peer) == AReq.remote_port) {
            shutdown(static_cast<int>(Fd), SHUT_RDWR);
            Dropped = true;
            break;
        }
    }
    closedir(Directory);
    return Dropped;
}

bool IsLoopbackAddress(const std::string& AAddress)
{
    in_addr V4{};
    if (inet_pton(AF_INET, AAddress.c_str(), &V4) == 1)
        return (ntohl(V4.s_addr) >> 24) == 127;
    in6_addr V6{};
    if (inet_pton(AF_INET6, AAddress.c_str(), &V6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&V6))
            return true;
        // An IPv4-mapped loopback address (::ffff:127.x.y.z).
        return IN6_IS_ADDR_V4MAPPED(&V6) && V6.s6_addr[12] == 127;
    }
    return false;
}

// The operation or entity set a request under /dravobase is for, or "osm" for
// a tile; nothing for any other path, which faults never hit.
std::optional<QString> FaultTargetOf(const QString& APath)
{
    if (APath.startsWith(QStringLiteral("/osm/")))
        return QStringLiteral("osm");
    if (APath != KBasePath && !APath.startsWith(KBasePath + QLatin1Char('/')))
        return std::nullopt;
    // An entity read by its key ("/dravobase/sdis(30)") belongs to its set.
    QString Set, KeyPart;
    if (APath.startsWith(KBasePath + QLatin1Char('/')) &&
        EntitySets::SplitKeyedPath(APath.mid(KBasePath.size() + 1), Set, KeyPart))
        return Set;
    const QStringList Parts = APath.mid(KBasePath.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return Parts.isEmpty() ? QString() : Parts.last();
}

QByteArray Malformed(const QByteArray& ABody)
{
    // Cut inside the JSON and append what no JSON reader accepts.
    return ABody.left(std::max<qsizetype>(1, ABody.size() / 2)) + "\"}]{,";
}

// The expansion depth asked by header XData-ExpandLevel (0 when absent).
int ExpandLevelOf(const httplib::Request& AReq)
{
    const std::string Header = AReq.get_header_value("XData-ExpandLevel");
    if (Header.empty())
        return 0;
    qint32 Value = 0;
    if (!ParseInt32(QString::fromStdString(Header).trimmed(), Value) || Value < 0)
        throw ServiceError::BadRequest(QStringLiteral("Header XData-ExpandLevel must be a non-negative integer, got '%1'")
                                           .arg(QString::fromStdString(Header)));
    return Value;
}

}  // namespace

TestServer::TestServer(const QString& ASeedFile)
{
    FStore.LoadSeedFile(ASeedFile.isEmpty() ? DefaultSeedFile() : ASeedFile);
}

TestServer::~TestServer()
{
    FTraffic.Stop();
    Stop();
}

QString TestServer::DefaultSeedFile()
{
    const QString Executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const QString Beside = QFileInfo(Executable).absolutePath() + QStringLiteral("/seed.json");
    if (!Executable.isEmpty() && QFileInfo::exists(Beside))
        return Beside;
    return QString::fromUtf8(DRAVO_TESTSERVER_SEED);
}

bool TestServer::IsLoopbackHost(const std::string& AHost)
{
    return AHost == "localhost" || IsLoopbackAddress(AHost);
}

void TestServer::Start(const std::string& AHost, int APort)
{
    if (!IsLoopbackHost(AHost))
        throw std::runtime_error("Refusing to listen on " + AHost +
                                 ": the test server binds only loopback addresses (127.0.0.0/8 or ::1)");
    if (APort < 0 || APort > 65535)
        throw std::runtime_error("Invalid port " + std::to_string(APort));
    if (FServer)
        throw std::runtime_error("The test server is already running");
    // A peer that closes early must not kill the process on the next write.
    std::signal(SIGPIPE, SIG_IGN);

    const std::string Host = AHost == "localhost" ? "127.0.0.1" : AHost;
    auto Server = std::make_unique<httplib::Server>();
    // A worker for every open connection, so that neither idle keep-alive
    // connections nor fault delays keep a request (a test control) waiting.
    Server->new_task_queue = [] { return new WorkerPool(KMinWorkers, KMaxWorkers); };
    auto Handler = [this](const httplib::Request& Req, httplib::Response& Res) { Handle(Req, Res); };
    Server->Get(".*", Handler);
    Server->Post(".*", Handler);
    Server->Put(".*", Handler);
    Server->Patch(".*", Handler);
    Server->Delete(".*", Handler);
    Server->Options(".*", Handler);
    Server->set_keep_alive_timeout(2);
    Server->set_keep_alive_max_count(KKeepAliveRequests);
    // A request without Content-Length or Transfer-Encoding has no body
    // (RFC 9112, 6.3); httplib would wait for a POST's body until the
    // connection closes, so such a request is answered at once here.
    Server->set_pre_routing_handler([this](const httplib::Request& Req, httplib::Response& Res) {
        const bool MayHaveBody = Req.method == "POST" || Req.method == "PUT" || Req.method == "PATCH" ||
                                 Req.method == "DELETE";
        if (!MayHaveBody || Req.has_header("Content-Length") || Req.has_header("Transfer-Encoding"))
            return httplib::Server::HandlerResponse::Unhandled;
        Handle(Req, Res);
        return httplib::Server::HandlerResponse::Handled;
    });
    // What httplib refuses before any handler runs (request line too long,
    // malformed request, unknown method) answers in the JSON error form too.
    Server->set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request& Req, httplib::Response& Res) {
            return Refused(Req, Res) ? httplib::Server::HandlerResponse::Handled
                                     : httplib::Server::HandlerResponse::Unhandled;
        }));
    // An answer's header and body go out in separate writes: without this,
    // Nagle's algorithm holds the body until the client's delayed
    // acknowledgement, some 30 ms per call.
    Server->set_tcp_nodelay(true);
    // A port another program (or another test server) listens on is refused,
    // not shared: httplib's default (SO_REUSEPORT) would let two servers
    // split one port's connections between them.
    Server->set_socket_options([](socket_t ASocket) {
        int Oui = 1;
        ::setsockopt(ASocket, SOL_SOCKET, SO_REUSEADDR, &Oui, sizeof(Oui));
    });

    int Port = APort;
    if (APort == 0)
        Port = Server->bind_to_any_port(Host);
    else if (!Server->bind_to_port(Host, APort))
        Port = -1;
    if (Port <= 0)
        throw std::runtime_error("Cannot bind " + Host + ":" + std::to_string(APort));
    {
        std::lock_guard<std::mutex> Guard(FStopLock);
        FStopping = false;
    }
    FHost = Host;
    FPort = Port;
    FServer = std::move(Server);
    httplib::Server* Raw = FServer.get();
    FListenThread = std::thread([Raw] { Raw->listen_after_bind(); });
    // A stop before the loop runs would be missed and leave Stop waiting for
    // ever: return only once the server is listening.
    for (int i = 0; i < 5000 && !Raw->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TestServer::Stop()
{
    if (!FServer)
        return;
    {
        std::lock_guard<std::mutex> Guard(FStopLock);
        FStopping = true;
    }
    FStopWake.notify_all();
    FServer->stop();
    if (FListenThread.joinable())
        FListenThread.join();
    FServer.reset();
}

bool TestServer::IsRunning() const
{
    return FServer != nullptr;
}

QString TestServer::BaseUrl() const
{
    const QString Host = QString::fromStdString(FHost);
    return QStringLiteral("http://%1:%2").arg(Host.contains(QLatin1Char(':')) ? QLatin1Char('[') + Host + QLatin1Char(']') : Host, QString::number(FPort));
}

void TestServer::Reset()
{
    FStore.Reset();
    FFaults.Clear();
    FLog.Clear();
}

qint32 TestServer::PostMessage(qint32 AIdAppareils, qint32 AIdConversation, const QString& AText, qint32 AReponseA)
{
    return FBase.AddMessage(AIdAppareils, AIdConversation, NowText(), 0, 0, AReponseA, AText, true);
}

void TestServer::SetOnRequest(std::function<void(const RequestLogEntry&)> AHandler)
{
    std::lock_guard<std::mutex> Guard(FHandlerLock);
    FOnRequest = std::move(AHandler);
}

void TestServer::Sleep(int AMilliseconds)
{
    // The waiting worker gives its serving slot to another, so that the test
    // controls and other requests are answered meanwhile.
    const WorkerPool::Parked Parked;
    std::unique_lock<std::mutex> Lock(FStopLock);
    FStopWake.wait_for(Lock, std::chrono::milliseconds(std::clamp(AMilliseconds, 0, Fault::KMaxDelayMs)),
                       [this] { return FStopping; });
}

void TestServer::Handle(const httplib::Request& AReq, httplib::Response& ARes)
{
    RequestLogEntry Entry;
    Entry.Method = QString::fromStdString(AReq.method);
    Entry.Target = QString::fromStdString(AReq.target);
    for (const auto& [Name, Value] : AReq.headers)
        if (Name != "REMOTE_ADDR" && Name != "REMOTE_PORT" && Name != "LOCAL_ADDR" && Name != "LOCAL_PORT")
            Entry.Headers.emplace_back(QString::fromStdString(Name), QString::fromStdString(Value));
    const QString Path = QString::fromStdString(AReq.path);

    std::optional<Fault> Applied;
    if (!Path.startsWith(QStringLiteral("/_test/")))
        if (const auto Target = FaultTargetOf(Path))
            Applied = FFaults.Decide(*Target);
    if (Applied) {
        Entry.Fault = Fault::KindName(Applied->Kind);
        Entry.FaultDelayMs = Applied->DelayMs;
        if (Applied->DelayMs > 0) {
            ++FDelayed;
            Sleep(Applied->DelayMs);
            --FDelayed;
        }
    }

    Answer Out;
    if (Applied && Applied->Kind == FaultKind::Drop) {
        // The body reaches the client only when the connection was not found.
        Out.Status = DropConnection(AReq) ? 0 : 500;
        ARes.status = 500;
        ARes.set_content(ErrorBody(QStringLiteral("InjectedFault"), QStringLiteral("Fault injected by the test server"))
                             .toStdString(),
                         "application/json; charset=utf-8");
    } else if (Applied && Applied->Kind == FaultKind::Refuse) {
        // Refused before any work: nothing of the request is done.
        Out = Answer{Applied->Status,
                     ErrorBody(QStringLiteral("InjectedRefusal"),
                               Applied->Body.isEmpty() ? QStringLiteral("Request refused by the test server")
                                                       : QString::fromUtf8(Applied->Body))};
        ARes.status = Out.Status;
        ARes.set_content(Out.Body.constData(), static_cast<size_t>(Out.Body.size()), Out.ContentType);
    } else {
        try {
            Out = Path.startsWith(QStringLiteral("/_test/")) ? HandleTestControl(AReq, Path) : Route(AReq, Path);
        } catch (const ServiceError& E) {
            Out = Answer{E.Status(), ErrorBody(E.Code(), E.Message())};
        } catch (const std::exception& E) {
            Out = Answer{500, ErrorBody(QStringLiteral("InternalError"), QString::fromUtf8(E.what()))};
        }
        if (Applied && Applied->Kind == FaultKind::Status)
            Out = Answer{Applied->Status, ErrorBody(QStringLiteral("InjectedFault"),
                                                    QStringLiteral("Fault injected by the test server"))};
        if (Applied && Applied->Kind == FaultKind::Answer) {
            // Served, then answered with the body asked for.
            Out.Status = 200;
            Out.Body = Applied->Body;
            Out.ContentType = "application/json; charset=utf-8";
        }
        if (Applied && Applied->Kind == FaultKind::Malformed) {
            Out.Status = 200;
            Out.Body = Malformed(Out.Body);
            Out.ContentType = "application/json; charset=utf-8";
        }
        ARes.status = Out.Status;
        if (Applied && Applied->Kind == FaultKind::Truncated) {
            // Announce the full length, send half of it, then close.
            const std::string Body = Out.Body.toStdString();
            ARes.set_content_provider(Body.size(), Out.ContentType,
                                      [Body](size_t AOffset, size_t, httplib::DataSink& ASink) {
                                          if (AOffset > 0)
                                              return false;
                                          ASink.write(Body.data(), Body.size() / 2);
                                          return true;
                                      });
        } else {
            ARes.set_content(Out.Body.constData(), static_cast<size_t>(Out.Body.size()), Out.ContentType);
        }
    }
    Entry.Status = Out.Status;
    Entry.BodyLength = Out.Body.size();
    Logged(Entry);
}

static_assert(TestServer::KMaxRequestLine == CPPHTTPLIB_REQUEST_URI_MAX_LENGTH);

bool TestServer::Refused(const httplib::Request& AReq, httplib::Response& ARes)
{
    // Every answer of Handle has a body: an empty one is httplib's own refusal.
    if (!ARes.body.empty() || ARes.content_provider_)
        return false;
    static const std::set<std::string> KMethods{"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};
    const bool RequestLineRead = !AReq.target.empty() && (AReq.version == "HTTP/1.1" || AReq.version == "HTTP/1.0");
    QString Code = QStringLiteral("BadRequest");
    QString Message = QStringLiteral("Malformed request: the request line or a header cannot be read");
    if (ARes.status == 414) {
        Code = QStringLiteral("URITooLong");
        Message = QStringLiteral("The request line is longer than %1 characters").arg(KMaxRequestLine);
    } else if (ARes.status == 413) {
        Code = QStringLiteral("PayloadTooLarge");
        Message = QStringLiteral("The request body is too large");
    } else if (RequestLineRead && !KMethods.count(AReq.method)) {
        ARes.status = 501;
        Code = QStringLiteral("NotImplemented");
        Message = QStringLiteral("Method '%1' is not served").arg(QString::fromStdString(AReq.method));
    } else if (ARes.status != 400) {
        Code = QStringLiteral("HttpError");
        Message = QStringLiteral("The request was refused with status %1").arg(ARes.status);
    }
    const QByteArray Body = ErrorBody(Code, Message);
    ARes.set_content(Body.constData(), static_cast<size_t>(Body.size()), "application/json; charset=utf-8");

    RequestLogEntry Entry;
    Entry.Method = QString::fromStdString(AReq.method);
    Entry.Target = QString::fromStdString(AReq.target);
    Entry.Status = ARes.status;
    Entry.BodyLength = Body.size();
    Logged(Entry);
    return true;
}

void TestServer::Logged(const RequestLogEntry& AEntry)
{
    FLog.Add(AEntry);
    std::function<void(const RequestLogEntry&)> OnRequest;
    {
        std::lock_guard<std::mutex> Guard(FHandlerLock);
        OnRequest = FOnRequest;
    }
    if (OnRequest)
        OnRequest(AEntry);
}

TestServer::Answer TestServer::Route(const httplib::Request& AReq, const QString& APath)
{
    const bool IsGet = AReq.method == "GET" || AReq.method == "HEAD";
    if (APath.startsWith(QStringLiteral("/osm/"))) {
        if (!IsGet)
            throw ServiceError(405, QStringLiteral("MethodNotAllowed"), QStringLiteral("Tiles are read with GET"));
        static const QRegularExpression Pattern(QStringLiteral("^/osm/([^/]+)/([^/]+)/([^/]+)$"));
        const auto Match = Pattern.match(APath);
        qint32 Z = 0, X = 0, Y = 0;
        if (!Match.hasMatch() || !ParseInt32(Match.captured(1), Z) || !ParseInt32(Match.captured(2), X) ||
            !ParseInt32(Match.captured(3), Y))
            throw ServiceError::BadRequest(QStringLiteral("A tile path is /osm/z/x/y with three integers, got '%1'").arg(APath));
        if (!TileRenderer::IsValidTile(Z, X, Y))
            throw ServiceError::NotFound(QStringLiteral("No tile %1/%2/%3").arg(QString::number(Z), QString::number(X), QString::number(Y)));
        Answer Out;
        Out.Body = TileRenderer::Render(Z, X, Y);
        Out.ContentType = "image/jpeg";
        if (Out.Body.isEmpty())
            throw ServiceError(500, QStringLiteral("InternalError"), QStringLiteral("JPEG encoding is not available"));
        return Out;
    }
    if (APath != KBasePath && !APath.startsWith(KBasePath + QLatin1Char('/')))
        throw ServiceError::NotFound(QStringLiteral("Nothing at '%1'").arg(APath));
    const bool IsPut = AReq.method == "PUT";
    if (!IsGet && !IsPut)
        throw ServiceError(405, QStringLiteral("MethodNotAllowed"),
                           QStringLiteral("%1 is not served on %2").arg(QString::fromStdString(AReq.method), APath));

    ParamMap Params;
    if (IsPut) {
        // A PUT operation's parameters travel in the query like a GET's; only
        // the query is read (httplib would also take a form-encoded body).
        httplib::Params Query;
        const auto Mark = AReq.target.find('?');
        if (Mark != std::string::npos)
            httplib::detail::parse_query_text(AReq.target.substr(Mark + 1), Query);
        for (const auto& [Name, Value] : Query)
            Params.emplace(QString::fromStdString(Name), QString::fromStdString(Value));  // the first value wins
    } else {
        for (const auto& [Name, Value] : AReq.params)
            Params.emplace(QString::fromStdString(Name), QString::fromStdString(Value));  // the first value wins
    }
    const QStringList Operation = APath.mid(KBasePath.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const bool PutOperation = Operation.size() == 2 && Operation[0] == QLatin1String("DravotoolsService") &&
                              ToolsService::IsPutOperation(Operation[1]);
    if (IsPut != PutOperation)
        throw ServiceError(405, QStringLiteral("MethodNotAllowed"),
                           QStringLiteral("%1 is not served on %2").arg(QString::fromStdString(AReq.method), APath));
    if (PutOperation) {
        FTools.Put(Operation[1], Params);
        return Answer{204, QByteArray()};
    }

    // One entity by its key; the key part runs to the end of the path, since a
    // quoted key may hold a '/'.
    QString KeyedSet, KeyPart;
    if (APath.startsWith(KBasePath + QLatin1Char('/')) &&
        EntitySets::SplitKeyedPath(APath.mid(KBasePath.size() + 1), KeyedSet, KeyPart))
        return Answer{200, FEntities.Read(KeyedSet, KeyPart, ExpandLevelOf(AReq))};
    const QStringList Parts = APath.mid(KBasePath.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (Parts.size() == 1)
        return Answer{200, FEntities.List(Parts[0], Params, ExpandLevelOf(AReq))};
    if (Parts.size() == 2 && Parts[0] == QLatin1String("DravoBaseService"))
        return Answer{200, FBase.Call(Parts[1], Params)};
    if (Parts.size() == 2 && Parts[0] == QLatin1String("DravotoolsService"))
        return Answer{200, FTools.Call(Parts[1], Params)};
    throw ServiceError::NotFound(QStringLiteral("Nothing at '%1'").arg(APath));
}

TestServer::Answer TestServer::HandleTestControl(const httplib::Request& AReq, const QString& APath)
{
    if (!IsLoopbackAddress(AReq.remote_addr))
        throw ServiceError(403, QStringLiteral("Forbidden"), QStringLiteral("Test controls answer loopback clients only"));
    auto RequireMethod = [&](const char* AMethod) {
        if (AReq.method != AMethod)
            throw ServiceError(405, QStringLiteral("MethodNotAllowed"),
                               QStringLiteral("%1 is used with %2").arg(APath, QLatin1String(AMethod)));
    };
    auto BodyObject = [&]() {
        QJsonParseError Error{};
        const QJsonDocument Document = QJsonDocument::fromJson(QByteArray::fromStdString(AReq.body), &Error);
        if (Error.error != QJsonParseError::NoError || !Document.isObject())
            throw ServiceError::BadRequest(QStringLiteral("The body of %1 must be a JSON object").arg(APath));
        return Document.object();
    };
    if (APath == QLatin1String("/_test/log")) {
        RequireMethod("GET");
        return Answer{200, FLog.ToJson()};
    }
    if (APath == QLatin1String("/_test/store")) {
        // The rows of one table as the store holds them, read under the
        // store's lock: what a test compares a client's cache with, apart
        // from the operations the client itself calls.
        RequireMethod("GET");
        if (!AReq.has_param("table"))
            throw ServiceError::BadRequest(QStringLiteral("/_test/store needs the parameter 'table'"));
        const QString Table = QString::fromStdString(AReq.get_param_value("table"));
        const auto& Known = DataStore::KnownTables();
        if (std::none_of(Known.begin(), Known.end(), [&](const auto& AKnown) { return AKnown.first == Table; }))
            throw ServiceError::NotFound(QStringLiteral("No table '%1' in the store").arg(Table));
        return Answer{200, ValueBody(QJsonDocument(FStore.Table(Table)).toJson(QJsonDocument::Compact))};
    }
    if (APath == QLatin1String("/_test/reset")) {
        RequireMethod("POST");
        Reset();
        return Answer{200, ValueBody("true")};
    }
    if (APath == QLatin1String("/_test/message")) {
        RequireMethod("POST");
        const QJsonObject Body = BodyObject();
        auto Integer = [&](const char* AName, bool ARequired) {
            const QJsonValue V = Body.value(QLatin1String(AName));
            if (V.isUndefined() && !ARequired)
                return 0;
            if (!V.isDouble() || V.toDouble() != static_cast<double>(V.toInt()))
                throw ServiceError::BadRequest(QStringLiteral("Member '%1' must be an integer").arg(QLatin1String(AName)));
            return V.toInt();
        };
        const qint32 Device = Integer("idappareils", true);
        const qint32 Conversation = Integer("idconversation", true);
        const qint32 Answered = Integer("reponsea", false);
        if (!Body.value(QStringLiteral("message")).isString())
            throw ServiceError::BadRequest(QStringLiteral("Member 'message' must be a text"));
        const qint32 Id = PostMessage(Device, Conversation, Body.value(QStringLiteral("message")).toString(), Answered);
        return Answer{200, ValueBody(JsonValueText(Id))};
    }
    if (APath == QLatin1String("/_test/fault")) {
        RequireMethod("POST");
        const QJsonObject Body = BodyObject();
        if (Body.value(QStringLiteral("clear")).toBool()) {
            FFaults.Clear();
            return Answer{200, ValueBody("true")};
        }
        FFaults.Add(Fault::FromJson(Body));
        return Answer{200, ValueBody("true")};
    }
    throw ServiceError::NotFound(QStringLiteral("No test control at '%1'").arg(APath));
}

}  // namespace dravo::testserver
