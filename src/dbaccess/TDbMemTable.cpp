#include "TDbMemTable.h"

#include "EDatabaseError.h"

TDbMemTable::TDbMemTable(QObject* AOwner) : TDbDataSet(AOwner) {}

void TDbMemTable::AddFieldDef(const QString& AName, TFieldType ADataType, int ASize)
{
    if (AName.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("%1: a field definition needs a name").arg(DisplayName()));
    FFieldDefs.append(TFieldDef{AName.trimmed(), ADataType, ASize});
}

void TDbMemTable::CreateDataSet()
{
    Close();
    Open();
}

void TDbMemTable::EmptyDataSet()
{
    ClearRows();
}

void TDbMemTable::InternalOpen()
{
    if (FFieldDefs.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no field definitions").arg(DisplayName()));
    for (const TFieldDef& D : FFieldDefs)
        AddField(D.Name, D.DataType, D.Size);
}
