// Server entities: conversations, messages and their recipients, quick messages.
// Conventions and declaration helpers: TEntityInfo.h.
#pragma once
#include "EntitiesPositions.h"
#include "TEntityInfo.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace uDravoServeurEntities {

// Table "conversation".
class Tconversation {
    DRAVO_ENTITY(Tconversation)
    DRAVO_PROPERTY(qint32, idconversation)
    DRAVO_PROPERTY(std::optional<QDateTime>, dateheure)
};

// Table "conversation_messages".
class Tconversation_messages {
    DRAVO_ENTITY(Tconversation_messages)
    DRAVO_PROPERTY(qint32, idconversation_messages)
    DRAVO_PROPERTY(std::optional<QDateTime>, dateheure)
    DRAVO_PROPERTY(std::optional<QString>, message)
    DRAVO_PROPERTY(std::optional<double>, latitude)
    DRAVO_PROPERTY(std::optional<double>, longitude)
    DRAVO_ASSOCIATION(Tappareils, idappareils)
    DRAVO_ASSOCIATION(Tconversation, idconversation)
};

// Table "messages".
class Tmessages {
    DRAVO_ENTITY(Tmessages)
    DRAVO_PROPERTY(qint32, idmessages)
    DRAVO_PROPERTY(std::optional<QString>, message)
    DRAVO_PROPERTY(std::optional<QDateTime>, dateheure)
    DRAVO_ASSOCIATION(Tappareils, idappareils)
    DRAVO_ASSOCIATION(Tpositions, idpositions)
    DRAVO_ASSOCIATION(Tsdis, idsdis)
};

// Table "messages_destinataires".
class Tmessages_destinataires {
    DRAVO_ENTITY(Tmessages_destinataires)
    DRAVO_PROPERTY(qint32, idmessages_destinataires)
    DRAVO_PROPERTY(std::optional<QString>, reponse)
    DRAVO_PROPERTY(std::optional<qint32>, acquite)
    DRAVO_PROPERTY(std::optional<QDateTime>, dateheure)
    DRAVO_ASSOCIATION(Tappareils, idappareils)
    DRAVO_ASSOCIATION(Tmessages, idmessages)
};

// Table "messages_raccourcis".
class Tmessages_raccourcis {
    DRAVO_ENTITY(Tmessages_raccourcis)
    DRAVO_PROPERTY(qint32, idmessages_raccourcis)
    DRAVO_PROPERTY(std::optional<QString>, message)
    DRAVO_PROPERTY(std::optional<qint32>, messagedirect)
    DRAVO_PROPERTY(std::optional<qint32>, actif)
    DRAVO_ASSOCIATION(Tsdis, idsdis)
};

} // namespace uDravoServeurEntities
