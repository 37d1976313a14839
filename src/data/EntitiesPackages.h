// Server entities: packages, package groups and bundles.
// Conventions and declaration helpers: TEntityInfo.h.
#pragma once
#include "TEntityInfo.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace uDravoServeurEntities {

// Table "bundle".
class Tbundle {
    DRAVO_ENTITY(Tbundle)
    DRAVO_PROPERTY(qint32, idbundle)
    DRAVO_PROPERTY(std::optional<QString>, nombundle)
    DRAVO_PROPERTY(std::optional<QString>, description)
};

// Table "groupe_packages".
class Tgroupe_packages {
    DRAVO_ENTITY(Tgroupe_packages)
    DRAVO_PROPERTY(qint32, idgroupe_packages)
    DRAVO_PROPERTY(std::optional<QString>, description)
};

// Table "packages".
class Tpackages {
    DRAVO_ENTITY(Tpackages)
    DRAVO_PROPERTY(QString, nompackage)
    DRAVO_PROPERTY(std::optional<QString>, description)
};

// Table "listegroupes_bundle".
class Tlistegroupes_bundle {
    DRAVO_ENTITY(Tlistegroupes_bundle)
    DRAVO_ASSOCIATION(Tbundle, idbundle)
    DRAVO_ASSOCIATION(Tgroupe_packages, idgroupe_packages)
};

// Table "listepackages_groupe".
class Tlistepackages_groupe {
    DRAVO_ENTITY(Tlistepackages_groupe)
    DRAVO_ASSOCIATION(Tgroupe_packages, idgroupe_packages)
    DRAVO_ASSOCIATION(Tpackages, nompackage)
};

} // namespace uDravoServeurEntities
