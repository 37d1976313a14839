#include "TDbField.h"

#include "DbValue.h"
#include "TDbDataSet.h"

TDbField::TDbField(TDbDataSet* ADataSet, int AIndex, QString AFieldName, TFieldType ADataType, int ASize)
    : FDataSet(ADataSet), FIndex(AIndex), FFieldName(std::move(AFieldName)), FDataType(ADataType), FSize(ASize)
{
}

const QVariant& TDbField::Raw() const
{
    return FDataSet->CurrentValue(FIndex);
}

void TDbField::Write(const QVariant& AValue)
{
    FDataSet->SetCurrentValue(FIndex, AValue);
}

int TDbField::AsInteger() const { return DbValue::ToInt32(Raw(), Owner()); }
qint64 TDbField::AsLargeInt() const { return DbValue::ToInt64(Raw(), Owner()); }
QString TDbField::AsString() const { return DbValue::ToText(Raw(), FDataType); }
double TDbField::AsFloat() const { return DbValue::ToDouble(Raw(), Owner()); }
bool TDbField::AsBoolean() const { return DbValue::ToBool(Raw(), Owner()); }
QDateTime TDbField::AsDateTime() const { return DbValue::ToDateTime(Raw(), Owner()); }
QVariant TDbField::AsVariant() const { return DbValue::ToTyped(Raw(), FDataType); }

bool TDbField::IsNull() const
{
    return DbValue::IsNull(Raw());
}

void TDbField::SetAsInteger(int AValue) { Write(static_cast<qlonglong>(AValue)); }
void TDbField::SetAsLargeInt(qint64 AValue) { Write(static_cast<qlonglong>(AValue)); }
void TDbField::SetAsFloat(double AValue) { Write(AValue); }
void TDbField::SetAsBoolean(bool AValue) { Write(AValue); }

void TDbField::SetAsString(const QString& AValue)
{
    if (IsDateTimeType(FDataType)) {
        Write(AValue.trimmed().isEmpty() ? QVariant() : QVariant(DbValue::ToDateTime(AValue, Owner())));
        return;
    }
    Write(AValue);
}

void TDbField::SetAsDateTime(const QDateTime& AValue)
{
    Write(AValue.isValid() ? QVariant(AValue) : QVariant());
}

void TDbField::SetAsVariant(const QVariant& AValue) { Write(AValue); }
void TDbField::Clear() { Write(QVariant()); }
