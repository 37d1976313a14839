// A synchronous HTTP client over Qt Network.
//
// Send() runs one request on the calling thread and returns when the answer
// has arrived: it starts the request on a QNetworkAccessManager that lives in
// the calling thread and waits in a local event loop (user input excluded)
// until the answer is complete or the request's time-out has passed.
//
// Hooks: OnSendingRequest sees every request before it leaves and may change
// it (its Timeout in particular); OnResponseReceived sees every answer that
// arrived, whatever its status. A request that gets no answer raises
// EXDataTimeoutException (time-out) or EXDataHttpException (any other
// transport failure); the answer hook is not called then.
//
// A client is used by one thread at a time. When another thread takes it
// over, the next request makes a new access manager in that thread.
#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class QThread;

class THttpRequest {
public:
    QByteArray Method = QByteArrayLiteral("GET");
    QUrl Uri;
    std::vector<std::pair<QByteArray, QByteArray>> Headers;
    QByteArray Body;
    // Milliseconds the whole exchange may take; 0 or less waits for ever.
    int Timeout = 60000;

    void SetHeader(const QByteArray& AName, const QByteArray& AValue);
    // The address as text, fully encoded (as it goes on the wire).
    QString UriText() const { return QString::fromLatin1(Uri.toEncoded()); }
    qint64 BodyLength() const { return Body.size(); }
};

class THttpResponse {
public:
    int StatusCode = 0;
    QByteArray ContentType;
    // The length the server announced in Content-Length; -1 when it announced
    // none (a chunked answer).
    qint64 ContentLength = -1;
    QByteArray Body;

    // The announced length, or the bytes received when none was announced.
    qint64 ReceivedLength() const { return ContentLength >= 0 ? ContentLength : Body.size(); }
};

class THttpClient {
public:
    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    std::function<void(THttpRequest&)> OnSendingRequest;
    std::function<void(const THttpRequest&, const THttpResponse&)> OnResponseReceived;

    // Sends ARequest (after the sending hook) and returns its answer.
    THttpResponse Send(THttpRequest& ARequest);

private:
    QNetworkAccessManager& Manager();
    void ReleaseManager();

    QNetworkAccessManager* FManager = nullptr;
};
