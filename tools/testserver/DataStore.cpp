#include "DataStore.h"

#include "WireFormat.h"

#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <stdexcept>

namespace dravo::testserver {

namespace {

bool SameValue(const QJsonValue& A, const QJsonValue& B)
{
    if (A.isDouble() && B.isDouble())
        return A.toDouble() == B.toDouble();
    if (A.isString() && B.isString())
        return A.toString() == B.toString();
    return false;
}

[[noreturn]] void SeedError(const QString& AMessage)
{
    throw std::runtime_error(QStringLiteral("Invalid seed: %1").arg(AMessage).toStdString());
}

}  // namespace

const QJsonObject* Tables::Find(const QString& ATable, const QString& AKey, const QJsonValue& AValue) const
{
    const auto It = Rows.find(ATable);
    if (It == Rows.end())
        return nullptr;
    for (const QJsonObject& Row : It->second)
        if (SameValue(Row.value(AKey), AValue))
            return &Row;
    return nullptr;
}

qint32 Tables::NextId(const QString& ATable, const QString& AKey) const
{
    qint32 Highest = 0;
    const auto It = Rows.find(ATable);
    if (It != Rows.end())
        for (const QJsonObject& Row : It->second)
            Highest = std::max(Highest, Row.value(AKey).toInt());
    return Highest + 1;
}

void Tables::Touch(const QString& AIdTable)
{
    if (AIdTable.isEmpty())
        return;
    auto& Stamps = Of(QStringLiteral("maj"));
    for (QJsonObject& Row : Stamps)
        if (Row.value(QStringLiteral("idtable")).toString() == AIdTable) {
            Row[QStringLiteral("dateheure")] = NowText();
            return;
        }
    Stamps.push_back(QJsonObject{{QStringLiteral("idtable"), AIdTable}, {QStringLiteral("dateheure"), NowText()}});
}

const std::vector<std::pair<QString, QString>>& DataStore::KnownTables()
{
    static const std::vector<std::pair<QString, QString>> Known{
        {QStringLiteral("utilisateurs"), QStringLiteral("idutilisateurs")},
        {QStringLiteral("sdis"), QStringLiteral("idsdis")},
        {QStringLiteral("appareils"), QStringLiteral("idappareils")},
        {QStringLiteral("regions"), QStringLiteral("code_region")},
        {QStringLiteral("departements"), QStringLiteral("numero_departement")},
        {QStringLiteral("communes"), QStringLiteral("codeinsee")},
        {QStringLiteral("contours"), QStringLiteral("codeinsee")},
        {QStringLiteral("lieux_dits"), QStringLiteral("idtoponymie")},
        {QStringLiteral("conversations"), QStringLiteral("idconversation")},
        {QStringLiteral("participants"), QString()},
        {QStringLiteral("conversation_messages"), QStringLiteral("idconversation_messages")},
        {QStringLiteral("masquedesaisie"), QStringLiteral("idmasquedesaisie")},
        {QStringLiteral("champssaisie"), QStringLiteral("idchampssaisie")},
        {QStringLiteral("choix"), QString()},
        {QStringLiteral("elementschoix"), QString()},
        {QStringLiteral("messages_raccourcis"), QStringLiteral("idmessages_raccourcis")},
        {QStringLiteral("pelicandromes"), QStringLiteral("idterrains")},
        {QStringLiteral("maj"), QStringLiteral("idtable")},
    };
    return Known;
}

void DataStore::LoadSeedFile(const QString& APath)
{
    QFile File(APath);
    if (!File.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot read seed file %1: %2").arg(APath, File.errorString()).toStdString());
    LoadSeed(File.readAll());
}

void DataStore::LoadSeed(const QByteArray& AJson)
{
    QJsonParseError Error{};
    const QJsonDocument Document = QJsonDocument::fromJson(AJson, &Error);
    if (Error.error != QJsonParseError::NoError)
        SeedError(QStringLiteral("not JSON (%1 at offset %2)").arg(Error.errorString()).arg(Error.offset));
    if (!Document.isObject())
        SeedError(QStringLiteral("the top level must be an object of tables"));
    const QJsonObject Seed = Document.object();
    Tables Checked = Resolve(Seed);  // throws on any fault, before anything changes
    std::lock_guard<std::mutex> Guard(FLock);
    FSeed = Seed;
    FTables = std::move(Checked);
}

void DataStore::Reset()
{
    std::lock_guard<std::mutex> Guard(FLock);
    FTables = Resolve(FSeed);
}

Tables DataStore::Resolve(const QJsonObject& ASeed) const
{
    Tables Result;
    const QDate Today = QDate::currentDate();
    for (const auto& [Name, Key] : KnownTables()) {
        auto& Rows = Result.Of(Name);
        const QJsonValue Value = ASeed.value(Name);
        if (Value.isUndefined())
            continue;
        if (!Value.isArray())
            SeedError(QStringLiteral("table '%1' must be a list of objects").arg(Name));
        QSet<QString> Keys;
        const QJsonArray Array = Value.toArray();
        for (qsizetype I = 0; I < Array.size(); ++I) {
            if (!Array[I].isObject())
                SeedError(QStringLiteral("row %1 of table '%2' is not an object").arg(I + 1).arg(Name));
            QJsonObject Row = Array[I].toObject();
            if (!Key.isEmpty()) {
                const QJsonValue KeyValue = Row.value(Key);
                if (!KeyValue.isString() && !KeyValue.isDouble())
                    SeedError(QStringLiteral("row %1 of table '%2' lacks its key '%3'").arg(I + 1).arg(Name, Key));
                const QString KeyText = KeyValue.isString() ? KeyValue.toString() : QString::number(KeyValue.toDouble());
                if (Keys.contains(KeyText))
                    SeedError(QStringLiteral("table '%1' holds key %2 twice").arg(Name, KeyText));
                Keys.insert(KeyText);
            }
            const QJsonValue When = Row.value(QStringLiteral("dateheure"));
            if (When.isString()) {
                const QString Resolved = ResolveSeedDateTime(When.toString(), Today);
                if (Resolved.isEmpty())
                    SeedError(QStringLiteral("row %1 of table '%2' has a bad dateheure '%3'")
                                  .arg(I + 1)
                                  .arg(Name, When.toString()));
                Row[QStringLiteral("dateheure")] = Resolved;
            }
            Rows.push_back(Row);
        }
    }
    return Result;
}

QJsonArray DataStore::Table(const QString& ATable) const
{
    return WithTables([&](const Tables& T) {
        QJsonArray Result;
        const auto It = T.Rows.find(ATable);
        if (It != T.Rows.end())
            for (const QJsonObject& Row : It->second)
                Result.append(Row);
        return Result;
    });
}

void DataStore::SetTable(const QString& ATable, const QJsonArray& ARows, const QString& AIdTable)
{
    WithTables([&](Tables& T) {
        auto& Rows = T.Of(ATable);
        Rows.clear();
        for (const QJsonValue& Row : ARows)
            Rows.push_back(Row.toObject());
        T.Touch(AIdTable);
    });
}

}  // namespace dravo::testserver
