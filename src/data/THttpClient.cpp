#include "THttpClient.h"

#include "XDataExceptions.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <memory>

void THttpRequest::SetHeader(const QByteArray& AName, const QByteArray& AValue)
{
    for (auto& h : Headers)
        if (h.first.compare(AName, Qt::CaseInsensitive) == 0) {
            h.second = AValue;
            return;
        }
    Headers.emplace_back(AName, AValue);
}

THttpClient::THttpClient() = default;

THttpClient::~THttpClient()
{
    ReleaseManager();
}

void THttpClient::ReleaseManager()
{
    if (!FManager)
        return;
    // The manager is destroyed in its own thread, or handed to that thread's
    // event loop; once that thread has ended nothing can use it any more and
    // it goes at once (closing its kept-alive connections).
    QThread* Owner = FManager->thread();
    if (Owner == QThread::currentThread() || !Owner || Owner->isFinished())
        delete FManager;
    else
        FManager->deleteLater();
    FManager = nullptr;
}

QNetworkAccessManager& THttpClient::Manager()
{
    if (FManager && FManager->thread() != QThread::currentThread())
        ReleaseManager();
    if (!FManager) {
        FManager = new QNetworkAccessManager();
        // Redirections are answers like any other: the caller sees their status.
        FManager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *FManager;
}

namespace {

// Errors that Qt reports for a complete HTTP answer with a rejected status
// (4xx, 5xx), as opposed to failures of the transport (connection refused,
// lost or cut short, proxy, broken protocol).
bool IsStatusError(QNetworkReply::NetworkError AError)
{
    return AError >= QNetworkReply::ContentAccessDenied && AError != QNetworkReply::ProtocolFailure;
}

struct TReplyDeleter {
    void operator()(QNetworkReply* AReply) const
    {
        AReply->disconnect();
        if (!AReply->isFinished())
            AReply->abort();
        delete AReply;
    }
};

} // namespace

THttpResponse THttpClient::Send(THttpRequest& ARequest)
{
    if (OnSendingRequest)
        OnSendingRequest(ARequest);

    const QString UriText = ARequest.UriText();
    if (!ARequest.Uri.isValid() || ARequest.Uri.scheme().isEmpty() || ARequest.Uri.host().isEmpty())
        throw EXDataHttpException(QStringLiteral("Invalid server address \"%1\"").arg(ARequest.Uri.toString()), UriText);

    QNetworkRequest Request(ARequest.Uri);
    for (const auto& [Name, Value] : ARequest.Headers)
        Request.setRawHeader(Name, Value);
    if (!ARequest.Body.isEmpty() && !Request.hasRawHeader("Content-Type"))
        Request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));

    std::unique_ptr<QNetworkReply, TReplyDeleter> Reply(
        ARequest.Body.isEmpty() && ARequest.Method == "GET"
            ? Manager().get(Request)
            : Manager().sendCustomRequest(Request, ARequest.Method, ARequest.Body));

    bool TimedOut = false;
    if (!Reply->isFinished()) {
        QEventLoop Loop;
        QTimer Timer;
        Timer.setSingleShot(true);
        QObject::connect(Reply.get(), &QNetworkReply::finished, &Loop, &QEventLoop::quit);
        QObject::connect(&Timer, &QTimer::timeout, &Loop, [&] {
            TimedOut = true;
            Reply->abort();
            Loop.quit();
        });
        if (ARequest.Timeout > 0)
            Timer.start(ARequest.Timeout);
        if (!Reply->isFinished())
            Loop.exec(QEventLoop::ExcludeUserInputEvents);
        Timer.stop();
    }

    const QNetworkReply::NetworkError Error = Reply->error();
    const QVariant Status = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (TimedOut && Error != QNetworkReply::NoError)
        throw EXDataTimeoutException(UriText, ARequest.Timeout);
    if (Error != QNetworkReply::NoError && !(IsStatusError(Error) && Status.isValid()))
        throw EXDataHttpException(
            QStringLiteral("HTTP request failed: %1. Uri: %2").arg(Reply->errorString(), UriText), UriText);

    THttpResponse Response;
    Response.StatusCode = Status.toInt();
    Response.ContentType = Reply->rawHeader("Content-Type");
    const QVariant Length = Reply->header(QNetworkRequest::ContentLengthHeader);
    Response.ContentLength = Length.isValid() ? Length.toLongLong() : -1;
    Response.Body = Reply->readAll();
    Reply.reset();

    if (OnResponseReceived)
        OnResponseReceived(ARequest, Response);
    return Response;
}
