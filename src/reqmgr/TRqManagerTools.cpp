// Developer tools of the request manager: opening or executing a request with
// its parameters checked, and loading the texts of the provider from the
// table "requetes".
#include "Exception.h"
#include "TDbConnection.h"
#include "TDbQuery.h"
#include "TRqAuto.h"
#include "TRqManager.h"
#include "TRqProviderList.h"

void TRqManager::OpenRequete(TRqAuto* ARequete, const TRqAutoProc& Proc)
{
    if (!ARequete)
        throw EArgumentException(QStringLiteral("OpenRequete : aucune requête"));
    ARequete->Close();
    if (Proc)
        Proc(ARequete);
    ARequete->TesteParametres();
    ARequete->Open();
}

std::unique_ptr<TRqAuto> TRqManager::OpenRequete(const QString& IdRequete, const TRqAutoProc& Proc)
{
    std::unique_ptr<TRqAuto> requete = CreateRequete(IdRequete);
    OpenRequete(requete.get(), Proc);
    return requete;
}

std::unique_ptr<TRqAuto> TRqManager::OpenRequete(const std::function<std::unique_ptr<TRqAuto>()>& AFunction)
{
    return AFunction ? AFunction() : nullptr;
}

void TRqManager::ExecRequete(TRqAuto* ARequete, const TRqAutoProc& Proc)
{
    if (!ARequete)
        throw EArgumentException(QStringLiteral("ExecRequete : aucune requête"));
    if (Proc)
        Proc(ARequete);
    ARequete->TesteParametres();
    ARequete->ExecSQL();
}

void TRqManager::ExecRequete(const QString& IdRequete, const TRqAutoProc& Proc)
{
    const std::unique_ptr<TRqAuto> requete = CreateRequete(IdRequete);
    ExecRequete(requete.get(), Proc);
}

void TRqManager::ExecRequete(const std::function<void()>& AProc)
{
    if (AProc)
        AProc();
}

void TRqManager::ChargeDepuisBase()
{
    auto* provider = qobject_cast<TRqProviderList*>(FProvider);
    if (!provider)
        throw EArgumentException(
            QStringLiteral("ChargeDepuisBase %1 : le fournisseur doit être une liste de requêtes (TRqProviderList)")
                .arg(objectName()));
    if (!FConnection)
        throw EArgumentException(QStringLiteral("ChargeDepuisBase %1 : aucune connexion").arg(objectName()));
    TDbQuery query;
    query.SetConnection(FConnection);
    query.Open(QStringLiteral("Select * from requetes"));
    TDbField& id = query.FieldByName(QStringLiteral("idRequete"));
    TDbField& texte = query.FieldByName(QStringLiteral("Requete"));
    TDbField& parametres = query.FieldByName(QStringLiteral("ParametresExecution"));
    for (query.First(); !query.Eof(); query.Next())
        provider->Requetes().Add(id.AsString(), texte.AsString(), parametres.AsString());
    provider->OnMaj();
}
