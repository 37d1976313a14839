// The entity sets of the server: GET /dravobase/<set> with $filter, $orderby
// and $top, answering {"value":[...]}. An association is written as the
// target object while the expansion depth (header "XData-ExpandLevel") lasts,
// and as a reference member "<name>@xdata.ref": "<set>(<key>)" beyond it.
#pragma once
#include "DataStore.h"
#include "WireFormat.h"

#include <QByteArray>
#include <QString>

namespace dravo::testserver {

class EntitySets
{
public:
    explicit EntitySets(DataStore& AStore) : FStore(AStore) {}

    static bool Exists(const QString& ASet);

    // The answer body for a list of ASet. Throws ServiceError 404 for an unknown
    // set, 400 for a bad $filter, $orderby or $top.
    QByteArray List(const QString& ASet, const ParamMap& AQuery, int AExpandLevel) const;

    // The deepest expansion honoured; deeper requests are cut to it.
    static constexpr int KMaxExpandLevel = 10;

private:
    DataStore& FStore;
};

}  // namespace dravo::testserver
