#include "TEntityProxy.h"

#include "TEntityInfo.h"

void TProxyBase::SetReference(const QString& AAddress, std::weak_ptr<IEntityLoader> ALoader)
{
    AdoptRaw(nullptr);
    FLoaded = false;
    FReference = AAddress;
    FLoader = std::move(ALoader);
}

void TProxyBase::MarkLoaded()
{
    FLoaded = true;
    FReference.clear();
    FLoader.reset();
}

void TProxyBase::EnsureLoaded(const TEntityInfo& AInfo)
{
    if (FLoaded)
        return;
    const std::shared_ptr<IEntityLoader> Loader = FLoader.lock();
    if (!Loader)
        throw Exception(QStringLiteral("Cannot load %1: the connection that read the entity is closed").arg(FReference));
    // A failed load leaves the reference in place, so that a later read tries again.
    AdoptRaw(Loader->LoadEntity(AInfo, FReference));
    MarkLoaded();
}
