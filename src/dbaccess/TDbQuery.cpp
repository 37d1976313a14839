#include "TDbQuery.h"

#include "DbValue.h"
#include "EDatabaseError.h"
#include "TSqliteStatement.h"

#include <sqlite3.h>

namespace {

// Field type and text length from a declared column type; ftUnknown when the
// declaration is empty or names no known type.
TFieldType TypeFromDecl(const QString& ADecl, int& ASize)
{
    ASize = 0;
    const QString D = ADecl.trimmed().toUpper();
    if (D.isEmpty())
        return TFieldType::ftUnknown;
    const qsizetype Open = D.indexOf(QLatin1Char('('));
    const QString Base = (Open < 0 ? D : D.left(Open)).trimmed();
    int Size = 0;
    if (Open >= 0) {
        const qsizetype Close = D.indexOf(QLatin1Char(')'), Open);
        bool Ok = false;
        const int N = D.mid(Open + 1, Close < 0 ? -1 : Close - Open - 1).section(QLatin1Char(','), 0, 0).trimmed().toInt(&Ok);
        if (Ok && N > 0)
            Size = N;
    }
    const auto Has = [&](const char* AWord) { return Base.contains(QLatin1String(AWord)); };
    if (Has("BOOL"))
        return TFieldType::ftBoolean;
    if (Has("DATETIME") || Has("TIMESTAMP"))
        return TFieldType::ftDateTime;
    if (Base == QLatin1String("DATE"))
        return TFieldType::ftDate;
    if (Base == QLatin1String("TIME"))
        return TFieldType::ftTime;
    if (Has("BIGINT") || Has("INT64") || Base == QLatin1String("INT8"))
        return TFieldType::ftLargeint;
    if (Has("INT"))
        return TFieldType::ftInteger;
    if (Has("CHAR") || Has("CLOB") || Has("TEXT")) {
        ASize = Size;
        return TFieldType::ftString;
    }
    if (Has("BLOB"))
        return TFieldType::ftBlob;
    if (Has("REAL") || Has("FLOA") || Has("DOUB") || Has("NUMERIC") || Has("DECIMAL"))
        return TFieldType::ftFloat;
    return TFieldType::ftUnknown;
}

bool IsTextType(TFieldType AType)
{
    switch (AType) {
    case TFieldType::ftString: case TFieldType::ftFixedChar: case TFieldType::ftWideString:
    case TFieldType::ftFixedWideChar: case TFieldType::ftMemo: case TFieldType::ftWideMemo:
    case TFieldType::ftFmtMemo:
        return true;
    default:
        return false;
    }
}

// Binds the parameter's value converted to its data type (see TDbQuery.h).
void BindTyped(TSqliteStatement& AStmt, int AIndex, const TDbParam& AParam)
{
    const QVariant& V = AParam.Value();
    const TFieldType T = AParam.DataType();
    if (T == TFieldType::ftUnknown || DbValue::IsNull(V)) {
        AStmt.Bind(AIndex, V);
        return;
    }
    if (IsTextType(T)) {
        if (V.typeId() == QMetaType::QString)
            AStmt.BindText(AIndex, *static_cast<const QString*>(V.constData()));
        else
            AStmt.BindText(AIndex, DbValue::ToText(V, T));
        return;
    }
    const bool Integer = IsIntegerType(T);
    const bool Float = IsFloatType(T);
    const bool DateTime = IsDateTimeType(T);
    if (!Integer && !Float && !DateTime && T != TFieldType::ftBoolean) {
        AStmt.Bind(AIndex, V);
        return;
    }
    if (DbValue::IsBlankText(V)) {
        AStmt.BindNull(AIndex);
        return;
    }
    const DbValue::TValueOwner Owner("parameter", AParam.Name());
    if (T == TFieldType::ftBoolean)
        AStmt.BindInt64(AIndex, DbValue::ToBool(V, Owner) ? 1 : 0);
    else if (Integer)
        AStmt.BindInt64(AIndex, DbValue::ToExactInt64(V, Owner));
    else if (Float)
        AStmt.BindDouble(AIndex, DbValue::ToDouble(V, Owner));
    else if (T == TFieldType::ftTime && V.typeId() == QMetaType::QTime)
        AStmt.Bind(AIndex, V);
    else
        AStmt.BindText(AIndex, DbValue::DateTimeToText(DbValue::ToDateTime(V, Owner)));
}

TFieldType TypeFromValue(const QVariant& AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::LongLong: return TFieldType::ftLargeint;
    case QMetaType::Double: return TFieldType::ftFloat;
    case QMetaType::QByteArray: return TFieldType::ftBlob;
    default: return TFieldType::ftString;
    }
}

} // namespace

TDbQuery::TDbQuery(QObject* AOwner) : TDbDataSet(AOwner) {}

TDbQuery::~TDbQuery() = default;

void TDbQuery::SetSQL(const QString& AValue)
{
    if (AValue == FSQL)
        return;
    Close();
    FSQL = AValue;
    FSqlUtf8 = FSQL.toUtf8();
    FSqlHash = TStatementCache::HashOf(FSqlUtf8);
    FBindMaps.clear();
    FParams.UpdateFromSql(FSQL);
}

void TDbQuery::Open(const QString& ASql)
{
    Close();
    SetSQL(ASql);
    Open();
}

void TDbQuery::DoBeforeOpen()
{
    if (FBeforeOpen)
        FBeforeOpen(this);
}

void TDbQuery::DoBeforeExecute()
{
    if (FBeforeExecute)
        FBeforeExecute(this);
}

sqlite3* TDbQuery::Db() const
{
    if (!FConnection)
        throw EDatabaseError(QStringLiteral("%1: no connection").arg(DisplayName()));
    return FConnection->Handle();
}

TStatementCache* TDbQuery::Cache() const
{
    return FConnection ? &FConnection->StatementCache() : nullptr;
}

const std::vector<int>& TDbQuery::BindMap(TSqliteStatement& AStmt, int AOrdinal)
{
    if (FBindGeneration != FParams.Generation()) {
        FBindMaps.clear();
        FBindGeneration = FParams.Generation();
    }
    if (AOrdinal < static_cast<int>(FBindMaps.size()) && !FBindMaps[static_cast<size_t>(AOrdinal)].empty())
        return FBindMaps[static_cast<size_t>(AOrdinal)];

    TStatementInfo& Info = AStmt.Info();
    if (!Info.ParamsRead) {
        const int Count = AStmt.ParameterCount();
        Info.ParamNames.resize(Count);
        Info.ParamPrefixes.resize(Count);
        for (int I = 1; I <= Count; ++I) {
            Info.ParamNames[I - 1] = AStmt.ParameterName(I);
            Info.ParamPrefixes[I - 1] = AStmt.ParameterPrefix(I).toLatin1();
        }
        Info.ParamsRead = true;
    }
    std::vector<int> Map;
    for (int I = 0; I < Info.ParamNames.size(); ++I) {
        const QString& Name = Info.ParamNames[I];
        if (Info.ParamPrefixes[I] != ':' || Name.isEmpty())
            throw EDatabaseError(QStringLiteral("%1: parameter \"%2\" is not supported, parameters are written \":name\" (SQL: %3)")
                                     .arg(DisplayName(), QLatin1Char(Info.ParamPrefixes[I]) + Name, AStmt.SqlStart()));
        int Found = -1;
        for (int K = 0; K < FParams.Count() && Found < 0; ++K)
            if (FParams[K].Name().compare(Name, Qt::CaseInsensitive) == 0)
                Found = K;
        if (Found < 0)
            throw EDatabaseError(QStringLiteral("%1: Parameter '%2' not found (SQL: %3)")
                                     .arg(DisplayName(), Name, AStmt.SqlStart()));
        Map.push_back(Found);
    }
    if (AOrdinal >= static_cast<int>(FBindMaps.size()))
        FBindMaps.resize(static_cast<size_t>(AOrdinal) + 1);
    FBindMaps[static_cast<size_t>(AOrdinal)] = std::move(Map);
    return FBindMaps[static_cast<size_t>(AOrdinal)];
}

void TDbQuery::BindParams(TSqliteStatement& AStmt, int AOrdinal)
{
    if (AStmt.ParameterCount() == 0)
        return;
    const std::vector<int>& Map = BindMap(AStmt, AOrdinal);
    for (size_t I = 0; I < Map.size(); ++I) {
        const TDbParam& P = FParams[Map[I]];
        if (P.DataType() == TFieldType::ftUnknown && P.IsNull())
            throw EDatabaseError(QStringLiteral("%1: Parameter '%2' has no data type and no value (SQL: %3)")
                                     .arg(DisplayName(), P.Name(), AStmt.SqlStart()));
        try {
            BindTyped(AStmt, static_cast<int>(I) + 1, P);
        } catch (const EConvertError& E) {
            throw EDatabaseError(QStringLiteral("%1: %2 (SQL: %3)").arg(DisplayName(), E.Message(), AStmt.SqlStart()));
        } catch (const ERangeError& E) {
            throw EDatabaseError(QStringLiteral("%1: %2 (SQL: %3)").arg(DisplayName(), E.Message(), AStmt.SqlStart()));
        }
    }
}

void TDbQuery::InternalOpen()
{
    sqlite3* Handle = Db();
    qsizetype Pos = 0;
    bool HaveResult = false;
    FUpdateTable.clear();
    TSqliteStatement Stmt(Handle, Cache());
    for (int Ordinal = 0; Stmt.PrepareNext(FSqlUtf8, Pos, FSqlHash); ++Ordinal) {
        BindParams(Stmt, Ordinal);
        if (HaveResult || Stmt.ColumnCount() == 0) {
            Stmt.Execute();
            continue;
        }
        ReadResult(Stmt);
        HaveResult = true;
    }
    if (!HaveResult)
        throw EDatabaseError(QStringLiteral("%1: the SQL text returns no result set (SQL: %2)")
                                 .arg(DisplayName(), SqlStartOf(FSQL)));
}

void TDbQuery::ReadResult(TSqliteStatement& AStmt)
{
    // The connection's lock is held while the result is read (see ColumnLocked).
    const TSqliteLock Lock(sqlite3_db_handle(AStmt.Handle()));
    // The first step comes first: it re-prepares a statement whose schema
    // changed since it was prepared, and the columns are read after it.
    bool HaveRow = AStmt.Step();
    TStatementInfo& Info = AStmt.Info();
    const int Reprepares = AStmt.ReprepareCount();
    const bool Fresh = Info.ColumnsReprepareCount != Reprepares;
    if (Fresh) {
        const int Count = AStmt.ColumnCount();
        Info.Columns.resize(Count);
        for (int I = 0; I < Count; ++I) {
            TStatementColumn& C = Info.Columns[I];
            C.Name = AStmt.ColumnName(I);
            C.DataType = TypeFromDecl(AStmt.ColumnDeclType(I), C.Size);
            C.OriginTable = AStmt.ColumnTableName(I);
            C.OriginColumn = AStmt.ColumnOriginName(I);
        }
    }
    const int Count = static_cast<int>(Info.Columns.size());
    ReserveFields(Count);
    for (const TStatementColumn& C : std::as_const(Info.Columns)) {
        TDbField& F = AddField(C.Name, C.DataType == TFieldType::ftUnknown ? TFieldType::ftString : C.DataType, C.Size);
        F.FOriginTable = C.OriginTable;
        F.FOriginColumn = C.OriginColumn;
    }
    if (Fresh) {
        // The update table is the table of the first column that has one; only
        // its own columns are written, each table column once, under its own name.
        Info.UpdateTable.clear();
        for (const TStatementColumn& C : std::as_const(Info.Columns))
            if (Info.UpdateTable.isEmpty() && !C.OriginTable.isEmpty())
                Info.UpdateTable = C.OriginTable;
        QStringList Written;
        for (int I = 0; I < Count; ++I) {
            const TDbField& F = Fields(I);
            const bool Writable = !Info.UpdateTable.isEmpty()
                                  && F.FOriginTable.compare(Info.UpdateTable, Qt::CaseInsensitive) == 0
                                  && !F.FOriginColumn.isEmpty()
                                  && F.FieldName().compare(F.FOriginColumn, Qt::CaseInsensitive) == 0
                                  && !Written.contains(F.FOriginColumn, Qt::CaseInsensitive);
            if (Writable)
                Written.append(F.FOriginColumn);
            Info.Columns[I].Writable = Writable;
        }
        Info.ColumnsReprepareCount = Reprepares;
    }
    FUpdateTable = Info.UpdateTable;
    for (int I = 0; I < Count; ++I)
        Fields(I).FWritable = Info.Columns[I].Writable;
    auto& Data = Rows();
    for (; HaveRow; HaveRow = AStmt.Step()) {
        TDbRow Row(Count);
        QVariant* Cells = Row.data();
        for (int I = 0; I < Count; ++I)
            Cells[I] = AStmt.ColumnLocked(I);
        Data.push_back(std::move(Row));
    }
    for (int I = 0; I < Count; ++I) {
        if (Info.Columns[I].DataType != TFieldType::ftUnknown)
            continue;
        for (const TDbRow& Row : Data) {
            if (!Row[I].isNull()) {
                Fields(I).FDataType = TypeFromValue(Row[I]);
                break;
            }
        }
    }
}

void TDbQuery::ExecSQL()
{
    DoBeforeExecute();
    sqlite3* Handle = Db();
    FRowsAffected = 0;
    qsizetype Pos = 0;
    TSqliteStatement Stmt(Handle, Cache());
    for (int Ordinal = 0; Stmt.PrepareNext(FSqlUtf8, Pos, FSqlHash); ++Ordinal) {
        BindParams(Stmt, Ordinal);
        const sqlite3_int64 Before = sqlite3_total_changes64(Handle);
        Stmt.Execute();
        FRowsAffected += sqlite3_total_changes64(Handle) - Before;
    }
}

void TDbQuery::InternalPost(TDbRow& AValues, const TDbRow* AOld, const QVector<bool>& AModified)
{
    if (FUpdateTable.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: a row of this query cannot be written: no column comes from a table")
                                 .arg(DisplayName()));
    sqlite3* Handle = Db();
    if (AOld)
        UpdateRow(Handle, AValues, *AOld, AModified);
    else
        InsertRow(Handle, AValues, AModified);
}

void TDbQuery::InsertRow(sqlite3* ADb, TDbRow& AValues, const QVector<bool>& AModified)
{
    QStringList Columns;
    QStringList Marks;
    QVariantList Values;
    QStringList AllColumns;
    std::vector<int> AllIndexes;
    for (int I = 0; I < FieldCount(); ++I) {
        const TDbField& F = Fields(I);
        if (!F.Writable())
            continue;
        AllColumns.append(QuoteIdentifier(F.OriginColumn()));
        AllIndexes.push_back(I);
        if (AModified.value(I)) {
            Columns.append(QuoteIdentifier(F.OriginColumn()));
            Marks.append(QStringLiteral("?"));
            Values.append(AValues[I]);
        }
    }
    const QString Table = QuoteIdentifier(FUpdateTable);
    const QString Sql = Columns.isEmpty()
                            ? QStringLiteral("insert into %1 default values").arg(Table)
                            : QStringLiteral("insert into %1 (%2) values (%3)")
                                  .arg(Table, Columns.join(QLatin1Char(',')), Marks.join(QLatin1Char(',')));
    TSqliteStatement Stmt(ADb, Cache());
    Stmt.Prepare(Sql);
    for (int I = 0; I < Values.size(); ++I)
        Stmt.Bind(I + 1, Values[I]);
    Stmt.Execute();
    const sqlite3_int64 RowId = sqlite3_last_insert_rowid(ADb);
    Stmt.Finalize();

    // Read the stored row back so that generated keys and defaults show.
    if (AllColumns.isEmpty())
        return;
    try {
        TSqliteStatement Back(ADb, Cache());
        Back.Prepare(QStringLiteral("select %1 from %2 where rowid = ?").arg(AllColumns.join(QLatin1Char(',')), Table));
        Back.Bind(1, static_cast<qlonglong>(RowId));
        if (Back.Step())
            for (size_t K = 0; K < AllIndexes.size(); ++K)
                AValues[AllIndexes[K]] = Back.Column(static_cast<int>(K));
    } catch (const EDatabaseError&) {
        // A table without rowid: the posted values stand as they were assigned.
    }
}

std::vector<TDbField*> TDbQuery::KeyFields(sqlite3* ADb)
{
    QStringList Names;
    TSqliteStatement Stmt(ADb, Cache());
    Stmt.Prepare(QStringLiteral("select name from pragma_table_info(?) where pk > 0 order by pk"));
    Stmt.Bind(1, FUpdateTable);
    while (Stmt.Step())
        Names.append(Stmt.Column(0).toString());
    if (Names.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: table \"%2\" has no primary key: an edited row cannot be written")
                                 .arg(DisplayName(), FUpdateTable));
    std::vector<TDbField*> Keys;
    for (const QString& Name : Names) {
        TDbField* Found = nullptr;
        for (int I = 0; I < FieldCount() && !Found; ++I)
            if (Fields(I).Writable() && Fields(I).OriginColumn().compare(Name, Qt::CaseInsensitive) == 0)
                Found = &Fields(I);
        if (!Found)
            throw EDatabaseError(QStringLiteral("%1: the primary key column \"%2\" of table \"%3\" is not among the query's columns")
                                     .arg(DisplayName(), Name, FUpdateTable));
        Keys.push_back(Found);
    }
    return Keys;
}

void TDbQuery::UpdateRow(sqlite3* ADb, TDbRow& AValues, const TDbRow& AOld, const QVector<bool>& AModified)
{
    QStringList Sets;
    QVariantList Values;
    for (int I = 0; I < FieldCount(); ++I) {
        const TDbField& F = Fields(I);
        if (F.Writable() && AModified.value(I)) {
            Sets.append(QuoteIdentifier(F.OriginColumn()) + QStringLiteral(" = ?"));
            Values.append(AValues[I]);
        }
    }
    if (Sets.isEmpty())
        return;
    QStringList Where;
    for (TDbField* K : KeyFields(ADb)) {
        Where.append(QuoteIdentifier(K->OriginColumn()) + QStringLiteral(" is ?"));
        Values.append(AOld[K->Index()]);
    }
    TSqliteStatement Stmt(ADb, Cache());
    Stmt.Prepare(QStringLiteral("update %1 set %2 where %3")
                     .arg(QuoteIdentifier(FUpdateTable), Sets.join(QStringLiteral(", ")), Where.join(QStringLiteral(" and "))));
    for (int I = 0; I < Values.size(); ++I)
        Stmt.Bind(I + 1, Values[I]);
    Stmt.Execute();
    if (sqlite3_changes(ADb) == 0)
        throw EDatabaseError(QStringLiteral("%1: the row to update was not found in table \"%2\"")
                                 .arg(DisplayName(), FUpdateTable));
}
