#include "RequestLog.h"

#include "JsonText.h"

namespace dravo::testserver {

QString RequestLogEntry::Header(const QString& AName) const
{
    for (const auto& [Name, Value] : Headers)
        if (Name.compare(AName, Qt::CaseInsensitive) == 0)
            return Value;
    return {};
}

QString RequestLogEntry::Line() const
{
    // Put together piece by piece: the target is shown as received, and a
    // percent escape in it ("%3A") is no placeholder of a later .arg().
    QString Text = Method + QLatin1Char(' ') + Target + QStringLiteral(" -> ") + QString::number(Status) +
                   QStringLiteral(" (") + QString::number(BodyLength) + QStringLiteral(" bytes)");
    if (!Fault.isEmpty())
        Text += QStringLiteral(" [fault: ") + Fault + QLatin1Char(']');
    return Text;
}

void RequestLog::Add(RequestLogEntry AEntry)
{
    std::lock_guard<std::mutex> Guard(FLock);
    FEntries.push_back(std::move(AEntry));
    while (FEntries.size() > KCapacity)
        FEntries.pop_front();
}

std::vector<RequestLogEntry> RequestLog::Entries() const
{
    std::lock_guard<std::mutex> Guard(FLock);
    return {FEntries.begin(), FEntries.end()};
}

void RequestLog::Clear()
{
    std::lock_guard<std::mutex> Guard(FLock);
    FEntries.clear();
}

QByteArray RequestLog::ToJson() const
{
    std::vector<QByteArray> Items;
    for (const RequestLogEntry& E : Entries()) {
        JsonObjectText Headers;
        for (const auto& [Name, Value] : E.Headers)
            Headers.Add(Name, Value);
        Items.push_back(JsonObjectText()
                            .Add(QStringLiteral("method"), E.Method)
                            .Add(QStringLiteral("target"), E.Target)
                            .AddRaw(QStringLiteral("headers"), Headers.Text())
                            .Add(QStringLiteral("status"), E.Status)
                            .Add(QStringLiteral("length"), static_cast<double>(E.BodyLength))
                            .Add(QStringLiteral("fault"), E.Fault)
                            .Text());
    }
    return ValueBody(JsonArrayText(Items));
}

}  // namespace dravo::testserver
