#include "RecordsServeur.h"

const TClassDescriptor& Tappareils_sdis::ClassInfo()
{
    using C = Tappareils_sdis;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("Tappareils_sdis"), {
        DRAVO_FIELD(C, id),
        DRAVO_FIELD(C, idappareils),
        DRAVO_FIELD(C, nom),
        DRAVO_FIELD(C, idsdis),
        DRAVO_FIELD(C, identifiant),
        DRAVO_FIELD(C, nomsdis),
        DRAVO_FIELD(C, sdisdetest),
    });
    return d;
}

const TClassDescriptor& Tgroupe_packages::ClassInfo()
{
    using C = Tgroupe_packages;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("Tgroupe_packages"), {
        DRAVO_FIELD(C, id),
        DRAVO_FIELD(C, idgroupe_packages),
        DRAVO_FIELD(C, description_groupe),
        DRAVO_FIELD(C, nompackage),
        DRAVO_FIELD(C, packages_description),
    });
    return d;
}

const TClassDescriptor& Tchoix_sdis::ClassInfo()
{
    using C = Tchoix_sdis;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("Tchoix_sdis"), {
        DRAVO_FIELD(C, id),
        DRAVO_FIELD(C, idchoix),
        DRAVO_FIELD(C, idsdis),
        DRAVO_FIELD(C, libelle),
        DRAVO_FIELD(C, active),
    });
    return d;
}

const TClassDescriptor& Tmasquedesaisie_sdis::ClassInfo()
{
    using C = Tmasquedesaisie_sdis;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("Tmasquedesaisie_sdis"), {
        DRAVO_FIELD(C, id),
        DRAVO_FIELD(C, idmasquedesaisie),
        DRAVO_FIELD(C, nom),
        DRAVO_FIELD(C, identifiant),
    });
    return d;
}

const TClassDescriptor& Thmessages_raccourcis::ClassInfo()
{
    using C = Thmessages_raccourcis;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("Thmessages_raccourcis"), {
        DRAVO_FIELD(C, id),
        DRAVO_FIELD(C, idmessages_raccourcis),
        DRAVO_FIELD(C, idsdis),
        DRAVO_FIELD(C, message),
        DRAVO_FIELD(C, messagedirect),
        DRAVO_FIELD(C, actif),
    });
    return d;
}

const TClassDescriptor& Tpelicandromes::ClassInfo()
{
    using C = Tpelicandromes;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("Tpelicandromes"), {
        DRAVO_FIELD(C, id),
        DRAVO_FIELD(C, idterrains),
        DRAVO_FIELD(C, NomDuTerrain),
        DRAVO_FIELD(C, TypeDeTerrain),
        DRAVO_FIELD(C, Elevation_metres),
        DRAVO_FIELD(C, Latitude),
        DRAVO_FIELD(C, Longitude),
        DRAVO_FIELD(C, pelican),
        DRAVO_FIELD(C, codepays),
    });
    return d;
}

const TClassDescriptor& Tdravomessage::ClassInfo()
{
    using C = Tdravomessage;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("Tdravomessage"), {
        DRAVO_FIELD(C, id),
        DRAVO_FIELD(C, latitude),
        DRAVO_FIELD(C, longitude),
        DRAVO_FIELD(C, codeinsee),
        DRAVO_FIELD(C, dest),
        DRAVO_FIELD(C, idmessages),
        DRAVO_FIELD(C, idsdis),
        DRAVO_FIELD(C, idappareils),
        DRAVO_FIELD(C, idpositions),
        DRAVO_FIELD(C, message),
        DRAVO_FIELD(C, dateheure),
        DRAVO_FIELD(C, nomexpediteur),
    });
    return d;
}

const TClassDescriptor& Tchampssaisie_sdis::ClassInfo()
{
    using C = Tchampssaisie_sdis;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("Tchampssaisie_sdis"), {
        DRAVO_FIELD(C, id),
        DRAVO_FIELD(C, idchampssaisie),
        DRAVO_FIELD(C, idmasquedesaisie),
        DRAVO_FIELD(C, idtypesaisie),
        DRAVO_FIELD(C, nomduchamp),
        DRAVO_FIELD(C, max),
        DRAVO_FIELD(C, min),
        DRAVO_FIELD(C, unite),
        DRAVO_FIELD(C, libelle),
        DRAVO_FIELD(C, obligatoire),
        DRAVO_FIELD(C, active),
        DRAVO_FIELD(C, idchoix),
        DRAVO_FIELD(C, idsdis),
    });
    return d;
}

const TClassDescriptor& Tstats_conversations::ClassInfo()
{
    using C = Tstats_conversations;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("Tstats_conversations"), {
        DRAVO_FIELD(C, id),
        DRAVO_FIELD(C, idconversation),
        DRAVO_FIELD(C, nbmessages),
    });
    return d;
}

const TClassDescriptor& Tmessages_conversation::ClassInfo()
{
    using C = Tmessages_conversation;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("Tmessages_conversation"), {
        DRAVO_FIELD(C, id),
        DRAVO_FIELD(C, idconversation_messages),
        DRAVO_FIELD(C, idappareils),
        DRAVO_FIELD(C, idconversation),
        DRAVO_FIELD(C, dateheure),
        DRAVO_FIELD(C, message),
        DRAVO_FIELD(C, latitude),
        DRAVO_FIELD(C, longitude),
        DRAVO_FIELD(C, reponsea),
        DRAVO_FIELD(C, nom),
    });
    return d;
}

const TClassDescriptor& Tconversations::ClassInfo()
{
    using C = Tconversations;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("Tconversations"), {
        DRAVO_FIELD(C, id),
        DRAVO_FIELD(C, idconversation),
        DRAVO_FIELD(C, idappareils),
        DRAVO_FIELD(C, dateheure),
        DRAVO_FIELD(C, titre),
    });
    return d;
}

const TClassDescriptor& Tparticipants::ClassInfo()
{
    using C = Tparticipants;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("Tparticipants"), {
        DRAVO_FIELD(C, id),
        DRAVO_FIELD(C, idconversation),
        DRAVO_FIELD(C, idappareils),
        DRAVO_FIELD(C, nom),
        DRAVO_FIELD(C, idsdis),
        DRAVO_FIELD(C, identifiant),
    });
    return d;
}

const TClassDescriptor& Tmaj_conversations::ClassInfo()
{
    using C = Tmaj_conversations;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("Tmaj_conversations"), {
        DRAVO_FIELD(C, id),
        DRAVO_FIELD(C, idtable),
        DRAVO_FIELD(C, dateheure),
    });
    return d;
}

const TClassDescriptor& Tlieux_dits::ClassInfo()
{
    using C = Tlieux_dits;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("Tlieux_dits"), {
        DRAVO_FIELD(C, id),
        DRAVO_FIELD(C, idtoponymie),
        DRAVO_FIELD(C, lat),
        DRAVO_FIELD(C, lng),
        DRAVO_FIELD(C, idnaturetopo),
        DRAVO_FIELD(C, graphie),
        DRAVO_FIELD(C, naturetopo),
    });
    return d;
}

const TClassDescriptor& Telementschoix_sdis::ClassInfo()
{
    using C = Telementschoix_sdis;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("Telementschoix_sdis"), {
        DRAVO_FIELD(C, id),
        DRAVO_FIELD(C, idelementschoix),
        DRAVO_FIELD(C, idchoix),
        DRAVO_FIELD(C, idsdis),
        DRAVO_FIELD(C, active),
        DRAVO_FIELD(C, libelle),
        DRAVO_FIELD(C, extra),
    });
    return d;
}

#undef DRAVO_FIELD
