/*
 * Each loader fills the generic Recharge with two lambdas: one asks the server service for the
 * table, usually for the client's own site id (C.MonIdSdis), and the other hands the list and
 * stamp to the matching Remplace method of the cache. Recharge downloads first, then checks the
 * stop signal, and only then writes to the cache. TablesMaj is a registry built once that ties
 * each server table id to its caption and loader. TrouveTableMaj and LibelleMaj search that
 * registry.
 */
#include "TMajData.h"

#include "IDravoBaseService.h"
#include "TCacheConversations.h"
#include "RecordsServeur.h"
#include "TDravoConnexion.h"
#include "TStopSignal.h"

namespace {

// Downloads a table on a private connection (outside the store), then has the
// cache replace its rows and stamp; nothing is stored once the screen stopped.
template <class TRec>
bool Recharge(const TContexteTache& C, const std::function<TListeArray<TRec>(IDravoBaseService&)>& ATelecharge,
              const std::function<void(TCacheConversations&, const TListeArray<TRec>&)>& ARemplace)
{
    // Liste is declared outside the block so it outlives the connection.
    TListeArray<TRec> Liste;
    {
        // The connection is held only inside this block: it is released once the download ends and
        // before the cache is touched.
        const std::shared_ptr<TDravoConnexion> Cnx = C.Connexion();
        Liste = ATelecharge(Cnx->DravoBaseService());
    }
    // A stop that arrives during the download discards the rows just fetched and leaves the cache
    // as it was.
    if (C.Stop->Stopped())
        return false;
    ARemplace(*C.Cache, Liste);
    return true;
}

}  // namespace

namespace MajLoaders {

bool RechargeAppareils(const TContexteTache& C, const QDateTime& ADateheure)
{
    // The site id is copied into the download lambda. The replace lambda takes ADateheure by
    // reference, which holds because Recharge runs within this call.
    const qint32 Sdis = C.MonIdSdis;
    return Recharge<Tappareils_sdis>(
        C, [Sdis](IDravoBaseService& S) { return S.appareils_sdis(Sdis); },
        [&](TCacheConversations& Cache, const auto& L) { Cache.RemplaceAppareils(L, ADateheure); });
}

bool RechargeMasqueDeSaisie(const TContexteTache& C, const QDateTime& ADateheure)
{
    const qint32 Sdis = C.MonIdSdis;
    return Recharge<Tmasquedesaisie_sdis>(
        C, [Sdis](IDravoBaseService& S) { return S.Masquedesaisie(Sdis); },
        [&](TCacheConversations& Cache, const auto& L) { Cache.RemplaceMasqueDeSaisie(L, ADateheure); });
}

bool RechargeChampsSaisie(const TContexteTache& C, const QDateTime& ADateheure)
{
    const qint32 Sdis = C.MonIdSdis;
    return Recharge<Tchampssaisie_sdis>(
        C, [Sdis](IDravoBaseService& S) { return S.Champssaisie(Sdis); },
        [&](TCacheConversations& Cache, const auto& L) { Cache.RemplaceChampsSaisie(L, ADateheure); });
}

bool RechargeElementsChoix(const TContexteTache& C, const QDateTime& ADateheure)
{
    const qint32 Sdis = C.MonIdSdis;
    return Recharge<Telementschoix_sdis>(
        C, [Sdis](IDravoBaseService& S) { return S.ElementsChoix(Sdis); },
        [&](TCacheConversations& Cache, const auto& L) { Cache.RemplaceElementsChoix(L, ADateheure); });
}

// Unlike the other loaders, this one downloads the whole table without a site id.
bool RechargePelicans(const TContexteTache& C, const QDateTime& ADateheure)
{
    return Recharge<Tpelicandromes>(
        C, [](IDravoBaseService& S) { return S.pelicandromes(); },
        [&](TCacheConversations& Cache, const auto& L) { Cache.RemplacePelicans(L, ADateheure); });
}

bool RechargeMessages_Raccourcis(const TContexteTache& C, const QDateTime& ADateheure)
{
    const qint32 Sdis = C.MonIdSdis;
    // The cache also receives the site id for this table.
    return Recharge<Thmessages_raccourcis>(
        C, [Sdis](IDravoBaseService& S) { return S.messages_raccourcis(Sdis); },
        [&](TCacheConversations& Cache, const auto& L) { Cache.RemplaceMessagesRaccourcis(Sdis, L, ADateheure); });
}

}  // namespace MajLoaders

const std::vector<TTableMaj>& TablesMaj()
{
    // Built on the first call as a function-local static, whose initialisation C++ makes
    // thread-safe. The loaders may run on any thread.
    static const std::vector<TTableMaj> Tables{
        {QStringLiteral("appareils"), QStringLiteral("liste des appareils"), &MajLoaders::RechargeAppareils},
        {QStringLiteral("masquedesaisie"), QStringLiteral("Masques de saisie"), &MajLoaders::RechargeMasqueDeSaisie},
        {QStringLiteral("champssaisie"), QStringLiteral("Champs de saisie"), &MajLoaders::RechargeChampsSaisie},
        {QStringLiteral("elementschoix"), QStringLiteral("Elements de choix"), &MajLoaders::RechargeElementsChoix},
        {QStringLiteral("pelicans"), QStringLiteral("Pelicandromes"), &MajLoaders::RechargePelicans},
        {QStringLiteral("messages_raccourcis"), QStringLiteral("Messages raccourcis"),
         &MajLoaders::RechargeMessages_Raccourcis},
    };
    return Tables;
}

const TTableMaj* TrouveTableMaj(const QString& AIdTable)
{
    // Ids are compared exactly with a linear scan. The returned pointer refers into the static
    // vector and stays valid for the rest of the program.
    for (const TTableMaj& T : TablesMaj())
        if (T.IdTable == AIdTable)
            return &T;
    return nullptr;
}

QString LibelleMaj(const QString& AIdTable)
{
    const TTableMaj* T = TrouveTableMaj(AIdTable);
    return T ? T->Libelle : AIdTable + QStringLiteral(" ????");
}
