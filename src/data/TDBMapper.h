// Copies records to and from the current row of a dataset, column by column,
// the column bearing the field's name. One implementation serves every record
// class through its field declaration (ClassInfo()); `id` is never copied.
//
//   ChargeDepuisBase: every field, in declaration order, from the column of
//     that name (FieldByName, so a missing column raises the database layer's
//     error naming it; the fields before it are already assigned), read as the
//     field's type: integer, text, Boolean, float or date-time. Nulls read 0,
//     empty text, false or an invalid date-time.
//   CreateDepuisBase: a new record filled by ChargeDepuisBase; nothing is
//     returned when loading fails.
//   SauveEnBase: every field, in declaration order, into the column of that
//     name when the dataset has one (FindField); fields without a column are
//     skipped. The caller puts the row in insert or edit state and posts it.
#pragma once

#include "RecordsLocaux.h"
#include "RecordsServeur.h"
#include "TClassDescriptor.h"
#include "TDbDataSet.h"

#include <memory>

namespace DbRecordMapping {

// The descriptor-driven copies behind TDBMapper.
void ChargeDepuisBase(const TClassDescriptor& AClass, void* AObj, const TDbDataSet& Q);
void SauveEnBase(const TClassDescriptor& AClass, const void* AObj, TDbDataSet& Q);

} // namespace DbRecordMapping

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
        DbRecordMapping::ChargeDepuisBase(T::ClassInfo(), &Obj, Q);
    }
    static void SauveEnBase(const T& Obj, TDbDataSet& Q)
    {
        DbRecordMapping::SauveEnBase(T::ClassInfo(), &Obj, Q);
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
