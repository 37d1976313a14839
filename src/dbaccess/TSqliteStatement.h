// One prepared SQLite statement, finalized by its destructor whatever happens
// (RAII), with the binding and reading the layer needs. Engine failures raise
// EDatabaseError with the engine's message and the start of the failing SQL.
#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

class TSqliteStatement {
public:
    explicit TSqliteStatement(sqlite3* ADb) : FDb(ADb) {}
    ~TSqliteStatement();
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;

    // Prepares the statement that starts at byte APos of the UTF-8 script and
    // moves APos past it. Returns false when only blanks and comments are left.
    bool PrepareNext(const QByteArray& AScript, qsizetype& APos);
    // Prepares one statement; text after it other than blanks raises.
    void Prepare(const QString& ASql);
    void Finalize();

    sqlite3_stmt* Handle() const { return FStmt; }
    // The statement's SQL, shortened for messages.
    QString SqlStart() const { return FSqlStart; }

    int ParameterCount() const;
    // Parameter name without its prefix character; empty for "?" parameters.
    QString ParameterName(int AIndex) const;
    QChar ParameterPrefix(int AIndex) const;
    // Binds a value (1-based index). Null → NULL; bool → 0/1; integers; float;
    // QString; QDateTime/QDate/QTime → storage text; QByteArray → blob.
    void Bind(int AIndex, const QVariant& AValue);

    // One step: true when a row is available, false when the statement is done.
    bool Step();
    // Runs the statement to its end, dropping rows.
    void Execute();

    int ColumnCount() const;
    QVariant Column(int AIndex) const;
    QString ColumnName(int AIndex) const;
    QString ColumnDeclType(int AIndex) const;
    QString ColumnTableName(int AIndex) const;
    QString ColumnOriginName(int AIndex) const;

    [[noreturn]] void RaiseError() const;

private:
    sqlite3* FDb;
    sqlite3_stmt* FStmt = nullptr;
    QString FSqlStart;
};

// A statement's text shortened to its first characters, blanks collapsed.
QString SqlStartOf(const QString& ASql);
// EDatabaseError with the connection's last error message and the SQL start.
[[noreturn]] void RaiseSqliteError(sqlite3* ADb, const QString& ASqlStart);
// An identifier in double quotes, inner quotes doubled.
QString QuoteIdentifier(const QString& AName);
