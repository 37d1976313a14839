/*
 * Holds the test server's tables in memory as JSON rows, builds them from a seed document, and
 * keeps side indices so that lookups by key, by participant and by message avoid scanning rows.
 * Resolve builds a complete Tables from a seed, checking every key and rewriting each string
 * dateheure, and LoadSeed and Reset swap the result in under the exclusive lock. Append, Replace
 * and Touch restamp the table they change; Append and Replace also bring the key index and the
 * participant and message indices up to date. Readers compare a table's stamp with one they kept
 * to learn whether its rows changed.
 */
#include "DataStore.h"

#include "ServiceError.h"
#include "WireFormat.h"

#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace dravo::testserver {

namespace {

// Numbers compare by value and strings by text, so the number 5 never matches the string "5". Any
// other kind of value, null included, matches nothing.
bool SameValue(const QJsonValue& A, const QJsonValue& B)
{
    if (A.isDouble() && B.isDouble())
        return A.toDouble() == B.toDouble();
    if (A.isString() && B.isString())
        return A.toString() == B.toString();
    return false;
}

// Resolve throws through here, so a bad seed stops the load before any stored state is touched.
[[noreturn]] void SeedError(const QString& AMessage)
{
    throw std::runtime_error(QStringLiteral("Invalid seed: %1").arg(AMessage).toStdString());
}

// A number key as text, exactly: every whole number in full (ids up to
// 2^31 - 1 and beyond), any other number with all its digits.
QString NumberKeyText(double AValue)
{
    // Below 2^53 a whole double is exact and fits qint64, so 42.0 gives "42". Anything else keeps
    // 17 significant digits, so two different numbers never share a text, and 1.5 gives "1.5".
    if (AValue == std::trunc(AValue) && std::abs(AValue) < 9007199254740992.0)
        return QString::number(static_cast<qint64>(AValue));
    return QString::number(AValue, 'g', 17);
}

}  // namespace

namespace {

// The two tables that carry extra indices beyond their key index.
const QString KParticipants = QStringLiteral("participants");
const QString KMessages = QStringLiteral("conversation_messages");

// An absent key yields a reference to a static empty vector, so callers get a stable reference and
// the hash never gains an entry on a read.
template <typename T>
const std::vector<T>& Listed(const QHash<qint32, std::vector<T>>& AIndex, qint32 AKey)
{
    static const std::vector<T> Empty;
    const auto It = AIndex.constFind(AKey);
    return It == AIndex.constEnd() ? Empty : *It;
}

// Conversation in the high 32 bits, device in the low ones; going through quint32 stops a negative
// id from sign-extending into the other half. For example, (1, 2) gives 0x0000000100000002.
quint64 Pair(qint32 AIdConversation, qint32 AIdAppareils)
{
    return (quint64(quint32(AIdConversation)) << 32) | quint32(AIdAppareils);
}

}  // namespace

// An unknown table reads as empty rather than failing.
const std::vector<QJsonObject>& Tables::Of(const QString& ATable) const
{
    static const std::vector<QJsonObject> Empty;
    const auto It = Rows.FMap.find(ATable);
    return It == Rows.FMap.end() ? Empty : It->second;
}

// The index is used only when AKey is the table's registered key. It keeps the first row for each
// value, so it returns the same row the linear scan below would. With an indexed key, a value that
// is neither number nor string finds nothing. Any other key falls back to a scan that returns the
// first match.
const QJsonObject* Tables::Find(const QString& ATable, const QString& AKey, const QJsonValue& AValue) const
{
    const auto It = Rows.FMap.find(ATable);
    if (It == Rows.FMap.end())
        return nullptr;
    const auto Index = FKeys.find(ATable);
    if (Index != FKeys.end() && Index->second.Key == AKey) {
        if (AValue.isDouble()) {
            const auto Hit = Index->second.Numbers.constFind(AValue.toDouble());
            return Hit == Index->second.Numbers.constEnd() ? nullptr : &It->second[*Hit];
        }
        if (AValue.isString()) {
            const auto Hit = Index->second.Texts.constFind(AValue.toString());
            return Hit == Index->second.Texts.constEnd() ? nullptr : &It->second[*Hit];
        }
        return nullptr;
    }
    for (const QJsonObject& Row : It->second)
        if (SameValue(Row.value(AKey), AValue))
            return &Row;
    return nullptr;
}

// Returns the highest key plus one, so an empty table yields 1. The scan counts a string key, or
// one that is not a whole number, as 0.
qint32 Tables::NextId(const QString& ATable, const QString& AKey) const
{
    qint32 Highest = 0;
    const auto Index = FKeys.find(ATable);
    if (Index != FKeys.end() && Index->second.Key == AKey)
        Highest = Index->second.Highest;
    else
        for (const QJsonObject& Row : Of(ATable))
            Highest = std::max(Highest, Row.value(AKey).toInt());
    // A real server's ids end at 2^31 - 1: past it, the row is refused.
    if (Highest == std::numeric_limits<qint32>::max())
        throw ServiceError(507, QStringLiteral("NoIdLeft"),
                           QStringLiteral("Table '%1' has no id left above %2").arg(ATable).arg(Highest));
    return Highest + 1;
}

// A constant-time check through the packed pair set, without reading participant rows.
bool Tables::IsParticipant(qint32 AIdConversation, qint32 AIdAppareils) const
{
    return FParticipantPairs.contains(Pair(AIdConversation, AIdAppareils));
}

const std::vector<qint32>& Tables::ConversationsOf(qint32 AIdAppareils) const
{
    return Listed(FConversationsByDevice, AIdAppareils);
}

const std::vector<size_t>& Tables::ParticipantRowsOf(qint32 AIdConversation) const
{
    return Listed(FParticipantsByConversation, AIdConversation);
}

const std::vector<size_t>& Tables::MessageRowsOf(qint32 AIdConversation) const
{
    return Listed(FMessagesByConversation, AIdConversation);
}

std::optional<qint32> Tables::StoredMessage(qint32 AIdAppareils, qint32 AIdConversation, const QString& ADateHeure,
                                            const QString& AMessage) const
{
    const auto It = FStoredMessages.constFind(MessageKey{AIdAppareils, AIdConversation, ADateHeure, AMessage});
    if (It == FStoredMessages.constEnd())
        return std::nullopt;
    return *It;
}

// A table never stamped reads 0. The counter starts handing out stamps at 1, so 0 never matches a
// real state.
quint64 Tables::Stamp(const QString& ATable) const
{
    const auto It = FStamps.find(ATable);
    return It == FStamps.end() ? 0 : It->second;
}

void Tables::Restamp(const QString& ATable)
{
    // One counter for the whole process: the stamps of a table rebuilt from
    // the seed never repeat those of the table it replaces.
    static std::atomic<quint64> Counter{0};
    FStamps[ATable] = ++Counter;
}

// The table is restamped first. The first row goes through Rebuild because only Rebuild registers
// the table's key, and IndexRow fills a key index only when one is registered. Later rows are
// indexed alone, at the position just pushed.
void Tables::Append(const QString& ATable, const QJsonObject& ARow)
{
    Restamp(ATable);
    auto& List = Rows.FMap[ATable];
    List.push_back(ARow);
    if (List.size() == 1)
        Rebuild(ATable);  // a new table: its indices start empty
    else
        IndexRow(ATable, List.size() - 1);
}

void Tables::Replace(const QString& ATable, std::vector<QJsonObject> ARows)
{
    Restamp(ATable);
    Rows.FMap[ATable] = std::move(ARows);
    Rebuild(ATable);
}

// Only tables named in KnownTables with a non-empty key get a key index; for the rest, Find scans.
// The participant and message indices are cleared only when their own table is rebuilt.
void Tables::Rebuild(const QString& ATable)
{
    FKeys.erase(ATable);
    for (const auto& [Name, Key] : DataStore::KnownTables())
        if (Name == ATable && !Key.isEmpty())
            FKeys[ATable].Key = Key;
    if (ATable == KParticipants) {
        FParticipantPairs.clear();
        FConversationsByDevice.clear();
        FParticipantsByConversation.clear();
    } else if (ATable == KMessages) {
        FMessagesByConversation.clear();
        FStoredMessages.clear();
    }
    // Rows are indexed in order, so for repeated values the first row wins, as the scans in Find
    // do.
    const size_t Count = Of(ATable).size();
    for (size_t I = 0; I < Count; ++I)
        IndexRow(ATable, I);
}

void Tables::IndexRow(const QString& ATable, size_t APosition)
{
    const QJsonObject& Row = Rows.FMap[ATable][APosition];
    const auto Index = FKeys.find(ATable);
    if (Index != FKeys.end()) {
        KeyIndex& K = Index->second;
        const QJsonValue Key = Row.value(K.Key);
        // A repeated key keeps its first position. The Highest update uses toInt, so a string key
        // adds nothing to it.
        if (Key.isDouble() && !K.Numbers.contains(Key.toDouble()))
            K.Numbers.insert(Key.toDouble(), APosition);
        else if (Key.isString() && !K.Texts.contains(Key.toString()))
            K.Texts.insert(Key.toString(), APosition);
        K.Highest = std::max(K.Highest, Key.toInt());
    }
    if (ATable == KParticipants) {
        const qint32 Conversation = Row.value(QStringLiteral("idconversation")).toInt();
        const qint32 Device = Row.value(QStringLiteral("idappareils")).toInt();
        // A repeated participant row is still listed under its conversation, but the device's list
        // of conversations gains that conversation only once.
        FParticipantsByConversation[Conversation].push_back(APosition);
        if (!FParticipantPairs.contains(Pair(Conversation, Device))) {
            FParticipantPairs.insert(Pair(Conversation, Device));
            FConversationsByDevice[Device].push_back(Conversation);
        }
    } else if (ATable == KMessages) {
        const qint32 Conversation = Row.value(QStringLiteral("idconversation")).toInt();
        FMessagesByConversation[Conversation].push_back(APosition);
        // Device, conversation, date and text map to the first stored id. StoredMessage reads this
        // map to spot a repeat of a message already stored.
        const MessageKey Key{Row.value(QStringLiteral("idappareils")).toInt(), Conversation,
                             Row.value(QStringLiteral("dateheure")).toString(),
                             Row.value(QStringLiteral("message")).toString()};
        if (!FStoredMessages.contains(Key))
            FStoredMessages.insert(Key, Row.value(QStringLiteral("idconversation_messages")).toInt());
    }
}

// An empty id does nothing. The first "maj" row with this idtable has its date refreshed in place
// and the table is restamped by hand, because no Append runs. With no such row, a new one is
// appended.
void Tables::Touch(const QString& AIdTable)
{
    if (AIdTable.isEmpty())
        return;
    const QString Maj = QStringLiteral("maj");
    for (QJsonObject& Row : Rows.FMap[Maj])
        if (Row.value(QStringLiteral("idtable")).toString() == AIdTable) {
            Row[QStringLiteral("dateheure")] = NowText();  // the key, and so the index, stays
            Restamp(Maj);
            return;
        }
    Append(Maj, QJsonObject{{QStringLiteral("idtable"), AIdTable}, {QStringLiteral("dateheure"), NowText()}});
}

// Resolve builds the tables in this order. An empty key means no key index, no duplicate check and
// no key required in seed rows.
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

// Resolve runs before the lock is taken. Only when it succeeds are the seed and tables swapped
// together, so a failed load keeps the previous seed and tables.
void DataStore::LoadSeed(const QByteArray& AJson)
{
    QJsonParseError Error{};
    const QJsonDocument Document = QJsonDocument::fromJson(AJson, &Error);
    if (Error.error != QJsonParseError::NoError)
        SeedError(QStringLiteral("not JSON (%1 at offset %2)").arg(Error.errorString(), QString::number(Error.offset)));
    if (!Document.isObject())
        SeedError(QStringLiteral("the top level must be an object of tables"));
    const QJsonObject Seed = Document.object();
    Tables Checked = Resolve(Seed);  // throws on any fault, before anything changes
    std::unique_lock<std::shared_mutex> Guard(FLock);
    FSeed = Seed;
    FTables = std::move(Checked);
}

void DataStore::Reset()
{
    std::unique_lock<std::shared_mutex> Guard(FLock);
    // Rebuilds from the stored seed, so every change made since the last load is dropped.
    FTables = Resolve(FSeed);
}

// Every known table is created, even one the seed leaves out, so each gets a stamp. Seed entries
// whose names are not in KnownTables are ignored.
Tables DataStore::Resolve(const QJsonObject& ASeed) const
{
    Tables Result;
    // Read once, so every relative date in the seed resolves against the same day.
    const QDate Today = QDate::currentDate();
    for (const auto& [Name, Key] : KnownTables()) {
        std::vector<QJsonObject> Rows;
        const QJsonValue Value = ASeed.value(Name);
        if (Value.isUndefined()) {
            Result.Replace(Name, std::move(Rows));
            continue;
        }
        if (!Value.isArray())
            SeedError(QStringLiteral("table '%1' must be a list of objects").arg(Name));
        QSet<QString> Keys;
        const QJsonArray Array = Value.toArray();
        for (qsizetype I = 0; I < Array.size(); ++I) {
            if (!Array[I].isObject())
                SeedError(QStringLiteral("row %1 of table '%2' is not an object").arg(QString::number(I + 1), Name));
            QJsonObject Row = Array[I].toObject();
            if (!Key.isEmpty()) {
                const QJsonValue KeyValue = Row.value(Key);
                if (!KeyValue.isString() && !KeyValue.isDouble())
                    SeedError(QStringLiteral("row %1 of table '%2' lacks its key '%3'").arg(QString::number(I + 1), Name, Key));
                // The key text is made before the range check so the error can show the key.
                // Fractions such as 3.5, and values past qint32 such as 2147483648, are refused.
                const QString KeyText = KeyValue.isString() ? KeyValue.toString() : NumberKeyText(KeyValue.toDouble());
                // Ids are what a real server hands out: 32-bit integers.
                if (KeyValue.isDouble() && (KeyValue.toDouble() != std::trunc(KeyValue.toDouble()) ||
                                            KeyValue.toDouble() < std::numeric_limits<qint32>::min() ||
                                            KeyValue.toDouble() > std::numeric_limits<qint32>::max()))
                    SeedError(QStringLiteral("row %1 of table '%2' has key %3, not a 32-bit integer")
                                  .arg(QString::number(I + 1), Name, KeyText));
                // Duplicates are found by key text, so the string "7" and the number 7 count as
                // the same key.
                if (Keys.contains(KeyText))
                    SeedError(QStringLiteral("table '%1' holds key %2 twice").arg(Name, KeyText));
                Keys.insert(KeyText);
            }
            // Only a string dateheure is resolved; an empty result from ResolveSeedDateTime marks
            // it bad.
            const QJsonValue When = Row.value(QStringLiteral("dateheure"));
            if (When.isString()) {
                const QString Resolved = ResolveSeedDateTime(When.toString(), Today);
                if (Resolved.isEmpty())
                    SeedError(QStringLiteral("row %1 of table '%2' has a bad dateheure '%3'")
                                  .arg(QString::number(I + 1), Name, When.toString()));
                Row[QStringLiteral("dateheure")] = Resolved;
            }
            Rows.push_back(Row);
        }
        Result.Replace(Name, std::move(Rows));
    }
    return Result;
}

// Rows are copied out into a new array, so the caller holds no reference into the store.
QJsonArray DataStore::Table(const QString& ATable) const
{
    return WithTables([&](const Tables& T) {
        QJsonArray Result;
        for (const QJsonObject& Row : T.Of(ATable))
            Result.append(Row);
        return Result;
    });
}

// Values that are not objects become empty objects. The conversion runs before WithTables; the
// replacement and the "maj" touch then happen within one WithTables call.
void DataStore::SetTable(const QString& ATable, const QJsonArray& ARows, const QString& AIdTable)
{
    std::vector<QJsonObject> Rows;
    Rows.reserve(static_cast<size_t>(ARows.size()));
    for (const QJsonValue& Row : ARows)
        Rows.push_back(Row.toObject());
    WithTables([&](Tables& T) {
        T.Replace(ATable, std::move(Rows));
        T.Touch(AIdTable);
    });
}

}  // namespace dravo::testserver
