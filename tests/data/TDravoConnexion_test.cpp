// The server connection: base address switches, the shared and private
// connections, the request log and the traffic counters.
#include "ServerLinkFixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

namespace {

// One command line, the base address it must produce, and whether a warning is expected.
struct SwitchCase {
    QStringList Arguments;
    QString Address;
    bool Warning;
};

TEST(DravoConnexionSwitchesTest, TheBaseAddressFollowsLocalAndIp)
{
    // The address used when no switch applies.
    const QString Builtin = QStringLiteral("http://localhost:9000/dravobase");
    // With local the host comes from ServeurLocal, while the port and path stay the same.
    const QString Local = QStringLiteral("http://") + TDravoConnexion::ServeurLocal() + QStringLiteral(":9000/dravobase");
    const QString Ip = QStringLiteral("http://10.1.2.3:9000/dravobase");
    // Switches start with - or / and ignore case, and a bare word such as local is not a switch.
    // The ip value may be the next argument, attached to the switch, or placed after a colon. ip
    // wins over local in either order.
    const std::vector<SwitchCase> Cases = {
        {{}, Builtin, false},
        {{"-log", "3"}, Builtin, false},
        {{"-local"}, Local, false},
        {{"/LOCAL"}, Local, false},
        {{"local"}, Builtin, false},
        {{"-ip", "10.1.2.3"}, Ip, false},
        {{"/IP:10.1.2.3"}, Ip, false},
        {{"-ip10.1.2.3"}, Ip, false},
        {{"-local", "-ip", "10.1.2.3"}, Ip, false},
        {{"-ip", "10.1.2.3", "/local"}, Ip, false},
        // A switch "ip" without its value is ignored.
        {{"-ip", "-local"}, Local, true},
        {{"-ip", "/x"}, Builtin, true},
        {{"-ip"}, Builtin, true},
    };
    for (const SwitchCase& c : Cases) {
        SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString());
        QString Warning;
        // Compared as std::string so that a failure prints both addresses.
        EXPECT_EQ(TDravoConnexion::AdresseDeBase(c.Arguments, &Warning).toStdString(), c.Address.toStdString());
        // Warning is filled only when an ip switch has no value or is followed by another switch.
        EXPECT_EQ(!Warning.isEmpty(), c.Warning);
    }
}

TEST(DravoConnexionSharedTest, TheSharedConnectionIsMadeOnceWithEntities)
{
    // The shared connection comes with Entities ownership even though this first call asks for
    // None, and the later call gets the same object.
    const auto Shared = GetConnexion(TInstanceOwnership::None, false);
    ASSERT_NE(Shared, nullptr);
    EXPECT_EQ(Shared->ClientDravoBase().ReturnedInstancesOwnership(), TInstanceOwnership::Entities);
    EXPECT_EQ(Shared->ClientDravoBase().Uri(), QStringLiteral("http://localhost:9000/dravobase"));
    EXPECT_EQ(GetConnexion(TInstanceOwnership::Entities, false), Shared);

    // true asks for a private connection, which is a new object and keeps the ownership requested.
    const auto Private = GetConnexion(TInstanceOwnership::None, true);
    EXPECT_NE(Private, Shared);
    EXPECT_EQ(Private->ClientDravoBase().ReturnedInstancesOwnership(), TInstanceOwnership::None);

    // After the release, the next request makes a new shared connection. Shared still holds the
    // old one, so the two pointers differ.
    LibereConnexionPartagee();
    const auto Again = GetConnexion(TInstanceOwnership::Entities, false);
    EXPECT_NE(Again, Shared);
    // Released again so that later tests start without a shared connection.
    LibereConnexionPartagee();
}

// Run in a child process of this test program: takes the shared connection
// and, once main has returned, tells by its exit code whether it was freed.
std::weak_ptr<TDravoConnexion> GSharedSeen;

// Skipped in normal runs; only the parent test starts it, with the environment variable set.
TEST(DravoConnexionSharedTest, ChildTakesTheSharedConnection)
{
    if (qEnvironmentVariableIsEmpty("DRAVO_SHUTDOWN_CHILD"))
        GTEST_SKIP() << "runs as the child of TheSharedConnectionIsFreedAtShutdown";
    // Only a weak pointer is kept, so the test itself does not keep the connection alive.
    GSharedSeen = GetConnexion(TInstanceOwnership::Entities, false);
    // The handler runs during process exit, and _Exit ends the process there with 0 if the
    // connection was freed or 3 if not, in place of the test program's own exit code.
    std::atexit([] { std::_Exit(GSharedSeen.expired() ? 0 : 3); });
}

TEST(DravoConnexionSharedTest, TheSharedConnectionIsFreedAtShutdown)
{
    QProcess Child;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("DRAVO_SHUTDOWN_CHILD"), QStringLiteral("1"));
    Child.setProcessEnvironment(Env);
    // Runs this same test program, limited to the child test.
    Child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=DravoConnexionSharedTest.ChildTakesTheSharedConnection")});
    ASSERT_TRUE(Child.waitForFinished(60000));
    EXPECT_EQ(Child.exitStatus(), QProcess::NormalExit);
    // The child's output is shown when the exit code is not 0.
    EXPECT_EQ(Child.exitCode(), 0) << Child.readAll().toStdString();
}

TEST(DravoConnexionCountersTest, CountersAreExactBetweenThreadsAndStopAtTheMaximum)
{
    RemetTotauxAZero();
    std::vector<std::thread> Threads;
    // 8 threads of 10000 additions each give 80000 received and 160000 sent if no addition is
    // lost.
    for (int t = 0; t < 8; ++t)
        Threads.emplace_back([] {
            for (int i = 0; i < 10000; ++i) {
                AjouteTotalRecu(1);
                AjouteTotalEnvoye(2);
            }
        });
    for (auto& t : Threads)
        t.join();
    EXPECT_EQ(TotalRecu(), 80000);
    EXPECT_EQ(TotalEnvoye(), 160000);
    // Adding past the largest qint32 leaves the total at that maximum instead of wrapping to a
    // negative value.
    AjouteTotalRecu(std::numeric_limits<qint32>::max());
    AjouteTotalRecu(5);
    EXPECT_EQ(TotalRecu(), std::numeric_limits<qint32>::max());
    RemetTotauxAZero();
    EXPECT_EQ(TotalRecu(), 0);
    EXPECT_EQ(TotalEnvoye(), 0);
}

class DravoConnexionTest : public ServerLinkFixture {
protected:
    // Sums the body bytes of all answers the test server logged, for comparison with TotalRecu.
    qint64 LoggedAnswerBytes() const
    {
        qint64 Sum = 0;
        for (const auto& e : Server->Log())
            Sum += e.BodyLength;
        return Sum;
    }
};

TEST_F(DravoConnexionTest, EachRequestIsLoggedTwiceAndCounted)
{
    RemetTotauxAZero();
    Connexion->DravoBaseService().stats_conversations(QDateTime(), 104);
    const auto Log = Server->Log();
    ASSERT_EQ(Log.size(), 1u);
    // The server logs the path under /dravobase. Dropping that prefix and putting BaseUri in front
    // rebuilds the full address that the client logs.
    const QString Line = QStringLiteral("GET ") + BaseUri() + Log[0].Target.mid(QStringLiteral("/dravobase").size());
    const QString Value = QStringLiteral("application/json; charset=utf-8 %1").arg(Log[0].BodyLength);
    const QStringList Lines = LiveLines().filter(Line);
    ASSERT_EQ(Lines.size(), 2) << LiveLines().join(QLatin1Char('\n')).toStdString();
    // Before sending: the method and the address alone; on the answer: the
    // same message with the content type and length as its value.
    EXPECT_TRUE(Lines[0].endsWith(Line)) << Lines[0].toStdString();
    EXPECT_TRUE(Lines[1].endsWith(Line + QStringLiteral(" = ") + Value)) << Lines[1].toStdString();
    // The received bytes equal the body length of the one answer.
    EXPECT_EQ(TotalRecu(), Log[0].BodyLength);
    EXPECT_EQ(TotalEnvoye(), 0) << "a GET has no body";

    // A PUT operation carries its parameter in the query: no body either.
    RemetTotauxAZero();
    // With the counters and the log cleared, this request is the only one counted.
    Server->ClearLog();
    Connexion->DravoToolService().EffacePosition(5);
    EXPECT_EQ(TotalEnvoye(), 0);

    // A request with a body counts it, and a rejected answer is still received.
    THttpRequest Request;
    Request.Method = QByteArrayLiteral("POST");
    Request.Uri = QUrl(BaseUri() + QStringLiteral("/DravoBaseService/pelicandromes"));
    Request.Body = QByteArrayLiteral(R"({"idPositions":5})");
    // The server rejects the POST with 405, yet its body was sent and counted, and the answer's
    // bytes were received and counted.
    EXPECT_EQ(Connexion->ClientDravoBase().HttpClient().Send(Request).StatusCode, 405);
    EXPECT_EQ(TotalEnvoye(), Request.Body.size());
    EXPECT_EQ(TotalRecu(), LoggedAnswerBytes());
}

// A loopback peer that answers one request with a chunked body, so that the
// answer announces no length.
class TChunkedPeer {
public:
    // Binding to port 0 lets the system choose a free loopback port, which getsockname reads back.
    // On any failure FPort stays 0 and no thread starts.
    explicit TChunkedPeer(std::string ABody) : FBody(std::move(ABody))
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t Size = sizeof(Address);
        if (::bind(FSocket, reinterpret_cast<sockaddr*>(&Address), Size) != 0 || ::listen(FSocket, 1) != 0
            || ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&Address), &Size) != 0)
            return;
        FPort = ntohs(Address.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    // shutdown wakes a Serve still blocked in accept, so the join cannot hang when no request
    // came.
    ~TChunkedPeer()
    {
        ::shutdown(FSocket, SHUT_RDWR);
        ::close(FSocket);
        if (FThread.joinable())
            FThread.join();
    }
    int Port() const { return FPort; }

private:
    void Serve()
    {
        const int Client = ::accept(FSocket, nullptr, nullptr);
        if (Client < 0)
            return;
        std::string Request;
        char Buffer[1024];
        // Reads only the request headers, up to the blank line; a closed or failed socket ends the
        // loop.
        while (Request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(Client, Buffer, sizeof(Buffer), 0);
            if (n <= 0)
                break;
            Request.append(Buffer, size_t(n));
        }
        char Size[16];
        // The chunk size is written in hexadecimal, so the 12-byte body of the test gives c. A
        // final chunk of size 0 ends the body.
        std::snprintf(Size, sizeof(Size), "%zx", FBody.size());
        const std::string Answer = std::string("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                               "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n")
                                   + Size + "\r\n" + FBody + "\r\n0\r\n\r\n";
        (void)::send(Client, Answer.data(), Answer.size(), MSG_NOSIGNAL);
        ::shutdown(Client, SHUT_WR);
        // After shutting its write side, the peer waits for the client to close before closing, so
        // closing a socket with unread input does not cut off the answer.
        while (::recv(Client, Buffer, sizeof(Buffer), 0) > 0) {
        }
        ::close(Client);
    }

    std::string FBody;
    int FSocket = -1;
    int FPort = 0;
    std::thread FThread;
};

TEST_F(DravoConnexionTest, AnAnswerWithoutAnnouncedLengthCountsItsReceivedBytes)
{
    // The peer answers with chunked encoding, so the length is known only from the bytes received,
    // 12 here.
    const std::string Body = R"({"value":[]})";
    TChunkedPeer Peer(Body);
    ASSERT_NE(Peer.Port(), 0);
    auto Own = NewConnexion();
    // A separate connection pointed at the peer instead of at the fixture's server.
    Own->ClientDravoBase().SetUri(QStringLiteral("http://127.0.0.1:%1/dravobase").arg(Peer.Port()));
    RemetTotauxAZero();
    EXPECT_EQ(Own->DravoBaseService().pelicandromes().Count(), 0);
    EXPECT_EQ(TotalRecu(), qint32(Body.size()));
    const QString Line = QStringLiteral("GET http://127.0.0.1:%1/dravobase/DravoBaseService/pelicandromes").arg(Peer.Port());
    const QStringList Lines = LiveLines().filter(Line);
    ASSERT_EQ(Lines.size(), 2) << LiveLines().join(QLatin1Char('\n')).toStdString();
    // The answer entry shows the content type as the peer sent it and the number of bytes actually
    // received.
    EXPECT_TRUE(Lines[1].endsWith(Line + QStringLiteral(" = application/json %1").arg(Body.size())))
        << Lines[1].toStdString();
}

TEST_F(DravoConnexionTest, PrivateConnectionsOnSeveralThreadsAddUpExactly)
{
    RemetTotauxAZero();
    std::vector<std::thread> Threads;
    std::atomic<int> Failures{0};
    // 6 threads of 5 requests give the 30 logged requests, and each answer is expected to hold 2
    // items.
    for (int t = 0; t < 6; ++t)
        Threads.emplace_back([this, &Failures] {
            try {
                auto Own = NewConnexion();
                for (int i = 0; i < 5; ++i)
                    if (Own->DravoBaseService().stats_conversations(QDateTime(), 104).Count() != 2)
                        ++Failures;
            } catch (const std::exception&) {
                ++Failures;
            }
        });
    for (auto& t : Threads)
        t.join();
    EXPECT_EQ(Failures, 0);
    EXPECT_EQ(Server->Log().size(), 30u);
    EXPECT_EQ(TotalRecu(), LoggedAnswerBytes());
}

TEST_F(DravoConnexionTest, AConnectionMadeOnOneThreadServesAnother)
{
    // The fixture connection is used on the main thread, then on a worker thread, then on the main
    // thread again.
    EXPECT_EQ(Connexion->DravoBaseService().pelicandromes().Count(), 4);
    int Count = 0;
    std::thread Worker([&] { Count = Connexion->DravoBaseService().pelicandromes().Count(); });
    // join orders the worker's write to Count before the check.
    Worker.join();
    EXPECT_EQ(Count, 4);
    EXPECT_EQ(Connexion->DravoBaseService().pelicandromes().Count(), 4);
}

} // namespace
