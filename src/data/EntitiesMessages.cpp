#include "EntitiesMessages.h"

namespace uDravoServeurEntities {

const TEntityInfo& Tconversation::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tconversation>(
        QStringLiteral("Tconversation"), QStringLiteral("conversation"), {QStringLiteral("idconversation")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idconversation"), &Tconversation::Fidconversation, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("dateheure"), &Tconversation::Fdateheure),
        });
    return Info;
}

const TEntityInfo& Tconversation_messages::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tconversation_messages>(
        QStringLiteral("Tconversation_messages"), QStringLiteral("conversation_messages"), {QStringLiteral("idconversation_messages")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idconversation_messages"), &Tconversation_messages::Fidconversation_messages, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("dateheure"), &Tconversation_messages::Fdateheure),
            Column(QStringLiteral("message"), &Tconversation_messages::Fmessage, 512),
            Column(QStringLiteral("latitude"), &Tconversation_messages::Flatitude),
            Column(QStringLiteral("longitude"), &Tconversation_messages::Flongitude),
            Association(QStringLiteral("idappareils"), &Tconversation_messages::Fidappareils, true),
            Association(QStringLiteral("idconversation"), &Tconversation_messages::Fidconversation, true),
        });
    return Info;
}

const TEntityInfo& Tmessages::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tmessages>(
        QStringLiteral("Tmessages"), QStringLiteral("messages"), {QStringLiteral("idmessages")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idmessages"), &Tmessages::Fidmessages, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("message"), &Tmessages::Fmessage, 512),
            Column(QStringLiteral("dateheure"), &Tmessages::Fdateheure),
            Association(QStringLiteral("idappareils"), &Tmessages::Fidappareils, true),
            Association(QStringLiteral("idpositions"), &Tmessages::Fidpositions, false),
            Association(QStringLiteral("idsdis"), &Tmessages::Fidsdis, true),
        });
    return Info;
}

const TEntityInfo& Tmessages_destinataires::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tmessages_destinataires>(
        QStringLiteral("Tmessages_destinataires"), QStringLiteral("messages_destinataires"), {QStringLiteral("idmessages_destinataires")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idmessages_destinataires"), &Tmessages_destinataires::Fidmessages_destinataires, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("reponse"), &Tmessages_destinataires::Freponse, 512),
            Column(QStringLiteral("acquite"), &Tmessages_destinataires::Facquite),
            Column(QStringLiteral("dateheure"), &Tmessages_destinataires::Fdateheure),
            Association(QStringLiteral("idappareils"), &Tmessages_destinataires::Fidappareils, true),
            Association(QStringLiteral("idmessages"), &Tmessages_destinataires::Fidmessages, true),
        });
    return Info;
}

const TEntityInfo& Tmessages_raccourcis::EntityInfo()
{
    static const TEntityInfo Info = TEntityInfo::Make<Tmessages_raccourcis>(
        QStringLiteral("Tmessages_raccourcis"), QStringLiteral("messages_raccourcis"), {QStringLiteral("idmessages_raccourcis")}, TIdGenerator::IdentityOrSequence,
        {
            Column(QStringLiteral("idmessages_raccourcis"), &Tmessages_raccourcis::Fidmessages_raccourcis, 0, cfRequired | cfNoInsert | cfNoUpdate),
            Column(QStringLiteral("message"), &Tmessages_raccourcis::Fmessage, 45),
            Column(QStringLiteral("messagedirect"), &Tmessages_raccourcis::Fmessagedirect),
            Column(QStringLiteral("actif"), &Tmessages_raccourcis::Factif),
            Association(QStringLiteral("idsdis"), &Tmessages_raccourcis::Fidsdis, true),
        });
    return Info;
}

} // namespace uDravoServeurEntities
