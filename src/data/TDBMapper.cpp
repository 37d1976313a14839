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

} // namespace

const std::vector<TDbField*>& TColumnPlan::Columns(const TDbRecordInfo& AInfo, const TDbDataSet& Q)
{
    const int Count = Q.FieldCount();
    bool Same = FInfo == &AInfo && FNames.size() == static_cast<size_t>(Count);
    FColumns.resize(static_cast<size_t>(Count));
    for (int I = 0; I < Count; ++I) {
        TDbField& Column = Q.Fields(I);
        FColumns[static_cast<size_t>(I)] = &Column;
        if (!Same)
            continue;
        // The plan holds its names, so equal addresses mean equal names; the
        // texts are compared only for a name stored elsewhere (a dataset
        // opened on another statement), which is then held in its place.
        QString& Name = FNames[static_cast<size_t>(I)];
        const QString& ColumnName = Column.FieldName();
        if (ColumnName.constData() == Name.constData() && ColumnName.size() == Name.size())
            continue;
        if (ColumnName == Name)
            Name = ColumnName;
        else
            Same = false;
    }
    if (!Same)
        Build(AInfo, Q);
    return FColumns;
}

void TColumnPlan::Build(const TDbRecordInfo& AInfo, const TDbDataSet& Q)
{
    // Forget the old plan first: should anything below fail, the next call
    // builds again.
    FInfo = nullptr;
    FNames.clear();
    FColumnOf.clear();
    FColumnOf.reserve(AInfo.Class.Fields.size());
    for (const TFieldDescriptor& Field : AInfo.Class.Fields) {
        if (IsIdentityField(Field)) {
            FColumnOf.push_back(Identity);
            continue;
        }
        // The dataset's own lookup (case ignored), as FieldByName would do.
        const TDbField* Column = Q.FindField(Field.Name);
        FColumnOf.push_back(Column ? Column->Index() : NoColumn);
    }
    FNames.reserve(FColumns.size());
    for (const TDbField* Column : std::as_const(FColumns))
        FNames.push_back(Column->FieldName());
    FInfo = &AInfo;
}

void ChargeDepuisBase(const TDbRecordInfo& AInfo, TColumnPlan& APlan, void* AObj, const TDbDataSet& Q)
{
    const std::vector<TDbField*>& Columns = APlan.Columns(AInfo, Q);
    const size_t Count = AInfo.Class.Fields.size();
    for (size_t I = 0; I < Count; ++I) {
        const int Position = APlan.ColumnOf(I);
        if (Position == TColumnPlan::Identity)
            continue;
        const TDbColumnAccess& Access = AInfo.Columns[I];
        const TFieldDescriptor& Field = AInfo.Class.Fields[I];
        if (!Access.Load)
            Unsupported(AInfo.Class, Field);
        // A missing column raises the layer's own error, naming the field.
        const TDbField& Column = Position >= 0 ? *Columns[static_cast<size_t>(Position)] : Q.FieldByName(Field.Name);
        Access.Load(AObj, Column);
    }
}

void SauveEnBase(const TDbRecordInfo& AInfo, TColumnPlan& APlan, const void* AObj, TDbDataSet& Q)
{
    const std::vector<TDbField*>& Columns = APlan.Columns(AInfo, Q);
    const size_t Count = AInfo.Class.Fields.size();
    for (size_t I = 0; I < Count; ++I) {
        const int Position = APlan.ColumnOf(I);
        if (Position < 0)
            continue;
        const TDbColumnAccess& Access = AInfo.Columns[I];
        if (!Access.Save)
            Unsupported(AInfo.Class, AInfo.Class.Fields[I]);
        Access.Save(AObj, *Columns[static_cast<size_t>(Position)]);
    }
}

} // namespace DbRecordMapping
