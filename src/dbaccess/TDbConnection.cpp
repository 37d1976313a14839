#include "TDbConnection.h"

#include "EDatabaseError.h"
#include "TSqliteStatement.h"

#include <sqlite3.h>

namespace {

bool IsPragmaName(const QString& AName)
{
    if (AName.isEmpty())
        return false;
    for (const QChar C : AName)
        if (!(C.isLetterOrNumber() || C == QLatin1Char('_')) || C.unicode() > 127)
            return false;
    return !AName.at(0).isDigit();
}

} // namespace

TDbConnection::TDbConnection(QObject* AOwner) : QObject(AOwner) {}

TDbConnection::~TDbConnection()
{
    Close();
}

void TDbConnection::SetBusyTimeout(int AMs)
{
    FBusyTimeout = AMs;
    if (FDb)
        sqlite3_busy_timeout(FDb, AMs);
}

QString TDbConnection::ParamValue(const QString& AName) const
{
    for (const QString& Line : FParams) {
        const qsizetype Eq = Line.indexOf(QLatin1Char('='));
        const QString Name = (Eq < 0 ? Line : Line.left(Eq)).trimmed();
        if (Name.compare(AName, Qt::CaseInsensitive) == 0)
            return Eq < 0 ? QString() : Line.mid(Eq + 1).trimmed();
    }
    return QString();
}

void TDbConnection::SetConnected(bool AValue)
{
    if (AValue)
        Open();
    else
        Close();
}

void TDbConnection::Open()
{
    if (FDb)
        return;
    const QString Path = ParamValue(QStringLiteral("Database"));
    if (Path.isEmpty())
        throw EDatabaseError(QStringLiteral("Cannot open a database: no Database parameter"));
    const QString Driver = DriverID();
    if (!Driver.isEmpty() && Driver.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0)
        throw EDatabaseError(QStringLiteral("Cannot open database \"%1\": driver \"%2\" is not supported")
                                 .arg(Path, Driver));

    const QString Mode = ParamValue(QStringLiteral("OpenMode"));
    const bool ReadOnly = Mode.compare(QLatin1String("ReadOnly"), Qt::CaseInsensitive) == 0;
    const bool Utf16 = Mode.compare(QLatin1String("CreateUTF16"), Qt::CaseInsensitive) == 0;
    int Flags = SQLITE_OPEN_FULLMUTEX;
    if (ReadOnly)
        Flags |= SQLITE_OPEN_READONLY;
    else if (Mode.compare(QLatin1String("ReadWrite"), Qt::CaseInsensitive) == 0)
        Flags |= SQLITE_OPEN_READWRITE;
    else
        Flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;

    sqlite3* Db = nullptr;
    const int Rc = sqlite3_open_v2(Path.toUtf8().constData(), &Db, Flags, nullptr);
    if (Rc != SQLITE_OK) {
        const QString Message = Db ? QString::fromUtf8(sqlite3_errmsg(Db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(Db);
        throw EDatabaseError(QStringLiteral("Cannot open database \"%1\": %2").arg(Path, Message));
    }
    FDb = Db;
    FStatements.Attach(FDb);
    sqlite3_extended_result_codes(FDb, 1);
    sqlite3_busy_timeout(FDb, FBusyTimeout);

    try {
        if (Utf16)
            Exec(QStringLiteral("PRAGMA encoding = 'UTF-16'"));
        const QString Locking = ParamValue(QStringLiteral("LockingMode"));
        Exec(Locking.compare(QLatin1String("Exclusive"), Qt::CaseInsensitive) == 0
                 ? QStringLiteral("PRAGMA locking_mode = EXCLUSIVE")
                 : QStringLiteral("PRAGMA locking_mode = NORMAL"));
        const QStringList Advanced =
            ParamValue(QStringLiteral("SQLiteAdvanced")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& Item : Advanced) {
            const qsizetype Eq = Item.indexOf(QLatin1Char('='));
            const QString Name = (Eq < 0 ? Item : Item.left(Eq)).trimmed();
            if (Name.isEmpty())
                continue;
            if (!IsPragmaName(Name))
                throw EDatabaseError(QStringLiteral("invalid SQLiteAdvanced setting \"%1\"").arg(Item.trimmed()));
            Exec(Eq < 0 ? QStringLiteral("PRAGMA %1").arg(Name)
                        : QStringLiteral("PRAGMA %1 = %2").arg(Name, Item.mid(Eq + 1).trimmed()));
        }
        if (!ReadOnly)
            Exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        Exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    } catch (const EDatabaseError& E) {
        Close();
        throw EDatabaseError(QStringLiteral("Cannot open database \"%1\": %2").arg(Path, E.Message()));
    }
}

void TDbConnection::Close()
{
    if (!FDb)
        return;
    // The kept statements are finalized here and every other statement of the
    // layer when its call ends, so the handle closes at once; close_v2 also
    // copes with a statement still running (it is finalized when its call ends).
    FStatements.Clear();
    sqlite3_close_v2(FDb);
    FDb = nullptr;
}

sqlite3* TDbConnection::Handle()
{
    Open();
    return FDb;
}

void TDbConnection::Exec(const QString& ASql)
{
    TSqliteStatement Stmt(FDb, &FStatements);
    Stmt.Prepare(ASql);
    Stmt.Execute();
}

void TDbConnection::StartTransaction()
{
    Open();
    Exec(QStringLiteral("BEGIN"));
}

void TDbConnection::Commit()
{
    if (!InTransaction())
        throw EDatabaseError(QStringLiteral("Commit: no transaction is active"));
    Exec(QStringLiteral("COMMIT"));
}

void TDbConnection::Rollback()
{
    if (!InTransaction())
        throw EDatabaseError(QStringLiteral("Rollback: no transaction is active"));
    Exec(QStringLiteral("ROLLBACK"));
}

bool TDbConnection::InTransaction() const
{
    return FDb && sqlite3_get_autocommit(FDb) == 0;
}
