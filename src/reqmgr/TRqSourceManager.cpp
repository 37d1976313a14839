#include "TRqSourceManager.h"

#include "Exception.h"
#include "TDbConnection.h"
#include "TDbQuery.h"
#include "TRqManager.h"

#include <sqlite3.h>

#include <limits>

namespace {
const QString KSqliteLastInsertId = QStringLiteral("select last_insert_rowid()");
} // namespace

TRqSourceManager::TRqSourceManager(TRqManager* AManager) : FManager(AManager)
{
    if (!AManager || !AManager->Connection())
        throw EArgumentException(QStringLiteral("TRqSourceManager : le gestionnaire de requêtes doit avoir une connexion"));
    // The connection opens SQLite for an absent or empty driver id and for
    // "SQLite" in any case: each of them reads the last id the SQLite way.
    const QString driver = AManager->Connection()->DriverID();
    const bool sqlite = driver.isEmpty() || driver.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0;
    FSqlLastInsertId = sqlite ? KSqliteLastInsertId : QStringLiteral("select last_insert_id();");
}

TRqSourceManager::~TRqSourceManager() = default;

TRqManager* TRqSourceManager::Manager() const { return FManager.data(); }

int TRqSourceManager::GetLastInsertId() const
{
    if (!FManager || !FManager->Connection())
        throw EArgumentException(QStringLiteral("GetLastInsertId : le gestionnaire de requêtes n'a plus de connexion"));
    if (FSqlLastInsertId == KSqliteLastInsertId) {
        // What "select last_insert_rowid()" answers, read from the engine
        // without preparing and reading a one-row result for every insert.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(FManager->Connection()->Handle());
        if (id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max())
            throw ERangeError(QStringLiteral("GetLastInsertId : l'identifiant %1 dépasse les entiers 32 bits").arg(id));
        return int(id);
    }
    TDbQuery query;
    query.SetConnection(FManager->Connection());
    query.Open(FSqlLastInsertId);
    return query.Fields(0).AsInteger();
}
