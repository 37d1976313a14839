#include "LineWriter.h"

#include <cerrno>
#include <climits>
#include <poll.h>
#include <unistd.h>

namespace dravo::testserver {

namespace {

// How often a write waiting for the reader checks whether it must stop.
constexpr int KPollMs = 50;

}  // namespace

LineWriter::LineWriter(int AFd, size_t ACapacity) : FFd(AFd), FCapacity(ACapacity)
{
    FThread = std::thread([this] { Run(); });
}

LineWriter::~LineWriter()
{
    Close(std::chrono::seconds(1));
}

void LineWriter::Write(const QByteArray& ALine)
{
    {
        std::lock_guard<std::mutex> Guard(FLock);
        if (FClosing || FLines.size() >= FCapacity) {
            ++FDropped;
            ++FDroppedUnreported;
            return;
        }
        FLines.push_back(ALine + '\n');
    }
    FWake.notify_one();
}

size_t LineWriter::Dropped() const
{
    std::lock_guard<std::mutex> Guard(FLock);
    return FDropped;
}

void LineWriter::Close(std::chrono::milliseconds ATimeout)
{
    {
        std::unique_lock<std::mutex> Lock(FLock);
        if (!FThread.joinable())
            return;
        FClosing = true;
        FWake.notify_one();
        FDrained.wait_for(Lock, ATimeout, [this] { return FLines.empty() && !FWriting; });
        FStopping = true;
    }
    FWake.notify_one();
    FThread.join();
}

void LineWriter::Run()
{
    std::unique_lock<std::mutex> Lock(FLock);
    for (;;) {
        FWake.wait(Lock, [this] { return FStopping || FClosing || !FLines.empty(); });
        if (FStopping || FLines.empty()) {
            if (FStopping || FClosing)
                break;
            continue;
        }
        QByteArray Text;
        if (FDroppedUnreported > 0) {
            Text = "(" + QByteArray::number(qulonglong(FDroppedUnreported)) +
                   " lines dropped: the output was not read)\n";
            FDroppedUnreported = 0;
        }
        while (!FLines.empty() && Text.size() < 65536) {
            Text += FLines.front();
            FLines.pop_front();
        }
        FWriting = true;
        Lock.unlock();
        WriteAll(Text.constData(), static_cast<size_t>(Text.size()));
        Lock.lock();
        FWriting = false;
        if (FLines.empty())
            FDrained.notify_all();
    }
    FDrained.notify_all();
}

bool LineWriter::WriteAll(const char* AData, size_t ASize)
{
    while (ASize > 0) {
        // Wait until the descriptor takes data, checking now and then whether
        // the writer must stop; then write at most PIPE_BUF bytes, which a pipe
        // with room for them takes without blocking.
        pollfd Poll{FFd, POLLOUT, 0};
        const int Ready = poll(&Poll, 1, KPollMs);
        if (Ready < 0 && errno != EINTR)
            return false;
        if (Ready <= 0) {
            std::lock_guard<std::mutex> Guard(FLock);
            if (FStopping)
                return false;
            continue;
        }
        if (Poll.revents & (POLLERR | POLLHUP | POLLNVAL))
            return false;
        const ssize_t Written = write(FFd, AData, std::min<size_t>(ASize, PIPE_BUF));
        if (Written < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        AData += Written;
        ASize -= static_cast<size_t>(Written);
    }
    return true;
}

}  // namespace dravo::testserver
