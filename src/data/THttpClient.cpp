#include "THttpClient.h"

#include "XDataExceptions.h"
#include "TStopSignal.h"
#include "ThreadHandOver.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

void THttpRequest::SetHeader(const QByteArray& AName, const QByteArray& AValue)
{
    for (auto& h : Headers)
        if (h.first.compare(AName, Qt::CaseInsensitive) == 0) {
            h.second = AValue;
            return;
        }
    Headers.emplace_back(AName, AValue);
}

// The thread that carries every client's exchanges: an event loop with one
// object to post work to. It lives while some client holds it, and waits for
// nobody but its own event loop.
class THttpClient::TNetworkThread final : public QThread {
public:
    static std::shared_ptr<TNetworkThread> Acquire()
    {
        static std::mutex Lock;
        static std::weak_ptr<TNetworkThread> Current;
        std::lock_guard<std::mutex> Guard(Lock);
        std::shared_ptr<TNetworkThread> Result = Current.lock();
        if (!Result) {
            Result = std::make_shared<TNetworkThread>();
            Current = Result;
        }
        return Result;
    }

    TNetworkThread()
    {
        setObjectName(QStringLiteral("Dravo network"));
        start();
        std::unique_lock<std::mutex> Guard(FLock);
        FReady.wait(Guard, [this] { return FContext != nullptr; });
    }

    ~TNetworkThread() override
    {
        quit();
        wait();
    }

    // Runs AWork on the network thread, after everything posted before it.
    template <class F>
    void Post(F&& AWork)
    {
        PostHandedOver(FContext, std::forward<F>(AWork), Qt::QueuedConnection);
    }

    // Runs AWork on the network thread and returns once it has run.
    template <class F>
    void Run(F&& AWork)
    {
        PostHandedOver(FContext, std::forward<F>(AWork), Qt::BlockingQueuedConnection);
    }

protected:
    void run() override
    {
        QObject Context;
        {
            std::lock_guard<std::mutex> Guard(FLock);
            FContext = &Context;
        }
        FReady.notify_all();
        exec();
    }

private:
    std::mutex FLock;
    std::condition_variable FReady;
    QObject* FContext = nullptr;
};

// One request and its answer, shared by the calling thread (which waits for
// Done) and the network thread (which carries the request). The results are
// written by the network thread before Done is set under Lock.
struct THttpClient::TExchange {
    QNetworkRequest Request;
    QByteArray Method;
    QByteArray Body;

    std::mutex Lock;
    std::condition_variable Finished;
    bool Done = false;       // under Lock
    bool Cancelled = false;  // under Lock: the caller gave up waiting

    // Network thread only, until Done.
    QNetworkReply* Reply = nullptr;
    bool TooLarge = false;
    QByteArray Answer;
    QNetworkReply::NetworkError Error = QNetworkReply::NoError;
    QString ErrorText;
    QVariant Status;
    QByteArray ContentType;
    qint64 ContentLength = -1;
};

THttpClient::THttpClient() = default;

THttpClient::~THttpClient()
{
    // The manager (and any reply still going) is destroyed in its own thread.
    if (FNetwork)
        FNetwork->Run([this] {
            delete FManager;
            FManager = nullptr;
        });
}

QNetworkAccessManager& THttpClient::Manager()
{
    if (!FManager) {
        FManager = new QNetworkAccessManager();
        // Redirections are answers like any other: the caller sees their status.
        FManager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *FManager;
}

namespace {

// Bytes Qt may read ahead of the answer kept so far.
constexpr qint64 KReadBufferBytes = 1024 * 1024;

// Errors that Qt reports for a complete HTTP answer with a rejected status
// (4xx, 5xx), as opposed to failures of the transport (connection refused,
// lost or cut short, proxy, broken protocol, a body that does not decode).
// Qt reports a body it cannot decode with a content error too, but then the
// status line said the answer was fine: only a rejected status counts.
bool IsStatusAnswer(QNetworkReply::NetworkError AError, const QVariant& AStatus)
{
    return AError >= QNetworkReply::ContentAccessDenied && AError != QNetworkReply::ProtocolFailure
           && AStatus.isValid() && AStatus.toInt() >= 400;
}

// Holds a share of an object for as long as its parent lives.
template <class T>
class TGarde final : public QObject {
public:
    TGarde(std::shared_ptr<T> AObjet, QObject* AParent) : QObject(AParent), FObjet(std::move(AObjet)) {}

private:
    std::shared_ptr<T> FObjet;
};

} // namespace

void THttpClient::Start(const std::shared_ptr<TExchange>& AExchange)
{
    TExchange* Ex = AExchange.get();
    {
        std::lock_guard<std::mutex> Guard(Ex->Lock);
        if (Ex->Cancelled)
            return;
    }
    QNetworkReply* Reply = Ex->Body.isEmpty() && Ex->Method == "GET"
                               ? Manager().get(Ex->Request)
                               : Manager().sendCustomRequest(Ex->Request, Ex->Method, Ex->Body);
    Ex->Reply = Reply;
    // Qt reads from the socket only as far as this buffer allows, so an
    // answer cut off at the limit has not been read far beyond it.
    Reply->setReadBufferSize(KReadBufferBytes);

    // Cuts the answer off as soon as it would pass the limit.
    const auto Refuse = [Ex, Reply] {
        Ex->TooLarge = true;
        Ex->Answer.clear();
        Reply->abort();
    };
    // Once Complete has run (Reply cleared) the answer is the caller's: a
    // signal that comes after it leaves the answer alone.
    const auto Drain = [Ex, Reply, Refuse] {
        if (Ex->TooLarge || !Ex->Reply)
            return;
        if (Ex->Answer.size() + Reply->bytesAvailable() > KMaxAnswerBytes) {
            Refuse();
            return;
        }
        Ex->Answer += Reply->readAll();
    };
    // The exchange lives as long as the reply may still signal, even once the
    // caller has stopped waiting: a child of the reply holds it, freed with
    // the reply in this thread. The handlers hold no share of it: Qt may free
    // a connection's handler in a thread of its own, and the exchange must
    // never end there.
    new TGarde<TExchange>(AExchange, Reply);
    const auto Complete = [Ex, Reply, Drain] {
        if (!Ex->Reply)
            return;
        if (Reply->isOpen())
            Drain();
        Ex->Reply = nullptr;
        {
            std::lock_guard<std::mutex> Guard(Ex->Lock);
            Ex->Error = Reply->error();
            Ex->ErrorText = Reply->errorString();
            Ex->Status = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            Ex->ContentType = Reply->rawHeader("Content-Type");
            const QVariant Length = Reply->header(QNetworkRequest::ContentLengthHeader);
            Ex->ContentLength = Length.isValid() ? Length.toLongLong() : -1;
            Ex->Done = true;
        }
        Ex->Finished.notify_all();
        Reply->deleteLater();
    };
    QObject::connect(Reply, &QNetworkReply::metaDataChanged, Reply, [Ex, Reply, Refuse] {
        const QVariant Length = Reply->header(QNetworkRequest::ContentLengthHeader);
        if (!Length.isValid() || Ex->TooLarge || !Ex->Reply)
            return;
        if (Length.toLongLong() > KMaxAnswerBytes)
            Refuse();
        else if (Ex->Answer.isEmpty())
            Ex->Answer.reserve(Length.toLongLong());
    });
    QObject::connect(Reply, &QNetworkReply::readyRead, Reply, Drain);
    QObject::connect(Reply, &QNetworkReply::finished, Reply, Complete);
    if (Reply->isFinished())
        Complete();
}

THttpResponse THttpClient::Send(THttpRequest& ARequest)
{
    if (OnSendingRequest)
        OnSendingRequest(ARequest);
    // The time-out counts from here: waiting for the network thread is part of it.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, ARequest.Timeout));

    const QString UriText = ARequest.UriText();
    if (FStop && FStop->Stopped())
        throw EXDataAbortedException(UriText);
    if (!ARequest.Uri.isValid() || ARequest.Uri.scheme().isEmpty() || ARequest.Uri.host().isEmpty())
        throw EXDataHttpException(QStringLiteral("Invalid server address \"%1\"").arg(UriCourte(ARequest.Uri.toString())),
                                  UriText);

    auto Exchange = std::make_shared<TExchange>();
    Exchange->Request = QNetworkRequest(ARequest.Uri);
    for (const auto& [Name, Value] : ARequest.Headers)
        Exchange->Request.setRawHeader(Name, Value);
    if (!ARequest.Body.isEmpty() && !Exchange->Request.hasRawHeader("Content-Type"))
        Exchange->Request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
    Exchange->Method = ARequest.Method;
    Exchange->Body = ARequest.Body;

    if (!FNetwork)
        FNetwork = TNetworkThread::Acquire();
    TExchange& Ex = *Exchange;
    {
        // The request is handed over under the exchange's lock, which Start
        // takes first: the hand-over does not rest on Qt's event queue alone.
        std::unique_lock<std::mutex> Guard(Ex.Lock);
        FNetwork->Post([this, Exchange] { Start(Exchange); });
        const auto IsDone = [&Ex] { return Ex.Done; };
        bool Answered = false;
        bool Stopped = false;
        if (!FStop) {
            if (ARequest.Timeout > 0)
                Answered = Ex.Finished.wait_until(Guard, Deadline, IsDone);
            else {
                Ex.Finished.wait(Guard, IsDone);
                Answered = true;
            }
        } else {
            // In short slices, so that a raised stop signal cuts the wait.
            const auto Slice = std::chrono::milliseconds(50);
            while (!(Stopped = FStop->Stopped())) {
                auto Until = std::chrono::steady_clock::now() + Slice;
                if (ARequest.Timeout > 0 && Deadline < Until)
                    Until = Deadline;
                if (Ex.Finished.wait_until(Guard, Until, IsDone)) {
                    Answered = true;
                    break;
                }
                if (ARequest.Timeout > 0 && std::chrono::steady_clock::now() >= Deadline)
                    break;
            }
        }
        if (!Answered) {
            Ex.Cancelled = true;
            Guard.unlock();
            // Posted after the start: it finds the reply if there is one.
            FNetwork->Post([Exchange] {
                if (Exchange->Reply)
                    Exchange->Reply->abort();
            });
            if (Stopped)
                throw EXDataAbortedException(UriText);
            throw EXDataTimeoutException(UriText, ARequest.Timeout);
        }
    }

    if (Ex.TooLarge)
        throw EXDataAnswerTooLargeException(UriText, KMaxAnswerBytes);
    // The server answered, but what it sent cannot be decoded: the link is
    // not at fault.
    if (Ex.Error >= QNetworkReply::ContentAccessDenied && Ex.Error <= QNetworkReply::UnknownContentError
        && Ex.Status.isValid() && Ex.Status.toInt() < 400)
        throw EXDataAnswerUnreadableException(UriText, Ex.ErrorText);
    if (Ex.Error != QNetworkReply::NoError && !IsStatusAnswer(Ex.Error, Ex.Status))
        throw EXDataHttpException(QStringLiteral("HTTP request failed: %1. Uri: %2").arg(Ex.ErrorText, UriCourte(UriText)), UriText);

    THttpResponse Response;
    Response.StatusCode = Ex.Status.toInt();
    Response.ContentType = std::move(Ex.ContentType);
    Response.ContentLength = Ex.ContentLength;
    Response.Body = std::move(Ex.Answer);

    if (OnResponseReceived)
        OnResponseReceived(ARequest, Response);
    return Response;
}
