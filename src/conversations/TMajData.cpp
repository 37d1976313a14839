#include "TMajData.h"

#include "IDravoBaseService.h"
#include "TCacheConversations.h"
#include "TDBMapper.h"
#include "TDbConnection.h"
#include "TDravoConnexion.h"
#include "TRqAuto.h"
#include "TRqConversation.h"
#include "TStopSignal.h"

#include <mutex>

namespace {

// Downloads a table, then replaces its local rows and stamp in one
// transaction under the store lock.
//   ATelecharge: the service call, on a private connection.
//   AEfface:     deletes the table's local rows.
//   AOuvre:      opens the local request whose dataset receives the rows.
template <class TRec>
bool Recharge(const TContexteTache& C, const QDateTime& ADateheure, const QString& AIdTable,
              const std::function<TListeArray<TRec>(IDravoBaseService&)>& ATelecharge,
              const std::function<void(TRqConversation&)>& AEfface,
              const std::function<std::unique_ptr<TRqAuto>(TRqConversation&)>& AOuvre)
{
    TListeArray<TRec> Liste;
    {
        const std::shared_ptr<TDravoConnexion> Cnx = C.FabriqueConnexion();
        Liste = ATelecharge(Cnx->DravoBaseService());
    }

    std::lock_guard<std::recursive_mutex> Guard(C.Cache->ProtectionBaseSqlite);
    if (C.Stop->Stopped())
        return false;
    TRqConversation& Db = *C.Cache->DBConversation();
    TTransactionCache Transaction(*C.Cache->SqliteConnexion());
    AEfface(Db);
    {
        const std::unique_ptr<TRqAuto> Q = AOuvre(Db);
        for (const TRec& Record : Liste) {
            Q->Insert();
            TDBMapper<TRec>::SauveEnBase(Record, *Q);
            Q->Post();
        }
    }
    Db.rq_update_majlocal(std::make_unique<TPdt_dateheure>(ADateheure), std::make_unique<TPs_idtable>(AIdTable));
    Transaction.Commit();
    return true;
}

}  // namespace

namespace MajLoaders {

bool RechargeAppareils(const TContexteTache& C, const QDateTime& ADateheure)
{
    const qint32 Sdis = C.MonIdSdis;
    return Recharge<Tappareils_sdis>(
        C, ADateheure, QStringLiteral("appareils"),
        [Sdis](IDravoBaseService& S) { return S.appareils_sdis(Sdis); },
        [](TRqConversation& Db) { Db.rq_delete_appareils(); },
        [](TRqConversation& Db) { return Db.rq_appareils(); });
}

bool RechargeMasqueDeSaisie(const TContexteTache& C, const QDateTime& ADateheure)
{
    const qint32 Sdis = C.MonIdSdis;
    return Recharge<Tmasquedesaisie_sdis>(
        C, ADateheure, QStringLiteral("masquedesaisie"),
        [Sdis](IDravoBaseService& S) { return S.Masquedesaisie(Sdis); },
        [](TRqConversation& Db) { Db.rq_delete_masquedesaisie(); },
        [](TRqConversation& Db) { return Db.rq_masquedesaisie(); });
}

bool RechargeChampsSaisie(const TContexteTache& C, const QDateTime& ADateheure)
{
    const qint32 Sdis = C.MonIdSdis;
    return Recharge<Tchampssaisie_sdis>(
        C, ADateheure, QStringLiteral("champssaisie"),
        [Sdis](IDravoBaseService& S) { return S.Champssaisie(Sdis); },
        [](TRqConversation& Db) { Db.rq_delete_champssaisie(); },
        [](TRqConversation& Db) { return Db.rq_champssaisie(std::make_unique<TPi_idmasquedesaisie>(0)); });
}

bool RechargeElementsChoix(const TContexteTache& C, const QDateTime& ADateheure)
{
    const qint32 Sdis = C.MonIdSdis;
    return Recharge<Telementschoix_sdis>(
        C, ADateheure, QStringLiteral("elementschoix"),
        [Sdis](IDravoBaseService& S) { return S.ElementsChoix(Sdis); },
        [](TRqConversation& Db) { Db.rq_delete_elementschoix(); },
        [](TRqConversation& Db) { return Db.rq_elementschoix(std::make_unique<TPs_idchoix>(QString())); });
}

bool RechargePelicans(const TContexteTache& C, const QDateTime& ADateheure)
{
    return Recharge<Tpelicandromes>(
        C, ADateheure, QStringLiteral("pelicans"),
        [](IDravoBaseService& S) { return S.pelicandromes(); },
        [](TRqConversation& Db) { Db.rq_delete_terrains(); },
        [](TRqConversation& Db) { return Db.rq_pelicandromes(); });
}

bool RechargeMessages_Raccourcis(const TContexteTache& C, const QDateTime& ADateheure)
{
    const qint32 Sdis = C.MonIdSdis;
    return Recharge<Thmessages_raccourcis>(
        C, ADateheure, QStringLiteral("messages_raccourcis"),
        [Sdis](IDravoBaseService& S) { return S.messages_raccourcis(Sdis); },
        [Sdis](TRqConversation& Db) { Db.rq_delete_messages_raccourcis(std::make_unique<TPi_idsdis>(Sdis)); },
        [Sdis](TRqConversation& Db) { return Db.rq_messages_raccourcis(std::make_unique<TPi_idsdis>(Sdis)); });
}

}  // namespace MajLoaders

const std::vector<TTableMaj>& TablesMaj()
{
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
