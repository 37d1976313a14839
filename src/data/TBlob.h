// A byte block of a server entity (a "blob" column), loaded on first access.
//
// On the wire a blob that the answer carries travels as a base64 text; a blob
// left out of the answer is announced by the member "<name>@xdata.proxy" with
// its address, and loaded from there on first access through the loader of
// the client that read the entity.
#pragma once
#include "TClassDescriptor.h"
#include "TEntityProxy.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TBlob {
public:
    bool IsLoaded() const { return FLoaded; }
    // The address of a block not loaded yet; empty when loaded.
    const QString& Address() const { return FAddress; }

    // The bytes, loaded on first access when only their address is known.
    const QByteArray& Data();
    void SetData(const QByteArray& AData);
    // Keeps the address to load from on first access.
    void SetAddress(const QString& AAddress, std::weak_ptr<IEntityLoader> ALoader);

    // The bytes as held now, never loading.
    const QByteArray& Peek() const { return FData; }

private:
    QByteArray FData;
    bool FLoaded = true;
    QString FAddress;
    std::weak_ptr<IEntityLoader> FLoader;
};

// The descriptor field of a blob: a text field holding the base64 form.
// Reading a text that is not base64 raises EConvertError.
template <class C>
TFieldDescriptor BlobField(const QString& AName, TBlob C::*AMember);

namespace blob_detail {
QVariant ToBase64(const TBlob& ABlob);
void FromBase64(TBlob& ABlob, const QVariant& AValue, const QString& AName);
} // namespace blob_detail

template <class C>
TFieldDescriptor BlobField(const QString& AName, TBlob C::*AMember)
{
    TFieldDescriptor f;
    f.Name = AName;
    f.Kind = TFieldKind::Text;
    f.Nullable = true;
    f.Get = [AMember](const void* o) { return blob_detail::ToBase64(static_cast<const C*>(o)->*AMember); };
    f.Set = [AMember, AName](void* o, const QVariant& v) {
        blob_detail::FromBase64(static_cast<C*>(o)->*AMember, v, AName);
    };
    return f;
}
