#include "TRqSourceManager.h"

#include "Exception.h"
#include "TDbConnection.h"
#include "TDbQuery.h"
#include "TRqManager.h"

TRqSourceManager::TRqSourceManager(TRqManager* AManager) : FManager(AManager)
{
    if (!AManager || !AManager->Connection())
        throw EArgumentException(QStringLiteral("TRqSourceManager : le gestionnaire de requêtes doit avoir une connexion"));
    const QString driver = AManager->Connection()->DriverID();
    FSqlLastInsertId = (driver == u"SQLite" || driver.isEmpty()) ? QStringLiteral("select last_insert_rowid()")
                                                                 : QStringLiteral("select last_insert_id();");
}

TRqSourceManager::~TRqSourceManager() = default;

TRqManager* TRqSourceManager::Manager() const { return FManager.data(); }

int TRqSourceManager::GetLastInsertId() const
{
    if (!FManager || !FManager->Connection())
        throw EArgumentException(QStringLiteral("GetLastInsertId : le gestionnaire de requêtes n'a plus de connexion"));
    TDbQuery query;
    query.SetConnection(FManager->Connection());
    query.Open(FSqlLastInsertId);
    return query.Fields(0).AsInteger();
}
