#include "EntitiesReferentiel.h"

namespace uDravoServeurEntities {

const TEntityInfo& Tregions::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tregions>(
        QStringLiteral("Tregions"), QStringLiteral("regions"), {QStringLiteral("code_region")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("code_region"), &Tregions::Fcode_region, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("nom_region"), &Tregions::Fnom_region, 45),
            Column(QStringLiteral("chef_lieu"), &Tregions::Fchef_lieu, 45),
        });
    return Info;
}

const TEntityInfo& Tdepartements::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tdepartements>(
        QStringLiteral("Tdepartements"), QStringLiteral("departements"), {QStringLiteral("numero_departement")}, TIdGenerator::None,
        {
            Column(QStringLiteral("numero_departement"), &Tdepartements::Fnumero_departement, 6, cfRequired),
            Column(QStringLiteral("nom_departement"), &Tdepartements::Fnom_departement, 45),
            Column(QStringLiteral("prefecture"), &Tdepartements::Fprefecture, 45),
            Association(QStringLiteral("code_region"), &Tdepartements::Fcode_region, true),
        });
    return Info;
}

const TEntityInfo& Tcommunes::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tcommunes>(
        QStringLiteral("Tcommunes"), QStringLiteral("communes"), {QStringLiteral("codeinsee")}, TIdGenerator::None,
        {
            Column(QStringLiteral("codeinsee"), &Tcommunes::Fcodeinsee, 7, cfRequired),
            Column(QStringLiteral("nom_commune"), &Tcommunes::Fnom_commune, 64, cfRequired),
            Column(QStringLiteral("code_postaux"), &Tcommunes::Fcode_postaux, 45, cfRequired),
            Column(QStringLiteral("latitude"), &Tcommunes::Flatitude),
            Column(QStringLiteral("longitude"), &Tcommunes::Flongitude),
            Column(QStringLiteral("latNW"), &Tcommunes::FlatNW),
            Column(QStringLiteral("lngNW"), &Tcommunes::FlngNW),
            Column(QStringLiteral("latSE"), &Tcommunes::FlatSE),
            Column(QStringLiteral("lngSE"), &Tcommunes::FlngSE),
            Association(QStringLiteral("numero_departement"), &Tcommunes::Fnumero_departement, true),
        });
    return Info;
}

const TEntityInfo& Tsdis::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tsdis>(
        QStringLiteral("Tsdis"), QStringLiteral("sdis"), {QStringLiteral("idsdis")}, TIdGenerator::None,
        {
            Column(QStringLiteral("idsdis"), &Tsdis::Fidsdis, 0, cfRequired),
            Column(QStringLiteral("nomsdis"), &Tsdis::Fnomsdis, 45),
            Column(QStringLiteral("sdisdetest"), &Tsdis::Fsdisdetest),
        });
    return Info;
}

const TEntityInfo& Tutilisateurs::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tutilisateurs>(
        QStringLiteral("Tutilisateurs"), QStringLiteral("utilisateurs"), {QStringLiteral("idutilisateurs")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idutilisateurs"), &Tutilisateurs::Fidutilisateurs, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("identifiant"), &Tutilisateurs::Fidentifiant, 45),
            Column(QStringLiteral("motdepasse"), &Tutilisateurs::Fmotdepasse, 45),
            Column(QStringLiteral("sdis"), &Tutilisateurs::Fsdis, 45),
        }, QStringLiteral("identifiant"));
    return Info;
}

const TEntityInfo& Tappareils::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tappareils>(
        QStringLiteral("Tappareils"), QStringLiteral("appareils"), {QStringLiteral("idappareils")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idappareils"), &Tappareils::Fidappareils, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("nom"), &Tappareils::Fnom, 45),
            Column(QStringLiteral("identifiant"), &Tappareils::Fidentifiant, 45),
            Association(QStringLiteral("idsdis"), &Tappareils::Fidsdis, true),
        });
    return Info;
}

} // namespace uDravoServeurEntities
