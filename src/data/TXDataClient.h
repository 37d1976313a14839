// The REST client of the application server (XData REST/JSON dialect).
//
// Every request carries the header "XData-ExpandLevel: 3" and no
// authorization header, and goes through the client's THttpClient (hooks,
// time-out, size limit): the calling thread waits, running nothing else,
// while the network thread carries the exchange.
//
//  - List<T>(query): GET <Uri>/<set>?<query>, status 200 required, the
//    "value" array read into new objects of T (references bound for lazy
//    loading through this client).
//  - Service<I>(): the proxy of a registered service contract; its
//    operations are GET (or PUT) <Uri>/<contract>/<operation>?<name>=<value>&...,
//    parameters named exactly as declared, never in a body. Lists and
//    scalars come from the "value" member, objects from the whole body; a
//    404 answer to an operation with an object result gives no object.
//  - Any other status raises EXDataClientRequestException ("XData server
//    request error. ..."); a request without answer (or whose body does not
//    decode, or is past the size limit) raises EXDataHttpException or one of
//    its kinds (EXDataTimeoutException, EXDataAnswerTooLargeException); an
//    answer that is not the expected JSON raises EConvertError.
//
// Results are handed over to the caller (std::unique_ptr, or lists holding
// their objects), whatever ReturnedInstancesOwnership says; the setting is
// kept for callers that read it. An entity whose association was left as a
// reference loads it through this client on first read; once the client is
// gone that read raises a clear error.
//
// A client and its proxies are used by one thread at a time.
#pragma once
#include "TEntityInfo.h"
#include "THttpClient.h"
#include "TListeArray.h"
#include "XDataWire.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

enum class TInstanceOwnership { None, Entities };

// Operation parameters: declared name and wire text, in declaration order.
using TQueryParams = std::vector<std::pair<QString, QString>>;

// An object made through a class descriptor and freed through it.
struct TDescribedDeleter {
    const TClassDescriptor* Class = nullptr;
    void operator()(void* AObject) const
    {
        if (AObject)
            Class->Destroy(AObject);
    }
};
using TOwnedObject = std::unique_ptr<void, TDescribedDeleter>;

class TXDataClient;

// Registration of a service contract: how a client makes its proxy.
template <class I>
struct TServiceRegistration {
    static std::function<std::unique_ptr<I>(TXDataClient&)>& Factory()
    {
        static std::function<std::unique_ptr<I>(TXDataClient&)> F;
        return F;
    }
};
template <class I>
void RegisterServiceType(std::function<std::unique_ptr<I>(TXDataClient&)> AFactory)
{
    TServiceRegistration<I>::Factory() = std::move(AFactory);
}

class TXDataClient {
public:
    TXDataClient();
    ~TXDataClient();
    TXDataClient(const TXDataClient&) = delete;
    TXDataClient& operator=(const TXDataClient&) = delete;

    // The base address, e.g. "http://localhost:9000/dravobase".
    const QString& Uri() const { return FUri; }
    void SetUri(const QString& AUri);

    TInstanceOwnership ReturnedInstancesOwnership() const { return FOwnership; }
    void SetReturnedInstancesOwnership(TInstanceOwnership AValue) { FOwnership = AValue; }

    // The HTTP client that carries the requests (its hooks may be set).
    THttpClient& HttpClient() { return FHttp; }

    // The objects of T's entity set selected by the query text (OData options
    // such as "$filter=...&$orderby=..."; empty for all).
    template <class T>
    std::vector<std::unique_ptr<T>> List(const QString& AQuery = QString())
    {
        std::vector<std::unique_ptr<T>> Result;
        for (TOwnedObject& o : ListOf(T::EntityInfo(), AQuery))
            Result.emplace_back(static_cast<T*>(o.release()));
        return Result;
    }
    std::vector<TOwnedObject> ListOf(const TEntityInfo& AInfo, const QString& AQuery);

    // The entity of class AInfo at AAddress, relative to the base address
    // ("sdis(30)"), read from the whole answer body; nothing on status 404.
    TOwnedObject GetEntity(const TEntityInfo& AInfo, const QString& AAddress);

    // The proxy of a registered service contract.
    template <class I>
    std::unique_ptr<I> Service()
    {
        auto& Factory = TServiceRegistration<I>::Factory();
        if (!Factory)
            throw Exception(QStringLiteral("Service contract not registered"));
        return Factory(*this);
    }

    // Operation calls, used by the contract proxies.
    // The "value" member of a GET operation's answer.
    QJsonValue InvokeValue(const QString& AContract, const QString& AOperation, const TQueryParams& AParams);
    // The whole body of a GET operation's answer; nothing on status 404.
    std::optional<QJsonObject> InvokeObject(const QString& AContract, const QString& AOperation,
                                            const TQueryParams& AParams);
    // A GET operation without result (status 200 or 204).
    void InvokeVoid(const QString& AContract, const QString& AOperation, const TQueryParams& AParams);
    // A PUT operation without result, its parameters sent as query parameters
    // like a GET's, without a body (status 200 or 204).
    void InvokePut(const QString& AContract, const QString& AOperation, const TQueryParams& AParams);

    template <class T>
    TListeArray<T> InvokeList(const QString& AContract, const QString& AOperation, const TQueryParams& AParams)
    {
        TListeArray<T> Result;
        const QJsonArray Items = ValueArray(InvokeValue(AContract, AOperation, AParams), AOperation);
        Result.reserve(size_t(Items.size()));
        for (qsizetype i = 0; i < Items.size(); ++i) {
            T Item;
            XDataWire::ReadObject(ItemObject(Items, i, AOperation), &Item, T::ClassInfo());
            Result.Ajoute(std::move(Item));
        }
        return Result;
    }
    template <class T>
    std::unique_ptr<T> InvokeObjectAs(const QString& AContract, const QString& AOperation, const TQueryParams& AParams)
    {
        const std::optional<QJsonObject> Body = InvokeObject(AContract, AOperation, AParams);
        if (!Body)
            return nullptr;
        auto Result = std::make_unique<T>();
        XDataWire::ReadObject(*Body, Result.get(), T::ClassInfo());
        return Result;
    }
    qint32 InvokeInt(const QString& AContract, const QString& AOperation, const TQueryParams& AParams);
    double InvokeDouble(const QString& AContract, const QString& AOperation, const TQueryParams& AParams);
    QString InvokeText(const QString& AContract, const QString& AOperation, const TQueryParams& AParams);

    // The bytes at an address relative to the base address (status 200 required).
    QByteArray GetBytes(const QString& ARelative);

private:
    class TLoader;

    QUrl MakeUrl(const QByteArray& APath, const QByteArray& AQuery) const;
    THttpResponse Execute(THttpRequest& ARequest, std::initializer_list<int> AAccepted);
    static QJsonObject ParseObject(const THttpResponse& AResponse, const QString& AUri);
    static QJsonArray ValueArray(const QJsonValue& AValue, const QString& AWhat);
    static QJsonObject ItemObject(const QJsonArray& AItems, qsizetype AIndex, const QString& AWhat);

    QString FUri;
    QByteArray FUriEncoded;   // FUri as it goes on the wire
    TInstanceOwnership FOwnership = TInstanceOwnership::Entities;
    THttpClient FHttp;
    std::shared_ptr<TLoader> FLoader;
};
