/*
 * Builds a task's server connection, tied to the screen's stop signal.
 */
#include "TEtatTaches.h"

#include "TDravoConnexion.h"

std::shared_ptr<TDravoConnexion> TContexteTache::Connexion() const
{
    std::shared_ptr<TDravoConnexion> Cnx = FabriqueConnexion();
    Cnx->SetStopSignal(Stop);
    return Cnx;
}
