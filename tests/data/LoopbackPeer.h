// A raw HTTP peer on a free loopback port, for answers the test application
// server never gives: huge, endless or badly encoded ones. It accepts one
// connection after the other, reads each request's header and hands the
// connection to a script that writes whatever answer it likes, then waits for
// the client to close.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

class TLoopbackPeer {
public:
    class TConnection {
    public:
        // Writes AData; false once the client has gone or the peer is stopping.
        bool Send(std::string_view AData)
        {
            while (!AData.empty()) {
                if (FPeer.FStop)
                    return false;
                pollfd p{FSocket, POLLOUT, 0};
                if (::poll(&p, 1, 50) <= 0)
                    continue;
                const ssize_t n = ::send(FSocket, AData.data(), AData.size(), MSG_NOSIGNAL);
                if (n <= 0)
                    return false;
                FPeer.FBytesSent += n;
                AData.remove_prefix(size_t(n));
            }
            return true;
        }
        // Waits AMs milliseconds; false when the peer is stopping meanwhile.
        bool Pause(int AMs)
        {
            const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(AMs);
            while (std::chrono::steady_clock::now() < End) {
                if (FPeer.FStop)
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return !FPeer.FStop;
        }
        // The request line and headers.
        const std::string& Request() const { return FRequest; }

    private:
        friend class TLoopbackPeer;
        TConnection(TLoopbackPeer& APeer, int ASocket) : FPeer(APeer), FSocket(ASocket) {}
        TLoopbackPeer& FPeer;
        int FSocket;
        std::string FRequest;
    };
    using TScript = std::function<void(TConnection&)>;

    explicit TLoopbackPeer(TScript AScript) : FScript(std::move(AScript))
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t Size = sizeof(Address);
        if (::bind(FSocket, reinterpret_cast<sockaddr*>(&Address), Size) != 0 || ::listen(FSocket, 4) != 0
            || ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&Address), &Size) != 0)
            return;
        FPort = ntohs(Address.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~TLoopbackPeer()
    {
        FStop = true;
        ::shutdown(FSocket, SHUT_RDWR);
        if (FThread.joinable())
            FThread.join();
        ::close(FSocket);
    }
    TLoopbackPeer(const TLoopbackPeer&) = delete;
    TLoopbackPeer& operator=(const TLoopbackPeer&) = delete;

    int Port() const { return FPort; }
    QString BaseUri() const { return QStringLiteral("http://127.0.0.1:%1/dravobase").arg(FPort); }
    // Bytes written to clients so far.
    qint64 BytesSent() const { return FBytesSent; }
    // Connections whose script has ended.
    int Served() const { return FServed; }

private:
    void Serve()
    {
        while (!FStop) {
            const int Client = ::accept(FSocket, nullptr, nullptr);
            if (Client < 0)
                return;
            TConnection Connection(*this, Client);
            char Buffer[4096];
            while (Connection.FRequest.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(Client, Buffer, sizeof(Buffer), 0);
                if (n <= 0)
                    break;
                Connection.FRequest.append(Buffer, size_t(n));
            }
            FScript(Connection);
            ++FServed;
            // Wait for the client to close (it reads to the end, or aborts).
            ::shutdown(Client, SHUT_WR);
            while (!FStop) {
                pollfd p{Client, POLLIN, 0};
                if (::poll(&p, 1, 50) > 0 && ::recv(Client, Buffer, sizeof(Buffer), 0) <= 0)
                    break;
            }
            ::close(Client);
        }
    }

    TScript FScript;
    int FSocket = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<qint64> FBytesSent{0};
    std::atomic<int> FServed{0};
    std::thread FThread;
};
