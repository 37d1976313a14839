// Server entities: toponymy, DFCI points and squares, templates.
// Conventions and declaration helpers: TEntityInfo.h.
#pragma once
#include "TEntityInfo.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace uDravoServeurEntities {

// Table "naturetopo".
class Tnaturetopo {
    DRAVO_ENTITY(Tnaturetopo)
    DRAVO_PROPERTY(qint32, idnaturetopo)
    DRAVO_PROPERTY(std::optional<QString>, naturetopo)
    DRAVO_PROPERTY(std::optional<qint32>, rowid)
};

// Table "toponymie".
class Ttoponymie {
    DRAVO_ENTITY(Ttoponymie)
    DRAVO_PROPERTY(qint32, idtoponymie)
    DRAVO_PROPERTY(std::optional<QString>, graphie)
    DRAVO_PROPERTY(std::optional<qint32>, rowid)
};

// Table "infostopo".
class Tinfostopo {
    DRAVO_ENTITY(Tinfostopo)
    DRAVO_PROPERTY(std::optional<QString>, codeinsee)
    DRAVO_PROPERTY(std::optional<double>, lat)
    DRAVO_PROPERTY(std::optional<double>, lng)
    DRAVO_PROPERTY(std::optional<qint32>, rowid)
    DRAVO_ASSOCIATION(Tnaturetopo, idnaturetopo)
    DRAVO_ASSOCIATION(Ttoponymie, idtoponymie)
};

// Table "typedepoints".
class Ttypedepoints {
    DRAVO_ENTITY(Ttypedepoints)
    DRAVO_PROPERTY(qint32, idtypedepoints)
    DRAVO_PROPERTY(std::optional<QString>, nomtype)
};

// Table "pointsdfci".
class Tpointsdfci {
    DRAVO_ENTITY(Tpointsdfci)
    DRAVO_PROPERTY(qint32, idpointsdfci)
    DRAVO_PROPERTY(std::optional<QString>, departement)
    DRAVO_PROPERTY(std::optional<QString>, identifiant)
    DRAVO_PROPERTY(std::optional<double>, latitude)
    DRAVO_PROPERTY(std::optional<double>, longitude)
    DRAVO_PROPERTY(std::optional<QString>, infos)
    DRAVO_PROPERTY(std::optional<QString>, codeinsee)
    DRAVO_PROPERTY(std::optional<QString>, coordonneesdfci)
    DRAVO_PROPERTY(std::optional<qint32>, accesterrestre)
    DRAVO_PROPERTY(std::optional<qint32>, accesaerien)
    DRAVO_PROPERTY(std::optional<qint32>, capacite)
    DRAVO_PROPERTY(std::optional<qint32>, rowid)
    DRAVO_PROPERTY(std::optional<double>, distance)
    DRAVO_ASSOCIATION(Ttypedepoints, idtypedepoints)
};

// Table "carres2x2_dfci".
class Tcarres2x2_dfci {
    DRAVO_ENTITY(Tcarres2x2_dfci)
    DRAVO_PROPERTY(QString, coordonnees)
    DRAVO_PROPERTY(std::optional<double>, latNE)
    DRAVO_PROPERTY(std::optional<double>, latNW)
    DRAVO_PROPERTY(std::optional<double>, latSW)
    DRAVO_PROPERTY(std::optional<double>, latSE)
    DRAVO_PROPERTY(std::optional<double>, lngNE)
    DRAVO_PROPERTY(std::optional<double>, lngNW)
    DRAVO_PROPERTY(std::optional<double>, lngSW)
    DRAVO_PROPERTY(std::optional<double>, lngSE)
};

// Table "templates".
class Ttemplates {
    DRAVO_ENTITY(Ttemplates)
    DRAVO_PROPERTY(QString, idtemplates)
    // "template" is a C++ keyword: the accessors are Gettemplate and Settemplate.
public:
    const std::optional<QString>& Gettemplate() const { return Ftemplate; }
    void Settemplate(const std::optional<QString>& AValue) { Ftemplate = AValue; }

private:
    std::optional<QString> Ftemplate;
};

} // namespace uDravoServeurEntities
