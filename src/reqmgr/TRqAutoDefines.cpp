#include "TRqAutoDefines.h"

#include "Exception.h"
#include "TRqAuto.h"

#include <QJsonObject>

void TRqAutoDefine::SetValue(bool AValue)
{
    FValue = AValue;
    if (FCollection)
        FCollection->DefinesModifie();
}

void TRqAutoDefine::Assign(const TRqAutoDefine& ASource)
{
    FName = ASource.FName;
    FValue = ASource.FValue;
    FDoc = ASource.FDoc;
    FDefaultValue = ASource.FDefaultValue;
}

TRqAutoDefine& TRqAutoDefines::Add()
{
    FItems.push_back(std::make_unique<TRqAutoDefine>(this));
    return *FItems.back();
}

TRqAutoDefine& TRqAutoDefines::GetItem(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw ERangeError(QStringLiteral("Index de condition hors limites : %1").arg(AIndex));
    return *FItems[size_t(AIndex)];
}

void TRqAutoDefines::SetItem(int AIndex, const TRqAutoDefine& AValue) { GetItem(AIndex).Assign(AValue); }

TRqAutoDefine* TRqAutoDefines::FindDefine(const QString& AName) const
{
    for (const auto& item : FItems)
        if (item->Name().compare(AName, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

bool TRqAutoDefines::Remove(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count())
        return false;
    FItems.erase(FItems.begin() + AIndex);
    return true;
}

bool TRqAutoDefines::Remove(const QString& AName)
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->Name().compare(AName, Qt::CaseInsensitive) == 0) {
            FItems.erase(FItems.begin() + qsizetype(i));
            return true;
        }
    return false;
}

void TRqAutoDefines::DefinesModifie()
{
    try {
        if (auto* query = qobject_cast<TRqAuto*>(FRequete.data()))
            query->ParamsModifies();
    } catch (...) {
    }
}

QJsonArray TRqAutoDefines::SaveToJson() const
{
    QJsonArray array;
    for (const auto& item : FItems) {
        QJsonObject o;
        o.insert(QStringLiteral("Name"), item->Name());
        o.insert(QStringLiteral("Value"), item->Value());
        o.insert(QStringLiteral("Doc"), item->Doc());
        o.insert(QStringLiteral("DefaultValue"), item->DefaultValue());
        array.append(o);
    }
    return array;
}

void TRqAutoDefines::LoadFromJson(const QJsonArray& AArray)
{
    std::vector<std::unique_ptr<TRqAutoDefine>> items;
    for (qsizetype i = 0; i < AArray.size(); ++i) {
        if (!AArray.at(i).isObject())
            throw EConvertError(QStringLiteral("Condition %1 : un objet JSON est attendu").arg(i));
        const QJsonObject o = AArray.at(i).toObject();
        auto item = std::make_unique<TRqAutoDefine>(this);
        item->SetName(o.value(QStringLiteral("Name")).toString());
        item->FValue = o.value(QStringLiteral("Value")).toBool();
        item->SetDoc(o.value(QStringLiteral("Doc")).toString());
        item->SetDefaultValue(o.value(QStringLiteral("DefaultValue")).toBool());
        items.push_back(std::move(item));
    }
    FItems = std::move(items);
}
