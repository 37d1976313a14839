// The server's data: one list of JSON rows per table, filled from a seed file
// and changed by the service operations and the test controls. Every access
// goes through WithTables, which holds the store's lock (the HTTP server
// answers on a pool of threads).
#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <map>
#include <mutex>
#include <vector>

namespace dravo::testserver {

// The rows of every table; used only under the store's lock.
struct Tables
{
    std::map<QString, std::vector<QJsonObject>> Rows;

    std::vector<QJsonObject>& Of(const QString& ATable) { return Rows[ATable]; }
    // The first row whose AKey member equals AValue (numbers compare as numbers,
    // a text key as text); nullptr when none.
    const QJsonObject* Find(const QString& ATable, const QString& AKey, const QJsonValue& AValue) const;
    // One more than the highest integer AKey of the table (1 for an empty table).
    qint32 NextId(const QString& ATable, const QString& AKey) const;
    // Sets the change stamp of table id AIdTable (as MajConversations reports it)
    // to the local clock now.
    void Touch(const QString& AIdTable);
};

class DataStore
{
public:
    // The tables a seed file may hold, with their key member (empty when the
    // table has a composite key).
    static const std::vector<std::pair<QString, QString>>& KnownTables();

    // Reads and checks a seed; throws std::runtime_error with a clear message
    // (file missing, not JSON, a table that is not a list of objects, a row
    // without its key, a duplicated key, a bad date-time).
    void LoadSeedFile(const QString& APath);
    void LoadSeed(const QByteArray& AJson);

    // Puts every table back as the last seed loaded (relative dates such as
    // "today 08:15:00" resolved against today's date).
    void Reset();

    template <typename F>
    auto WithTables(F&& AFunction)
    {
        std::lock_guard<std::mutex> Guard(FLock);
        return AFunction(FTables);
    }
    template <typename F>
    auto WithTables(F&& AFunction) const
    {
        std::lock_guard<std::mutex> Guard(FLock);
        return AFunction(static_cast<const Tables&>(FTables));
    }

    // A copy of one table's rows, for tests.
    QJsonArray Table(const QString& ATable) const;
    // Replaces one table's rows and stamps it as changed (AIdTable: the id
    // MajConversations reports for it; empty for none).
    void SetTable(const QString& ATable, const QJsonArray& ARows, const QString& AIdTable = QString());

private:
    Tables Resolve(const QJsonObject& ASeed) const;

    mutable std::mutex FLock;
    QJsonObject FSeed;
    Tables FTables;
};

}  // namespace dravo::testserver
