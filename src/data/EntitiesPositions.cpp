#include "EntitiesPositions.h"

namespace uDravoServeurEntities {

const TEntityInfo& Talertes::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Talertes>(
        QStringLiteral("Talertes"), QStringLiteral("alertes"), {QStringLiteral("idalertes")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idalertes"), &Talertes::Fidalertes, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("traite"), &Talertes::Ftraite),
            Column(QStringLiteral("ignoreenvoi"), &Talertes::Fignoreenvoi, 0, cfRequired),
        });
    return Info;
}

const TEntityInfo& Tphotos::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tphotos>(
        QStringLiteral("Tphotos"), QStringLiteral("photos"), {QStringLiteral("idphotos")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idphotos"), &Tphotos::Fidphotos, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Blob(QStringLiteral("photo"), &Tphotos::Fphoto, cfLazy),
            Column(QStringLiteral("traite"), &Tphotos::Ftraite),
            Column(QStringLiteral("ignoreenvoi"), &Tphotos::Fignoreenvoi),
        });
    return Info;
}

const TEntityInfo& Tsurfaces::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tsurfaces>(
        QStringLiteral("Tsurfaces"), QStringLiteral("surfaces"), {QStringLiteral("idsurfaces")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idsurfaces"), &Tsurfaces::Fidsurfaces, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("traite"), &Tsurfaces::Ftraite),
            Column(QStringLiteral("surface"), &Tsurfaces::Fsurface),
            Column(QStringLiteral("perimetre"), &Tsurfaces::Fperimetre),
            Column(QStringLiteral("ignoreenvoi"), &Tsurfaces::Fignoreenvoi),
        });
    return Info;
}

const TEntityInfo& Tpositions::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tpositions>(
        QStringLiteral("Tpositions"), QStringLiteral("positions"), {QStringLiteral("idpositions")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idpositions"), &Tpositions::Fidpositions, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("idappareils"), &Tpositions::Fidappareils, 0, cfRequired),
            Column(QStringLiteral("dateheure"), &Tpositions::Fdateheure, 0, cfRequired),
            Column(QStringLiteral("latitude"), &Tpositions::Flatitude, 0, cfRequired),
            Column(QStringLiteral("longitude"), &Tpositions::Flongitude, 0, cfRequired),
            Column(QStringLiteral("altitude"), &Tpositions::Faltitude, 0, cfRequired),
            Column(QStringLiteral("vitesse"), &Tpositions::Fvitesse, 0, cfRequired),
            Column(QStringLiteral("dfci"), &Tpositions::Fdfci, 45, cfRequired),
            Association(QStringLiteral("idalertes"), &Tpositions::Fidalertes, false),
            Association(QStringLiteral("codeinsee"), &Tpositions::Fcodeinsee, false),
            Association(QStringLiteral("idphotos"), &Tpositions::Fidphotos, false),
            Association(QStringLiteral("idsurfaces"), &Tpositions::Fidsurfaces, false),
        });
    return Info;
}

const TEntityInfo& Tsurfaces_coordonnees::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tsurfaces_coordonnees>(
        QStringLiteral("Tsurfaces_coordonnees"), QStringLiteral("surfaces_coordonnees"), {QStringLiteral("idsurfaces_coordonnees")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idsurfaces_coordonnees"), &Tsurfaces_coordonnees::Fidsurfaces_coordonnees, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("latitude"), &Tsurfaces_coordonnees::Flatitude),
            Column(QStringLiteral("longitude"), &Tsurfaces_coordonnees::Flongitude),
            Association(QStringLiteral("idsurfaces"), &Tsurfaces_coordonnees::Fidsurfaces, true),
        });
    return Info;
}

const TEntityInfo& Tcontours_communes::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tcontours_communes>(
        QStringLiteral("Tcontours_communes"), QStringLiteral("contours_communes"), {QStringLiteral("idcontours_communes")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idcontours_communes"), &Tcontours_communes::Fidcontours_communes, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("lat"), &Tcontours_communes::Flat),
            Column(QStringLiteral("lng"), &Tcontours_communes::Flng),
            Column(QStringLiteral("indice"), &Tcontours_communes::Findice),
            Association(QStringLiteral("communes_codeinsee"), &Tcontours_communes::Fcommunes_codeinsee, true),
        });
    return Info;
}

} // namespace uDravoServeurEntities
