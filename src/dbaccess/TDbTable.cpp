#include "TDbTable.h"

#include "EDatabaseError.h"
#include "TSqliteStatement.h"

TDbTable::TDbTable(QObject* AOwner) : TDbQuery(AOwner) {}

void TDbTable::SetTableName(const QString& AValue)
{
    if (AValue == FTableName)
        return;
    Close();
    FTableName = AValue;
}

void TDbTable::SetIndexFieldNames(const QString& AValue)
{
    if (AValue == FIndexFieldNames)
        return;
    Close();
    FIndexFieldNames = AValue;
}

void TDbTable::DoBeforeOpen()
{
    if (FTableName.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no table name").arg(DisplayName()));
    QString Sql = QStringLiteral("select * from %1").arg(QuoteIdentifier(FTableName.trimmed()));
    QStringList Order;
    for (const QString& Name : FIndexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!Name.trimmed().isEmpty())
            Order.append(QuoteIdentifier(Name.trimmed()));
    if (!Order.isEmpty())
        Sql += QStringLiteral(" order by ") + Order.join(QStringLiteral(", "));
    SetSQL(Sql);
    TDbQuery::DoBeforeOpen();
}
