// Lazy many-to-one associations of the server entities.
//
// An entity read from the server holds each association in a TProxy<T>. When
// the answer carried the target object, the proxy holds it at once; when the
// answer carried only a reference (the member "<name>@xdata.ref" with the
// value "<set>(<key>)"), the proxy keeps the reference and loads the target
// from its entity set on first read, through the loader of the client that
// read the entity. A proxy never keeps its client alive: once the client is
// gone, a first read raises a clear error instead of loading.
//
// A new entity's association is empty and counts as loaded.
#pragma once
#include "TClassDescriptor.h"

#include <QString>
#include <QStringList>

#include <memory>

class TEntityInfo;

// What a proxy needs from the client that read its entity.
class IEntityLoader {
public:
    virtual ~IEntityLoader() = default;
    // The entity of class AInfo at AAddress (relative to the client's base
    // address, e.g. "sdis(30)"), or nullptr when the server has none (404).
    // The object is made with AInfo's descriptor and handed over to the caller.
    virtual void* LoadEntity(const TEntityInfo& AInfo, const QString& AAddress) = 0;
    // The bytes at AAddress (relative to the client's base address).
    virtual QByteArray LoadBlob(const QString& AAddress) = 0;
};

class TProxyBase {
public:
    virtual ~TProxyBase() = default;

    bool IsLoaded() const { return FLoaded; }
    // The reference of a target not read yet ("sdis(30)"); empty when loaded.
    const QString& Reference() const { return FReference; }

    // Keeps a reference to be loaded on first read.
    void SetReference(const QString& AAddress, std::weak_ptr<IEntityLoader> ALoader);

    // Untyped access for the generic readers: the held object (without
    // loading), a new held object replacing the old one, and no object.
    virtual void* RawValue() const = 0;
    virtual void* MakeRaw() = 0;
    virtual void ClearValue() = 0;

protected:
    // Loads the target when a reference is pending (AInfo: the target's entity).
    void EnsureLoaded(const TEntityInfo& AInfo);
    void MarkLoaded();
    virtual void AdoptRaw(void* AObject) = 0;

private:
    bool FLoaded = true;
    QString FReference;
    std::weak_ptr<IEntityLoader> FLoader;
};

template <class T>
class TProxy final : public TProxyBase {
public:
    TProxy() = default;
    TProxy(const TProxy&) = delete;
    TProxy& operator=(const TProxy&) = delete;

    // The target, loaded from the server on first read when only its
    // reference is known; nullptr for an empty association.
    T* Value()
    {
        if (!IsLoaded())
            EnsureLoaded(T::EntityInfo());
        return FValue.get();
    }
    // The target as held now, never loading.
    const T* Peek() const { return FValue.get(); }
    // Stores AValue (the proxy owns it); a pending reference is dropped.
    void SetValue(std::unique_ptr<T> AValue)
    {
        FValue = std::move(AValue);
        MarkLoaded();
    }

    void* RawValue() const override { return FValue.get(); }
    void* MakeRaw() override
    {
        SetValue(std::make_unique<T>());
        return FValue.get();
    }
    void ClearValue() override { SetValue(nullptr); }

private:
    void AdoptRaw(void* AObject) override { FValue.reset(static_cast<T*>(AObject)); }

    std::unique_ptr<T> FValue;
};

// The descriptor field of an association: an object field whose object is
// the proxy's target (read without loading; a nested JSON object fills a new
// target held by the proxy).
template <class C, class T>
TFieldDescriptor ProxyField(const QString& AName, TProxy<T> C::*AMember)
{
    TFieldDescriptor f;
    f.Name = AName;
    f.Kind = TFieldKind::Object;
    f.ElementClass = [] { return &T::ClassInfo(); };
    f.GetObject = [AMember](const void* o) -> const void* { return (static_cast<const C*>(o)->*AMember).Peek(); };
    f.MakeObject = [AMember](void* o) -> void* { return (static_cast<C*>(o)->*AMember).MakeRaw(); };
    f.ClearObject = [AMember](void* o) { (static_cast<C*>(o)->*AMember).ClearValue(); };
    return f;
}
