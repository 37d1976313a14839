// The named parameters of a query: one TDbParam per distinct ":name" of the
// SQL text, looked up without regard to case.
#pragma once
#include "DbTypes.h"
#include "DbValue.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class TDbParam {
public:
    explicit TDbParam(QString AName) : FName(std::move(AName)) {}

    const QString& Name() const { return FName; }
    // ftUnknown until a type is set, directly or by a typed value.
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType AValue) { FDataType = AValue; }

    // Typed setters also set the data type.
    void SetAsInteger(int AValue);
    void SetAsLargeInt(qint64 AValue);
    void SetAsString(const QString& AValue);
    void SetAsFloat(double AValue);
    void SetAsBoolean(bool AValue);
    // An invalid date-time sets null.
    void SetAsDateTime(const QDateTime& AValue);
    // Sets the value as it stands; the data type is kept.
    void SetValue(const QVariant& AValue) { FValue = AValue; }

    // Typed readings (null reads 0, false, empty text, invalid date-time);
    // a value that does not convert raises EConvertError.
    int AsInteger() const;
    qint64 AsLargeInt() const;
    QString AsString() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    // The value as set (null when none).
    const QVariant& Value() const { return FValue; }
    QVariant AsVariant() const { return FValue; }

    bool IsNull() const;
    // Back to null; the data type stays.
    void Clear() { FValue = QVariant(); }

private:
    friend class TDbParams;
    DbValue::TValueOwner Owner() const { return DbValue::TValueOwner("parameter", FName); }

    QString FName;
    TFieldType FDataType = TFieldType::ftUnknown;
    QVariant FValue;
};

class TDbParams {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises ERangeError outside 0..Count-1.
    TDbParam& Items(int AIndex) const;
    TDbParam& operator[](int AIndex) const { return Items(AIndex); }
    // Raises EDatabaseError naming the parameter when there is none.
    TDbParam& ParamByName(const QString& AName) const;
    // nullptr when there is none.
    TDbParam* FindParam(const QString& AName) const;

    // Makes the list follow the names of ASql (in their first order of
    // appearance); a name already in the list keeps its parameter, with its
    // type and value; the others are dropped.
    void UpdateFromSql(const QString& ASql);
    void ClearAll()
    {
        FItems.clear();
        ++FGeneration;
    }
    // Changes whenever parameters may have moved or been dropped, so that
    // positions remembered by a query can be checked.
    quint64 Generation() const { return FGeneration; }

    // The distinct ":name" parameter names of an SQL text, in order of first
    // appearance (case ignored when comparing). Quoted strings and
    // identifiers ('..', "..", `..`, [..]), "--" and "/* */" comments, "::"
    // and a ':' not followed by a name character are skipped.
    static QStringList ParseNames(const QString& ASql);

private:
    std::vector<std::unique_ptr<TDbParam>> FItems;
    quint64 FGeneration = 0;
};
