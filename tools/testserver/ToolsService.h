// The operations of the tools contract that the client calls, as
// GET /dravobase/DravotoolsService/<operation>?<parameters>: GetCommune,
// GetContoursCommune and GetDFCI. Each answers its object as the whole body,
// or 404 when the point or commune is outside the seeded area.
// The three PUT operations, PUT /dravobase/DravotoolsService/<operation>?<parameter>
// (EffacePosition, EffaceRapport, EffacePoints), check their parameter and
// answer 204; the store keeps nothing they would erase.
#pragma once
#include "DataStore.h"
#include "WireFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace dravo::testserver {

class ToolsService
{
public:
    explicit ToolsService(DataStore& AStore) : FStore(AStore) {}

    static const QStringList& Operations();

    // The answer body of AOperation; throws ServiceError.
    QByteArray Call(const QString& AOperation, const ParamMap& AParams);

    // Whether AOperation is one of the PUT operations.
    static bool IsPutOperation(const QString& AOperation);
    // Runs a PUT operation (its parameters read from the query); throws ServiceError.
    void Put(const QString& AOperation, const ParamMap& AParams);

private:
    DataStore& FStore;
};

}  // namespace dravo::testserver
