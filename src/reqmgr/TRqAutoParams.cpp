#include "TRqAutoParams.h"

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

QJsonObject TRqAutoParam::ToJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("Name"), FName);
    o.insert(QStringLiteral("Value"), FValue);
    o.insert(QStringLiteral("Doc"), FDoc);
    o.insert(QStringLiteral("DefaultValue"), FDefaultValue);
    o.insert(QStringLiteral("Fixe"), FFixe);
    return o;
}

void TRqAutoParam::FromJson(const QJsonObject& AObject)
{
    FName = AObject.value(QStringLiteral("Name")).toString();
    FValue = AObject.value(QStringLiteral("Value")).toString();
    FDoc = AObject.value(QStringLiteral("Doc")).toString();
    FDefaultValue = AObject.value(QStringLiteral("DefaultValue")).toString();
    FFixe = AObject.value(QStringLiteral("Fixe")).toBool();
}
