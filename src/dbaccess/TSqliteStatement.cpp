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
    if (FStmt) {
        sqlite3_finalize(FStmt);
        FStmt = nullptr;
    }
}

bool TSqliteStatement::PrepareNext(const QByteArray& AScript, qsizetype& APos)
{
    Finalize();
    while (APos < AScript.size()) {
        const char* Start = AScript.constData() + APos;
        const char* Tail = nullptr;
        const int Rc = sqlite3_prepare_v2(FDb, Start, static_cast<int>(AScript.size() - APos), &FStmt, &Tail);
        const qsizetype Used = Tail ? Tail - Start : AScript.size() - APos;
        const QString Text = QString::fromUtf8(Start, Used);
        if (Rc != SQLITE_OK) {
            Finalize();
            RaiseSqliteError(FDb, SqlStartOf(Text));
        }
        APos += Used;
        if (FStmt) {
            FSqlStart = SqlStartOf(Text);
            return true;
        }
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
    TSqliteStatement Rest(FDb);
    if (Rest.PrepareNext(Script, Pos))
        throw EDatabaseError(QStringLiteral("One statement expected (SQL: %1)").arg(SqlStartOf(ASql)));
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
                                         .arg(QString::fromLatin1(AValue.typeName()), FSqlStart));
            Rc = BindText(AValue.toString());
            break;
        }
    }
    if (Rc != SQLITE_OK)
        RaiseError();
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
    RaiseSqliteError(FDb, FSqlStart);
}
