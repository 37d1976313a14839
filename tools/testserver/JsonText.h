// Compact JSON text with members in a chosen order (QJsonObject sorts its keys;
// the answers keep the declaration order of their record classes).
#pragma once
#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <utility>
#include <vector>

namespace dravo::testserver {

// The compact JSON text of one value (scalar, array or object), byte for byte
// as QJsonDocument writes it.
QByteArray JsonValueText(const QJsonValue& AValue);

// Builds one JSON object, members in the order they are added.
class JsonObjectText
{
public:
    JsonObjectText();
    JsonObjectText& Add(const QString& AName, const QJsonValue& AValue);
    // Adds a member whose value is already JSON text (a nested object or array).
    JsonObjectText& AddRaw(const QString& AName, const QByteArray& AJson);
    QByteArray Text() const;

private:
    void AddName(const QString& AName);

    QByteArray FText;  // the object so far, closing brace included
};

// "[a,b,...]" from the JSON texts of the items.
QByteArray JsonArrayText(const std::vector<QByteArray>& AItems);

// {"value":<json>}
QByteArray ValueBody(const QByteArray& AJson);

// {"error":{"code":...,"message":...}}
QByteArray ErrorBody(const QString& ACode, const QString& AMessage);

}  // namespace dravo::testserver
