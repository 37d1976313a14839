// The operations of the tools contract that the client calls, as
// GET /dravobase/DravotoolsService/<operation>?<parameters>: GetCommune,
// GetContoursCommune and GetDFCI. Each answers its object as the whole body,
// or 404 when the point or commune is outside the seeded area.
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

private:
    DataStore& FStore;
};

}  // namespace dravo::testserver
