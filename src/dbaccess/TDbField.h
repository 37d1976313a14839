// One column of a dataset, read and written on the dataset's current row.
// Fields are made by their dataset when it opens and live until it closes.
#pragma once
#include "DbTypes.h"
#include "DbValue.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class TDbDataSet;

class TDbField {
public:
    TDbField(TDbDataSet* ADataSet, int AIndex, QString AFieldName, TFieldType ADataType, int ASize);

    const QString& FieldName() const { return FFieldName; }
    TFieldType DataType() const { return FDataType; }
    // Declared length of a text column (0 when none).
    int Size() const { return FSize; }
    // Position in the dataset, from 0.
    int Index() const { return FIndex; }
    TDbDataSet* DataSet() const { return FDataSet; }
    // Where a query column comes from (empty for a computed column).
    const QString& OriginTable() const { return FOriginTable; }
    const QString& OriginColumn() const { return FOriginColumn; }
    // Whether a posted row writes this field into the query's table.
    bool Writable() const { return FWritable; }

    // Readings of the current row: a null reads 0, false, empty text or an
    // invalid date-time; a value that does not convert raises EConvertError.
    int AsInteger() const;
    qint64 AsLargeInt() const;
    QString AsString() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    // The value in the variant of the field's type; null when the value is null.
    QVariant AsVariant() const;
    bool IsNull() const;

    // Writes into the row being edited or inserted; raises EDatabaseError when
    // the dataset is not in edit or insert state.
    void SetAsInteger(int AValue);
    void SetAsLargeInt(qint64 AValue);
    // On a date-time field the text must be a date-time text (EConvertError otherwise).
    void SetAsString(const QString& AValue);
    void SetAsFloat(double AValue);
    void SetAsBoolean(bool AValue);
    // An invalid date-time writes null.
    void SetAsDateTime(const QDateTime& AValue);
    void SetAsVariant(const QVariant& AValue);
    void Clear();

private:
    friend class TDbQuery;
    DbValue::TValueOwner Owner() const { return DbValue::TValueOwner("field", FFieldName); }
    const QVariant& Raw() const;
    void Write(const QVariant& AValue);

    TDbDataSet* FDataSet;
    int FIndex;
    QString FFieldName;
    TFieldType FDataType;
    int FSize;
    QString FOriginTable;
    QString FOriginColumn;
    bool FWritable = false;
};
