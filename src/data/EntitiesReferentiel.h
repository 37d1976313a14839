// Server entities: users, SDIS, devices, communes, departments and regions.
// Conventions and declaration helpers: TEntityInfo.h.
#pragma once
#include "TEntityInfo.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace uDravoServeurEntities {

// Table "regions".
class Tregions {
    DRAVO_ENTITY(Tregions)
    DRAVO_PROPERTY(qint32, code_region)
    DRAVO_PROPERTY(std::optional<QString>, nom_region)
    DRAVO_PROPERTY(std::optional<QString>, chef_lieu)
};

// Table "departements".
class Tdepartements {
    DRAVO_ENTITY(Tdepartements)
    DRAVO_PROPERTY(QString, numero_departement)
    DRAVO_PROPERTY(std::optional<QString>, nom_departement)
    DRAVO_PROPERTY(std::optional<QString>, prefecture)
    DRAVO_ASSOCIATION(Tregions, code_region)
};

// Table "communes".
class Tcommunes {
    DRAVO_ENTITY(Tcommunes)
    DRAVO_PROPERTY(QString, codeinsee)
    DRAVO_PROPERTY(QString, nom_commune)
    DRAVO_PROPERTY(QString, code_postaux)
    DRAVO_PROPERTY(std::optional<double>, latitude)
    DRAVO_PROPERTY(std::optional<double>, longitude)
    DRAVO_PROPERTY(std::optional<double>, latNW)
    DRAVO_PROPERTY(std::optional<double>, lngNW)
    DRAVO_PROPERTY(std::optional<double>, latSE)
    DRAVO_PROPERTY(std::optional<double>, lngSE)
    DRAVO_ASSOCIATION(Tdepartements, numero_departement)
};

// Table "sdis".
class Tsdis {
    DRAVO_ENTITY(Tsdis)
    DRAVO_PROPERTY(qint32, idsdis)
    DRAVO_PROPERTY(std::optional<QString>, nomsdis)
    DRAVO_PROPERTY(std::optional<qint32>, sdisdetest)
};

// Table "utilisateurs".
class Tutilisateurs {
    DRAVO_ENTITY(Tutilisateurs)
    DRAVO_PROPERTY(qint32, idutilisateurs)
    DRAVO_PROPERTY(std::optional<QString>, identifiant)
    DRAVO_PROPERTY(std::optional<QString>, motdepasse)
    DRAVO_PROPERTY(std::optional<QString>, sdis)
};

// Table "appareils".
class Tappareils {
    DRAVO_ENTITY(Tappareils)
    DRAVO_PROPERTY(qint32, idappareils)
    DRAVO_PROPERTY(std::optional<QString>, nom)
    DRAVO_PROPERTY(std::optional<QString>, identifiant)
    DRAVO_ASSOCIATION(Tsdis, idsdis)
};

} // namespace uDravoServeurEntities
