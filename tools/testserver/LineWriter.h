// Lines written to a file descriptor (the program's standard output) by a
// thread of their own, so that a caller never waits on the output: when
// nobody reads a pipe, the lines queue up to a bound, and lines beyond it are
// dropped and counted (a note tells how many once the output moves again).
#pragma once
#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>

namespace dravo::testserver {

class LineWriter
{
public:
    explicit LineWriter(int AFd, size_t ACapacity = 10000);
    // Close with a bound of one second.
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Queues ALine (a newline is added); never blocks. Dropped when the queue
    // is full or the writer is closed.
    void Write(const QByteArray& ALine);
    // Lines dropped so far.
    size_t Dropped() const;
    // Writes what is queued for at most ATimeout, then stops the thread; what
    // could not be written by then is dropped.
    void Close(std::chrono::milliseconds ATimeout);

private:
    void Run();
    // Writes all of AData unless stopping; false when it could not.
    bool WriteAll(const char* AData, size_t ASize);

    const int FFd;
    const size_t FCapacity;
    mutable std::mutex FLock;
    std::condition_variable FWake;
    std::condition_variable FDrained;
    std::deque<QByteArray> FLines;
    size_t FDropped = 0;
    size_t FDroppedUnreported = 0;
    bool FWriting = false;
    bool FClosing = false;
    bool FStopping = false;
    std::thread FThread;
};

}  // namespace dravo::testserver
