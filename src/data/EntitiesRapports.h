// Server entities: aircraft, pilots and observers, reports with their alerts, photos and exports, distribution lists.
// Conventions and declaration helpers: TEntityInfo.h.
#pragma once
#include "EntitiesPositions.h"
#include "TEntityInfo.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace uDravoServeurEntities {

// Table "aeronefs".
class Taeronefs {
    DRAVO_ENTITY(Taeronefs)
    DRAVO_PROPERTY(qint32, idaeronefs)
    DRAVO_PROPERTY(std::optional<QString>, immatriculation)
    DRAVO_PROPERTY(std::optional<QString>, modele)
    DRAVO_ASSOCIATION(Tsdis, idsdis)
};

// Table "observateurs".
class Tobservateurs {
    DRAVO_ENTITY(Tobservateurs)
    DRAVO_PROPERTY(qint32, idobservateurs)
    DRAVO_PROPERTY(std::optional<QString>, nomobservateur)
    DRAVO_PROPERTY(std::optional<QString>, prenom)
    DRAVO_PROPERTY(std::optional<QString>, grade)
    DRAVO_PROPERTY(std::optional<QString>, telephone)
    DRAVO_ASSOCIATION(Tsdis, idsdis)
};

// Table "pilotes".
class Tpilotes {
    DRAVO_ENTITY(Tpilotes)
    DRAVO_PROPERTY(qint32, idpilotes)
    DRAVO_PROPERTY(std::optional<QString>, nompilote)
    DRAVO_PROPERTY(std::optional<QString>, prenompilote)
    DRAVO_PROPERTY(std::optional<QString>, telephone)
    DRAVO_ASSOCIATION(Tsdis, idsdis)
};

// Table "origines".
class Torigines {
    DRAVO_ENTITY(Torigines)
    DRAVO_PROPERTY(qint32, idorigines)
    DRAVO_PROPERTY(std::optional<QString>, libelle)
    DRAVO_PROPERTY(std::optional<qint32>, saisieautre)
};

// Table "rapports".
class Trapports {
    DRAVO_ENTITY(Trapports)
    DRAVO_PROPERTY(qint32, idrapports)
    DRAVO_PROPERTY(std::optional<QDateTime>, heuredebut)
    DRAVO_PROPERTY(std::optional<QDateTime>, heurefin)
    DRAVO_PROPERTY(std::optional<qint32>, tempsdevol)
    DRAVO_PROPERTY(std::optional<qint32>, traite)
    DRAVO_PROPERTY(std::optional<qint32>, aenvoyer)
    DRAVO_PROPERTY(std::optional<QDateTime>, dateheure)
    DRAVO_PROPERTY(std::optional<QString>, mission)
    DRAVO_ASSOCIATION(Tappareils, idappareils)
    DRAVO_ASSOCIATION(Tobservateurs, observateurs_idobservateurs)
    DRAVO_ASSOCIATION(Tpilotes, pilotes_idpilotes)
    DRAVO_ASSOCIATION(Tsdis, sdis_idsdis)
};

// Table "rapports_aeronefs".
class Trapports_aeronefs {
    DRAVO_ENTITY(Trapports_aeronefs)
    DRAVO_PROPERTY(qint32, idrapports_aeronefs)
    DRAVO_ASSOCIATION(Taeronefs, idaeronefs)
    DRAVO_ASSOCIATION(Trapports, idrapports)
};

// Table "rapports_alertes".
class Trapports_alertes {
    DRAVO_ENTITY(Trapports_alertes)
    DRAVO_PROPERTY(qint32, idrapports_alertes)
    DRAVO_PROPERTY(std::optional<QString>, origines_autres)
    DRAVO_PROPERTY(std::optional<qint32>, detectiondravo)
    DRAVO_PROPERTY(std::optional<qint32>, recocodis)
    DRAVO_PROPERTY(std::optional<QString>, OBSERVATIONS)
    DRAVO_ASSOCIATION(Torigines, idorigines)
    DRAVO_ASSOCIATION(Tpositions, idpositions)
    DRAVO_ASSOCIATION(Trapports, idrapports)
};

// Table "alertes_photos".
class Talertes_photos {
    DRAVO_ENTITY(Talertes_photos)
    DRAVO_PROPERTY(qint32, idalertes_photos)
    DRAVO_ASSOCIATION(Tpositions, idpositions)
    DRAVO_ASSOCIATION(Trapports_alertes, idrapports_alertes)
};

// Table "rapports_html".
class Trapports_html {
    DRAVO_ENTITY(Trapports_html)
    DRAVO_PROPERTY(qint32, idrapports_html)
    DRAVO_BLOB(html)
    DRAVO_ASSOCIATION(Trapports, idrapports)
};

// Table "rapports_xls".
class Trapports_xls {
    DRAVO_ENTITY(Trapports_xls)
    DRAVO_PROPERTY(qint32, idrapports_xls)
    DRAVO_BLOB(xls)
    DRAVO_ASSOCIATION(Tsdis, idsdis)
};

// Table "copiephoto".
class Tcopiephoto {
    DRAVO_ENTITY(Tcopiephoto)
    DRAVO_PROPERTY(qint32, idcopiephoto)
    DRAVO_PROPERTY(std::optional<qint32>, idorg)
    DRAVO_PROPERTY(std::optional<qint32>, iddest)
    DRAVO_PROPERTY(std::optional<QDateTime>, dateorg)
    DRAVO_PROPERTY(std::optional<QDateTime>, datedest)
    DRAVO_PROPERTY(std::optional<qint32>, traite)
};

// Table "listediffusions".
class Tlistediffusions {
    DRAVO_ENTITY(Tlistediffusions)
    DRAVO_PROPERTY(qint32, idlistediffusions)
    DRAVO_PROPERTY(std::optional<QString>, email)
    DRAVO_PROPERTY(std::optional<QString>, notelephone)
    DRAVO_PROPERTY(std::optional<qint32>, alertes)
    DRAVO_PROPERTY(std::optional<qint32>, photos)
    DRAVO_PROPERTY(std::optional<qint32>, rapports)
    DRAVO_PROPERTY(std::optional<qint32>, active)
    DRAVO_PROPERTY(std::optional<QString>, nomdestinataire)
    DRAVO_ASSOCIATION(Tsdis, idsdis)
};

} // namespace uDravoServeurEntities
