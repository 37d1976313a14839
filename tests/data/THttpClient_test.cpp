// The HTTP exchange under a hostile or slow peer: answers past the size
// limit, a time-out that bounds headers and body alike, bodies that do not
// decode, and calls on the UI thread that let nothing else run there.
#include "LoopbackPeer.h"
#include "TestSupport.h"
#include "ServerLinkFixture.h"
#include "TRunThreadPool.h"
#include "XDataExceptions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>

using dravo::testserver::Fault;
using dravo::testserver::FaultKind;

namespace {

std::string Header(const std::string& AStatusAndHeaders)
{
    return "HTTP/1.1 " + AStatusAndHeaders + "Connection: close\r\n\r\n";
}

// Writes AChunk again and again, every APauseMs, until the client goes.
void Repeat(TLoopbackPeer::TConnection& AConnection, const std::string& AChunk, int APauseMs, qint64 AMaxBytes)
{
    for (qint64 Sent = 0; Sent < AMaxBytes; Sent += qint64(AChunk.size()))
        if (!AConnection.Send(AChunk) || (APauseMs > 0 && !AConnection.Pause(APauseMs)))
            return;
}

std::string HttpChunk(const std::string& AData)
{
    char Size[20];
    std::snprintf(Size, sizeof(Size), "%zx\r\n", AData.size());
    return Size + AData + "\r\n";
}

class HttpClientTest : public ServerLinkFixture {
protected:
    // A private connection (5 s time-out, hooks, counters) to APeer.
    std::unique_ptr<TDravoConnexion> ConnexionTo(const TLoopbackPeer& APeer)
    {
        auto c = NewConnexion();
        c->ClientDravoBase().SetUri(APeer.BaseUri());
        return c;
    }
};

struct PeerCase {
    const char* Name;
    TLoopbackPeer::TScript Script;
};

struct OversizeCase {
    const char* Name;
    TLoopbackPeer::TScript Script;
    bool Announced;  // refused on the header alone
};

TEST_F(HttpClientTest, AnAnswerPastTheLimitIsRefusedAtOnceAndNeverHeld)
{
    constexpr qint64 Limit = THttpClient::KMaxAnswerBytes;
    const std::string MiB(1024 * 1024, ' ');
    const OversizeCase Cases[] = {
        {"announces 4 GiB and trickles it",
         [](TLoopbackPeer::TConnection& C) {
             if (C.Send(Header("200 OK\r\nContent-Type: application/json\r\nContent-Length: 4294967296\r\n")))
                 Repeat(C, std::string(1024, ' '), 20, qint64(1) << 32);
         },
         true},
        {"announces one byte past the limit",
         [](TLoopbackPeer::TConnection& C) {
             C.Send(Header("200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(Limit + 1)
                           + "\r\n"));
             C.Pause(3000);
         },
         true},
        {"announces nothing and floods",
         [&MiB](TLoopbackPeer::TConnection& C) {
             if (C.Send(Header("200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n")))
                 Repeat(C, HttpChunk(MiB), 0, 4 * Limit);
         },
         false},
    };
    for (const OversizeCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        TLoopbackPeer Peer(c.Script);
        ASSERT_NE(Peer.Port(), 0);
        auto Own = ConnexionTo(Peer);
        // A slow machine (sanitizers) must not turn the flood into a time-out.
        THttpClient& Http = Own->ClientDravoBase().HttpClient();
        Http.OnSendingRequest = [Hook = Http.OnSendingRequest](THttpRequest& ARequest) {
            Hook(ARequest);
            ARequest.Timeout = 60000 * KLenteurSanitizer;
        };
        RemetTotauxAZero();
        QElapsedTimer Clock;
        Clock.start();
        try {
            Own->DravoBaseService().pelicandromes();
            FAIL() << "no error";
        } catch (const EXDataAnswerTooLargeException& E) {
            EXPECT_EQ(E.Limit(), Limit);
            EXPECT_TRUE(E.Message().contains(QString::number(Limit))) << E.Message().toStdString();
            EXPECT_TRUE(E.Message().contains(Peer.BaseUri())) << E.Message().toStdString();
        } catch (const Exception& E) {
            FAIL() << E.ClassName().toStdString() << ": " << E.Message().toStdString();
        }
        if (c.Announced) {
            EXPECT_LT(Clock.elapsed(), 3000) << "refused on the header";
        }
        // Cut off, not read to the end: little more than the limit went out
        // (what the sockets buffer on the way).
        EXPECT_LT(Peer.BytesSent(), Limit + Limit / 2);
        EXPECT_EQ(TotalRecu(), 0) << "a refused answer is not received";
    }
}

TEST_F(HttpClientTest, TheTimeOutBoundsHeadersAndBodyAlike)
{
    const PeerCase Cases[] = {
        {"no header ever",
         [](TLoopbackPeer::TConnection& C) { C.Pause(5000); }},
        {"a body trickling under its length",
         [](TLoopbackPeer::TConnection& C) {
             if (C.Send(Header("200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n")))
                 Repeat(C, " ", 50, 100000);
         }},
        {"chunks without end",
         [](TLoopbackPeer::TConnection& C) {
             if (C.Send(Header("200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n")))
                 Repeat(C, HttpChunk(" "), 50, 100000);
         }},
    };
    constexpr int Timeout = 800;
    for (const PeerCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        TLoopbackPeer Peer(c.Script);
        TXDataClient Client;
        Client.SetUri(Peer.BaseUri());
        Client.HttpClient().OnSendingRequest = [](THttpRequest& ARequest) { ARequest.Timeout = Timeout; };
        bool Answered = false;
        Client.HttpClient().OnResponseReceived = [&Answered](const THttpRequest&, const THttpResponse&) { Answered = true; };
        const auto Proxy = Client.Service<IDravoBaseService>();
        QElapsedTimer Clock;
        Clock.start();
        EXPECT_THROW(Proxy->pelicandromes(), EXDataTimeoutException);
        EXPECT_GE(Clock.elapsed(), Timeout - 20);
        EXPECT_LT(Clock.elapsed(), Timeout + 400);
        EXPECT_FALSE(Answered);
    }
}

struct EncodingCase {
    const char* Name;
    QByteArray Encoding;
    QByteArray Body;
    bool Decodes;
};

TEST_F(HttpClientTest, ABodyThatDoesNotDecodeIsAnUnreadableAnswerNotALinkFailure)
{
    // zlib data as the "deflate" content coding carries it.
    const QByteArray Deflated = qCompress(QByteArrayLiteral(R"({"value":[]})")).mid(4);
    // 24 MiB of zeros in a few kilobytes.
    const QByteArray Bomb = qCompress(QByteArray(24 * 1024 * 1024, '\0'), 9).mid(4);
    const EncodingCase Cases[] = {
        {"gzip that is not gzip", "gzip", QByteArrayLiteral("this is not gzip at all, not even close"), false},
        {"deflate that is not deflate", "deflate", QByteArrayLiteral("\x78\x9c garbage garbage garbage"), false},
        {"a compressed bomb", "deflate", Bomb, false},
        {"deflate that decodes", "deflate", Deflated, true},
    };
    using TCall = std::function<void(TDravoConnexion&)>;
    const std::pair<const char*, TCall> Calls[] = {
        {"list", [](TDravoConnexion& c) { EXPECT_EQ(c.DravoBaseService().pelicandromes().Count(), 0); }},
        {"no result (PUT)", [](TDravoConnexion& c) { c.DravoToolService().EffacePosition(5); }},
    };
    for (const EncodingCase& e : Cases)
        for (const auto& [CallName, Call] : Calls) {
            SCOPED_TRACE(std::string(e.Name) + ", " + CallName);
            const std::string Answer = Header("200 OK\r\nContent-Type: application/json\r\nContent-Encoding: "
                                              + e.Encoding.toStdString() + "\r\nContent-Length: "
                                              + std::to_string(e.Body.size()) + "\r\n")
                                       + e.Body.toStdString();
            TLoopbackPeer Peer([&Answer](TLoopbackPeer::TConnection& C) { C.Send(Answer); });
            auto Own = ConnexionTo(Peer);
            try {
                Call(*Own);
                EXPECT_TRUE(e.Decodes) << "taken as an answer";
            } catch (const EXDataTimeoutException& E) {
                ADD_FAILURE() << "reported as a time-out: " << E.Message().toStdString();
            } catch (const EXDataHttpException& E) {
                EXPECT_FALSE(e.Decodes) << E.Message().toStdString();
                EXPECT_TRUE(E.Message().contains(Peer.BaseUri())) << E.Message().toStdString();
                // The server answered: what it sent is at fault, not the link.
                EXPECT_EQ(E.ClassName(), "EXDataAnswerUnreadableException");
                EXPECT_EQ(TexteOperateur(E),
                          QStringLiteral("La réponse du serveur n'a pas pu être décodée ; le détail est dans le journal."));
            } catch (const Exception& E) {
                ADD_FAILURE() << E.ClassName().toStdString() << ": " << E.Message().toStdString();
            }
        }
}

TEST_F(HttpClientTest, ACallOnTheUiThreadLetsNothingElseRunThere)
{
    ASSERT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    Fault F;
    F.Operation = QStringLiteral("pelicandromes");
    F.Kind = FaultKind::Delay;
    F.DelayMs = 500;
    F.Count = 1;
    Server->AddFault(F);

    bool TimerRan = false;
    bool QueuedRan = false;
    std::atomic<bool> HandOverRan{false};
    QTimer::singleShot(0, [&TimerRan] { TimerRan = true; });
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&QueuedRan] { QueuedRan = true; }, Qt::QueuedConnection);
    // A worker hands work over to the UI thread and blocks until it has run:
    // the call must still end.
    std::thread Worker([&HandOverRan] { ThreadSynchronize(QStringLiteral("test"), [&HandOverRan] { HandOverRan = true; }); });

    EXPECT_EQ(Connexion->DravoBaseService().pelicandromes().Count(), 4);
    EXPECT_FALSE(TimerRan);
    EXPECT_FALSE(QueuedRan);
    EXPECT_FALSE(HandOverRan);

    QElapsedTimer Clock;
    Clock.start();
    while (!(TimerRan && QueuedRan && HandOverRan) && Clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    Worker.join();
    EXPECT_TRUE(TimerRan && QueuedRan && HandOverRan) << "they run once the call is over";
}

} // namespace
