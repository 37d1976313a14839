// Server entities: positions with their alerts, photos and surfaces, and outlines.
// Conventions and declaration helpers: TEntityInfo.h.
#pragma once
#include "EntitiesReferentiel.h"
#include "TEntityInfo.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace uDravoServeurEntities {

// Table "alertes".
class Talertes {
    DRAVO_ENTITY(Talertes)
    DRAVO_PROPERTY(qint32, idalertes)
    DRAVO_PROPERTY(std::optional<qint32>, traite)
    DRAVO_PROPERTY(qint32, ignoreenvoi)
};

// Table "photos".
class Tphotos {
    DRAVO_ENTITY(Tphotos)
    DRAVO_PROPERTY(qint32, idphotos)
    DRAVO_BLOB(photo)
    DRAVO_PROPERTY(std::optional<qint32>, traite)
    DRAVO_PROPERTY(std::optional<qint32>, ignoreenvoi)
};

// Table "surfaces".
class Tsurfaces {
    DRAVO_ENTITY(Tsurfaces)
    DRAVO_PROPERTY(qint32, idsurfaces)
    DRAVO_PROPERTY(std::optional<qint32>, traite)
    DRAVO_PROPERTY(std::optional<double>, surface)
    DRAVO_PROPERTY(std::optional<double>, perimetre)
    DRAVO_PROPERTY(std::optional<qint32>, ignoreenvoi)
};

// Table "positions".
class Tpositions {
    DRAVO_ENTITY(Tpositions)
    DRAVO_PROPERTY(qint32, idpositions)
    DRAVO_PROPERTY(qint32, idappareils)
    DRAVO_PROPERTY(QDateTime, dateheure)
    DRAVO_PROPERTY(double, latitude)
    DRAVO_PROPERTY(double, longitude)
    DRAVO_PROPERTY(qint32, altitude)
    DRAVO_PROPERTY(double, vitesse)
    DRAVO_PROPERTY(QString, dfci)
    DRAVO_ASSOCIATION(Talertes, idalertes)
    DRAVO_ASSOCIATION(Tcommunes, codeinsee)
    DRAVO_ASSOCIATION(Tphotos, idphotos)
    DRAVO_ASSOCIATION(Tsurfaces, idsurfaces)
};

// Table "surfaces_coordonnees".
class Tsurfaces_coordonnees {
    DRAVO_ENTITY(Tsurfaces_coordonnees)
    DRAVO_PROPERTY(qint32, idsurfaces_coordonnees)
    DRAVO_PROPERTY(std::optional<double>, latitude)
    DRAVO_PROPERTY(std::optional<double>, longitude)
    DRAVO_ASSOCIATION(Tsurfaces, idsurfaces)
};

// Table "contours_communes".
class Tcontours_communes {
    DRAVO_ENTITY(Tcontours_communes)
    DRAVO_PROPERTY(qint32, idcontours_communes)
    DRAVO_PROPERTY(std::optional<double>, lat)
    DRAVO_PROPERTY(std::optional<double>, lng)
    DRAVO_PROPERTY(std::optional<qint32>, indice)
    DRAVO_ASSOCIATION(Tcommunes, communes_codeinsee)
};

} // namespace uDravoServeurEntities
