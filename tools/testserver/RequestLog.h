// The record of every request the server answered: method, path with query,
// request headers, status and answer body length (status 0 for a dropped
// connection), and the fault applied if any.
#pragma once
#include <QByteArray>
#include <QString>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace dravo::testserver {

struct RequestLogEntry
{
    QString Method;
    QString Target;  // path with query, as received
    std::vector<std::pair<QString, QString>> Headers;
    int Status = 0;
    qint64 BodyLength = 0;
    QString Fault;  // empty, or the kind of fault applied
    int FaultDelayMs = 0;  // the wait of the fault applied before answering

    // The value of header AName (case ignored); empty when absent.
    QString Header(const QString& AName) const;
    // One line for a console: "GET /path?query -> 200 (123 bytes)".
    QString Line() const;
};

class RequestLog
{
public:
    // Oldest entries are dropped beyond this many.
    static constexpr size_t KCapacity = 20000;

    void Add(RequestLogEntry AEntry);
    std::vector<RequestLogEntry> Entries() const;
    void Clear();
    // {"value":[{"method","target","headers":{...},"status","length","fault"}...]}
    QByteArray ToJson() const;

private:
    mutable std::mutex FLock;
    std::deque<RequestLogEntry> FEntries;
};

}  // namespace dravo::testserver
