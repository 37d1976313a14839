#include "TRqProvider.h"

#include "Exception.h"
#include "TRqManagerBase.h"

#include <algorithm>

TRqProvider::TRqProvider(QObject* AOwner) : QObject(AOwner) {}

TRqProvider::~TRqProvider()
{
    // A manager told here forgets this provider; work on a copy so that a
    // manager leaving the list meanwhile cannot disturb the walk.
    const std::vector<TRqManagerBase*> managers = FListManagers;
    for (TRqManagerBase* manager : managers) {
        try {
            manager->OnProviderDestroy();
        } catch (...) {
        }
    }
}

void TRqProvider::Rafraichir()
{
    FListeRequetes.clear();
    FListeParametresExecution.clear();
    FListeRequetesTriees.reset();
}

bool TRqProvider::GetRequete(const QString& ANom, QString& ASql) const
{
    auto it = FListeRequetes.constFind(ANom);
    if (it == FListeRequetes.constEnd())
        return false;
    ASql = it.value();
    return true;
}

const QStringList& TRqProvider::GetListeRequetesTriees()
{
    if (!FListeRequetesTriees) {
        QStringList ids = FListeRequetes.keys();
        std::sort(ids.begin(), ids.end(), [](const QString& A, const QString& B) {
            return QString::compare(A, B, Qt::CaseInsensitive) < 0;
        });
        FListeRequetesTriees = std::move(ids);
    }
    return *FListeRequetesTriees;
}

TRqManagerBase* TRqProvider::GetRqManager() const { return FListManagers.empty() ? nullptr : FListManagers.front(); }

void TRqProvider::OnMaj()
{
    const std::vector<TRqManagerBase*> managers = FListManagers;
    for (TRqManagerBase* manager : managers)
        manager->OnProviderMaj();
}

void TRqProvider::RegisterManager(TRqManagerBase* AManager) { FListManagers.push_back(AManager); }

void TRqProvider::UnRegisterManager(TRqManagerBase* AManager)
{
    auto it = std::find(FListManagers.begin(), FListManagers.end(), AManager);
    if (it == FListManagers.end())
        throw ERangeError(QStringLiteral("Gestionnaire de requêtes non enregistré auprès du fournisseur"));
    FListManagers.erase(it);
}
