// The entity sets of the server: GET /dravobase/<set> with $filter, $orderby
// and $top, answering {"value":[...]}, and GET /dravobase/<set>(<key>) for one
// entity by its key, answering the entity object itself. An association is
// written as the target object while the expansion depth (header
// "XData-ExpandLevel") lasts, and beyond it as a reference member
// "<name>@xdata.ref": "<set>(<key>)", the address of the target relative to
// the base path, which GET /dravobase/<set>(<key>) reads.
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

    // The answer body for the entity of ASet whose key is written in AKeyPart:
    // "(30)" for an integer key, "('abc')" for a text key ('' for a quote).
    // Throws ServiceError 404 for an unknown set, no entity with that key or
    // anything after the closing parenthesis; 400 for a malformed key or one of
    // the wrong type for the set.
    QByteArray Read(const QString& ASet, const QString& AKeyPart, int AExpandLevel) const;

    // Splits a path below the base path ("sdis(30)") into its set name and key
    // part ("(30)"); false when the first segment holds no parenthesis (a list
    // or a service operation). A quoted key may hold '/', so the key part runs
    // to the end of APath.
    static bool SplitKeyedPath(const QString& APath, QString& ASet, QString& AKeyPart);

    // The address of the entity of ASet with key AKey relative to the base path,
    // as reference members write it: "sdis(30)", "departements('30')". Characters
    // that a URL path cannot carry as they are (space, '%', '/', '?', '#',
    // non-ASCII...) are percent-encoded, so that the base path, "/" and the
    // address make a URL that GET reads as it is.
    static QString Address(const QString& ASet, const QJsonValue& AKey);

    // The deepest expansion honoured; deeper requests are cut to it.
    static constexpr int KMaxExpandLevel = 10;

private:
    DataStore& FStore;
};

}  // namespace dravo::testserver
