// The server's data: one list of JSON rows per table, filled from a seed file
// and changed by the service operations and the test controls. Every access
// goes through WithTables, which holds the store's lock (the HTTP server
// answers on a pool of threads): shared by readers, exclusive for writers.
// What the operations look up (rows by key, the next key, participants,
// messages by conversation, a repeated message) is indexed, so reads and
// writes cost the same however many rows the store holds.
#pragma once
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <type_traits>
#include <vector>

namespace dravo::testserver {

// The rows of every table by table name, readable only: rows change through
// Tables::Append, Replace and Touch, which keep the indices in step.
class RowMap
{
public:
    using Map = std::map<QString, std::vector<QJsonObject>>;
    Map::const_iterator find(const QString& ATable) const { return FMap.find(ATable); }
    Map::const_iterator begin() const { return FMap.begin(); }
    Map::const_iterator end() const { return FMap.end(); }

private:
    friend struct Tables;
    Map FMap;
};

// The rows of every table and their indices; used only under the store's lock.
struct Tables
{
    RowMap Rows;

    // The rows of ATable (empty when the table is absent).
    const std::vector<QJsonObject>& Of(const QString& ATable) const;
    // The first row whose AKey member equals AValue (numbers compare as numbers,
    // a text key as text); nullptr when none. Indexed for the table's key.
    const QJsonObject* Find(const QString& ATable, const QString& AKey, const QJsonValue& AValue) const;
    // One more than the highest integer AKey of the table (1 for an empty
    // table); throws ServiceError 507 when the highest is already 2^31 - 1.
    qint32 NextId(const QString& ATable, const QString& AKey) const;

    // Whether device AIdAppareils takes part in conversation AIdConversation.
    bool IsParticipant(qint32 AIdConversation, qint32 AIdAppareils) const;
    // The conversations the device takes part in, each once, in joining order.
    const std::vector<qint32>& ConversationsOf(qint32 AIdAppareils) const;
    // The positions of the conversation's rows in "participants", in joining order.
    const std::vector<size_t>& ParticipantRowsOf(qint32 AIdConversation) const;
    // The positions of the conversation's rows in "conversation_messages", in storage order.
    const std::vector<size_t>& MessageRowsOf(qint32 AIdConversation) const;
    // The id of the first message stored with these four values, if any.
    std::optional<qint32> StoredMessage(qint32 AIdAppareils, qint32 AIdConversation, const QString& ADateHeure,
                                        const QString& AMessage) const;
    // A number that changes whenever ATable's rows change, and is never the
    // same for two states of a table in this process (a reset or a new seed
    // included); 0 for a table that never held rows. Readers key what they
    // derive from a table's rows (such as their answer texts) on it.
    quint64 Stamp(const QString& ATable) const;

    // Adds a row at the end of ATable.
    void Append(const QString& ATable, const QJsonObject& ARow);
    // Replaces every row of ATable.
    void Replace(const QString& ATable, std::vector<QJsonObject> ARows);
    // Sets the change stamp of table id AIdTable (as MajConversations reports it)
    // to the local clock now.
    void Touch(const QString& AIdTable);

private:
    struct KeyIndex
    {
        QString Key;
        QHash<double, size_t> Numbers;  // first row of each number key
        QHash<QString, size_t> Texts;   // first row of each text key
        qint32 Highest = 0;
    };
    struct MessageKey
    {
        qint32 Device;
        qint32 Conversation;
        QString DateHeure;
        QString Message;
        bool operator==(const MessageKey&) const = default;
        friend size_t qHash(const MessageKey& AKey, size_t ASeed = 0)
        {
            return qHashMulti(ASeed, AKey.Device, AKey.Conversation, AKey.DateHeure, AKey.Message);
        }
    };

    void Rebuild(const QString& ATable);
    void IndexRow(const QString& ATable, size_t APosition);
    void Restamp(const QString& ATable);

    std::map<QString, KeyIndex> FKeys;
    QSet<quint64> FParticipantPairs;
    QHash<qint32, std::vector<qint32>> FConversationsByDevice;
    QHash<qint32, std::vector<size_t>> FParticipantsByConversation;
    QHash<qint32, std::vector<size_t>> FMessagesByConversation;
    QHash<MessageKey, qint32> FStoredMessages;
    std::map<QString, quint64> FStamps;
};

class DataStore
{
public:
    // The tables a seed file may hold, with their key member (empty when the
    // table has a composite key).
    static const std::vector<std::pair<QString, QString>>& KnownTables();

    // Reads and checks a seed; throws std::runtime_error with a clear message
    // (file missing, not JSON, a table that is not a list of objects, a row
    // without its key, a number key that is not a 32-bit integer, a
    // duplicated key, a bad date-time).
    void LoadSeedFile(const QString& APath);
    void LoadSeed(const QByteArray& AJson);

    // Puts every table back as the last seed loaded (relative dates such as
    // "today 08:15:00" resolved against today's date).
    void Reset();

    // Runs AFunction on the tables under the store's lock: shared when
    // AFunction takes them as const (a reader), exclusive otherwise.
    template <typename F>
    auto WithTables(F&& AFunction)
    {
        if constexpr (std::is_invocable_v<F&, const Tables&>) {
            std::shared_lock<std::shared_mutex> Guard(FLock);
            return AFunction(static_cast<const Tables&>(FTables));
        } else {
            std::unique_lock<std::shared_mutex> Guard(FLock);
            return AFunction(FTables);
        }
    }
    template <typename F>
    auto WithTables(F&& AFunction) const
    {
        std::shared_lock<std::shared_mutex> Guard(FLock);
        return AFunction(static_cast<const Tables&>(FTables));
    }

    // A copy of one table's rows, for tests.
    QJsonArray Table(const QString& ATable) const;
    // Replaces one table's rows and stamps it as changed (AIdTable: the id
    // MajConversations reports for it; empty for none).
    void SetTable(const QString& ATable, const QJsonArray& ARows, const QString& AIdTable = QString());

private:
    Tables Resolve(const QJsonObject& ASeed) const;

    mutable std::shared_mutex FLock;
    QJsonObject FSeed;
    Tables FTables;
};

}  // namespace dravo::testserver
