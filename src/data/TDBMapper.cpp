#include "TDBMapper.h"

#include "EDatabaseError.h"

namespace DbRecordMapping {

namespace {

// The record's identity, which stays out of the local tables.
bool IsIdentityField(const TFieldDescriptor& AField)
{
    return AField.Name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0;
}

[[noreturn]] void Unsupported(const TClassDescriptor& AClass, const TFieldDescriptor& AField)
{
    throw EDatabaseError(QStringLiteral("%1.%2: field type not mapped to a column").arg(AClass.ClassName, AField.Name));
}

QVariant Read(const TClassDescriptor& AClass, const TFieldDescriptor& AField, const TDbField& AColumn)
{
    switch (AField.Kind) {
    case TFieldKind::Integer: return AColumn.AsInteger();
    case TFieldKind::Int64: return AColumn.AsLargeInt();
    case TFieldKind::Float: return AColumn.AsFloat();
    case TFieldKind::Boolean: return AColumn.AsBoolean();
    case TFieldKind::Text: return AColumn.AsString();
    case TFieldKind::DateTime: return AColumn.AsDateTime();
    default: Unsupported(AClass, AField);
    }
}

void Write(const TClassDescriptor& AClass, const TFieldDescriptor& AField, const QVariant& AValue, TDbField& AColumn)
{
    switch (AField.Kind) {
    case TFieldKind::Integer: AColumn.SetAsInteger(AValue.toInt()); break;
    case TFieldKind::Int64: AColumn.SetAsLargeInt(AValue.toLongLong()); break;
    case TFieldKind::Float: AColumn.SetAsFloat(AValue.toDouble()); break;
    case TFieldKind::Boolean: AColumn.SetAsBoolean(AValue.toBool()); break;
    case TFieldKind::Text: AColumn.SetAsString(AValue.toString()); break;
    case TFieldKind::DateTime: AColumn.SetAsDateTime(AValue.toDateTime()); break;
    default: Unsupported(AClass, AField);
    }
}

} // namespace

void ChargeDepuisBase(const TClassDescriptor& AClass, void* AObj, const TDbDataSet& Q)
{
    for (const auto& field : AClass.Fields) {
        if (IsIdentityField(field))
            continue;
        if (!field.IsScalar() || field.Nullable)
            Unsupported(AClass, field);
        field.Set(AObj, Read(AClass, field, Q.FieldByName(field.Name)));
    }
}

void SauveEnBase(const TClassDescriptor& AClass, const void* AObj, TDbDataSet& Q)
{
    for (const auto& field : AClass.Fields) {
        if (IsIdentityField(field))
            continue;
        TDbField* column = Q.FindField(field.Name);
        if (!column)
            continue;
        if (!field.IsScalar() || field.Nullable)
            Unsupported(AClass, field);
        Write(AClass, field, field.Get(AObj), *column);
    }
}

} // namespace DbRecordMapping
