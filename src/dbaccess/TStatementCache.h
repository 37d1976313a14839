// The prepared statements of one connection kept for reuse, keyed by their SQL
// text: the UTF-8 script a statement was prepared from and the byte offset it
// starts at (a script of several statements gives one entry per statement).
//
// A statement is taken out while it runs and given back when its run ends:
// an idle statement is only ever handed to one user, and a text whose
// statement is in use gets a freshly prepared one (both are kept when given
// back). A statement given back is reset and its bindings cleared. At most
// Capacity idle statements are kept; beyond that the least recently given
// back is finalized. Clear (the connection closing) finalizes every idle
// statement; a statement given back after a Clear, or for another handle,
// is finalized instead of kept.
//
// Each statement carries the layer's facts about it (TStatementInfo), worked
// out once and reused with the statement.
//
// A mutex guards the lists, so statements may be taken and given back from
// several threads; the statements themselves are used by one thread at a time.
#pragma once
#include "DbTypes.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// One result column as a dataset makes its field of it.
struct TStatementColumn {
    QString Name;
    TFieldType DataType = TFieldType::ftUnknown;  // ftUnknown: typed from the values
    int Size = 0;
    QString OriginTable;
    QString OriginColumn;
    // Whether a posted row writes the column into the query's update table.
    bool Writable = false;
};

struct TStatementInfo {
    // The engine's re-prepare count the columns were read at (-1: not read).
    // The engine re-prepares a statement after a schema change, which may
    // change its columns ("select *" after a column was added).
    int ColumnsReprepareCount = -1;
    QVector<TStatementColumn> Columns;
    // The table posted rows are written into (empty when no column has one).
    QString UpdateTable;
    // Names of the statement's parameters (position 1 first), without the
    // prefix character; empty for a "?" parameter. Filled with ParamPrefixes.
    bool ParamsRead = false;
    QVector<QString> ParamNames;
    QVector<char> ParamPrefixes;
};

class TStatementCache {
public:
    static constexpr int DefaultCapacity = 64;

    struct TEntry {
        sqlite3_stmt* Stmt = nullptr;
        // Bytes of the script the statement takes from its offset on.
        qsizetype Length = 0;
        std::shared_ptr<TStatementInfo> Info;
    };

    explicit TStatementCache(int ACapacity = DefaultCapacity) : FCapacity(ACapacity) {}
    ~TStatementCache();
    TStatementCache(const TStatementCache&) = delete;
    TStatementCache& operator=(const TStatementCache&) = delete;

    // The hash of a script, to be passed with it (a query computes it once per text).
    static size_t HashOf(const QByteArray& AScript);

    // Takes an idle statement of ADb for the statement of AScript starting at
    // AOffset out of the cache; false when there is none.
    bool Take(sqlite3* ADb, const QByteArray& AScript, size_t AHash, qsizetype AOffset, TEntry& AEntry);
    // Gives a statement back after its run (resets it and clears its
    // bindings); finalizes it when the cache no longer serves ADb.
    void Give(sqlite3* ADb, const QByteArray& AScript, size_t AHash, qsizetype AOffset, TEntry AEntry);

    // The connection ADb opened: statements are kept for it from now on.
    void Attach(sqlite3* ADb);
    // Finalizes every idle statement and stops keeping statements.
    void Clear();

    int IdleCount() const;
    int Capacity() const { return FCapacity; }

private:
    struct TKey {
        QByteArray Script;
        size_t Hash;
        qsizetype Offset;
        bool operator==(const TKey& AOther) const
        {
            return Hash == AOther.Hash && Offset == AOther.Offset && Script == AOther.Script;
        }
    };
    struct TKeyHash {
        size_t operator()(const TKey& AKey) const { return AKey.Hash ^ (static_cast<size_t>(AKey.Offset) * 0x9E3779B97F4A7C15ull); }
    };
    struct TNode {
        TKey Key;
        TEntry Entry;
    };
    using TLru = std::list<TNode>;

    void ClearLocked();

    mutable std::mutex FMutex;
    const int FCapacity;
    sqlite3* FDb = nullptr;
    TLru FLru;  // most recently given back first
    std::unordered_multimap<TKey, TLru::iterator, TKeyHash> FIndex;
};
