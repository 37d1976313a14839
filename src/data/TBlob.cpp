#include "TBlob.h"

const QByteArray& TBlob::Data()
{
    if (!FLoaded) {
        const std::shared_ptr<IEntityLoader> Loader = FLoader.lock();
        if (!Loader)
            throw Exception(QStringLiteral("Cannot load %1: the connection that read the entity is closed").arg(FAddress));
        FData = Loader->LoadBlob(FAddress);
        FLoaded = true;
        FAddress.clear();
        FLoader.reset();
    }
    return FData;
}

void TBlob::SetData(const QByteArray& AData)
{
    FData = AData;
    FLoaded = true;
    FAddress.clear();
    FLoader.reset();
}

void TBlob::SetAddress(const QString& AAddress, std::weak_ptr<IEntityLoader> ALoader)
{
    FData.clear();
    FLoaded = false;
    FAddress = AAddress;
    FLoader = std::move(ALoader);
}

namespace blob_detail {

QVariant ToBase64(const TBlob& ABlob)
{
    if (!ABlob.IsLoaded())
        return QVariant();
    return QVariant(QString::fromLatin1(ABlob.Peek().toBase64()));
}

void FromBase64(TBlob& ABlob, const QVariant& AValue, const QString& AName)
{
    if (!AValue.isValid() || AValue.isNull()) {
        ABlob.SetData(QByteArray());
        return;
    }
    const auto Decoded = QByteArray::fromBase64Encoding(AValue.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!Decoded)
        throw EConvertError(QStringLiteral("%1: the text is not base64").arg(AName));
    ABlob.SetData(*Decoded);
}

} // namespace blob_detail
