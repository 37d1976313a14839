// Background traffic for demonstrations: every few seconds another device
// posts a message into a conversation, going round the conversations and,
// within each, round its participants.
#pragma once
#include "BaseService.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace dravo::testserver {

class TrafficGenerator
{
public:
    explicit TrafficGenerator(BaseService& AService) : FService(AService) {}
    ~TrafficGenerator();

    // Starts posting every APeriodSeconds (above 0); restarts when running.
    void Start(int APeriodSeconds);
    void Stop();

    // Posts the next message at once; returns its id, or 0 when the store has
    // no conversation with a participant.
    qint32 PostNext();

private:
    BaseService& FService;
    std::mutex FLock;
    std::condition_variable FWake;
    bool FStopping = false;
    std::thread FThread;
    std::atomic<int> FSequence{0};
};

}  // namespace dravo::testserver
