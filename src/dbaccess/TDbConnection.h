// Connection to one SQLite database file.
//
// Parameters are "name=value" lines (Params()), read when the connection
// opens; names compare without regard to case, unknown names are kept and
// ignored:
//   Database       the file path (":memory:" for a private in-memory base).
//   DriverID       "SQLite" (the only driver); absent means SQLite, any other
//                  value makes opening fail.
//   OpenMode       "ReadOnly", "ReadWrite" (the file must exist), "CreateUTF8"
//                  or "CreateUTF16" (read-write, the file created when missing,
//                  with that text encoding). Any other value, or none, is read
//                  as CreateUTF8.
//   LockingMode    "Normal" or "Exclusive" (PRAGMA locking_mode); default Normal.
//   SQLiteAdvanced settings separated by ";", each "name=value", each run as a
//                  PRAGMA on every opening (the engine ignores values it does
//                  not accept, such as a page size that is not a power of two).
//
// Engine settings, chosen for a local cache that must survive a crash of the
// program: journal_mode=WAL (a commit is one append to the log; a crash in the
// middle of a write leaves the last committed state) with synchronous=NORMAL
// (in WAL mode a crash of the program loses no committed statement; only a
// power loss may lose the last commits, never the file's consistency), and a
// busy timeout of 5 seconds so that a reader in another process makes a writer
// wait rather than fail. Each statement commits on its own (auto-commit);
// StartTransaction/Commit/Rollback group statements for bulk fills.
//
// Prepared statements are kept per connection for reuse, keyed by their SQL
// text (TStatementCache, at most 64 idle ones), and finalized when the
// connection closes.
//
// No lock is taken inside (but for the statement cache's own lists): the
// callers serialise the use of a connection and its datasets across threads.
#pragma once
#include "TStatementCache.h"

#include <QObject>
#include <QString>
#include <QStringList>

struct sqlite3;

class TDbConnection : public QObject {
    Q_OBJECT
public:
    explicit TDbConnection(QObject* AOwner = nullptr);
    ~TDbConnection() override;

    // The "name=value" parameter lines; changes take effect at the next opening.
    QStringList& Params() { return FParams; }
    const QStringList& Params() const { return FParams; }
    // The value of the first line with that name (case ignored), trimmed; empty when none.
    QString ParamValue(const QString& AName) const;
    // The DriverID parameter as written.
    QString DriverID() const { return ParamValue(QStringLiteral("DriverID")); }

    bool Connected() const { return FDb != nullptr; }
    void SetConnected(bool AValue);
    // Opens the database (nothing when already open). Raises EDatabaseError
    // naming the file when it cannot be opened.
    void Open();
    // Closes the database; an open transaction is rolled back.
    void Close();

    // Groups the following statements until Commit or Rollback.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // The engine handle, opening the connection first when needed.
    sqlite3* Handle();
    // How long a statement waits for another connection's write lock before
    // it fails as busy (KBusyTimeoutMs unless changed); applies at once when
    // open, and to the next opening.
    static constexpr int KBusyTimeoutMs = 5000;
    int BusyTimeout() const { return FBusyTimeout; }
    void SetBusyTimeout(int AMs);
    // The statements kept for reuse on this connection.
    TStatementCache& StatementCache() { return FStatements; }

private:
    void Exec(const QString& ASql);

    QStringList FParams;
    sqlite3* FDb = nullptr;
    int FBusyTimeout = KBusyTimeoutMs;
    TStatementCache FStatements;
};
