#include "FaultInjector.h"

#include "ServiceError.h"

#include <algorithm>

namespace dravo::testserver {

QString Fault::KindName(FaultKind AKind)
{
    switch (AKind) {
    case FaultKind::Delay: return QStringLiteral("delay");
    case FaultKind::Status: return QStringLiteral("status");
    case FaultKind::Malformed: return QStringLiteral("malformed");
    case FaultKind::Truncated: return QStringLiteral("truncated");
    case FaultKind::Drop: return QStringLiteral("drop");
    case FaultKind::Refuse: return QStringLiteral("refuse");
    case FaultKind::Answer: return QStringLiteral("answer");
    }
    return {};
}

Fault Fault::FromJson(const QJsonObject& AObject)
{
    Fault Result;
    auto Integer = [&](const char* AName, int AMin, int AMax, int ADefault) {
        const QJsonValue V = AObject.value(QLatin1String(AName));
        if (V.isUndefined())
            return ADefault;
        const double D = V.toDouble(-1e300);
        if (!V.isDouble() || D != static_cast<double>(static_cast<qint64>(D)) || D < AMin || D > AMax)
            throw ServiceError::BadRequest(
                QStringLiteral("Fault member '%1' must be an integer from %2 to %3").arg(QLatin1String(AName), QString::number(AMin), QString::number(AMax)));
        return static_cast<int>(D);
    };
    const QJsonValue Operation = AObject.value(QStringLiteral("operation"));
    if (!Operation.isUndefined()) {
        if (!Operation.isString() || Operation.toString().isEmpty())
            throw ServiceError::BadRequest(QStringLiteral("Fault member 'operation' must be an operation name or \"*\""));
        Result.Operation = Operation.toString();
    }
    const QString Kind = AObject.value(QStringLiteral("kind")).toString();
    bool Known = false;
    for (FaultKind K : {FaultKind::Delay, FaultKind::Status, FaultKind::Malformed, FaultKind::Truncated, FaultKind::Drop,
                        FaultKind::Refuse, FaultKind::Answer})
        if (KindName(K) == Kind) {
            Result.Kind = K;
            Known = true;
        }
    if (!Known)
        throw ServiceError::BadRequest(
            QStringLiteral("Fault member 'kind' must be delay, status, malformed, truncated, drop, refuse or answer, got '%1'")
                .arg(Kind));
    Result.DelayMs = Integer("delayMs", 0, KMaxDelayMs, 0);
    Result.Status = Integer("status", 400, 599, 500);
    Result.Count = Integer("count", -1, 1000000000, -1);
    if (Result.Count == 0)
        throw ServiceError::BadRequest(QStringLiteral("Fault member 'count' must be -1 (no limit) or above 0"));
    Result.Seed = static_cast<quint32>(Integer("seed", 0, 2147483647, 1));
    const QJsonValue Body = AObject.value(QStringLiteral("body"));
    if (!Body.isUndefined()) {
        if (!Body.isString())
            throw ServiceError::BadRequest(QStringLiteral("Fault member 'body' must be a string"));
        Result.Body = Body.toString().toUtf8();
    }
    const QJsonValue Fraction = AObject.value(QStringLiteral("fraction"));
    if (!Fraction.isUndefined()) {
        if (!Fraction.isDouble() || Fraction.toDouble() < 0 || Fraction.toDouble() > 1)
            throw ServiceError::BadRequest(QStringLiteral("Fault member 'fraction' must be a number from 0 to 1"));
        Result.Fraction = Fraction.toDouble();
    }
    if (Result.Kind == FaultKind::Delay && Result.DelayMs == 0)
        throw ServiceError::BadRequest(QStringLiteral("A delay fault needs 'delayMs' above 0"));
    return Result;
}

void FaultInjector::Add(const Fault& AFault)
{
    Fault Rule = AFault;
    Rule.DelayMs = std::clamp(Rule.DelayMs, 0, Fault::KMaxDelayMs);
    std::lock_guard<std::mutex> Guard(FLock);
    FFaults.push_back(Entry{Rule, std::mt19937(Rule.Seed)});
}

void FaultInjector::Clear()
{
    std::lock_guard<std::mutex> Guard(FLock);
    FFaults.clear();
}

std::optional<Fault> FaultInjector::Decide(const QString& AOperation)
{
    std::lock_guard<std::mutex> Guard(FLock);
    for (auto It = FFaults.begin(); It != FFaults.end(); ++It) {
        Fault& Rule = It->Rule;
        if (Rule.Operation != QLatin1String("*") && Rule.Operation != AOperation)
            continue;
        if (Rule.Fraction < 1.0) {
            std::uniform_real_distribution<double> Draw(0.0, 1.0);
            if (Draw(It->Random) >= Rule.Fraction)
                continue;
        }
        const Fault Hit = Rule;
        if (Rule.Count > 0 && --Rule.Count == 0)
            FFaults.erase(It);
        return Hit;
    }
    return std::nullopt;
}

}  // namespace dravo::testserver
