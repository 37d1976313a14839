// A synchronous HTTP client over Qt Network.
//
// Send() returns when the answer has arrived, but the exchange itself runs
// on the process's network thread (one thread for every client, each client
// with its own QNetworkAccessManager living there). The calling thread only
// waits on a condition variable, bounded by the request's time-out: nothing
// else runs on it meanwhile (no nested event loop), so a call made on the UI
// thread never replays timers or hand-overs queued by workers in the middle
// of a UI handler. The network thread never waits for any other thread, so a
// worker blocked in a hand-over to the UI thread cannot stall a call.
//
// The time-out bounds the whole exchange, from sending to the last byte of
// the body. An answer whose announced length or received bytes pass the
// client's limit (KMaxAnswerBytes) is cut off at once and
// raises EXDataAnswerTooLargeException: the client never holds more than the
// limit. A body that Qt cannot decode (a broken gzip body) is a transport
// failure, whatever the status line said.
//
// Hooks (both run on the calling thread): OnSendingRequest sees every
// request before it leaves and may change it (its Timeout in particular);
// OnResponseReceived sees every answer that arrived, whatever its status. A
// request that gets no answer raises EXDataTimeoutException (time-out) or
// EXDataHttpException (any other transport failure); the answer hook is not
// called then.
//
// A client given a stop signal (SetStopSignal) gives up its wait as soon as
// the signal is raised and raises EXDataAbortedException: a screen that goes
// away, or the program that ends, never waits for a silent server.
//
// A client is used by one thread at a time; any thread may take it over.
#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QNetworkAccessManager;
class TStopSignal;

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
    // The largest answer body a client keeps: well above the largest real
    // answer (20,000 messages are about 44 MB).
    static constexpr qint64 KMaxAnswerBytes = qint64(64) * 1024 * 1024;

    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    std::function<void(THttpRequest&)> OnSendingRequest;
    std::function<void(const THttpRequest&, const THttpResponse&)> OnResponseReceived;

    // Sends ARequest (after the sending hook) and returns its answer.
    THttpResponse Send(THttpRequest& ARequest);

    // The signal that cuts a wait short (none by default).
    void SetStopSignal(std::shared_ptr<TStopSignal> AStop) { FStop = std::move(AStop); }
    const std::shared_ptr<TStopSignal>& StopSignal() const { return FStop; }

private:
    class TNetworkThread;
    struct TExchange;

    // Both run on the network thread only.
    void Start(const std::shared_ptr<TExchange>& AExchange);
    QNetworkAccessManager& Manager();

    std::shared_ptr<TNetworkThread> FNetwork;   // taken on the first request
    QNetworkAccessManager* FManager = nullptr;  // lives in, and is touched only by, the network thread
    std::shared_ptr<TStopSignal> FStop;
};
