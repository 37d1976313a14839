#include "RecordsLocaux.h"

#include "RecordsChampsSaisie.h"
#include "TDBMapper.h"

const TDbRecordInfo& Tsqlite_elementschoix::RecordInfo()
{
    using C = Tsqlite_elementschoix;
    static const TDbRecordInfo d = TDbRecordInfo::Make<C>(QStringLiteral("Tsqlite_elementschoix"), {
        DRAVO_RECORD_FIELD(C, id),
        DRAVO_RECORD_FIELD(C, idelementschoix),
        DRAVO_RECORD_FIELD(C, idchoix),
        DRAVO_RECORD_FIELD(C, libelle),
        DRAVO_RECORD_FIELD(C, extra),
    });
    return d;
}

const TClassDescriptor& Tsqlite_elementschoix::ClassInfo() { return RecordInfo().Class; }

const TDbRecordInfo& Tsqlite_champssaisie::RecordInfo()
{
    static const TDbRecordInfo d = TDbRecordInfo::Make<Tsqlite_champssaisie>(
        QStringLiteral("Tsqlite_champssaisie"), ChampsSaisieFields<Tsqlite_champssaisie>());
    return d;
}

const TClassDescriptor& Tsqlite_champssaisie::ClassInfo() { return RecordInfo().Class; }

const TDbRecordInfo& Tsqlite_masquedesaisie::RecordInfo()
{
    using C = Tsqlite_masquedesaisie;
    static const TDbRecordInfo d = TDbRecordInfo::Make<C>(QStringLiteral("Tsqlite_masquedesaisie"), {
        DRAVO_RECORD_FIELD(C, id),
        DRAVO_RECORD_FIELD(C, idmasquedesaisie),
        DRAVO_RECORD_FIELD(C, nom),
        DRAVO_RECORD_FIELD(C, identifiant),
    });
    return d;
}

const TClassDescriptor& Tsqlite_masquedesaisie::ClassInfo() { return RecordInfo().Class; }

