// The process-wide logger.
//
// Every message goes to two sinks, always in this order: a live stream on
// standard error (one line per message, showing its kind, text and value) and
// a rotating log file beside the executable. Both are written by the file
// appender's thread, in call order: the caller only queues the line. (A live
// stream given in the settings is called at the call instead.) A verbosity threshold, taken
// from the command-line switch "log", decides which messages are written at
// all: a message of level L is written when L <= threshold (byte comparison).
//
// The logger is reached through ZandrelLog(), which makes it on first use.
// Tests and tools may make loggers of their own with explicit settings.
#pragma once

#include "TClassDescriptor.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

class TLogFileAppender;
struct TLogItem;
enum class TLogType;

// Verbosity of a message, or the logger's threshold; any byte value may be
// stored (above logEtendu behaves like logEtendu).
enum TLogNiveau : quint8 {
    logReduit = 0,   // always written
    logNormal = 1,   // the default threshold
    logComplet = 2,
    logEtendu = 3,   // the worker pool's per-task trace
};

// Kinds of run-time values, in the order of TypeKindStr.
enum TTypeKind : quint8 {
    tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod, tkWChar,
    tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64, tkDynArray, tkUString,
    tkClassRef, tkPointer, tkProcedure, tkMRecord,
};

// Names of the value kinds, indexed by TTypeKind.
extern const char* const TypeKindStr[23];

// A run-time value of some kind, as SendValue writes it. Objects and arrays
// refer to data owned by the caller, which must outlive the call.
class TLogValue {
public:
    TLogValue() = default;   // tkUnknown: writes nothing

    static TLogValue Integer(qint64 AValue);
    static TLogValue Int64(qint64 AValue);
    static TLogValue Boolean(bool AValue);              // an enumeration holding a Boolean
    static TLogValue Enumeration(int AOrdinal);
    static TLogValue Float(double AValue);
    static TLogValue Text(const QString& AValue, TTypeKind AKind = tkUString);
    static TLogValue Object(const void* AObj, const TClassDescriptor* AClass);
    template <field_detail::Described T>
    static TLogValue Object(const T* AObj) { return Object(AObj, &T::ClassInfo()); }
    static TLogValue Error(const std::exception* AError);   // an exception object
    static TLogValue Array(std::vector<TLogValue> AItems);
    // Any other kind (Set, Record, Pointer...): written by its kind's name.
    static TLogValue OfKind(TTypeKind AKind);

    TTypeKind Kind() const { return FKind; }

private:
    friend class TZandrelLogger;
    TTypeKind FKind = tkUnknown;
    bool FIsBoolean = false;
    qint64 FInteger = 0;
    double FFloat = 0;
    QString FText;
    const void* FObj = nullptr;
    const TClassDescriptor* FClass = nullptr;
    const std::exception* FError = nullptr;
    std::vector<TLogValue> FItems;
};

// How a logger is made. FromProcess() gives the program's own settings.
struct TZandrelLoggerSettings {
    QString LogFileName;            // non-empty: files "<base>.<name>.NN.<tag>.xlog"
    QStringList Arguments;          // command-line parameters, program name left out
    QString Folder;                 // where the files go
    QString ExecutableFileName;     // full path: base name of the files, name and version in the banner
    qint64 MaxFileSize = 8192000;
    int MaxBackups = 10;
    int QueueCapacity = 100000;
    int EnqueueTimeoutMs = 5000;
    std::function<QDateTime()> Clock;                 // empty: the current local time
    std::function<void(const QString&)> LiveStream;   // empty: standard error

    // Parameters from /proc/self/cmdline, the executable's directory and path.
    static TZandrelLoggerSettings FromProcess(const QString& ALogFileName = QString());
};

class TZandrelLogger {
public:
    // The program's logger: process arguments, files beside the executable.
    explicit TZandrelLogger(const QString& LogFileName = QString());
    explicit TZandrelLogger(TZandrelLoggerSettings ASettings);
    // Lets the file appender write what is queued.
    ~TZandrelLogger();

    TZandrelLogger(const TZandrelLogger&) = delete;
    TZandrelLogger& operator=(const TZandrelLogger&) = delete;

    TLogNiveau NiveauDeLog() const { return TLogNiveau(FNiveauDeLog.load(std::memory_order_relaxed)); }
    void SetNiveauDeLog(TLogNiveau AValue) { FNiveauDeLog.store(AValue, std::memory_order_relaxed); }

    // The threshold that the switch "log" in AArguments (program name left
    // out) asks for: "-log N", "/log N", "-log:N" or "/log:N", any case; the
    // value is kept modulo 256. Missing switch, missing value or a value that
    // is not a whole number: logNormal.
    static TLogNiveau ThresholdFromArguments(const QStringList& AArguments);

    // Plain messages: DEBUG lines "Msg" or "Msg=Value". Failures of the sinks
    // are swallowed.
    void Send(const QString& Msg, TLogNiveau NiveauLog = logReduit);
    void Send(const QString& Msg, const QString& Value, TLogNiveau NiveauLog = logReduit);
    void Send(const QString& Msg, const char* Value, TLogNiveau NiveauLog = logReduit);
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    void Send(const QString& Msg, T Value, TLogNiveau NiveauLog = logReduit)
    {
        Send(Msg, QString::number(Value), NiveauLog);
    }
    void Send(const QString& Msg, bool Value, TLogNiveau NiveauLog = logReduit);
    void Send(const QString& Msg, double Value, TLogNiveau NiveauLog = logReduit);
    // Objects: a line of dashes, then every field under "..<field>". An
    // exception object is reported with SendException instead.
    void Send(const QString& Msg, const void* Obj, const TClassDescriptor& Class, TLogNiveau NiveauLog = logReduit);
    void Send(const QString& Msg, const std::exception& E, TLogNiveau NiveauLog = logReduit);
    template <field_detail::Described T>
    void Send(const QString& Msg, const T* Obj, TLogNiveau NiveauLog = logReduit)
    {
        Send(Msg, static_cast<const void*>(Obj), T::ClassInfo(), NiveauLog);
    }
    template <field_detail::Described T>
    void Send(const QString& Msg, const T& Obj, TLogNiveau NiveauLog = logReduit)
    {
        Send(Msg, static_cast<const void*>(&Obj), T::ClassInfo(), NiveauLog);
    }

    // WARNING lines "Msg" or "Msg=Value". Failures of the file sink reach the caller.
    void SendWarning(const QString& Msg, TLogNiveau NiveauLog = logReduit);
    void SendWarning(const QString& Msg, const QString& Value, TLogNiveau NiveauLog = logReduit);
    void SendWarning(const QString& Msg, const char* Value, TLogNiveau NiveauLog = logReduit);
    void SendWarning(const QString& Msg, int Value, TLogNiveau NiveauLog = logReduit);
    void SendWarning(const QString& Msg, bool Value, TLogNiveau NiveauLog = logReduit);

    // ERROR lines "Msg" with Value as the line's tag, so a line with a value
    // goes to the file of that tag. Failures of the sinks reach the caller.
    void SendError(const QString& Msg, TLogNiveau NiveauLog = logReduit);
    void SendError(const QString& Msg, const QString& Value, TLogNiveau NiveauLog = logReduit);
    void SendError(const QString& Msg, const char* Value, TLogNiveau NiveauLog = logReduit);
    void SendError(const QString& Msg, int Value, TLogNiveau NiveauLog = logReduit);
    // The ERROR line "Msg", then the object's fields.
    void SendError(const QString& Msg, const void* Obj, const TClassDescriptor& Class, TLogNiveau NiveauLog = logReduit);
    template <field_detail::Described T>
    void SendError(const QString& Msg, const T* Obj, TLogNiveau NiveauLog = logReduit)
    {
        SendError(Msg, static_cast<const void*>(Obj), T::ClassInfo(), NiveauLog);
    }
    template <field_detail::Described T>
    void SendError(const QString& Msg, const T& Obj, TLogNiveau NiveauLog = logReduit)
    {
        SendError(Msg, static_cast<const void*>(&Obj), T::ClassInfo(), NiveauLog);
    }

    // The ERROR line "Msg <message of E>" (or the message alone), whatever the threshold.
    void SendException(const QString& Msg, const std::exception& E);
    void SendException(const std::exception& E);

    // INFO lines "->Msg" and "<-Msg".
    void EnterMethod(const QString& Msg, TLogNiveau NiveauLog = logReduit);
    void ExitMethod(const QString& Msg, TLogNiveau NiveauLog = logReduit);

    // Accepted and ignored.
    void SendInit(const QString& Msg);

    // Writes one value by its kind: numbers and Booleans (1 or 0) as values,
    // texts between double quotes, floats with two decimals, objects field by
    // field, arrays element by element (" [i] " after the name), an empty
    // array or a null object as " Not defined", other kinds as "{Kind}".
    void SendValue(const QString& Msg, const TLogValue& va, TLogNiveau NiveauLog = logReduit);
    // Writes every field of Obj under Indent + field name; Booleans and
    // enumerations by name between double quotes. Nested objects are written
    // with the same ".." prefix, down to a depth of MaxObjectDepth.
    void WriteObject(const QString& Indent, const void* Obj, const TClassDescriptor& Class,
                     TLogNiveau NiveauLog = logReduit);
    template <field_detail::Described T>
    void WriteObject(const QString& Indent, const T* Obj, TLogNiveau NiveauLog = logReduit)
    {
        WriteObject(Indent, static_cast<const void*>(Obj), T::ClassInfo(), NiveauLog);
    }

    static constexpr int MaxObjectDepth = 8;

    // Waits until every line queued so far is in its file (negative: no limit).
    bool Flush(int ATimeoutMs = -1);
    // Full path of the file number AFileNumber (0 = current) for tag ATag.
    QString FileName(int AFileNumber, const QString& ATag = QString()) const;

private:
    bool Dropped(TLogNiveau NiveauLog) const { return quint8(NiveauLog) > FNiveauDeLog.load(std::memory_order_relaxed); }
    void Live(const QString& ALine);
    void FileLine(TLogType AType, const QString& AMessage, const QString& ATag);
    // Live(ALine), then FileLine(...): one queued item when both go to the appender.
    void LiveAndFileLine(const QString& ALine, TLogType AType, const QString& AMessage, const QString& ATag);
    TLogItem MakeItem(TLogType AType, const QString& AMessage, const QString& ATag) const;
    void SendText(const QString& Msg, const QString& Value, TLogNiveau NiveauLog);
    void SendObject(const QString& Msg, const void* Obj, const TClassDescriptor* Class, TLogNiveau NiveauLog, int ADepth);
    void SendValueAt(const QString& Msg, const TLogValue& va, TLogNiveau NiveauLog, int ADepth);
    void WriteObjectAt(const QString& Indent, const void* Obj, const TClassDescriptor& Class, TLogNiveau NiveauLog,
                       int ADepth);

    TZandrelLoggerSettings FSettings;
    std::atomic<quint8> FNiveauDeLog{logNormal};
    std::unique_ptr<TLogFileAppender> FLog;   // the log writer over the file appender
    std::recursive_mutex Protection;          // keeps each operation's lines together in both sinks
};

// The program's logger, made on first use; it stays until the process ends
// (what is queued is written out at exit), so any thread may log at any time.
TZandrelLogger* ZandrelLog();
