#include "TRqAutoParams.h"

#include "Exception.h"
#include "TRqAuto.h"

#include <QJsonObject>

void TRqAutoParam::SetValue(const QString& AValue)
{
    FValue = AValue;
    if (FCollection)
        FCollection->ParamModifie();
}

void TRqAutoParam::Assign(const TRqAutoParam& ASource)
{
    FName = ASource.FName;
    FValue = ASource.FValue;
    FDoc = ASource.FDoc;
    FDefaultValue = ASource.FDefaultValue;
}

TRqAutoParam& TRqAutoParams::Add()
{
    FItems.push_back(std::make_unique<TRqAutoParam>(this));
    return *FItems.back();
}

TRqAutoParam& TRqAutoParams::GetItem(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw ERangeError(QStringLiteral("Index de paramètre spécial hors limites : %1").arg(AIndex));
    return *FItems[size_t(AIndex)];
}

void TRqAutoParams::SetItem(int AIndex, const TRqAutoParam& AValue) { GetItem(AIndex).Assign(AValue); }

TRqAutoParam* TRqAutoParams::FindParam(const QString& AName) const
{
    for (const auto& item : FItems)
        if (item->Name().compare(AName, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

bool TRqAutoParams::Remove(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count())
        return false;
    FItems.erase(FItems.begin() + AIndex);
    return true;
}

bool TRqAutoParams::Remove(const QString& AName)
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Name().compare(AName, Qt::CaseInsensitive) == 0) {
            FItems.erase(FItems.begin() + qsizetype(i));
            return true;
        }
    return false;
}

void TRqAutoParams::ParamModifie()
{
    try {
        if (auto* query = qobject_cast<TRqAuto*>(FOwner.data()))
            query->ParamsModifies();
    } catch (...) {
    }
}

QJsonArray TRqAutoParams::SaveToJson() const
{
    QJsonArray array;
    for (const auto& item : FItems) {
        QJsonObject o;
        o.insert(QStringLiteral("Name"), item->Name());
        o.insert(QStringLiteral("Value"), item->Value());
        o.insert(QStringLiteral("Doc"), item->Doc());
        o.insert(QStringLiteral("DefaultValue"), item->DefaultValue());
        o.insert(QStringLiteral("Fixe"), item->Fixe());
        array.append(o);
    }
    return array;
}

void TRqAutoParams::LoadFromJson(const QJsonArray& AArray)
{
    std::vector<std::unique_ptr<TRqAutoParam>> items;
    for (qsizetype i = 0; i < AArray.size(); ++i) {
        if (!AArray.at(i).isObject())
            throw EConvertError(QStringLiteral("Paramètre spécial %1 : un objet JSON est attendu").arg(i));
        const QJsonObject o = AArray.at(i).toObject();
        auto item = std::make_unique<TRqAutoParam>(this);
        item->SetName(o.value(QStringLiteral("Name")).toString());
        item->FValue = o.value(QStringLiteral("Value")).toString();
        item->SetDoc(o.value(QStringLiteral("Doc")).toString());
        item->SetDefaultValue(o.value(QStringLiteral("DefaultValue")).toString());
        item->SetFixe(o.value(QStringLiteral("Fixe")).toBool());
        items.push_back(std::move(item));
    }
    FItems = std::move(items);
}
