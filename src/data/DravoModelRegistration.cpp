#include "DravoModelRegistration.h"

#include "IDravoBaseService.h"
#include "IDravotoolsService.h"
#include "TXDataClient.h"
#include "uDravoServeurEntities.h"

#include <mutex>

void RegisterDravoModel()
{
    static std::once_flag Once;
    std::call_once(Once, [] {
        uDravoServeurEntities::RegisterDravoEntities();
        RegisterServiceType<IDravoBaseService>(&MakeDravoBaseServiceProxy);
        RegisterServiceType<IDravotoolsService>(&MakeDravotoolsServiceProxy);
    });
}
