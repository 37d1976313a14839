#include "EntitiesRapports.h"

namespace uDravoServeurEntities {

const TEntityInfo& Taeronefs::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Taeronefs>(
        QStringLiteral("Taeronefs"), QStringLiteral("aeronefs"), {QStringLiteral("idaeronefs")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idaeronefs"), &Taeronefs::Fidaeronefs, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("immatriculation"), &Taeronefs::Fimmatriculation, 45),
            Column(QStringLiteral("modele"), &Taeronefs::Fmodele, 45),
            Association(QStringLiteral("idsdis"), &Taeronefs::Fidsdis, true),
        });
    return Info;
}

const TEntityInfo& Tobservateurs::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tobservateurs>(
        QStringLiteral("Tobservateurs"), QStringLiteral("observateurs"), {QStringLiteral("idobservateurs")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idobservateurs"), &Tobservateurs::Fidobservateurs, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("nomobservateur"), &Tobservateurs::Fnomobservateur, 45),
            Column(QStringLiteral("prenom"), &Tobservateurs::Fprenom, 45),
            Column(QStringLiteral("grade"), &Tobservateurs::Fgrade, 45),
            Column(QStringLiteral("telephone"), &Tobservateurs::Ftelephone, 45),
            Association(QStringLiteral("idsdis"), &Tobservateurs::Fidsdis, true),
        });
    return Info;
}

const TEntityInfo& Tpilotes::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tpilotes>(
        QStringLiteral("Tpilotes"), QStringLiteral("pilotes"), {QStringLiteral("idpilotes")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idpilotes"), &Tpilotes::Fidpilotes, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("nompilote"), &Tpilotes::Fnompilote, 45),
            Column(QStringLiteral("prenompilote"), &Tpilotes::Fprenompilote, 45),
            Column(QStringLiteral("telephone"), &Tpilotes::Ftelephone, 45),
            Association(QStringLiteral("idsdis"), &Tpilotes::Fidsdis, true),
        });
    return Info;
}

const TEntityInfo& Torigines::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Torigines>(
        QStringLiteral("Torigines"), QStringLiteral("origines"), {QStringLiteral("idorigines")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idorigines"), &Torigines::Fidorigines, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("libelle"), &Torigines::Flibelle, 45),
            Column(QStringLiteral("saisieautre"), &Torigines::Fsaisieautre),
        });
    return Info;
}

const TEntityInfo& Trapports::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Trapports>(
        QStringLiteral("Trapports"), QStringLiteral("rapports"), {QStringLiteral("idrapports")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idrapports"), &Trapports::Fidrapports, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("heuredebut"), &Trapports::Fheuredebut),
            Column(QStringLiteral("heurefin"), &Trapports::Fheurefin),
            Column(QStringLiteral("tempsdevol"), &Trapports::Ftempsdevol),
            Column(QStringLiteral("traite"), &Trapports::Ftraite),
            Column(QStringLiteral("aenvoyer"), &Trapports::Faenvoyer),
            Column(QStringLiteral("dateheure"), &Trapports::Fdateheure),
            Column(QStringLiteral("mission"), &Trapports::Fmission, 512),
            Association(QStringLiteral("idappareils"), &Trapports::Fidappareils, true),
            Association(QStringLiteral("observateurs_idobservateurs"), &Trapports::Fobservateurs_idobservateurs, true),
            Association(QStringLiteral("pilotes_idpilotes"), &Trapports::Fpilotes_idpilotes, true),
            Association(QStringLiteral("sdis_idsdis"), &Trapports::Fsdis_idsdis, true),
        });
    return Info;
}

const TEntityInfo& Trapports_aeronefs::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Trapports_aeronefs>(
        QStringLiteral("Trapports_aeronefs"), QStringLiteral("rapports_aeronefs"), {QStringLiteral("idrapports_aeronefs")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idrapports_aeronefs"), &Trapports_aeronefs::Fidrapports_aeronefs, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Association(QStringLiteral("idaeronefs"), &Trapports_aeronefs::Fidaeronefs, true),
            Association(QStringLiteral("idrapports"), &Trapports_aeronefs::Fidrapports, true),
        });
    return Info;
}

const TEntityInfo& Trapports_alertes::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Trapports_alertes>(
        QStringLiteral("Trapports_alertes"), QStringLiteral("rapports_alertes"), {QStringLiteral("idrapports_alertes")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idrapports_alertes"), &Trapports_alertes::Fidrapports_alertes, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("origines_autres"), &Trapports_alertes::Forigines_autres, 512),
            Column(QStringLiteral("detectiondravo"), &Trapports_alertes::Fdetectiondravo),
            Column(QStringLiteral("recocodis"), &Trapports_alertes::Frecocodis),
            Column(QStringLiteral("OBSERVATIONS"), &Trapports_alertes::FOBSERVATIONS, 1024),
            Association(QStringLiteral("idorigines"), &Trapports_alertes::Fidorigines, true),
            Association(QStringLiteral("idpositions"), &Trapports_alertes::Fidpositions, true),
            Association(QStringLiteral("idrapports"), &Trapports_alertes::Fidrapports, true),
        });
    return Info;
}

const TEntityInfo& Talertes_photos::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Talertes_photos>(
        QStringLiteral("Talertes_photos"), QStringLiteral("alertes_photos"), {QStringLiteral("idalertes_photos")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idalertes_photos"), &Talertes_photos::Fidalertes_photos, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Association(QStringLiteral("idpositions"), &Talertes_photos::Fidpositions, true),
            Association(QStringLiteral("idrapports_alertes"), &Talertes_photos::Fidrapports_alertes, true),
        });
    return Info;
}

const TEntityInfo& Trapports_html::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Trapports_html>(
        QStringLiteral("Trapports_html"), QStringLiteral("rapports_html"), {QStringLiteral("idrapports_html")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idrapports_html"), &Trapports_html::Fidrapports_html, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Blob(QStringLiteral("html"), &Trapports_html::Fhtml, cfLazy),
            Association(QStringLiteral("idrapports"), &Trapports_html::Fidrapports, true),
        }, QStringLiteral("idrapports"));
    return Info;
}

const TEntityInfo& Trapports_xls::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Trapports_xls>(
        QStringLiteral("Trapports_xls"), QStringLiteral("rapports_xls"), {QStringLiteral("idrapports_xls")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idrapports_xls"), &Trapports_xls::Fidrapports_xls, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Blob(QStringLiteral("xls"), &Trapports_xls::Fxls, cfLazy),
            Association(QStringLiteral("idsdis"), &Trapports_xls::Fidsdis, true),
        });
    return Info;
}

const TEntityInfo& Tcopiephoto::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tcopiephoto>(
        QStringLiteral("Tcopiephoto"), QStringLiteral("copiephoto"), {QStringLiteral("idcopiephoto")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idcopiephoto"), &Tcopiephoto::Fidcopiephoto, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("idorg"), &Tcopiephoto::Fidorg),
            Column(QStringLiteral("iddest"), &Tcopiephoto::Fiddest),
            Column(QStringLiteral("dateorg"), &Tcopiephoto::Fdateorg),
            Column(QStringLiteral("datedest"), &Tcopiephoto::Fdatedest),
            Column(QStringLiteral("traite"), &Tcopiephoto::Ftraite),
        });
    return Info;
}

const TEntityInfo& Tlistediffusions::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tlistediffusions>(
        QStringLiteral("Tlistediffusions"), QStringLiteral("listediffusions"), {QStringLiteral("idlistediffusions")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idlistediffusions"), &Tlistediffusions::Fidlistediffusions, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("email"), &Tlistediffusions::Femail, 45),
            Column(QStringLiteral("notelephone"), &Tlistediffusions::Fnotelephone, 45),
            Column(QStringLiteral("alertes"), &Tlistediffusions::Falertes),
            Column(QStringLiteral("photos"), &Tlistediffusions::Fphotos),
            Column(QStringLiteral("rapports"), &Tlistediffusions::Frapports),
            Column(QStringLiteral("active"), &Tlistediffusions::Factive),
            Column(QStringLiteral("nomdestinataire"), &Tlistediffusions::Fnomdestinataire, 45),
            Association(QStringLiteral("idsdis"), &Tlistediffusions::Fidsdis, true),
        });
    return Info;
}

} // namespace uDravoServeurEntities
