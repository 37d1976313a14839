#include "EntitiesPackages.h"

namespace uDravoServeurEntities {

const TEntityInfo& Tbundle::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tbundle>(
        QStringLiteral("Tbundle"), QStringLiteral("bundle"), {QStringLiteral("idbundle")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idbundle"), &Tbundle::Fidbundle, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("nombundle"), &Tbundle::Fnombundle, 45),
            Column(QStringLiteral("description"), &Tbundle::Fdescription, 45),
        });
    return Info;
}

const TEntityInfo& Tgroupe_packages::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tgroupe_packages>(
        QStringLiteral("Tgroupe_packages"), QStringLiteral("groupe_packages"), {QStringLiteral("idgroupe_packages")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idgroupe_packages"), &Tgroupe_packages::Fidgroupe_packages, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("description"), &Tgroupe_packages::Fdescription, 45),
        });
    return Info;
}

const TEntityInfo& Tpackages::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tpackages>(
        QStringLiteral("Tpackages"), QStringLiteral("packages"), {QStringLiteral("nompackage")}, TIdGenerator::None,
        {
            Column(QStringLiteral("nompackage"), &Tpackages::Fnompackage, 45, cfRequired),
            Column(QStringLiteral("description"), &Tpackages::Fdescription, 45),
        });
    return Info;
}

const TEntityInfo& Tlistegroupes_bundle::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tlistegroupes_bundle>(
        QStringLiteral("Tlistegroupes_bundle"), QStringLiteral("listegroupes_bundle"), {QStringLiteral("idbundle"), QStringLiteral("idgroupe_packages")}, TIdGenerator::None,
        {
            Association(QStringLiteral("idbundle"), &Tlistegroupes_bundle::Fidbundle, true),
            Association(QStringLiteral("idgroupe_packages"), &Tlistegroupes_bundle::Fidgroupe_packages, true),
        });
    return Info;
}

const TEntityInfo& Tlistepackages_groupe::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tlistepackages_groupe>(
        QStringLiteral("Tlistepackages_groupe"), QStringLiteral("listepackages_groupe"), {QStringLiteral("idgroupe_packages"), QStringLiteral("nompackage")}, TIdGenerator::None,
        {
            Association(QStringLiteral("idgroupe_packages"), &Tlistepackages_groupe::Fidgroupe_packages, true),
            Association(QStringLiteral("nompackage"), &Tlistepackages_groupe::Fnompackage, true),
        });
    return Info;
}

} // namespace uDravoServeurEntities
