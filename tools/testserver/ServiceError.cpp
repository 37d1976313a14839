#include "ServiceError.h"

namespace dravo::testserver {

ServiceError::ServiceError(int AStatus, const QString& ACode, const QString& AMessage)
    : std::runtime_error(AMessage.toStdString()), FStatus(AStatus), FCode(ACode), FMessage(AMessage)
{
}

ServiceError ServiceError::BadRequest(const QString& AMessage)
{
    return ServiceError(400, QStringLiteral("BadRequest"), AMessage);
}

ServiceError ServiceError::NotFound(const QString& AMessage)
{
    return ServiceError(404, QStringLiteral("NotFound"), AMessage);
}

}  // namespace dravo::testserver
