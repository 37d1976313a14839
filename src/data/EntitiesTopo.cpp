#include "EntitiesTopo.h"

namespace uDravoServeurEntities {

const TEntityInfo& Tnaturetopo::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tnaturetopo>(
        QStringLiteral("Tnaturetopo"), QStringLiteral("naturetopo"), {QStringLiteral("idnaturetopo")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idnaturetopo"), &Tnaturetopo::Fidnaturetopo, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("naturetopo"), &Tnaturetopo::Fnaturetopo, 45),
            Column(QStringLiteral("rowid"), &Tnaturetopo::Frowid),
        });
    return Info;
}

const TEntityInfo& Ttoponymie::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Ttoponymie>(
        QStringLiteral("Ttoponymie"), QStringLiteral("toponymie"), {QStringLiteral("idtoponymie")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idtoponymie"), &Ttoponymie::Fidtoponymie, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("graphie"), &Ttoponymie::Fgraphie, 128),
            Column(QStringLiteral("rowid"), &Ttoponymie::Frowid),
        });
    return Info;
}

const TEntityInfo& Tinfostopo::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tinfostopo>(
        QStringLiteral("Tinfostopo"), QStringLiteral("infostopo"), {QStringLiteral("idtoponymie")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("codeinsee"), &Tinfostopo::Fcodeinsee, 6),
            Column(QStringLiteral("lat"), &Tinfostopo::Flat),
            Column(QStringLiteral("lng"), &Tinfostopo::Flng),
            Column(QStringLiteral("rowid"), &Tinfostopo::Frowid),
            Association(QStringLiteral("idnaturetopo"), &Tinfostopo::Fidnaturetopo, true),
            Association(QStringLiteral("idtoponymie"), &Tinfostopo::Fidtoponymie, true, {{QStringLiteral("idtoponymie"), cfRequired | cfNoInsert | cfNoUpdate}}),
        });
    return Info;
}

const TEntityInfo& Ttypedepoints::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Ttypedepoints>(
        QStringLiteral("Ttypedepoints"), QStringLiteral("typedepoints"), {QStringLiteral("idtypedepoints")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idtypedepoints"), &Ttypedepoints::Fidtypedepoints, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("nomtype"), &Ttypedepoints::Fnomtype, 45),
        });
    return Info;
}

const TEntityInfo& Tpointsdfci::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tpointsdfci>(
        QStringLiteral("Tpointsdfci"), QStringLiteral("pointsdfci"), {QStringLiteral("idpointsdfci")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idpointsdfci"), &Tpointsdfci::Fidpointsdfci, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("departement"), &Tpointsdfci::Fdepartement, 3),
            Column(QStringLiteral("identifiant"), &Tpointsdfci::Fidentifiant, 45),
            Column(QStringLiteral("latitude"), &Tpointsdfci::Flatitude),
            Column(QStringLiteral("longitude"), &Tpointsdfci::Flongitude),
            Column(QStringLiteral("infos"), &Tpointsdfci::Finfos, 128),
            Column(QStringLiteral("codeinsee"), &Tpointsdfci::Fcodeinsee, 45),
            Column(QStringLiteral("coordonneesdfci"), &Tpointsdfci::Fcoordonneesdfci, 45),
            Column(QStringLiteral("accesterrestre"), &Tpointsdfci::Faccesterrestre),
            Column(QStringLiteral("accesaerien"), &Tpointsdfci::Faccesaerien),
            Column(QStringLiteral("capacite"), &Tpointsdfci::Fcapacite),
            Column(QStringLiteral("rowid"), &Tpointsdfci::Frowid),
            Column(QStringLiteral("distance"), &Tpointsdfci::Fdistance),
            Association(QStringLiteral("idtypedepoints"), &Tpointsdfci::Fidtypedepoints, true),
        });
    return Info;
}

const TEntityInfo& Tcarres2x2_dfci::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tcarres2x2_dfci>(
        QStringLiteral("Tcarres2x2_dfci"), QStringLiteral("carres2x2_dfci"), {QStringLiteral("coordonnees")}, TIdGenerator::None,
        {
            Column(QStringLiteral("coordonnees"), &Tcarres2x2_dfci::Fcoordonnees, 7, cfRequired),
            Column(QStringLiteral("latNE"), &Tcarres2x2_dfci::FlatNE),
            Column(QStringLiteral("latNW"), &Tcarres2x2_dfci::FlatNW),
            Column(QStringLiteral("latSW"), &Tcarres2x2_dfci::FlatSW),
            Column(QStringLiteral("latSE"), &Tcarres2x2_dfci::FlatSE),
            Column(QStringLiteral("lngNE"), &Tcarres2x2_dfci::FlngNE),
            Column(QStringLiteral("lngNW"), &Tcarres2x2_dfci::FlngNW),
            Column(QStringLiteral("lngSW"), &Tcarres2x2_dfci::FlngSW),
            Column(QStringLiteral("lngSE"), &Tcarres2x2_dfci::FlngSE),
        });
    return Info;
}

const TEntityInfo& Ttemplates::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Ttemplates>(
        QStringLiteral("Ttemplates"), QStringLiteral("templates"), {QStringLiteral("idtemplates")}, TIdGenerator::None,
        {
            Column(QStringLiteral("idtemplates"), &Ttemplates::Fidtemplates, 45, cfRequired),
            Column(QStringLiteral("template"), &Ttemplates::Ftemplate, 8192),
        });
    return Info;
}

} // namespace uDravoServeurEntities
