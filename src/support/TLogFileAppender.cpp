#include "TLogFileAppender.h"
#include "Exception.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

// The tag becomes part of a file name: characters that would leave the log
// folder or cannot appear in a name are replaced.
QString FileNamePart(const QString& ATag)
{
    QString part = ATag;
    for (QChar& c : part)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            c = QLatin1Char('_');
    return part;
}

// "yyyy-mm-dd hh:nn:ss:zzz" into ABuf (at least 32 bytes); returns its length.
int StampChars(char* ABuf, int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond, int AMsec)
{
    return std::snprintf(ABuf, 32, "%04d-%02d-%02d %02d:%02d:%02d:%03d", AYear, AMonth, ADay, AHour, AMinute,
                         ASecond, AMsec);
}

// Date and time without the blank that follows them in a line.
QString StampText(const QDateTime& ATimeStamp)
{
    const QDate d = ATimeStamp.date();
    const QTime t = ATimeStamp.time();
    char buf[32];
    const int n = t.isValid() ? StampChars(buf, d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec())
                              : StampChars(buf, d.year(), d.month(), d.day(), 0, 0, 0, 0);
    return QString::fromLatin1(buf, n);
}

const char* TypeNameChars(TLogType AType)
{
    switch (AType) {
    case TLogType::Debug: return "DEBUG";
    case TLogType::Info: return "INFO";
    case TLogType::Warning: return "WARNING";
    case TLogType::Error: return "ERROR";
    }
    return "";
}

bool WriteText(std::FILE* AHandle, const QByteArray& ABytes)
{
    return std::fwrite(ABytes.constData(), 1, size_t(ABytes.size()), AHandle) == size_t(ABytes.size());
}

bool WriteText(std::FILE* AHandle, std::string_view ABytes)
{
    return std::fwrite(ABytes.data(), 1, ABytes.size(), AHandle) == ABytes.size();
}

// AText left-aligned in 8 columns ("%-8s").
void AppendPadded(std::string& AOut, std::string_view AText)
{
    AOut += AText;
    if (AText.size() < 8)
        AOut.append(8 - AText.size(), ' ');
}

// A whole number in decimal ("%d"), in a buffer that lives as long as the result is used.
struct DecimalText {
    char Buffer[24];
    std::string_view Text;
    explicit DecimalText(qint64 AValue)
    {
        char* end = Buffer + sizeof Buffer;
        char* p = end;
        quint64 magnitude = AValue < 0 ? 0 - quint64(AValue) : quint64(AValue);
        do {
            *--p = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (AValue < 0)
            *--p = '-';
        Text = std::string_view(p, size_t(end - p));
    }
    operator std::string_view() const { return Text; }
};

// AText converted by AEncoder, appended to AOut.
void AppendEncoded(std::string& AOut, QStringEncoder& AEncoder, QStringView AText)
{
    const size_t at = AOut.size();
    AOut.resize(at + size_t(AEncoder.requiredSpace(AText.size())));
    char* const begin = AOut.data() + at;
    char* const end = AEncoder.appendToBuffer(begin, AText);
    AOut.resize(at + size_t(end - begin));
}

} // namespace

TLogFileAppender::TLogFileAppender(TLogFileAppenderSettings ASettings)
    : FSettings(std::move(ASettings))
{
    if (FSettings.QueueCapacity < 1)
        FSettings.QueueCapacity = 1;
    FWriter = std::thread([this] { Execute(); });
}

TLogFileAppender::~TLogFileAppender()
{
    {
        std::lock_guard<std::mutex> l(FQueueLock);
        FStopping = true;
    }
    FNotEmpty.notify_all();
    FNotFull.notify_all();
    if (FWriter.joinable())
        FWriter.join();
}

void TLogFileAppender::Enqueue(TLogItem AItem)
{
    std::unique_lock<std::mutex> l(FQueueLock);
    if (FQueue.size() >= size_t(FSettings.QueueCapacity)) {
        const bool room = FNotFull.wait_for(l, std::chrono::milliseconds(FSettings.EnqueueTimeoutMs), [this] {
            return FQueue.size() < size_t(FSettings.QueueCapacity) || FStopping;
        });
        if (!room)
            throw Exception(QStringLiteral("Log queue full: the line could not be queued within %1 ms")
                                .arg(FSettings.EnqueueTimeoutMs));
    }
    FQueue.push_back(std::move(AItem));
    ++FQueued;
    // Only a sleeping writer needs waking; a busy one takes the whole queue
    // when it is done with its batch.
    const bool wake = FWriterWaiting;
    FWriterWaiting = false;
    l.unlock();
    if (wake)
        FNotEmpty.notify_one();
}

bool TLogFileAppender::Flush(int ATimeoutMs)
{
    std::unique_lock<std::mutex> l(FQueueLock);
    const quint64 target = FQueued;
    auto done = [&] { return FWritten >= target; };
    if (ATimeoutMs < 0) {
        FWrittenChanged.wait(l, done);
        return true;
    }
    return FWrittenChanged.wait_for(l, std::chrono::milliseconds(ATimeoutMs), done);
}

QString TLogFileAppender::FileName(int AFileNumber, const QString& ATag) const
{
    const QString number = QString::number(AFileNumber).rightJustified(2, QLatin1Char('0'));
    QString name;
    if (FSettings.LogName.isEmpty())
        name = FSettings.BaseName + QLatin1Char('.') + number + QLatin1Char('.') + FileNamePart(ATag)
             + QLatin1String(".log");
    else
        name = FSettings.BaseName + QLatin1Char('.') + FSettings.LogName + QLatin1Char('.') + number
             + QLatin1Char('.') + FileNamePart(ATag) + QLatin1String(".xlog");
    name.replace(QLatin1String(".."), QLatin1String("."));
    if (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (FSettings.Folder.isEmpty())
        return name;
    return QDir(FSettings.Folder).filePath(name);
}

QString TLogFileAppender::FormatTimeStamp(const QDateTime& ATimeStamp)
{
    QString text = StampText(ATimeStamp);
    if (ATimeStamp.time() != QTime(0, 0))
        text += QLatin1Char(' ');
    return text;
}

QString TLogFileAppender::TypeName(TLogType AType) { return QString::fromLatin1(TypeNameChars(AType)); }

void TLogFileAppender::AppendLine(std::string& AOut, const TLogItem& AItem)
{
    qint64 second = AItem.TimeStamp / 1000;
    int msec = int(AItem.TimeStamp % 1000);
    if (msec < 0) {
        msec += 1000;
        --second;
    }
    if (second != FCachedSecond) {
        const std::time_t t = std::time_t(second);
        std::tm local{};
        if (!localtime_r(&t, &local))
            local = std::tm{};
        FCachedSecond = second;
        FCachedMidnight = local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0;
        char buf[32];
        const int n = StampChars(buf, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                                 local.tm_min, local.tm_sec, 0);
        FCachedStamp.assign(buf, size_t(n - 3));   // up to and with the ':' before the milliseconds
    }
    AOut += FCachedStamp;
    const char ms[4] = {char('0' + msec / 100), char('0' + msec / 10 % 10), char('0' + msec % 10), ' '};
    // The blank after the time stamp is left out at exactly midnight.
    AOut.append(ms, FCachedMidnight && msec == 0 ? 3 : 4);
    AOut += " [TID ";
    AppendPadded(AOut, DecimalText(AItem.ThreadId));
    AOut += "][";
    AppendPadded(AOut, TypeNameChars(AItem.Type));
    AOut += "] ";
    AppendEncoded(AOut, FUtf8, AItem.Message);
    AOut += " [";
    AppendEncoded(AOut, FUtf8, AItem.Tag);
    AOut += "]\n";
}

void TLogFileAppender::Execute()
{
    for (;;) {
        std::deque<TLogItem> batch;
        {
            std::unique_lock<std::mutex> l(FQueueLock);
            while (!FStopping && FQueue.empty()) {
                FWriterWaiting = true;
                FNotEmpty.wait(l);
            }
            FWriterWaiting = false;
            if (FQueue.empty())
                break;   // stopping and nothing left to write
            batch.swap(FQueue);
        }
        FNotFull.notify_all();
        // The live stream first, then the files.
        FLiveBuffer.clear();
        for (const TLogItem& item : batch) {
            if (!item.ToLive)
                continue;
            AppendEncoded(FLiveBuffer, FLocal8Bit, item.LiveText);
            FLiveBuffer += '\n';
            if (FLiveBuffer.size() >= 65536) {
                WriteLive(FLiveBuffer);
                FLiveBuffer.clear();
            }
        }
        WriteLive(FLiveBuffer);
        for (const TLogItem& item : batch) {
            if (!item.ToFile)
                continue;
            try {
                WriteItem(item);
            } catch (...) {
                // A line that cannot be written is lost; the writer goes on.
            }
        }
        // Lines count as written once they have reached the files.
        for (auto it = FFiles.begin(); it != FFiles.end(); ++it)
            if (it->Handle && std::fflush(it->Handle) != 0)
                Report(QStringLiteral("log file cannot be written: %1").arg(FileName(0, it.key())));
        {
            std::lock_guard<std::mutex> l(FQueueLock);
            FWritten += batch.size();
        }
        FWrittenChanged.notify_all();
    }
    for (auto it = FFiles.begin(); it != FFiles.end(); ++it)
        if (it->Handle)
            std::fclose(it->Handle);
    FFiles.clear();
}

void TLogFileAppender::WriteItem(const TLogItem& AItem)
{
    TOpenFile* file = OpenFile(AItem.Tag);
    if (!file)
        return;
    FLineBuffer.clear();
    AppendLine(FLineBuffer, AItem);
    if (!WriteText(file->Handle, FLineBuffer)) {
        Report(QStringLiteral("log file cannot be written: %1").arg(FileName(0, AItem.Tag)));
        CloseFile(AItem.Tag);
        return;
    }
    file->Size += qint64(FLineBuffer.size());
    if (file->Size > FSettings.MaxFileSize)
        Rotate(AItem.Tag, *file);
}

TLogFileAppender::TOpenFile* TLogFileAppender::OpenFile(const QString& ATag)
{
    auto it = FFiles.find(ATag);
    if (it != FFiles.end())
        return &it.value();
    // Tags are few in practice; keep the number of open files bounded anyway.
    if (FFiles.size() >= 32) {
        for (auto f = FFiles.begin(); f != FFiles.end(); ++f)
            if (f->Handle)
                std::fclose(f->Handle);
        FFiles.clear();
    }
    if (!FSettings.Folder.isEmpty())
        QDir().mkpath(FSettings.Folder);
    const QString name = FileName(0, ATag);
    const QString failure = QStringLiteral("log file cannot be opened: %1").arg(name);
    std::FILE* handle = std::fopen(QFile::encodeName(name).constData(), "ab");
    if (!handle) {
        Report(failure);
        return nullptr;
    }
    FReported.remove(failure);
    TOpenFile file;
    file.Handle = handle;
    std::fseek(handle, 0, SEEK_END);
    file.Size = std::ftell(handle);
    if (file.Size < 0)
        file.Size = 0;
    return &FFiles.insert(ATag, file).value();
}

void TLogFileAppender::CloseFile(const QString& ATag)
{
    auto it = FFiles.find(ATag);
    if (it == FFiles.end())
        return;
    if (it->Handle)
        std::fclose(it->Handle);
    FFiles.erase(it);
}

void TLogFileAppender::Rotate(const QString& ATag, TOpenFile& AFile)
{
    WriteText(AFile.Handle,
              (QLatin1String("#[ROTATE LOG ") + StampText(QDateTime::currentDateTime()) + QLatin1String("]\n")).toUtf8());
    CloseFile(ATag);   // AFile is gone from here on

    auto path = [this, &ATag](int n) { return QFile::encodeName(FileName(n, ATag)); };
    if (FSettings.MaxBackups <= 0) {
        std::remove(path(0).constData());
    } else {
        std::remove(path(FSettings.MaxBackups).constData());
        for (int n = FSettings.MaxBackups - 1; n >= 0; --n) {
            const QByteArray from = path(n);
            if (QFile::exists(QFile::decodeName(from)) && std::rename(from.constData(), path(n + 1).constData()) != 0)
                Report(QStringLiteral("log file cannot be moved: %1").arg(QFile::decodeName(from)));
        }
    }

    TOpenFile* file = OpenFile(ATag);
    if (!file)
        return;
    const QByteArray start =
        (QLatin1String("#[START LOG ") + StampText(QDateTime::currentDateTime()) + QLatin1String("]\n")).toUtf8();
    if (WriteText(file->Handle, start))
        file->Size += start.size();
}

void TLogFileAppender::WriteLive(std::string_view ABytes)
{
    const char* p = ABytes.data();
    qsizetype left = qsizetype(ABytes.size());
    while (left > 0) {
        pollfd pfd{STDERR_FILENO, POLLOUT, 0};
        const int ready = ::poll(&pfd, 1, FLiveStalled ? 0 : LiveWaitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        // No room in time: drop, and stop waiting until there is room again.
        // Closed, hung up or in error: drop (writing to a pipe nobody can
        // read would raise SIGPIPE).
        FLiveStalled = ready == 0;
        if (ready <= 0 || (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) || !(pfd.revents & POLLOUT))
            return;
        // At most PIPE_BUF bytes: a pipe that reports room takes them without blocking.
        const ssize_t n = ::write(STDERR_FILENO, p, size_t(std::min<qsizetype>(left, PIPE_BUF)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        p += n;
        left -= n;
    }
}

void TLogFileAppender::Report(const QString& AText)
{
    if (FReported.contains(AText))
        return;
    FReported.insert(AText);
    // Like the live stream: a standard error nobody reads never holds up the writer.
    const QByteArray bytes = AText.toLocal8Bit() + '\n';
    WriteLive(std::string_view(bytes.constData(), size_t(bytes.size())));
}
