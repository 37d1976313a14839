#include "EntitiesMasques.h"

namespace uDravoServeurEntities {

const TEntityInfo& Tchoix::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tchoix>(
        QStringLiteral("Tchoix"), QStringLiteral("choix"), {QStringLiteral("idchoix"), QStringLiteral("idsdis")}, TIdGenerator::None,
        {
            Column(QStringLiteral("idchoix"), &Tchoix::Fidchoix, 5, cfRequired),
            Column(QStringLiteral("libelle"), &Tchoix::Flibelle, 45),
            Column(QStringLiteral("active"), &Tchoix::Factive),
            Association(QStringLiteral("idsdis"), &Tchoix::Fidsdis, true),
        });
    return Info;
}

const TEntityInfo& Telementschoix::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Telementschoix>(
        QStringLiteral("Telementschoix"), QStringLiteral("elementschoix"), {QStringLiteral("idelementschoix"), QStringLiteral("idchoix")}, TIdGenerator::None,
        {
            Column(QStringLiteral("idelementschoix"), &Telementschoix::Fidelementschoix, 10, cfRequired),
            Column(QStringLiteral("active"), &Telementschoix::Factive),
            Column(QStringLiteral("libelle"), &Telementschoix::Flibelle, 45),
            Association(QStringLiteral("idchoix"), &Telementschoix::Fidchoix, true, {{QStringLiteral("idchoix"), cfRequired}, {QStringLiteral("idsdis"), cfRequired}}),
        });
    return Info;
}

const TEntityInfo& Ttypesaisie::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Ttypesaisie>(
        QStringLiteral("Ttypesaisie"), QStringLiteral("typesaisie"), {QStringLiteral("idtypesaisie")}, TIdGenerator::None,
        {
            Column(QStringLiteral("idtypesaisie"), &Ttypesaisie::Fidtypesaisie, 5, cfRequired),
            Column(QStringLiteral("nom"), &Ttypesaisie::Fnom, 45),
        });
    return Info;
}

const TEntityInfo& Tmasquedesaisie::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tmasquedesaisie>(
        QStringLiteral("Tmasquedesaisie"), QStringLiteral("masquedesaisie"), {QStringLiteral("idmasquedesaisie")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idmasquedesaisie"), &Tmasquedesaisie::Fidmasquedesaisie, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("nom"), &Tmasquedesaisie::Fnom, 45),
            Column(QStringLiteral("identifiant"), &Tmasquedesaisie::Fidentifiant, 45),
            Column(QStringLiteral("active"), &Tmasquedesaisie::Factive),
            Column(QStringLiteral("nomtable"), &Tmasquedesaisie::Fnomtable, 45),
            Association(QStringLiteral("idsdis"), &Tmasquedesaisie::Fidsdis, true),
        });
    return Info;
}

const TEntityInfo& Tchampssaisie::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tchampssaisie>(
        QStringLiteral("Tchampssaisie"), QStringLiteral("champssaisie"), {QStringLiteral("idchampssaisie")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idchampssaisie"), &Tchampssaisie::Fidchampssaisie, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("nomduchamp"), &Tchampssaisie::Fnomduchamp, 45),
            Column(QStringLiteral("max"), &Tchampssaisie::Fmax),
            Column(QStringLiteral("min"), &Tchampssaisie::Fmin),
            Column(QStringLiteral("unite"), &Tchampssaisie::Funite, 5),
            Column(QStringLiteral("libelle"), &Tchampssaisie::Flibelle, 45),
            Column(QStringLiteral("obligatoire"), &Tchampssaisie::Fobligatoire),
            Column(QStringLiteral("active"), &Tchampssaisie::Factive),
            Association(QStringLiteral("idchoix"), &Tchampssaisie::Fidchoix, true, {{QStringLiteral("idchoix"), cfRequired}, {QStringLiteral("idsdis"), cfRequired}}),
            Association(QStringLiteral("idmasquedesaisie"), &Tchampssaisie::Fidmasquedesaisie, true),
            Association(QStringLiteral("idtypesaisie"), &Tchampssaisie::Fidtypesaisie, true),
        });
    return Info;
}

} // namespace uDravoServeurEntities
