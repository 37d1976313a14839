#include "TListRqParams.h"

#include "Exception.h"

TListRqParam& TListRqParams::Add()
{
    FItems.push_back(std::make_unique<TListRqParam>());
    return *FItems.back();
}

TListRqParam& TListRqParams::Add(const QString& AName, const QString& ASql, const QString& AParams, const QString& ADoc)
{
    TListRqParam& item = Add();
    item.Name = AName;
    item.Sql = ASql;
    item.Params = AParams;
    item.Doc = ADoc;
    return item;
}

TListRqParam& TListRqParams::GetItem(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw ERangeError(QStringLiteral("Index de requête hors limites : %1").arg(AIndex));
    return *FItems[size_t(AIndex)];
}

void TListRqParams::SetItem(int AIndex, const TListRqParam& AValue) { GetItem(AIndex).Assign(AValue); }

TListRqParam* TListRqParams::FindParam(const QString& AName) const
{
    for (const auto& item : FItems)
        if (item->Name == AName)
            return item.get();
    return nullptr;
}

bool TListRqParams::Remove(const QString& AName)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if ((*it)->Name == AName) {
            FItems.erase(it);
            return true;
        }
    return false;
}

bool TListRqParams::Remove(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count())
        return false;
    FItems.erase(FItems.begin() + AIndex);
    return true;
}
