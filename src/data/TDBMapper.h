// Copies records to and from the current row of a dataset, column by column,
// the column bearing the field's name. One implementation serves every record
// class through its field declaration (RecordInfo()); `id` is never copied.
//
//   ChargeDepuisBase: every field, in declaration order, from the column of
//     that name (a missing column raises the database layer's error naming
//     it, as FieldByName does; the fields before it are already assigned),
//     read as the field's type: integer, text, Boolean, float or date-time.
//     Nulls read 0, empty text, false or an invalid date-time.
//   CreateDepuisBase: a new record filled by ChargeDepuisBase; nothing is
//     returned when loading fails.
//   SauveEnBase: every field, in declaration order, into the column of that
//     name when the dataset has one; fields without a column are skipped. The
//     caller puts the row in insert or edit state and posts it.
//
// Speed: a record class's fields are matched to the dataset's columns once
// for a list of column names (kept per record class and thread) and reused
// while the dataset's columns stay the same, so a row costs one typed read or
// write per field: no name lookup, no variant, no call through std::function.
#pragma once

#include "RecordsLocaux.h"
#include "RecordsServeur.h"
#include "TClassDescriptor.h"
#include "TDbDataSet.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <type_traits>
#include <vector>

// The typed copies of one record member to and from a dataset column; both
// null for a member of a kind that has no column reading (optional values,
// enumerations, objects, arrays): using such a field raises.
struct TDbColumnAccess {
    void (*Load)(void* ARecord, const TDbField& AColumn) = nullptr;
    void (*Save)(const void* ARecord, TDbField& AColumn) = nullptr;
};

// One declared field of a record class: its run-time description (JSON, logs)
// and its typed column access, made from the same member pointer.
struct TDbRecordField {
    TFieldDescriptor Field;
    TDbColumnAccess Column;
};

// A record class's field list: the class descriptor (ClassInfo()) and, at the
// same positions, the typed column access of each field.
class TDbRecordInfo {
public:
    TClassDescriptor Class;
    std::vector<TDbColumnAccess> Columns;

    template <class C>
    static TDbRecordInfo Make(const QString& AClassName, std::vector<TDbRecordField> AFields)
    {
        std::vector<TFieldDescriptor> Fields;
        std::vector<TDbColumnAccess> Columns;
        Fields.reserve(AFields.size());
        Columns.reserve(AFields.size());
        for (auto& F : AFields) {
            Fields.push_back(std::move(F.Field));
            Columns.push_back(F.Column);
        }
        return TDbRecordInfo{TClassDescriptor::Make<C>(AClassName, std::move(Fields)), std::move(Columns)};
    }
};

namespace DbRecordMapping {

// Which column each field of a record class reads or writes, for one list of
// column names. Kept per record class and thread (TDBMapper), it is checked
// against the dataset on every call: the column names' characters are held,
// so a name found at the same place is the same name, and a dataset reopened
// on the same statement (whose column names are shared) is recognised without
// comparing texts.
class TColumnPlan {
public:
    // Makes the plan fit Q's columns and returns the columns by position.
    const std::vector<TDbField*>& Columns(const TDbRecordInfo& AInfo, const TDbDataSet& Q);
    // Per field of the record class: the column position, or NoColumn / Identity.
    int ColumnOf(size_t AField) const { return FColumnOf[AField]; }

    static constexpr int NoColumn = -1;
    static constexpr int Identity = -2;

private:
    void Build(const TDbRecordInfo& AInfo, const TDbDataSet& Q);

    const TDbRecordInfo* FInfo = nullptr;
    std::vector<QString> FNames;                 // the column names the plan was made for
    std::vector<int> FColumnOf;                  // by field of the record class
    std::vector<TDbField*> FColumns;             // the current dataset's columns, by position
};

// The descriptor-driven copies behind TDBMapper.
void ChargeDepuisBase(const TDbRecordInfo& AInfo, TColumnPlan& APlan, void* AObj, const TDbDataSet& Q);
void SauveEnBase(const TDbRecordInfo& AInfo, TColumnPlan& APlan, const void* AObj, TDbDataSet& Q);

template <class M>
M ReadColumn(const TDbField& AColumn)
{
    if constexpr (std::is_same_v<M, bool>) return AColumn.AsBoolean();
    else if constexpr (std::is_integral_v<M> && sizeof(M) > 4) return static_cast<M>(AColumn.AsLargeInt());
    else if constexpr (std::is_integral_v<M>) return static_cast<M>(AColumn.AsInteger());
    else if constexpr (std::is_floating_point_v<M>) return static_cast<M>(AColumn.AsFloat());
    else if constexpr (std::is_same_v<M, QString>) return AColumn.AsString();
    else return AColumn.AsDateTime();
}

template <class M>
void WriteColumn(const M& AValue, TDbField& AColumn)
{
    if constexpr (std::is_same_v<M, bool>) AColumn.SetAsBoolean(AValue);
    else if constexpr (std::is_integral_v<M> && sizeof(M) > 4) AColumn.SetAsLargeInt(static_cast<qint64>(AValue));
    else if constexpr (std::is_integral_v<M>) AColumn.SetAsInteger(static_cast<int>(AValue));
    else if constexpr (std::is_floating_point_v<M>) AColumn.SetAsFloat(static_cast<double>(AValue));
    else if constexpr (std::is_same_v<M, QString>) AColumn.SetAsString(AValue);
    else AColumn.SetAsDateTime(AValue);
}

template <class M>
constexpr bool HasColumnReading = (std::is_arithmetic_v<M> && !std::is_same_v<M, char>) || std::is_same_v<M, QString>
                                  || std::is_same_v<M, QDateTime>;

template <class C, class M, M C::*Member>
void LoadMember(void* ARecord, const TDbField& AColumn)
{
    static_cast<C*>(ARecord)->*Member = ReadColumn<M>(AColumn);
}

template <class C, class M, M C::*Member>
void SaveMember(const void* ARecord, TDbField& AColumn)
{
    WriteColumn<M>(static_cast<const C*>(ARecord)->*Member, AColumn);
}

template <class C, class M, M C::*Member>
TDbRecordField RecordField(const QString& AName)
{
    TDbRecordField F{Field(AName, Member), {}};
    if constexpr (HasColumnReading<M>)
        F.Column = {&LoadMember<C, M, Member>, &SaveMember<C, M, Member>};
    return F;
}

} // namespace DbRecordMapping

// A record field declared under the member's own name: one spelling for the
// JSON member, the table column and the C++ member.
#define DRAVO_RECORD_FIELD(Class, Member)                                                                   \
    DbRecordMapping::RecordField<Class, std::remove_reference_t<decltype(std::declval<Class&>().Member)>, \
                                 &Class::Member>(QStringLiteral(#Member))

template <class T>
class TDBMapper {
public:
    TDBMapper() = delete;

    static std::unique_ptr<T> CreateDepuisBase(const TDbDataSet& Q)
    {
        auto obj = std::make_unique<T>();
        ChargeDepuisBase(*obj, Q);
        return obj;
    }
    static void ChargeDepuisBase(T& Obj, const TDbDataSet& Q)
    {
        DbRecordMapping::ChargeDepuisBase(T::RecordInfo(), Plan(), static_cast<void*>(&Obj), Q);
    }
    static void SauveEnBase(const T& Obj, TDbDataSet& Q)
    {
        DbRecordMapping::SauveEnBase(T::RecordInfo(), Plan(), static_cast<const void*>(&Obj), Q);
    }

private:
    // One plan per record class and thread: records are mapped on worker
    // threads as well as on the UI thread.
    static DbRecordMapping::TColumnPlan& Plan()
    {
        thread_local DbRecordMapping::TColumnPlan P;
        return P;
    }
};

// The mappers of the records that are copied to or from the local tables.
using TDBappareils_sdis = TDBMapper<Tappareils_sdis>;
using TDBmasquedesaisie_sdis = TDBMapper<Tmasquedesaisie_sdis>;
using TDBhmessages_raccourcis = TDBMapper<Thmessages_raccourcis>;
using TDBpelicandromes = TDBMapper<Tpelicandromes>;
using TDBchampssaisie_sdis = TDBMapper<Tchampssaisie_sdis>;
using TDBmaj_conversations = TDBMapper<Tmaj_conversations>;
using TDBelementschoix_sdis = TDBMapper<Telementschoix_sdis>;
using TDBsqlite_elementschoix = TDBMapper<Tsqlite_elementschoix>;
using TDBsqlite_champssaisie = TDBMapper<Tsqlite_champssaisie>;
using TDBsqlite_masquedesaisie = TDBMapper<Tsqlite_masquedesaisie>;
