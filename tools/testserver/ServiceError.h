// The error a request of the test server ends with: an HTTP status and the
// code and message of the JSON error body {"error":{"code":...,"message":...}}.
#pragma once
#include <QString>
#include <stdexcept>

namespace dravo::testserver {

class ServiceError : public std::runtime_error
{
public:
    ServiceError(int AStatus, const QString& ACode, const QString& AMessage);

    int Status() const { return FStatus; }
    const QString& Code() const { return FCode; }
    const QString& Message() const { return FMessage; }

    // A 400 "BadRequest" error.
    static ServiceError BadRequest(const QString& AMessage);
    // A 404 "NotFound" error.
    static ServiceError NotFound(const QString& AMessage);

private:
    int FStatus;
    QString FCode;
    QString FMessage;
};

}  // namespace dravo::testserver
