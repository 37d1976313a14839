#include "TDbQuery.h"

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

void TDbQuery::BindParams(TSqliteStatement& AStmt) const
{
    for (int I = 1; I <= AStmt.ParameterCount(); ++I) {
        const QString Name = AStmt.ParameterName(I);
        if (AStmt.ParameterPrefix(I) != QLatin1Char(':') || Name.isEmpty())
            throw EDatabaseError(QStringLiteral("%1: parameter \"%2\" is not supported, parameters are written \":name\" (SQL: %3)")
                                     .arg(DisplayName(), AStmt.ParameterPrefix(I) + Name, AStmt.SqlStart()));
        const TDbParam* P = FParams.FindParam(Name);
        if (!P)
            throw EDatabaseError(QStringLiteral("%1: Parameter '%2' not found (SQL: %3)")
                                     .arg(DisplayName(), Name, AStmt.SqlStart()));
        if (P->DataType() == TFieldType::ftUnknown && P->IsNull())
            throw EDatabaseError(QStringLiteral("%1: Parameter '%2' has no data type and no value (SQL: %3)")
                                     .arg(DisplayName(), P->Name(), AStmt.SqlStart()));
        AStmt.Bind(I, P->Value());
    }
}

void TDbQuery::InternalOpen()
{
    sqlite3* Handle = Db();
    const QByteArray Script = FSQL.toUtf8();
    qsizetype Pos = 0;
    bool HaveResult = false;
    FUpdateTable.clear();
    TSqliteStatement Stmt(Handle);
    while (Stmt.PrepareNext(Script, Pos)) {
        BindParams(Stmt);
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
    const int Count = AStmt.ColumnCount();
    std::vector<bool> Untyped;
    for (int I = 0; I < Count; ++I) {
        int Size = 0;
        const TFieldType Type = TypeFromDecl(AStmt.ColumnDeclType(I), Size);
        TDbField& F = AddField(AStmt.ColumnName(I), Type == TFieldType::ftUnknown ? TFieldType::ftString : Type, Size);
        Untyped.push_back(Type == TFieldType::ftUnknown);
        F.FOriginTable = AStmt.ColumnTableName(I);
        F.FOriginColumn = AStmt.ColumnOriginName(I);
        if (FUpdateTable.isEmpty() && !F.FOriginTable.isEmpty())
            FUpdateTable = F.FOriginTable;
    }
    // Only the update table's own columns, each table column once, under its own name.
    QStringList Written;
    for (int I = 0; I < Count; ++I) {
        TDbField& F = Fields(I);
        F.FWritable = !FUpdateTable.isEmpty() && F.FOriginTable.compare(FUpdateTable, Qt::CaseInsensitive) == 0
                      && !F.FOriginColumn.isEmpty()
                      && F.FieldName().compare(F.FOriginColumn, Qt::CaseInsensitive) == 0
                      && !Written.contains(F.FOriginColumn, Qt::CaseInsensitive);
        if (F.FWritable)
            Written.append(F.FOriginColumn);
    }
    auto& Data = Rows();
    while (AStmt.Step()) {
        TDbRow Row(Count);
        for (int I = 0; I < Count; ++I)
            Row[I] = AStmt.Column(I);
        Data.push_back(std::move(Row));
    }
    for (int I = 0; I < Count; ++I) {
        if (!Untyped[static_cast<size_t>(I)])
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
    const QByteArray Script = FSQL.toUtf8();
    qsizetype Pos = 0;
    TSqliteStatement Stmt(Handle);
    while (Stmt.PrepareNext(Script, Pos)) {
        BindParams(Stmt);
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
    TSqliteStatement Stmt(ADb);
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
        TSqliteStatement Back(ADb);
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
    TSqliteStatement Stmt(ADb);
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
    TSqliteStatement Stmt(ADb);
    Stmt.Prepare(QStringLiteral("update %1 set %2 where %3")
                     .arg(QuoteIdentifier(FUpdateTable), Sets.join(QStringLiteral(", ")), Where.join(QStringLiteral(" and "))));
    for (int I = 0; I < Values.size(); ++I)
        Stmt.Bind(I + 1, Values[I]);
    Stmt.Execute();
    if (sqlite3_changes(ADb) == 0)
        throw EDatabaseError(QStringLiteral("%1: the row to update was not found in table \"%2\"")
                                 .arg(DisplayName(), FUpdateTable));
}
