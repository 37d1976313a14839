#include "TDefinesInfos.h"

TDefinesInfo& TDefinesInfos::Add(const QString& AName, int AIfPos, bool AValeur)
{
    FItems.push_back(std::make_unique<TDefinesInfo>(AName, AIfPos, AValeur));
    return *FItems.back();
}

void TDefinesInfos::Remove(const TDefinesInfo* AInfo)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (it->get() == AInfo) {
            FItems.erase(it);
            return;
        }
}

TDefinesInfo* TDefinesInfos::DefinesParNom(const QString& ANom) const
{
    for (const auto& item : FItems)
        if (item->Name == ANom)
            return item.get();
    return nullptr;
}
