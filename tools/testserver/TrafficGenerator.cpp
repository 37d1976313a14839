#include "TrafficGenerator.h"

#include "ServiceError.h"
#include "WireFormat.h"

#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace dravo::testserver {

TrafficGenerator::~TrafficGenerator()
{
    Stop();
}

void TrafficGenerator::Start(int APeriodSeconds)
{
    if (APeriodSeconds <= 0)
        throw std::invalid_argument("The traffic period must be at least one second");
    Stop();
    FStopping = false;
    FThread = std::thread([this, APeriodSeconds] {
        std::unique_lock<std::mutex> Lock(FLock);
        while (!FWake.wait_for(Lock, std::chrono::seconds(APeriodSeconds), [this] { return FStopping; })) {
            Lock.unlock();
            try {
                PostNext();
            } catch (const std::exception& E) {
                std::fprintf(stderr, "traffic: %s\n", E.what());
            }
            Lock.lock();
        }
    });
}

void TrafficGenerator::Stop()
{
    {
        std::lock_guard<std::mutex> Guard(FLock);
        FStopping = true;
    }
    FWake.notify_all();
    if (FThread.joinable())
        FThread.join();
}

qint32 TrafficGenerator::PostNext()
{
    const int Sequence = FSequence++;
    // Pick the conversation and the sender from the store as it is now.
    const auto Pick = FService.Store().WithTables([&](const Tables& T) -> std::pair<qint32, qint32> {
        std::vector<qint32> Conversations;
        const auto It = T.Rows.find(QStringLiteral("conversations"));
        if (It != T.Rows.end())
            for (const QJsonObject& Row : It->second)
                Conversations.push_back(Row.value(QStringLiteral("idconversation")).toInt());
        std::sort(Conversations.begin(), Conversations.end());
        const auto Parts = T.Rows.find(QStringLiteral("participants"));
        for (size_t Try = 0; Try < Conversations.size(); ++Try) {
            const qint32 Conversation = Conversations[(Sequence + Try) % Conversations.size()];
            std::vector<qint32> Devices;
            if (Parts != T.Rows.end())
                for (const QJsonObject& Row : Parts->second)
                    if (Row.value(QStringLiteral("idconversation")).toInt() == Conversation)
                        Devices.push_back(Row.value(QStringLiteral("idappareils")).toInt());
            if (!Devices.empty())
                return {Conversation, Devices[(Sequence / Conversations.size()) % Devices.size()]};
        }
        return {0, 0};
    });
    if (Pick.first == 0)
        return 0;
    return FService.AddMessage(Pick.second, Pick.first, NowText(), 0, 0, 0,
                               QStringLiteral("Message automatique n°%1").arg(Sequence + 1), false);
}

}  // namespace dravo::testserver
