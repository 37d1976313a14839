#include "TXDataClient.h"

#include "XDataExceptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

class TXDataClient::TLoader final : public IEntityLoader {
public:
    explicit TLoader(TXDataClient& AClient) : FClient(AClient) {}

    void* LoadEntity(const TEntityInfo& AInfo, const QString& AAddress) override
    {
        return FClient.GetEntity(AInfo, AAddress).release();
    }

    QByteArray LoadBlob(const QString& AAddress) override { return FClient.GetBytes(AAddress); }

private:
    TXDataClient& FClient;
};

TXDataClient::TXDataClient() : FLoader(std::make_shared<TLoader>(*this)) {}

TXDataClient::~TXDataClient() = default;

void TXDataClient::SetUri(const QString& AUri)
{
    FUri = AUri;
    while (FUri.endsWith(QLatin1Char('/')))
        FUri.chop(1);
    FUriEncoded = QUrl(FUri).toEncoded();
}

QUrl TXDataClient::MakeUrl(const QByteArray& APath, const QByteArray& AQuery) const
{
    QByteArray Text = FUriEncoded + '/' + APath;
    if (!AQuery.isEmpty())
        Text += '?' + AQuery;
    return QUrl::fromEncoded(Text);
}

THttpResponse TXDataClient::Execute(THttpRequest& ARequest, std::initializer_list<int> AAccepted)
{
    ARequest.SetHeader(QByteArrayLiteral("XData-ExpandLevel"), QByteArrayLiteral("3"));
    THttpResponse Response = FHttp.Send(ARequest);
    for (int Status : AAccepted)
        if (Response.StatusCode == Status)
            return Response;
    // A rejected status: the server's error body {"error":{"code","message"}} when it sent one.
    QString Code;
    QString Message;
    const QJsonDocument Doc = QJsonDocument::fromJson(Response.Body);
    if (Doc.isObject()) {
        const QJsonObject Error = Doc.object().value(QStringLiteral("error")).toObject();
        Code = Error.value(QStringLiteral("code")).toVariant().toString();
        Message = Error.value(QStringLiteral("message")).toString();
    }
    throw EXDataClientRequestException(ARequest.UriText(), Response.StatusCode, Code, Message);
}

QJsonObject TXDataClient::ParseObject(const THttpResponse& AResponse, const QString& AUri)
{
    QJsonParseError Error;
    const QJsonDocument Doc = QJsonDocument::fromJson(AResponse.Body, &Error);
    if (Error.error != QJsonParseError::NoError)
        throw EConvertError(QStringLiteral("The server's answer is not valid JSON (%1 at offset %2). Uri: %3")
                                .arg(Error.errorString(), QString::number(Error.offset), UriCourte(AUri)));
    if (!Doc.isObject())
        throw EConvertError(QStringLiteral("The server's answer is not a JSON object. Uri: %1").arg(UriCourte(AUri)));
    return Doc.object();
}

QJsonArray TXDataClient::ValueArray(const QJsonValue& AValue, const QString& AWhat)
{
    if (!AValue.isArray())
        throw EConvertError(QStringLiteral("The answer of %1 has no \"value\" array").arg(AWhat));
    return AValue.toArray();
}

QJsonObject TXDataClient::ItemObject(const QJsonArray& AItems, qsizetype AIndex, const QString& AWhat)
{
    const QJsonValue Item = AItems.at(AIndex);
    if (!Item.isObject())
        throw EConvertError(QStringLiteral("Item %1 of the answer of %2 is not an object").arg(QString::number(AIndex), AWhat));
    return Item.toObject();
}

std::vector<TOwnedObject> TXDataClient::ListOf(const TEntityInfo& AInfo, const QString& AQuery)
{
    THttpRequest Request;
    Request.Uri = MakeUrl(AInfo.EntitySet().toUtf8(), XDataWire::EncodeQueryText(AQuery));
    const THttpResponse Response = Execute(Request, {200});
    const QJsonArray Items =
        ValueArray(ParseObject(Response, Request.UriText()).value(QStringLiteral("value")), AInfo.EntitySet());
    std::vector<TOwnedObject> Result;
    Result.reserve(size_t(Items.size()));
    const TClassDescriptor& Class = AInfo.Descriptor();
    for (qsizetype i = 0; i < Items.size(); ++i) {
        const QJsonObject Json = ItemObject(Items, i, AInfo.EntitySet());
        Result.emplace_back(Class.Create(), TDescribedDeleter{&Class});
        XDataWire::ReadEntity(Json, Result.back().get(), AInfo, FLoader);
    }
    return Result;
}

TOwnedObject TXDataClient::GetEntity(const TEntityInfo& AInfo, const QString& AAddress)
{
    const QString Path = AAddress.startsWith(QLatin1Char('/')) ? AAddress.mid(1) : AAddress;
    THttpRequest Request;
    // The address comes from the server ready for a URL: it goes as it is.
    Request.Uri = MakeUrl(Path.toUtf8(), QByteArray());
    const THttpResponse Response = Execute(Request, {200, 404});
    const TClassDescriptor& Class = AInfo.Descriptor();
    if (Response.StatusCode == 404)
        return TOwnedObject(nullptr, TDescribedDeleter{&Class});
    const QJsonObject Json = ParseObject(Response, Request.UriText());
    TOwnedObject Result(Class.Create(), TDescribedDeleter{&Class});
    XDataWire::ReadEntity(Json, Result.get(), AInfo, FLoader);
    return Result;
}

namespace {

QByteArray QueryOf(const TQueryParams& AParams)
{
    QByteArray Query;
    for (const auto& [Name, Value] : AParams) {
        if (!Query.isEmpty())
            Query += '&';
        Query += XDataWire::EncodeParameter(Name) + '=' + XDataWire::EncodeParameter(Value);
    }
    return Query;
}

QByteArray OperationPath(const QString& AContract, const QString& AOperation)
{
    return XDataWire::EncodeParameter(AContract) + '/' + XDataWire::EncodeParameter(AOperation);
}

} // namespace

QJsonValue TXDataClient::InvokeValue(const QString& AContract, const QString& AOperation, const TQueryParams& AParams)
{
    THttpRequest Request;
    Request.Uri = MakeUrl(OperationPath(AContract, AOperation), QueryOf(AParams));
    const THttpResponse Response = Execute(Request, {200});
    const QJsonObject Body = ParseObject(Response, Request.UriText());
    if (!Body.contains(QStringLiteral("value")))
        throw EConvertError(
            QStringLiteral("The answer of %1 has no \"value\" member. Uri: %2").arg(AOperation, UriCourte(Request.UriText())));
    return Body.value(QStringLiteral("value"));
}

std::optional<QJsonObject> TXDataClient::InvokeObject(const QString& AContract, const QString& AOperation,
                                                      const TQueryParams& AParams)
{
    THttpRequest Request;
    Request.Uri = MakeUrl(OperationPath(AContract, AOperation), QueryOf(AParams));
    const THttpResponse Response = Execute(Request, {200, 404});
    if (Response.StatusCode == 404)
        return std::nullopt;
    return ParseObject(Response, Request.UriText());
}

void TXDataClient::InvokeVoid(const QString& AContract, const QString& AOperation, const TQueryParams& AParams)
{
    THttpRequest Request;
    Request.Uri = MakeUrl(OperationPath(AContract, AOperation), QueryOf(AParams));
    Execute(Request, {200, 204});
}

void TXDataClient::InvokePut(const QString& AContract, const QString& AOperation, const TQueryParams& AParams)
{
    THttpRequest Request;
    Request.Method = QByteArrayLiteral("PUT");
    Request.Uri = MakeUrl(OperationPath(AContract, AOperation), QueryOf(AParams));
    Execute(Request, {200, 204});
}

qint32 TXDataClient::InvokeInt(const QString& AContract, const QString& AOperation, const TQueryParams& AParams)
{
    const QJsonValue Value = InvokeValue(AContract, AOperation, AParams);
    const double d = Value.toDouble(std::nan(""));
    if (!Value.isDouble() || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
        throw EConvertError(QStringLiteral("The answer of %1 is not a 32-bit integer").arg(AOperation));
    return static_cast<qint32>(d);
}

double TXDataClient::InvokeDouble(const QString& AContract, const QString& AOperation, const TQueryParams& AParams)
{
    const QJsonValue Value = InvokeValue(AContract, AOperation, AParams);
    if (!Value.isDouble())
        throw EConvertError(QStringLiteral("The answer of %1 is not a number").arg(AOperation));
    return Value.toDouble();
}

QString TXDataClient::InvokeText(const QString& AContract, const QString& AOperation, const TQueryParams& AParams)
{
    const QJsonValue Value = InvokeValue(AContract, AOperation, AParams);
    if (Value.isNull())
        return QString();
    if (!Value.isString())
        throw EConvertError(QStringLiteral("The answer of %1 is not a text").arg(AOperation));
    return Value.toString();
}

QByteArray TXDataClient::GetBytes(const QString& ARelative)
{
    // The address comes from the server ready for a URL: it goes as it is.
    THttpRequest Request;
    Request.Uri = MakeUrl((ARelative.startsWith(QLatin1Char('/')) ? ARelative.mid(1) : ARelative).toUtf8(), QByteArray());
    return Execute(Request, {200}).Body;
}
