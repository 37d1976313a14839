#include "XDataWire.h"

#include "TZandrelJSON.h"

#include <cmath>

namespace XDataWire {

QString DateTime(const QDateTime& AValue)
{
    if (!AValue.isValid())
        return QStringLiteral("1899-12-30T00:00:00.000");
    return AValue.toLocalTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
}

QString Double(double AValue, const QString& AName)
{
    if (!std::isfinite(AValue))
        throw EConvertError(QStringLiteral("Parameter \"%1\": %2 cannot be sent to the server").arg(AName, QString::number(AValue)));
    return QString::number(AValue, 'g', QLocale::FloatingPointShortest);
}

namespace {

bool IsUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

// Characters that keep their meaning outside quoted literals of a query text.
bool IsQueryPunctuation(char c)
{
    return QByteArrayView("!$&'()*,/:;=?@").contains(c);
}

void AppendEncoded(QByteArray& AOut, char c)
{
    static const char Hex[] = "0123456789ABCDEF";
    const auto b = static_cast<unsigned char>(c);
    AOut += '%';
    AOut += Hex[b >> 4];
    AOut += Hex[b & 0xF];
}

} // namespace

QByteArray EncodeParameter(const QString& AText)
{
    const QByteArray Utf8 = AText.toUtf8();
    QByteArray Out;
    Out.reserve(Utf8.size() * 3);
    for (char c : Utf8) {
        if (IsUnreserved(c))
            Out += c;
        else
            AppendEncoded(Out, c);
    }
    return Out;
}

QByteArray EncodeQueryText(const QString& AText)
{
    const QByteArray Utf8 = AText.toUtf8();
    QByteArray Out;
    Out.reserve(Utf8.size() * 3);
    bool InLiteral = false;
    for (char c : Utf8) {
        if (c == '\'') {
            // A doubled quote inside a literal closes and reopens it: the state
            // comes back to "inside" with the next quote.
            InLiteral = !InLiteral;
            Out += c;
        } else if (IsUnreserved(c)) {
            Out += c;
        } else if (!InLiteral && IsQueryPunctuation(c)) {
            Out += c;
        } else if (InLiteral && QByteArrayView("!$'()*,/:@").contains(c)) {
            Out += c;
        } else {
            AppendEncoded(Out, c);
        }
    }
    return Out;
}

namespace {

void BindReferences(const QJsonObject& AJson, void* AObject, const TEntityInfo& AInfo,
                    const std::weak_ptr<IEntityLoader>& ALoader)
{
    for (const TAssociationInfo& a : AInfo.Associations()) {
        TProxyBase& Proxy = a.Proxy(AObject);
        const QJsonValue Inline = AJson.value(a.Name);
        if (Inline.isObject()) {
            if (void* Target = Proxy.RawValue())
                BindReferences(Inline.toObject(), Target, a.Target(), ALoader);
            continue;
        }
        const QJsonValue Ref = AJson.value(a.Name + QStringLiteral("@xdata.ref"));
        if (Ref.isUndefined() || Ref.isNull())
            continue;
        if (!Ref.isString())
            throw EConvertError(QStringLiteral("JSON member \"%1@xdata.ref\" is not a text").arg(a.Name));
        Proxy.SetReference(Ref.toString(), ALoader);
    }
    for (const TBlobInfo& b : AInfo.Blobs()) {
        const QJsonValue Address = AJson.value(b.Name + QStringLiteral("@xdata.proxy"));
        if (Address.isString() && !AJson.contains(b.Name))
            b.Blob(AObject).SetAddress(Address.toString(), ALoader);
    }
}

} // namespace

void ReadEntity(const QJsonObject& AJson, void* AObject, const TEntityInfo& AInfo,
                const std::weak_ptr<IEntityLoader>& ALoader)
{
    TZandrelJSON::ReadObject(AJson, AObject, AInfo.Descriptor());
    BindReferences(AJson, AObject, AInfo, ALoader);
}

void ReadObject(const QJsonObject& AJson, void* AObject, const TClassDescriptor& AClass)
{
    TZandrelJSON::ReadObject(AJson, AObject, AClass);
}

} // namespace XDataWire
