#include "TRqProviderList.h"

#include "Exception.h"
#include "TRqManagerBase.h"

TRqProviderList::TRqProviderList(QObject* AOwner) : TRqProvider(AOwner), FRequetes(this), FVersion(RqVersion)
{
    FUseBdd = false;
}

TRqProviderList::~TRqProviderList() = default;

void TRqProviderList::Rafraichir()
{
    TRqProvider::Rafraichir();
    for (int i = 0; i < FRequetes.Count(); ++i) {
        const TListRqParam& item = FRequetes[i];
        if (FListeRequetes.contains(item.Name))
            throw EArgumentException(QStringLiteral("Requête en double dans le fournisseur : \"%1\"").arg(item.Name));
        FListeRequetes.insert(item.Name, item.Sql);
        FListeParametresExecution.insert(item.Name, item.Params);
    }
}
