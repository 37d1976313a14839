#include "TEntityInfo.h"

#include <mutex>

TEntityInfo::TEntityInfo(const QString& AClassName, const QString& ATable, const QStringList& AKeys,
                         TIdGenerator AGenerator, const QString& AUniqueKey)
    : FClassName(AClassName), FTable(ATable), FKeys(AKeys), FGenerator(AGenerator), FUniqueKey(AUniqueKey)
{
}

void TEntityInfo::AddMember(TEntityMember AMember)
{
    if (AMember.ColumnInfo) {
        FProperties << AMember.ColumnInfo->Name;
        FColumns.push_back(std::move(*AMember.ColumnInfo));
    } else if (AMember.AssociationInfo) {
        FProperties << AMember.AssociationInfo->Name;
        FAssociations.push_back(std::move(*AMember.AssociationInfo));
    } else if (AMember.BlobInfo) {
        FProperties << AMember.BlobInfo->Name;
        FBlobs.push_back(std::move(*AMember.BlobInfo));
    }
}

QString TEntityInfo::EntitySet() const
{
    return FClassName.startsWith(QLatin1Char('T')) ? FClassName.mid(1) : FClassName;
}

const TColumnInfo* TEntityInfo::FindColumn(const QString& AName) const
{
    for (const auto& c : FColumns)
        if (c.Name == AName)
            return &c;
    return nullptr;
}

const TAssociationInfo* TEntityInfo::FindAssociation(const QString& AName) const
{
    for (const auto& a : FAssociations)
        if (a.Name == AName)
            return &a;
    return nullptr;
}

namespace {

struct TRegistry {
    std::mutex Lock;
    std::vector<const TEntityInfo*> Entities;
};

TRegistry& Registry()
{
    static TRegistry R;
    return R;
}

} // namespace

void RegisterEntity(const TEntityInfo& AInfo)
{
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    for (const TEntityInfo* e : R.Entities)
        if (e == &AInfo)
            return;
    R.Entities.push_back(&AInfo);
}

const TEntityInfo* FindEntity(const QString& AName)
{
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    for (const TEntityInfo* e : R.Entities)
        if (e->ClassName().compare(AName, Qt::CaseInsensitive) == 0
            || e->EntitySet().compare(AName, Qt::CaseInsensitive) == 0)
            return e;
    return nullptr;
}

std::vector<const TEntityInfo*> RegisteredEntities()
{
    TRegistry& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    return R.Entities;
}
