#include "JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace dravo::testserver {

QByteArray JsonValueText(const QJsonValue& AValue)
{
    // Qt writes numbers in their shortest exact form with "." and escapes
    // strings; wrapping the value in an array lets it write any scalar.
    const QByteArray Text = QJsonDocument(QJsonArray{AValue}).toJson(QJsonDocument::Compact);
    return Text.mid(1, Text.size() - 2);
}

JsonObjectText& JsonObjectText::Add(const QString& AName, const QJsonValue& AValue)
{
    FMembers.emplace_back(AName, JsonValueText(AValue));
    return *this;
}

JsonObjectText& JsonObjectText::AddRaw(const QString& AName, const QByteArray& AJson)
{
    FMembers.emplace_back(AName, AJson);
    return *this;
}

QByteArray JsonObjectText::Text() const
{
    QByteArray Result("{");
    bool First = true;
    for (const auto& [Name, Value] : FMembers) {
        if (!First)
            Result += ',';
        First = false;
        Result += JsonValueText(Name);
        Result += ':';
        Result += Value;
    }
    Result += '}';
    return Result;
}

QByteArray JsonArrayText(const std::vector<QByteArray>& AItems)
{
    QByteArray Result("[");
    for (size_t I = 0; I < AItems.size(); ++I) {
        if (I > 0)
            Result += ',';
        Result += AItems[I];
    }
    Result += ']';
    return Result;
}

QByteArray ValueBody(const QByteArray& AJson)
{
    return QByteArrayLiteral("{\"value\":") + AJson + '}';
}

QByteArray ErrorBody(const QString& ACode, const QString& AMessage)
{
    const QByteArray Error = JsonObjectText().Add(QStringLiteral("code"), ACode).Add(QStringLiteral("message"), AMessage).Text();
    return JsonObjectText().AddRaw(QStringLiteral("error"), Error).Text();
}

}  // namespace dravo::testserver
