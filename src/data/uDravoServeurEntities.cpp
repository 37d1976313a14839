#include "uDravoServeurEntities.h"

namespace uDravoServeurEntities {

void RegisterDravoEntities()
{
    RegisterEntity(Taeronefs::EntityInfo());
    RegisterEntity(Talertes::EntityInfo());
    RegisterEntity(Talertes_photos::EntityInfo());
    RegisterEntity(Tappareils::EntityInfo());
    RegisterEntity(Tbundle::EntityInfo());
    RegisterEntity(Tcarres2x2_dfci::EntityInfo());
    RegisterEntity(Tchampssaisie::EntityInfo());
    RegisterEntity(Tchoix::EntityInfo());
    RegisterEntity(Tcommunes::EntityInfo());
    RegisterEntity(Tcontours_communes::EntityInfo());
    RegisterEntity(Tconversation::EntityInfo());
    RegisterEntity(Tconversation_messages::EntityInfo());
    RegisterEntity(Tcopiephoto::EntityInfo());
    RegisterEntity(Tdepartements::EntityInfo());
    RegisterEntity(Telementschoix::EntityInfo());
    RegisterEntity(Tgroupe_packages::EntityInfo());
    RegisterEntity(Tinfostopo::EntityInfo());
    RegisterEntity(Tlistediffusions::EntityInfo());
    RegisterEntity(Tlistegroupes_bundle::EntityInfo());
    RegisterEntity(Tlistepackages_groupe::EntityInfo());
    RegisterEntity(Tmasquedesaisie::EntityInfo());
    RegisterEntity(Tmessages::EntityInfo());
    RegisterEntity(Tmessages_destinataires::EntityInfo());
    RegisterEntity(Tmessages_raccourcis::EntityInfo());
    RegisterEntity(Tnaturetopo::EntityInfo());
    RegisterEntity(Tobservateurs::EntityInfo());
    RegisterEntity(Torigines::EntityInfo());
    RegisterEntity(Tpackages::EntityInfo());
    RegisterEntity(Tphotos::EntityInfo());
    RegisterEntity(Tpilotes::EntityInfo());
    RegisterEntity(Tpointsdfci::EntityInfo());
    RegisterEntity(Tpositions::EntityInfo());
    RegisterEntity(Trapports::EntityInfo());
    RegisterEntity(Trapports_aeronefs::EntityInfo());
    RegisterEntity(Trapports_alertes::EntityInfo());
    RegisterEntity(Trapports_html::EntityInfo());
    RegisterEntity(Trapports_xls::EntityInfo());
    RegisterEntity(Tregions::EntityInfo());
    RegisterEntity(Tsdis::EntityInfo());
    RegisterEntity(Tsurfaces::EntityInfo());
    RegisterEntity(Tsurfaces_coordonnees::EntityInfo());
    RegisterEntity(Ttemplates::EntityInfo());
    RegisterEntity(Ttoponymie::EntityInfo());
    RegisterEntity(Ttypedepoints::EntityInfo());
    RegisterEntity(Ttypesaisie::EntityInfo());
    RegisterEntity(Tutilisateurs::EntityInfo());
}

} // namespace uDravoServeurEntities
