#include "TRqAutoDefines.h"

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

QJsonObject TRqAutoDefine::ToJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("Name"), FName);
    o.insert(QStringLiteral("Value"), FValue);
    o.insert(QStringLiteral("Doc"), FDoc);
    o.insert(QStringLiteral("DefaultValue"), FDefaultValue);
    return o;
}

void TRqAutoDefine::FromJson(const QJsonObject& AObject)
{
    FName = AObject.value(QStringLiteral("Name")).toString();
    FValue = AObject.value(QStringLiteral("Value")).toBool();
    FDoc = AObject.value(QStringLiteral("Doc")).toString();
    FDefaultValue = AObject.value(QStringLiteral("DefaultValue")).toBool();
}
