// Faults injected into the answers of the server's /dravobase and /osm
// requests, for one operation (an operation name, an entity set name, or "osm")
// or for all of them ("*"): a delay, an error status, a malformed body, a truncated
// body or a dropped connection. A fault hits the next Count matching requests
// (every one when Count is negative), or a Fraction of them drawn from a
// generator seeded with Seed, so that a run can be repeated.
#pragma once
#include <QJsonObject>
#include <QString>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

namespace dravo::testserver {

enum class FaultKind { Delay, Status, Malformed, Truncated, Drop, Refuse, Answer };

struct Fault
{
    // The longest delay (30 s): a longer one is refused from JSON and cut to
    // this when added in C++.
    static constexpr int KMaxDelayMs = 30000;

    QString Operation = QStringLiteral("*");
    FaultKind Kind = FaultKind::Delay;
    int DelayMs = 0;        // waited before answering, for every kind (at most KMaxDelayMs)
    int Status = 500;       // the status answered by a Status or Refuse fault
    int Count = -1;         // requests still to hit; negative for no limit
    double Fraction = 1.0;  // share of matching requests hit
    quint32 Seed = 1;
    QByteArray Body;        // an Answer fault's body: the request is served, then answered 200 with it;
                            // a Refuse fault's error message (UTF-8) when not empty

    // Reads {"operation","kind","delayMs","status","count","fraction","seed","body"};
    // kind is one of "delay", "status", "malformed", "truncated", "drop", "refuse", "answer".
    // Throws ServiceError 400 naming the member at fault.
    static Fault FromJson(const QJsonObject& AObject);
    static QString KindName(FaultKind AKind);
};

class FaultInjector
{
public:
    void Add(const Fault& AFault);
    void Clear();
    // The fault to apply to a request for AOperation, if any (uses up one of its
    // Count when it hits).
    std::optional<Fault> Decide(const QString& AOperation);

private:
    struct Entry
    {
        Fault Rule;
        std::mt19937 Random;
    };
    std::mutex FLock;
    std::vector<Entry> FFaults;
};

}  // namespace dravo::testserver
