// The server entity model: the 46 mapped classes of the application server's
// tables, in the namespace uDravoServeurEntities (apart from the records of
// the service results and the tools contract's data classes that bear some
// of the same names).
#pragma once
#include "EntitiesMasques.h"
#include "EntitiesMessages.h"
#include "EntitiesPackages.h"
#include "EntitiesPositions.h"
#include "EntitiesRapports.h"
#include "EntitiesReferentiel.h"
#include "EntitiesTopo.h"

namespace uDravoServeurEntities {

// Registers every entity class with the object mapping (one RegisterEntity
// per class); called at start-up, harmless when called again.
void RegisterDravoEntities();

} // namespace uDravoServeurEntities
