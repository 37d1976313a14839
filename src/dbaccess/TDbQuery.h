// An SQL query on a TDbConnection.
//
// SQL text: setting it rebuilds the parameter list from its ":name" markers
// (TDbParams::UpdateFromSql: names kept keep their type and value) and closes
// an open query whose text changes. Parameters are bound by name in every
// statement; a parameter with no type and no value makes the run fail rather
// than bind an unintended NULL.
//
// Binding follows the parameter's data type when it has one, the value
// converted to it: integer types bind an integer (a text or a number with a
// fraction raises rather than being rounded), float types a float, Boolean
// 1 or 0, date-time types the storage text of DbValue, text types a text (a
// number as its decimal text). A text of blanks only binds NULL for the
// non-text types. A value that does not convert raises EDatabaseError naming
// the parameter. A parameter without a data type binds its value as it is.
// So ":i_id" typed integer and set from the text "0" equals 0 in SQL.
//
// Statements come from the connection's statement cache (see TStatementCache):
// running the same text again reuses its prepared statements, and the
// columns and parameter names worked out for a statement are kept with it.
// Open reads the whole result before it returns, so a statement is only in
// use during the call that runs it and goes back to the cache at its end.
//
// Open runs DoBeforeOpen (which calls the BeforeOpen event) before anything
// else, so a text set there is the one that runs; then it runs the
// statements of the text in order and reads the whole result of the first one
// that returns columns (statements after it run with their rows dropped); a
// text that returns no columns raises. ExecSQL runs DoBeforeExecute (and the
// BeforeExecute event) first, then every statement of the text in order;
// RowsAffected is the number of rows they changed (inserted, updated or
// deleted) together.
//
// Field types come from the declared column types (INT → ftInteger, BIGINT →
// ftLargeint, BOOL → ftBoolean, DATETIME/TIMESTAMP → ftDateTime, DATE, TIME,
// CHAR/TEXT/CLOB → ftString with its length, REAL/FLOAT/DOUBLE/NUMERIC →
// ftFloat, BLOB); a column without one (an expression) takes the type of its
// first non-null value (ftString when all are null). The columns are read
// after the first step, when the engine has re-prepared a statement whose
// schema changed, so a "select *" run again after a column was added shows it.
//
// Writing back: a posted row is written into the table its columns come from
// (the engine's column metadata), the table of the first column that has one.
// Only that table's own columns are written: a column whose result name
// differs from its table column name (an alias such as "A.message as
// message_reponsea" from a self-join), a second column on the same table
// column, a column of another table and a computed column stay in the dataset
// only. An insert writes the assigned columns (the others get the table's
// defaults) and then reads the stored row back by its rowid, so generated ids
// and defaults show in the dataset. An edit updates the assigned columns of the
// row found by the table's primary key (its values before the edit); the
// primary key columns must be among the query's columns, and finding no row
// to update raises. Each write commits on its own.
#pragma once
#include "TDbConnection.h"
#include "TDbDataSet.h"
#include "TDbParam.h"

#include <QPointer>

class TSqliteStatement;

class TDbQuery : public TDbDataSet {
    Q_OBJECT
public:
    explicit TDbQuery(QObject* AOwner = nullptr);
    ~TDbQuery() override;

    TDbConnection* Connection() const { return FConnection; }
    void SetConnection(TDbConnection* AValue) { FConnection = AValue; }

    const QString& SQL() const { return FSQL; }
    void SetSQL(const QString& AValue);

    TDbParams& Params() { return FParams; }
    const TDbParams& Params() const { return FParams; }
    int ParamCount() const { return FParams.Count(); }
    TDbParam& ParamByName(const QString& AName) const { return FParams.ParamByName(AName); }
    TDbParam* FindParam(const QString& AName) const { return FParams.FindParam(AName); }

    using TDbDataSet::Open;
    // Closes, sets the text, opens.
    void Open(const QString& ASql);
    void ExecSQL();
    qint64 RowsAffected() const { return FRowsAffected; }

    const TDbDataSetEvent& BeforeOpen() const { return FBeforeOpen; }
    void SetBeforeOpen(TDbDataSetEvent AValue) { FBeforeOpen = std::move(AValue); }
    const TDbDataSetEvent& BeforeExecute() const { return FBeforeExecute; }
    void SetBeforeExecute(TDbDataSetEvent AValue) { FBeforeExecute = std::move(AValue); }

    // The table posted rows are written into (empty when no column has one).
    const QString& UpdateTableName() const { return FUpdateTable; }

protected:
    // Calls the BeforeOpen event; overrides call it at their end.
    void DoBeforeOpen() override;
    // Calls the BeforeExecute event; overrides call it at their end.
    virtual void DoBeforeExecute();
    void InternalOpen() override;
    void InternalPost(TDbRow& AValues, const TDbRow* AOld, const QVector<bool>& AModified) override;

private:
    sqlite3* Db() const;
    TStatementCache* Cache() const;
    // Binds the query's parameters to the statement that is the AOrdinal-th
    // of the text (from 0).
    void BindParams(TSqliteStatement& AStmt, int AOrdinal);
    // The position in Params() of each parameter of the statement (position
    // 1 first), worked out once per text and statement.
    const std::vector<int>& BindMap(TSqliteStatement& AStmt, int AOrdinal);
    void ReadResult(TSqliteStatement& AStmt);
    void InsertRow(sqlite3* ADb, TDbRow& AValues, const QVector<bool>& AModified);
    void UpdateRow(sqlite3* ADb, TDbRow& AValues, const TDbRow& AOld, const QVector<bool>& AModified);
    // The primary key fields of the update table; raises when it has none or
    // when one of its columns is not among the query's fields.
    std::vector<TDbField*> KeyFields(sqlite3* ADb);

    QPointer<TDbConnection> FConnection;
    QString FSQL;
    // The text as the engine reads it, and its hash for the statement cache.
    QByteArray FSqlUtf8;
    size_t FSqlHash = 0;
    // BindMap's results by statement ordinal, for FParams at FBindGeneration.
    std::vector<std::vector<int>> FBindMaps;
    quint64 FBindGeneration = 0;
    TDbParams FParams;
    qint64 FRowsAffected = 0;
    TDbDataSetEvent FBeforeOpen;
    TDbDataSetEvent FBeforeExecute;
    QString FUpdateTable;
};
