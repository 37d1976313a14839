#include "RecordsServeur.h"

#include "RecordsChampsSaisie.h"
#include "TDBMapper.h"

const TDbRecordInfo& Tappareils_sdis::RecordInfo()
{
    using C = Tappareils_sdis;
    static const TDbRecordInfo d = TDbRecordInfo::Make<C>(QStringLiteral("Tappareils_sdis"), {
        DRAVO_RECORD_FIELD(C, id),
        DRAVO_RECORD_FIELD(C, idappareils),
        DRAVO_RECORD_FIELD(C, nom),
        DRAVO_RECORD_FIELD(C, idsdis),
        DRAVO_RECORD_FIELD(C, identifiant),
        DRAVO_RECORD_FIELD(C, nomsdis),
        DRAVO_RECORD_FIELD(C, sdisdetest),
    });
    return d;
}

const TClassDescriptor& Tappareils_sdis::ClassInfo() { return RecordInfo().Class; }

const TDbRecordInfo& Tgroupe_packages::RecordInfo()
{
    using C = Tgroupe_packages;
    static const TDbRecordInfo d = TDbRecordInfo::Make<C>(QStringLiteral("Tgroupe_packages"), {
        DRAVO_RECORD_FIELD(C, id),
        DRAVO_RECORD_FIELD(C, idgroupe_packages),
        DRAVO_RECORD_FIELD(C, description_groupe),
        DRAVO_RECORD_FIELD(C, nompackage),
        DRAVO_RECORD_FIELD(C, packages_description),
    });
    return d;
}

const TClassDescriptor& Tgroupe_packages::ClassInfo() { return RecordInfo().Class; }

const TDbRecordInfo& Tchoix_sdis::RecordInfo()
{
    using C = Tchoix_sdis;
    static const TDbRecordInfo d = TDbRecordInfo::Make<C>(QStringLiteral("Tchoix_sdis"), {
        DRAVO_RECORD_FIELD(C, id),
        DRAVO_RECORD_FIELD(C, idchoix),
        DRAVO_RECORD_FIELD(C, idsdis),
        DRAVO_RECORD_FIELD(C, libelle),
        DRAVO_RECORD_FIELD(C, active),
    });
    return d;
}

const TClassDescriptor& Tchoix_sdis::ClassInfo() { return RecordInfo().Class; }

const TDbRecordInfo& Tmasquedesaisie_sdis::RecordInfo()
{
    using C = Tmasquedesaisie_sdis;
    static const TDbRecordInfo d = TDbRecordInfo::Make<C>(QStringLiteral("Tmasquedesaisie_sdis"), {
        DRAVO_RECORD_FIELD(C, id),
        DRAVO_RECORD_FIELD(C, idmasquedesaisie),
        DRAVO_RECORD_FIELD(C, nom),
        DRAVO_RECORD_FIELD(C, identifiant),
    });
    return d;
}

const TClassDescriptor& Tmasquedesaisie_sdis::ClassInfo() { return RecordInfo().Class; }

const TDbRecordInfo& Thmessages_raccourcis::RecordInfo()
{
    using C = Thmessages_raccourcis;
    static const TDbRecordInfo d = TDbRecordInfo::Make<C>(QStringLiteral("Thmessages_raccourcis"), {
        DRAVO_RECORD_FIELD(C, id),
        DRAVO_RECORD_FIELD(C, idmessages_raccourcis),
        DRAVO_RECORD_FIELD(C, idsdis),
        DRAVO_RECORD_FIELD(C, message),
        DRAVO_RECORD_FIELD(C, messagedirect),
        DRAVO_RECORD_FIELD(C, actif),
    });
    return d;
}

const TClassDescriptor& Thmessages_raccourcis::ClassInfo() { return RecordInfo().Class; }

const TDbRecordInfo& Tpelicandromes::RecordInfo()
{
    using C = Tpelicandromes;
    static const TDbRecordInfo d = TDbRecordInfo::Make<C>(QStringLiteral("Tpelicandromes"), {
        DRAVO_RECORD_FIELD(C, id),
        DRAVO_RECORD_FIELD(C, idterrains),
        DRAVO_RECORD_FIELD(C, NomDuTerrain),
        DRAVO_RECORD_FIELD(C, TypeDeTerrain),
        DRAVO_RECORD_FIELD(C, Elevation_metres),
        DRAVO_RECORD_FIELD(C, Latitude),
        DRAVO_RECORD_FIELD(C, Longitude),
        DRAVO_RECORD_FIELD(C, pelican),
        DRAVO_RECORD_FIELD(C, codepays),
    });
    return d;
}

const TClassDescriptor& Tpelicandromes::ClassInfo() { return RecordInfo().Class; }

const TDbRecordInfo& Tdravomessage::RecordInfo()
{
    using C = Tdravomessage;
    static const TDbRecordInfo d = TDbRecordInfo::Make<C>(QStringLiteral("Tdravomessage"), {
        DRAVO_RECORD_FIELD(C, id),
        DRAVO_RECORD_FIELD(C, latitude),
        DRAVO_RECORD_FIELD(C, longitude),
        DRAVO_RECORD_FIELD(C, codeinsee),
        DRAVO_RECORD_FIELD(C, dest),
        DRAVO_RECORD_FIELD(C, idmessages),
        DRAVO_RECORD_FIELD(C, idsdis),
        DRAVO_RECORD_FIELD(C, idappareils),
        DRAVO_RECORD_FIELD(C, idpositions),
        DRAVO_RECORD_FIELD(C, message),
        DRAVO_RECORD_FIELD(C, dateheure),
        DRAVO_RECORD_FIELD(C, nomexpediteur),
    });
    return d;
}

const TClassDescriptor& Tdravomessage::ClassInfo() { return RecordInfo().Class; }

const TDbRecordInfo& Tchampssaisie_sdis::RecordInfo()
{
    using C = Tchampssaisie_sdis;
    static const TDbRecordInfo d = [] {
        std::vector<TDbRecordField> Fields = ChampsSaisieFields<C>();
        Fields.push_back(DRAVO_RECORD_FIELD(C, idsdis));
        return TDbRecordInfo::Make<C>(QStringLiteral("Tchampssaisie_sdis"), std::move(Fields));
    }();
    return d;
}

const TClassDescriptor& Tchampssaisie_sdis::ClassInfo() { return RecordInfo().Class; }

const TDbRecordInfo& Tstats_conversations::RecordInfo()
{
    using C = Tstats_conversations;
    static const TDbRecordInfo d = TDbRecordInfo::Make<C>(QStringLiteral("Tstats_conversations"), {
        DRAVO_RECORD_FIELD(C, id),
        DRAVO_RECORD_FIELD(C, idconversation),
        DRAVO_RECORD_FIELD(C, nbmessages),
    });
    return d;
}

const TClassDescriptor& Tstats_conversations::ClassInfo() { return RecordInfo().Class; }

const TDbRecordInfo& Tmessages_conversation::RecordInfo()
{
    using C = Tmessages_conversation;
    static const TDbRecordInfo d = TDbRecordInfo::Make<C>(QStringLiteral("Tmessages_conversation"), {
        DRAVO_RECORD_FIELD(C, id),
        DRAVO_RECORD_FIELD(C, idconversation_messages),
        DRAVO_RECORD_FIELD(C, idappareils),
        DRAVO_RECORD_FIELD(C, idconversation),
        DRAVO_RECORD_FIELD(C, dateheure),
        DRAVO_RECORD_FIELD(C, message),
        DRAVO_RECORD_FIELD(C, latitude),
        DRAVO_RECORD_FIELD(C, longitude),
        DRAVO_RECORD_FIELD(C, reponsea),
        DRAVO_RECORD_FIELD(C, nom),
    });
    return d;
}

const TClassDescriptor& Tmessages_conversation::ClassInfo() { return RecordInfo().Class; }

const TDbRecordInfo& Tconversations::RecordInfo()
{
    using C = Tconversations;
    static const TDbRecordInfo d = TDbRecordInfo::Make<C>(QStringLiteral("Tconversations"), {
        DRAVO_RECORD_FIELD(C, id),
        DRAVO_RECORD_FIELD(C, idconversation),
        DRAVO_RECORD_FIELD(C, idappareils),
        DRAVO_RECORD_FIELD(C, dateheure),
        DRAVO_RECORD_FIELD(C, titre),
    });
    return d;
}

const TClassDescriptor& Tconversations::ClassInfo() { return RecordInfo().Class; }

const TDbRecordInfo& Tparticipants::RecordInfo()
{
    using C = Tparticipants;
    static const TDbRecordInfo d = TDbRecordInfo::Make<C>(QStringLiteral("Tparticipants"), {
        DRAVO_RECORD_FIELD(C, id),
        DRAVO_RECORD_FIELD(C, idconversation),
        DRAVO_RECORD_FIELD(C, idappareils),
        DRAVO_RECORD_FIELD(C, nom),
        DRAVO_RECORD_FIELD(C, idsdis),
        DRAVO_RECORD_FIELD(C, identifiant),
    });
    return d;
}

const TClassDescriptor& Tparticipants::ClassInfo() { return RecordInfo().Class; }

const TDbRecordInfo& Tmaj_conversations::RecordInfo()
{
    using C = Tmaj_conversations;
    static const TDbRecordInfo d = TDbRecordInfo::Make<C>(QStringLiteral("Tmaj_conversations"), {
        DRAVO_RECORD_FIELD(C, id),
        DRAVO_RECORD_FIELD(C, idtable),
        DRAVO_RECORD_FIELD(C, dateheure),
    });
    return d;
}

const TClassDescriptor& Tmaj_conversations::ClassInfo() { return RecordInfo().Class; }

const TDbRecordInfo& Tlieux_dits::RecordInfo()
{
    using C = Tlieux_dits;
    static const TDbRecordInfo d = TDbRecordInfo::Make<C>(QStringLiteral("Tlieux_dits"), {
        DRAVO_RECORD_FIELD(C, id),
        DRAVO_RECORD_FIELD(C, idtoponymie),
        DRAVO_RECORD_FIELD(C, lat),
        DRAVO_RECORD_FIELD(C, lng),
        DRAVO_RECORD_FIELD(C, idnaturetopo),
        DRAVO_RECORD_FIELD(C, graphie),
        DRAVO_RECORD_FIELD(C, naturetopo),
    });
    return d;
}

const TClassDescriptor& Tlieux_dits::ClassInfo() { return RecordInfo().Class; }

const TDbRecordInfo& Telementschoix_sdis::RecordInfo()
{
    using C = Telementschoix_sdis;
    static const TDbRecordInfo d = TDbRecordInfo::Make<C>(QStringLiteral("Telementschoix_sdis"), {
        DRAVO_RECORD_FIELD(C, id),
        DRAVO_RECORD_FIELD(C, idelementschoix),
        DRAVO_RECORD_FIELD(C, idchoix),
        DRAVO_RECORD_FIELD(C, idsdis),
        DRAVO_RECORD_FIELD(C, active),
        DRAVO_RECORD_FIELD(C, libelle),
        DRAVO_RECORD_FIELD(C, extra),
    });
    return d;
}

const TClassDescriptor& Telementschoix_sdis::ClassInfo() { return RecordInfo().Class; }

