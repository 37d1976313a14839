#include "RecordsLocaux.h"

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
    using C = Tsqlite_champssaisie;
    static const TDbRecordInfo d = TDbRecordInfo::Make<C>(QStringLiteral("Tsqlite_champssaisie"), {
        DRAVO_RECORD_FIELD(C, id),
        DRAVO_RECORD_FIELD(C, idchampssaisie),
        DRAVO_RECORD_FIELD(C, idmasquedesaisie),
        DRAVO_RECORD_FIELD(C, idtypesaisie),
        DRAVO_RECORD_FIELD(C, nomduchamp),
        DRAVO_RECORD_FIELD(C, max),
        DRAVO_RECORD_FIELD(C, min),
        DRAVO_RECORD_FIELD(C, unite),
        DRAVO_RECORD_FIELD(C, libelle),
        DRAVO_RECORD_FIELD(C, obligatoire),
        DRAVO_RECORD_FIELD(C, active),
        DRAVO_RECORD_FIELD(C, idchoix),
    });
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

