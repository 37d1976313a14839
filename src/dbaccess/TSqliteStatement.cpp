#include "TSqliteStatement.h"

#include "DbValue.h"
#include "EDatabaseError.h"

#include <sqlite3.h>

#include <limits>

QString SqlStartOf(const QString& ASql)
{
    const int MaxLength = 100;
    const QString S = ASql.simplified();
    return S.size() > MaxLength ? S.left(MaxLength) + QStringLiteral("...") : S;
}

void RaiseSqliteError(sqlite3* ADb, const QString& ASqlStart)
{
    const QString Engine = ADb ? QString::fromUtf8(sqlite3_errmsg(ADb)) : QStringLiteral("no database connection");
    if (ASqlStart.isEmpty())
        throw EDatabaseError(Engine);
    throw EDatabaseError(QStringLiteral("%1 (SQL: %2)").arg(Engine, ASqlStart));
}

QString QuoteIdentifier(const QString& AName)
{
    QString S = AName;
    S.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + S + QLatin1Char('"');
}

TSqliteStatement::~TSqliteStatement()
{
    Finalize();
}

void TSqliteStatement::Finalize()
{
    if (!FStmt)
        return;
    sqlite3_stmt* Stmt = FStmt;
    FStmt = nullptr;
    if (FCache)
        FCache->Give(FDb, FScript, FHash, FOffset, TStatementCache::TEntry{Stmt, FLength, std::move(FInfo)});
    else
        sqlite3_finalize(Stmt);
    FInfo.reset();
}

QString TSqliteStatement::SqlStart() const
{
    return SqlStartOf(QString::fromUtf8(FScript.constData() + FOffset, FLength));
}

TStatementInfo& TSqliteStatement::Info()
{
    if (!FInfo)
        FInfo = std::make_shared<TStatementInfo>();
    return *FInfo;
}

int TSqliteStatement::ReprepareCount() const
{
    return FStmt ? sqlite3_stmt_status(FStmt, SQLITE_STMTSTATUS_REPREPARE, 0) : 0;
}

namespace {

// Whether the script holds only blanks and ";" from APos on (then no
// statement is left and the engine need not be asked).
bool OnlyBlanksFrom(const QByteArray& AScript, qsizetype APos)
{
    for (qsizetype P = APos; P < AScript.size(); ++P) {
        const char C = AScript.at(P);
        if (C != ' ' && C != '\t' && C != '\r' && C != '\n' && C != ';' && C != '\f' && C != '\v')
            return false;
    }
    return true;
}

} // namespace

bool TSqliteStatement::PrepareNext(const QByteArray& AScript, qsizetype& APos, size_t AHash)
{
    Finalize();
    if (FCache && AHash == 0)
        AHash = TStatementCache::HashOf(AScript);
    FScript = AScript;
    FHash = AHash;
    while (APos < AScript.size()) {
        if (OnlyBlanksFrom(AScript, APos)) {
            APos = AScript.size();
            break;
        }
        FOffset = APos;
        if (FCache) {
            TStatementCache::TEntry Entry;
            if (FCache->Take(FDb, AScript, AHash, APos, Entry)) {
                FStmt = Entry.Stmt;
                FLength = Entry.Length;
                FInfo = std::move(Entry.Info);
                APos += FLength;
                return true;
            }
        }
        const char* Start = AScript.constData() + APos;
        const char* Tail = nullptr;
        const int Rc = FCache ? sqlite3_prepare_v3(FDb, Start, static_cast<int>(AScript.size() - APos),
                                                   SQLITE_PREPARE_PERSISTENT, &FStmt, &Tail)
                              : sqlite3_prepare_v2(FDb, Start, static_cast<int>(AScript.size() - APos), &FStmt, &Tail);
        const qsizetype Used = Tail ? Tail - Start : AScript.size() - APos;
        FLength = Used;
        if (Rc != SQLITE_OK) {
            if (FStmt) {
                sqlite3_finalize(FStmt);
                FStmt = nullptr;
            }
            RaiseSqliteError(FDb, SqlStartOf(QString::fromUtf8(Start, Used)));
        }
        APos += Used;
        if (FStmt)
            return true;
        if (Used == 0)
            break;
    }
    return false;
}

void TSqliteStatement::Prepare(const QString& ASql)
{
    const QByteArray Script = ASql.toUtf8();
    qsizetype Pos = 0;
    if (!PrepareNext(Script, Pos))
        throw EDatabaseError(QStringLiteral("Empty SQL statement"));
    if (!OnlyBlanksFrom(Script, Pos)) {
        TSqliteStatement Rest(FDb);
        if (Rest.PrepareNext(Script, Pos))
            throw EDatabaseError(QStringLiteral("One statement expected (SQL: %1)").arg(SqlStartOf(ASql)));
    }
}

int TSqliteStatement::ParameterCount() const
{
    return sqlite3_bind_parameter_count(FStmt);
}

QString TSqliteStatement::ParameterName(int AIndex) const
{
    const char* Name = sqlite3_bind_parameter_name(FStmt, AIndex);
    return Name ? QString::fromUtf8(Name + 1) : QString();
}

QChar TSqliteStatement::ParameterPrefix(int AIndex) const
{
    const char* Name = sqlite3_bind_parameter_name(FStmt, AIndex);
    return Name ? QChar::fromLatin1(Name[0]) : QLatin1Char('?');
}

void TSqliteStatement::Bind(int AIndex, const QVariant& AValue)
{
    int Rc = SQLITE_OK;
    const auto BindText = [&](const QString& S) {
        const QByteArray U = S.toUtf8();
        return sqlite3_bind_text(FStmt, AIndex, U.constData(), static_cast<int>(U.size()), SQLITE_TRANSIENT);
    };
    if (AValue.isNull()) {
        Rc = sqlite3_bind_null(FStmt, AIndex);
    } else {
        switch (AValue.typeId()) {
        case QMetaType::Bool:
            Rc = sqlite3_bind_int64(FStmt, AIndex, AValue.toBool() ? 1 : 0);
            break;
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
        case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
            Rc = sqlite3_bind_int64(FStmt, AIndex, AValue.toLongLong());
            break;
        case QMetaType::ULongLong:
            if (AValue.toULongLong() > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
                Rc = sqlite3_bind_double(FStmt, AIndex, AValue.toDouble());
            else
                Rc = sqlite3_bind_int64(FStmt, AIndex, AValue.toLongLong());
            break;
        case QMetaType::Double: case QMetaType::Float:
            Rc = sqlite3_bind_double(FStmt, AIndex, AValue.toDouble());
            break;
        case QMetaType::QDateTime:
            Rc = AValue.toDateTime().isValid() ? BindText(DbValue::DateTimeToText(AValue.toDateTime()))
                                               : sqlite3_bind_null(FStmt, AIndex);
            break;
        case QMetaType::QDate:
            Rc = AValue.toDate().isValid() ? BindText(DbValue::DateTimeToText(AValue.toDate().startOfDay()))
                                           : sqlite3_bind_null(FStmt, AIndex);
            break;
        case QMetaType::QTime:
            Rc = AValue.toTime().isValid() ? BindText(AValue.toTime().toString(QStringLiteral("hh:mm:ss.zzz")))
                                           : sqlite3_bind_null(FStmt, AIndex);
            break;
        case QMetaType::QByteArray: {
            const QByteArray B = AValue.toByteArray();
            Rc = sqlite3_bind_blob64(FStmt, AIndex, B.constData(), static_cast<sqlite3_uint64>(B.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QString:
            Rc = BindText(AValue.toString());
            break;
        default:
            if (!AValue.canConvert<QString>())
                throw EDatabaseError(QStringLiteral("A value of type %1 cannot be stored (SQL: %2)")
                                         .arg(QString::fromLatin1(AValue.typeName()), SqlStart()));
            Rc = BindText(AValue.toString());
            break;
        }
    }
    Check(Rc);
}

void TSqliteStatement::Check(int ARc) const
{
    if (ARc != SQLITE_OK)
        RaiseError();
}

void TSqliteStatement::BindNull(int AIndex)
{
    Check(sqlite3_bind_null(FStmt, AIndex));
}

void TSqliteStatement::BindInt64(int AIndex, qint64 AValue)
{
    Check(sqlite3_bind_int64(FStmt, AIndex, AValue));
}

void TSqliteStatement::BindDouble(int AIndex, double AValue)
{
    Check(sqlite3_bind_double(FStmt, AIndex, AValue));
}

void TSqliteStatement::BindText(int AIndex, const QString& AValue)
{
    const QByteArray U = AValue.toUtf8();
    Check(sqlite3_bind_text(FStmt, AIndex, U.constData(), static_cast<int>(U.size()), SQLITE_TRANSIENT));
}

bool TSqliteStatement::Step()
{
    const int Rc = sqlite3_step(FStmt);
    if (Rc == SQLITE_ROW)
        return true;
    if (Rc == SQLITE_DONE)
        return false;
    RaiseError();
}

void TSqliteStatement::Execute()
{
    while (Step()) {
    }
}

int TSqliteStatement::ColumnCount() const
{
    return sqlite3_column_count(FStmt);
}

QVariant TSqliteStatement::Column(int AIndex) const
{
    switch (sqlite3_column_type(FStmt, AIndex)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(FStmt, AIndex)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(FStmt, AIndex));
    case SQLITE_TEXT: {
        const auto* Text = reinterpret_cast<const char*>(sqlite3_column_text(FStmt, AIndex));
        return QVariant(QString::fromUtf8(Text, sqlite3_column_bytes(FStmt, AIndex)));
    }
    case SQLITE_BLOB: {
        const auto* Data = static_cast<const char*>(sqlite3_column_blob(FStmt, AIndex));
        return QVariant(QByteArray(Data, sqlite3_column_bytes(FStmt, AIndex)));
    }
    default:
        return QVariant();
    }
}

QVariant TSqliteStatement::ColumnLocked(int AIndex) const
{
    sqlite3_value* V = sqlite3_column_value(FStmt, AIndex);
    switch (sqlite3_value_type(V)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_value_int64(V)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(V));
    case SQLITE_TEXT: {
        const auto* Text = reinterpret_cast<const char*>(sqlite3_value_text(V));
        return QVariant(QString::fromUtf8(Text, sqlite3_value_bytes(V)));
    }
    case SQLITE_BLOB: {
        const auto* Data = static_cast<const char*>(sqlite3_value_blob(V));
        return QVariant(QByteArray(Data, sqlite3_value_bytes(V)));
    }
    default:
        return QVariant();
    }
}

TSqliteLock::TSqliteLock(sqlite3* ADb) : FMutex(sqlite3_db_mutex(ADb))
{
    sqlite3_mutex_enter(FMutex);
}

TSqliteLock::~TSqliteLock()
{
    sqlite3_mutex_leave(FMutex);
}

QString TSqliteStatement::ColumnName(int AIndex) const
{
    return QString::fromUtf8(sqlite3_column_name(FStmt, AIndex));
}

QString TSqliteStatement::ColumnDeclType(int AIndex) const
{
    return QString::fromUtf8(sqlite3_column_decltype(FStmt, AIndex));
}

QString TSqliteStatement::ColumnTableName(int AIndex) const
{
    return QString::fromUtf8(sqlite3_column_table_name(FStmt, AIndex));
}

QString TSqliteStatement::ColumnOriginName(int AIndex) const
{
    return QString::fromUtf8(sqlite3_column_origin_name(FStmt, AIndex));
}

void TSqliteStatement::RaiseError() const
{
    RaiseSqliteError(FDb, SqlStart());
}
