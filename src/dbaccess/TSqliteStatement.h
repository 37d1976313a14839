// One prepared SQLite statement, finalized by its destructor whatever happens
// (RAII), with the binding and reading the layer needs. Engine failures raise
// EDatabaseError with the engine's message and the start of the failing SQL.
//
// Made with a statement cache, it takes its statements from the cache and
// gives them back (reset, bindings cleared) instead of finalizing them.
#pragma once
#include "TStatementCache.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_mutex;

class TSqliteStatement {
public:
    explicit TSqliteStatement(sqlite3* ADb, TStatementCache* ACache = nullptr) : FDb(ADb), FCache(ACache) {}
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    // Prepares the statement that starts at byte APos of the UTF-8 script and
    // moves APos past it. Returns false when only blanks and comments are left.
    // AHash: TStatementCache::HashOf(AScript), or 0 to have it computed.
    bool PrepareNext(const QByteArray& AScript, qsizetype& APos, size_t AHash = 0);
    // Prepares one statement; text after it other than blanks raises.
    void Prepare(const QString& ASql);
    // Ends the use of the statement (given back to the cache, or finalized).
    void Finalize();

    sqlite3_stmt* Handle() const { return FStmt; }
    // The statement's SQL, shortened for messages.
    QString SqlStart() const;
    // The layer's facts about the statement, kept with it in the cache.
    TStatementInfo& Info();
    // How many times the engine re-prepared the statement (schema changes).
    int ReprepareCount() const;

    int ParameterCount() const;
    // Parameter name without its prefix character; empty for "?" parameters.
    QString ParameterName(int AIndex) const;
    QChar ParameterPrefix(int AIndex) const;
    // Binds a value (1-based index). Null → NULL; bool → 0/1; integers; float;
    // QString; QDateTime/QDate/QTime → storage text; QByteArray → blob.
    void Bind(int AIndex, const QVariant& AValue);
    void BindNull(int AIndex);
    void BindInt64(int AIndex, qint64 AValue);
    void BindDouble(int AIndex, double AValue);
    void BindText(int AIndex, const QString& AValue);

    // One step: true when a row is available, false when the statement is done.
    bool Step();
    // Runs the statement to its end, dropping rows.
    void Execute();

    int ColumnCount() const;
    QVariant Column(int AIndex) const;
    // The same reading through the engine's value object, one engine call a
    // column instead of two or three; for the bulk read of a result, while
    // the caller holds the connection's lock (TSqliteLock), which is what
    // makes the engine's value objects safe to read.
    QVariant ColumnLocked(int AIndex) const;
    QString ColumnName(int AIndex) const;
    QString ColumnDeclType(int AIndex) const;
    QString ColumnTableName(int AIndex) const;
    QString ColumnOriginName(int AIndex) const;

    [[noreturn]] void RaiseError() const;

private:
    void Check(int ARc) const;

    sqlite3* FDb;
    TStatementCache* FCache;
    sqlite3_stmt* FStmt = nullptr;
    // Where the statement came from, for the cache and for messages.
    QByteArray FScript;
    size_t FHash = 0;
    qsizetype FOffset = 0;
    qsizetype FLength = 0;
    std::shared_ptr<TStatementInfo> FInfo;
};

// Holds a connection's own (re-entrant) lock for a scope: the engine calls
// made meanwhile find it taken instead of taking it, and no other thread uses
// the connection in between.
class TSqliteLock {
public:
    explicit TSqliteLock(sqlite3* ADb);
    ~TSqliteLock();
    TSqliteLock(const TSqliteLock&) = delete;
    TSqliteLock& operator=(const TSqliteLock&) = delete;

private:
    sqlite3_mutex* FMutex;
};

// A statement's text shortened to its first characters, blanks collapsed.
QString SqlStartOf(const QString& ASql);
// EDatabaseError with the connection's last error message and the SQL start.
[[noreturn]] void RaiseSqliteError(sqlite3* ADb, const QString& ASqlStart);
// An identifier in double quotes, inner quotes doubled.
QString QuoteIdentifier(const QString& AName);
