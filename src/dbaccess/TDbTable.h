// A query on one whole table: Open reads
//   select * from "<TableName>" order by "<index field>", ...
// (no "order by" when IndexFieldNames is empty; several index fields are
// joined by ";"). Rows are inserted, edited and posted as with any query on
// one table (see TDbQuery).
#pragma once
#include "TDbQuery.h"

class TDbTable : public TDbQuery {
    Q_OBJECT
public:
    explicit TDbTable(QObject* AOwner = nullptr);

    const QString& TableName() const { return FTableName; }
    // Closes the table when the name changes.
    void SetTableName(const QString& AValue);
    const QString& IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const QString& AValue);

protected:
    // Sets the SQL text from the table and index names, then the inherited hook.
    void DoBeforeOpen() override;

private:
    QString FTableName;
    QString FIndexFieldNames;
};
