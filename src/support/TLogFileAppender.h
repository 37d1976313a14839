// Asynchronous rotating log file writer.
//
// Callers only queue a line (time stamp, thread id, kind, message, tag); one
// writer thread of the appender formats it, appends it to the file of its tag,
// flushes, and rotates the file once it has grown past the size limit:
//   current file  <base>.00.log          (tag T: <base>.00.T.log)
//   backups       <base>.01.log (newest) .. <base>.10.log (oldest)
// Lines are written in the order they were queued. Files are UTF-8 and an
// existing file is appended to. A file that cannot be opened or moved loses
// its lines; the failure is reported once on standard error and never reaches
// the callers.
//
// The same thread also writes the live stream on standard error when a line
// carries a live text: the live texts of a batch are written first, in queue
// order, in the local 8-bit encoding, one write per batch. A reader of
// standard error that stops reading never holds up the files: the writer
// waits for room at most LiveWaitMs, then drops live texts without waiting
// until standard error takes bytes again; a closed pipe drops them at once.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringEncoder>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

enum class TLogType { Debug, Info, Warning, Error };

struct TLogItem {
    qint64 TimeStamp = 0;      // instant of the call, milliseconds since the epoch (UTC)
    qint64 ThreadId = 0;       // operating-system id of the calling thread
    TLogType Type = TLogType::Debug;
    QString Message;
    QString Tag;               // empty for the current file; else a file of its own
    bool ToFile = true;        // false: only the live text
    bool ToLive = false;       // LiveText goes to standard error (before the file line)
    QString LiveText;          // without its line break
};

struct TLogFileAppenderSettings {
    QString Folder;            // made when missing
    QString BaseName;          // the executable's file name without extension
    QString LogName;           // empty: "<base>.NN.<tag>.log"; else "<base>.<LogName>.NN.<tag>.xlog"
    int MaxBackups = 10;
    qint64 MaxFileSize = 8192000;
    int QueueCapacity = 100000;   // lines waiting for the writer
    int EnqueueTimeoutMs = 5000;  // how long a call waits for room in a full queue
};

class TLogFileAppender {
public:
    explicit TLogFileAppender(TLogFileAppenderSettings ASettings);
    // Writes every queued line, then stops the writer thread.
    ~TLogFileAppender();

    TLogFileAppender(const TLogFileAppender&) = delete;
    TLogFileAppender& operator=(const TLogFileAppender&) = delete;

    // Queues one line. Raises Exception when the queue stays full for the
    // whole time-out (the line is then lost).
    void Enqueue(TLogItem AItem);

    // Waits until every line queued before the call is written and flushed;
    // a negative time-out waits as long as needed. Returns whether it was.
    bool Flush(int ATimeoutMs = -1);

    // Full path of file number AFileNumber (0 = current) for tag ATag.
    QString FileName(int AFileNumber, const QString& ATag) const;

    // "yyyy-mm-dd hh:nn:ss:zzz" followed by one blank, except at exactly
    // midnight (00:00:00.000) where the blank is left out.
    static QString FormatTimeStamp(const QDateTime& ATimeStamp);
    static QString TypeName(TLogType AType);

    // How long the writer waits for standard error to take live text.
    static constexpr int LiveWaitMs = 100;

private:
    struct TOpenFile {
        std::FILE* Handle = nullptr;
        qint64 Size = 0;
    };

    void Execute();
    void WriteItem(const TLogItem& AItem);
    TOpenFile* OpenFile(const QString& ATag);
    void CloseFile(const QString& ATag);
    void Rotate(const QString& ATag, TOpenFile& AFile);
    void Report(const QString& AText);
    void WriteLive(std::string_view ABytes);
    // Appends "%0:s [TID %1:-8d][%2:-8s] %3:s [%4:s]" and a line break, in
    // UTF-8, the time stamp in local time.
    void AppendLine(std::string& AOut, const TLogItem& AItem);

    TLogFileAppenderSettings FSettings;

    std::mutex FQueueLock;
    std::condition_variable FNotEmpty;
    std::condition_variable FNotFull;
    std::condition_variable FWrittenChanged;
    std::deque<TLogItem> FQueue;
    quint64 FQueued = 0;     // lines ever queued
    quint64 FWritten = 0;    // lines ever taken off the queue and written (or lost)
    bool FStopping = false;
    bool FWriterWaiting = false;   // the writer sleeps until a line is queued

    // Writer thread only.
    QHash<QString, TOpenFile> FFiles;
    QSet<QString> FReported;
    qint64 FCachedSecond = std::numeric_limits<qint64>::min();
    std::string FCachedStamp;      // "yyyy-mm-dd hh:nn:ss:" of FCachedSecond
    bool FCachedMidnight = false;  // FCachedSecond is 00:00:00
    bool FLiveStalled = false;     // the last wait for standard error timed out
    std::string FLineBuffer;       // the line being written, kept to reuse its memory
    std::string FLiveBuffer;       // the live texts of a batch
    QStringEncoder FUtf8{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    QStringEncoder FLocal8Bit{QStringEncoder::System, QStringEncoder::Flag::Stateless};

    std::thread FWriter;
};
