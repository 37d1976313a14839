// What the HTTP layer refuses before any operation runs (a request line too
// long, a malformed request, an unknown method) answers in the server's JSON
// error form; a request without a body is answered at once.
#include "ODataFilter.h"
#include "ServerFixture.h"

#include <QUrl>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

using HttpLayer = ServerFixture;

namespace {

struct RawAnswer
{
    int Status = 0;
    std::string Head;
    std::string Body;
    QJsonObject Error() const
    {
        return QJsonDocument::fromJson(QByteArray::fromStdString(Body)).object().value("error").toObject();
    }
};

// Sends ARequest as it is on a new connection and reads one answer (its body
// by Content-Length), waiting at most 3 s in all.
RawAnswer Exchange(int APort, const std::string& ARequest)
{
    RawAnswer Answer;
    const int Fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(static_cast<uint16_t>(APort));
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0) {
        close(Fd);
        return Answer;
    }
    for (size_t Sent = 0; Sent < ARequest.size();) {
        const ssize_t N = send(Fd, ARequest.data() + Sent, ARequest.size() - Sent, MSG_NOSIGNAL);
        if (N <= 0)
            break;
        Sent += static_cast<size_t>(N);
    }
    std::string Data;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    size_t Expected = std::string::npos;
    while (std::chrono::steady_clock::now() < Deadline) {
        const size_t HeadEnd = Data.find("\r\n\r\n");
        if (HeadEnd != std::string::npos && Expected == std::string::npos) {
            Answer.Head = Data.substr(0, HeadEnd);
            const size_t Length = Answer.Head.find("Content-Length: ");
            Expected = HeadEnd + 4 + (Length == std::string::npos ? 0 : std::stoul(Answer.Head.substr(Length + 16)));
        }
        if (Expected != std::string::npos && Data.size() >= Expected)
            break;
        pollfd Poll{Fd, POLLIN, 0};
        if (poll(&Poll, 1, 100) <= 0)
            continue;
        char Buffer[4096];
        const ssize_t N = recv(Fd, Buffer, sizeof(Buffer), 0);
        if (N <= 0)
            break;
        Data.append(Buffer, static_cast<size_t>(N));
    }
    close(Fd);
    if (Expected == std::string::npos || Data.size() < Expected)
        return Answer;  // no whole answer within the time
    Answer.Status = std::stoi(Data.substr(9, 3));
    Answer.Body = Data.substr(Answer.Head.size() + 4);
    return Answer;
}

}  // namespace

TEST_F(HttpLayer, RefusalsAnswerInTheJsonErrorForm)
{
    struct Case
    {
        const char* Name;
        std::string Request;
        int Status;
        const char* Code;
    };
    const Case Cases[] = {
        // First, since a reset clears the request log read below.
        {"POST without a body to a control that needs none", "POST /_test/reset HTTP/1.1\r\nHost: t\r\n\r\n", 200, ""},
        {"request line too long", "GET /dravobase/sdis?x=" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: t\r\n\r\n", 414,
         "URITooLong"},
        {"unknown method", "FETCH /dravobase/sdis HTTP/1.1\r\nHost: t\r\n\r\n", 501, "NotImplemented"},
        {"malformed request line", "GET /dravobase/sdis\r\nHost: t\r\n\r\n", 400, "BadRequest"},
        {"header too long", "GET /dravobase/sdis HTTP/1.1\r\nX-Long: " + std::string(9000, 'h') + "\r\n\r\n", 400,
         "BadRequest"},
        {"unsupported version", "GET /dravobase/sdis HTTP/2.7\r\nHost: t\r\n\r\n", 400, "BadRequest"},
        {"POST without a body to a control that needs one", "POST /_test/fault HTTP/1.1\r\nHost: t\r\n\r\n", 400,
         "BadRequest"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const RawAnswer A = Exchange(Server->Port(), C.Request);
        ASSERT_EQ(A.Status, C.Status) << A.Head << "\n" << A.Body;
        EXPECT_NE(A.Head.find("Content-Type: application/json"), std::string::npos) << A.Head;
        if (C.Status >= 400) {
            EXPECT_EQ(A.Error().value("code").toString().toStdString(), C.Code) << A.Body;
            EXPECT_FALSE(A.Error().value("message").toString().isEmpty()) << A.Body;
        }
    }
    // The refusals are in the request log like any request.
    const auto Log = Server->Log();
    EXPECT_TRUE(std::any_of(Log.begin(), Log.end(), [](const auto& E) { return E.Status == 414; }));
    EXPECT_TRUE(std::any_of(Log.begin(), Log.end(), [](const auto& E) { return E.Method == "FETCH" && E.Status == 501; }));
}

TEST_F(HttpLayer, FilterLengthLimitIsReachedBeforeTheRequestLineLimit)
{
    using dravo::testserver::ODataFilter;
    const std::string Over = "nomsdis eq '" + std::string(ODataFilter::KMaxLength, 'x') + "'";
    const std::string Within = "nomsdis eq '" + std::string(ODataFilter::KMaxLength - 20, 'x') + "'";
    const auto Query = [](const std::string& AFilter) {
        return "/dravobase/sdis?$filter=" + QUrl::toPercentEncoding(QString::fromStdString(AFilter)).toStdString();
    };
    const HttpAnswer Long = Get(Query(Over));
    EXPECT_EQ(Long.Status, 400) << Long.Body.substr(0, 200);
    EXPECT_TRUE(Long.ErrorMessage().contains(QStringLiteral("longer than %1 characters").arg(ODataFilter::KMaxLength)))
        << Long.Body.substr(0, 200);
    const HttpAnswer Accepted = Get(Query(Within));
    EXPECT_EQ(Accepted.Status, 200) << Accepted.Body.substr(0, 200);
    EXPECT_EQ(Accepted.Value().size(), 0);
}
