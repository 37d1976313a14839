// The fields an entry-screen field record has wherever it is kept: the
// local cache's Tsqlite_champssaisie and the server's Tchampssaisie_sdis
// (which adds its SDIS after them). One list, in declaration order, for both
// record declarations.
#pragma once

#include "TDBMapper.h"

#include <vector>

template <class C>
std::vector<TDbRecordField> ChampsSaisieFields()
{
    return {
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
    };
}
