// Server entities: input masks on the server's side: choice lists, entry types, masks and their fields.
// Conventions and declaration helpers: TEntityInfo.h.
#pragma once
#include "EntitiesReferentiel.h"
#include "TEntityInfo.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace uDravoServeurEntities {

// Table "choix".
class Tchoix {
    DRAVO_ENTITY(Tchoix)
    DRAVO_PROPERTY(QString, idchoix)
    DRAVO_PROPERTY(std::optional<QString>, libelle)
    DRAVO_PROPERTY(std::optional<qint32>, active)
    DRAVO_ASSOCIATION(Tsdis, idsdis)
};

// Table "elementschoix".
class Telementschoix {
    DRAVO_ENTITY(Telementschoix)
    DRAVO_PROPERTY(QString, idelementschoix)
    DRAVO_PROPERTY(std::optional<qint32>, active)
    DRAVO_PROPERTY(std::optional<QString>, libelle)
    DRAVO_ASSOCIATION(Tchoix, idchoix)
};

// Table "typesaisie".
class Ttypesaisie {
    DRAVO_ENTITY(Ttypesaisie)
    DRAVO_PROPERTY(QString, idtypesaisie)
    DRAVO_PROPERTY(std::optional<QString>, nom)
};

// Table "masquedesaisie".
class Tmasquedesaisie {
    DRAVO_ENTITY(Tmasquedesaisie)
    DRAVO_PROPERTY(qint32, idmasquedesaisie)
    DRAVO_PROPERTY(std::optional<QString>, nom)
    DRAVO_PROPERTY(std::optional<QString>, identifiant)
    DRAVO_PROPERTY(std::optional<qint32>, active)
    DRAVO_PROPERTY(std::optional<QString>, nomtable)
    DRAVO_ASSOCIATION(Tsdis, idsdis)
};

// Table "champssaisie".
class Tchampssaisie {
    DRAVO_ENTITY(Tchampssaisie)
    DRAVO_PROPERTY(qint32, idchampssaisie)
    DRAVO_PROPERTY(std::optional<QString>, nomduchamp)
    DRAVO_PROPERTY(std::optional<qint32>, max)
    DRAVO_PROPERTY(std::optional<qint32>, min)
    DRAVO_PROPERTY(std::optional<QString>, unite)
    DRAVO_PROPERTY(std::optional<QString>, libelle)
    DRAVO_PROPERTY(std::optional<qint32>, obligatoire)
    DRAVO_PROPERTY(std::optional<qint32>, active)
    DRAVO_ASSOCIATION(Tchoix, idchoix)
    DRAVO_ASSOCIATION(Tmasquedesaisie, idmasquedesaisie)
    DRAVO_ASSOCIATION(Ttypesaisie, idtypesaisie)
};

} // namespace uDravoServeurEntities
