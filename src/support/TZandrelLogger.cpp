/*
 * Writes a program's diagnostic log: each message becomes a live line and a file line, unless
 * Dropped rejects its level. The constructor reads a threshold from a -log switch and starts a
 * TLogFileAppender. The appender takes queued items and writes them on its own thread. Live lines
 * go to a LiveStream callback if one is set, else through the appender, else straight to standard
 * error. TLogValue and the class and field descriptors let objects, arrays and scalars be walked
 * field by field, with nested objects cut off at MaxObjectDepth. ZandrelLog makes one shared
 * instance and flushes it at process exit; a recursive mutex serialises writers.
 */
#include "TZandrelLogger.h"
#include "TexteBorne.h"

#include "DataPath.h"
#include "Exception.h"
#include "TLogFileAppender.h"
#include "TVersion.h"

#include <QFile>
#include <QFileInfo>
#include <QStringBuilder>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Indexed by a TTypeKind ordinal, so its order must match that enumeration; KindText and the
// default case of SendValueAt rely on there being 23 entries.
const char* const TypeKindStr[23] = {
    "Unknown", "Integer", "Char", "Enumeration", "Float", "String", "Set", "Class", "Method", "WChar", "LString",
    "WString", "Variant", "Array", "Record", "Interface", "Int64", "DynArray", "UString", "ClassRef", "Pointer",
    "Procedure", "MRecord",
};

namespace {

// Functions rather than static strings: the logger may be used before and
// after this unit's static objects live.
QString KDashes35() { return QStringLiteral("-----------------------------------"); }
// The leading space stays in the value, so a message line reads "[Message] name =  Not defined".
QString KNotDefined() { return QStringLiteral(" Not defined"); }
QString KUnknownException() { return QStringLiteral("unknown exception"); }

// A Boolean value as written: 1 or 0.
QString BoolText(bool AValue) { return AValue ? QStringLiteral("1") : QStringLiteral("0"); }

// A value kind as written: its name between braces, such as {Record}.
QString KindText(TTypeKind AKind)
{
    // For tkRecord, ordinal 14, this gives "{Record}"; AKind must be below 23 or the table is read
    // out of range.
    return QLatin1Char('{') + QLatin1String(TypeKindStr[AKind]) + QLatin1Char('}');
}

qint64 CurrentThreadId()
{
    // Computed once per thread on its first call: the Linux kernel thread id, not a pthread
    // handle.
    static thread_local const qint64 tid = ::gettid();
    return tid;
}

// Format "%f": two decimals, in the process's number format.
QString FloatText(double AValue)
{
    // 512 bytes fits "%.2f" of any finite double, whose integer part has at most 309 digits.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.2f", AValue);
    // For example 3.14159 gives "3.14".
    return QString::fromLocal8Bit(buf);
}

// The value as a fixed-point amount with four decimals (half to even), as far
// as such an amount can hold it.
double CurrencyRound(double AValue)
{
    // 922337203685477 is the largest signed 64-bit integer divided by 10000; at or beyond it, and
    // for NaN or infinity, the value is returned unrounded.
    if (!std::isfinite(AValue) || std::fabs(AValue) >= 922337203685477.0)
        return AValue;
    // nearbyint follows the current rounding mode, round-half-to-even by default; 1.23456 scales
    // to 12345.6, rounds to 12346 and gives 1.2346.
    return std::nearbyint(AValue * 10000.0) / 10000.0;
}

// A date and time as a day count from 1899-12-30 with the time of day as the
// fraction (negative days keep a positive fraction).
double DayCount(const QDateTime& AValue)
{
    // An invalid date-time is written as 0, the same as midnight of 1899-12-30.
    if (!AValue.isValid())
        return 0;
    const double days = double(QDate(1899, 12, 30).daysTo(AValue.date()));
    const double fraction = AValue.time().msecsSinceStartOfDay() / 86400000.0;
    // 1900-01-01 12:00 gives 2 + 0.5 = 2.5; 1899-12-29 06:00 gives -1 - 0.25 = -1.25.
    return days < 0 ? days - fraction : days + fraction;
}

QString EnumName(const QStringList& ANames, int AOrdinal)
{
    // An ordinal with no name is written as its number: ordinal 7 with three names gives "7".
    if (AOrdinal >= 0 && AOrdinal < ANames.size())
        return ANames.at(AOrdinal);
    return QString::number(AOrdinal);
}

// Object and Array have no scalar form and fall through to a default-constructed TLogValue.
TLogValue ScalarValue(TFieldKind AKind, const QVariant& AValue)
{
    switch (AKind) {
    case TFieldKind::Integer: return TLogValue::Integer(AValue.toLongLong());
    case TFieldKind::Int64: return TLogValue::Int64(AValue.toLongLong());
    case TFieldKind::Float: return TLogValue::Float(AValue.toDouble());
    case TFieldKind::Boolean: return TLogValue::Boolean(AValue.toBool());
    case TFieldKind::Enumeration: return TLogValue::Enumeration(AValue.toInt());
    case TFieldKind::Text: return TLogValue::Text(AValue.toString());
    case TFieldKind::DateTime: return TLogValue::Float(DayCount(AValue.toDateTime()));
    case TFieldKind::Object:
    case TFieldKind::Array: break;
    }
    return TLogValue();
}

TLogValue ArrayValue(const TFieldDescriptor& AField, const void* AObj)
{
    std::vector<TLogValue> items;
    // A field without a Count callback is treated as an empty array, which SendValueAt writes as
    // not defined.
    const int count = AField.Count ? AField.Count(AObj) : 0;
    // A null element class makes each object element print as not defined.
    const TClassDescriptor* elementClass = AField.ElementClass ? AField.ElementClass() : nullptr;
    for (int i = 0; i < count; ++i) {
        // Any element kind other than Object goes through ScalarValue, so nested arrays come out
        // as default values.
        if (AField.ElementKind == TFieldKind::Object)
            items.push_back(TLogValue::Object(AField.GetItemObject(AObj, i), elementClass));
        else
            items.push_back(ScalarValue(AField.ElementKind, AField.GetItem(AObj, i)));
    }
    return TLogValue::Array(std::move(items));
}

QStringList ProcessArguments()
{
    QFile f(QStringLiteral("/proc/self/cmdline"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // cmdline ends each argument with NUL, so "prog\0-log\05\0" splits into "prog", "-log", "5"
    // and a trailing empty part, and the loop keeps "-log" and "5".
    const QList<QByteArray> parts = f.readAll().split('\0');
    QStringList args;
    // The last part is what follows the final NUL; the first is the program.
    for (qsizetype i = 1; i + 1 < parts.size(); ++i)
        args << QString::fromLocal8Bit(parts.at(i));
    return args;
}

// Set once by ZandrelLog and read only by FlushAtExit.
TZandrelLogger* GLogger = nullptr;

void FlushAtExit()
{
    // Waits at most 5000 ms for queued items to be written; the result is ignored.
    if (GLogger)
        GLogger->Flush(5000);
}

} // namespace

// ---------------------------------------------------------------- TLogValue

TLogValue TLogValue::Integer(qint64 AValue)
{
    // Integer and Int64 share FInteger and differ only in the kind recorded.
    TLogValue v;
    v.FKind = tkInteger;
    v.FInteger = AValue;
    return v;
}

TLogValue TLogValue::Int64(qint64 AValue)
{
    TLogValue v;
    v.FKind = tkInt64;
    v.FInteger = AValue;
    return v;
}

// Stored as an enumeration with FIsBoolean set, so SendValueAt writes it through the bool overload
// as 1 or 0.
TLogValue TLogValue::Boolean(bool AValue)
{
    TLogValue v;
    v.FKind = tkEnumeration;
    v.FIsBoolean = true;
    v.FInteger = AValue ? 1 : 0;
    return v;
}

TLogValue TLogValue::Enumeration(int AOrdinal)
{
    TLogValue v;
    v.FKind = tkEnumeration;
    v.FInteger = AOrdinal;
    return v;
}

TLogValue TLogValue::Float(double AValue)
{
    TLogValue v;
    v.FKind = tkFloat;
    v.FFloat = AValue;
    return v;
}

TLogValue TLogValue::Text(const QString& AValue, TTypeKind AKind)
{
    TLogValue v;
    v.FKind = AKind;
    v.FText = AValue;
    return v;
}

TLogValue TLogValue::Object(const void* AObj, const TClassDescriptor* AClass)
{
    TLogValue v;
    v.FKind = tkClass;
    v.FObj = AObj;
    v.FClass = AClass;
    return v;
}

// Shares tkClass with objects; SendValueAt tests FError first, so an error value never reaches the
// object path.
TLogValue TLogValue::Error(const std::exception* AError)
{
    TLogValue v;
    v.FKind = tkClass;
    v.FError = AError;
    return v;
}

TLogValue TLogValue::Array(std::vector<TLogValue> AItems)
{
    TLogValue v;
    // Items are taken by value and moved in, so the caller's vector is not copied twice.
    v.FKind = tkDynArray;
    v.FItems = std::move(AItems);
    return v;
}

// Carries no payload; SendValueAt writes its kind name in braces, or nothing for tkUnknown.
TLogValue TLogValue::OfKind(TTypeKind AKind)
{
    TLogValue v;
    v.FKind = AKind;
    return v;
}

// ---------------------------------------------------------------- settings

TZandrelLoggerSettings TZandrelLoggerSettings::FromProcess(const QString& ALogFileName)
{
    TZandrelLoggerSettings s;
    s.LogFileName = ALogFileName;
    // Excludes the program name, so ThresholdFromArguments sees only real switches.
    s.Arguments = ProcessArguments();
    s.ExecutableFileName = ::ExecutableFileName();
    // The appender's folder is derived from the executable's path, not from the working directory.
    s.Folder = DataPathOf(s.ExecutableFileName);
    return s;
}

// ---------------------------------------------------------------- logger

TZandrelLogger::TZandrelLogger(const QString& LogFileName)
    : TZandrelLogger(TZandrelLoggerSettings::FromProcess(LogFileName))
{
}

// The one-argument constructor reaches here through FromProcess; this constructor can also take
// settings built by hand, such as a LiveStream or Clock.
TZandrelLogger::TZandrelLogger(TZandrelLoggerSettings ASettings)
    : FSettings(std::move(ASettings))
{
    SetNiveauDeLog(logNormal);
    // A -log switch replaces the default; without one, ThresholdFromArguments returns logNormal
    // again.
    SetNiveauDeLog(ThresholdFromArguments(FSettings.Arguments));
    // If the appender cannot be built, FLog stays null: live lines then go to standard error and
    // file lines are dropped.
    try {
        TLogFileAppenderSettings a;
        a.Folder = FSettings.Folder;
        a.BaseName = QFileInfo(FSettings.ExecutableFileName).completeBaseName();
        a.LogName = FSettings.LogFileName;
        a.MaxBackups = FSettings.MaxBackups;
        a.MaxFileSize = FSettings.MaxFileSize;
        a.QueueCapacity = FSettings.QueueCapacity;
        a.EnqueueTimeoutMs = FSettings.EnqueueTimeoutMs;
        FLog = std::make_unique<TLogFileAppender>(std::move(a));

        const QString dashes = QStringLiteral("----------------------");
        // The banner goes through Send, so it is subject to the threshold just set.
        Send(QString(), logReduit);
        Send(dashes, logReduit);
        Send(QStringLiteral("///////DEMARRAGE\\\\\\\\\\\\"), logReduit);
        Send(QLatin1String("### ") + QFileInfo(FSettings.ExecutableFileName).fileName() + QLatin1Char(' ')
                 + TVersion::GetVersion(FSettings.ExecutableFileName) + QLatin1String(" ###"),
             logReduit);
        Send(dashes, logReduit);
        Send(QString(), logReduit);
    } catch (const std::exception& E) {
        // Reached with FLog possibly null, in which case the message reaches only the live output.
        Send(ExceptionMessage(E), logReduit);
    } catch (...) {
        Send(KUnknownException(), logReduit);
    }
}

TZandrelLogger::~TZandrelLogger() = default;

// Accepts "-log 3", "/log 3", "-LOG:3" and "/log:3"; the first matching switch decides, and a
// missing or non-numeric value gives logNormal.
TLogNiveau TZandrelLogger::ThresholdFromArguments(const QStringList& AArguments)
{
    const QString name = QStringLiteral("log");
    for (qsizetype i = 0; i < AArguments.size(); ++i) {
        const QString& arg = AArguments.at(i);
        // A switch needs a leading '-' or '/' and at least one more character.
        if (arg.size() < 2 || (arg.at(0) != QLatin1Char('-') && arg.at(0) != QLatin1Char('/')))
            continue;
        const QString body = arg.mid(1);
        QString value;
        if (body.compare(name, Qt::CaseInsensitive) == 0) {
            // A "-log" in last place has no value and so gives logNormal.
            if (i + 1 < AArguments.size())
                value = AArguments.at(i + 1);
        } else if (body.size() > name.size() && body.at(name.size()) == QLatin1Char(':')
                   && body.left(name.size()).compare(name, Qt::CaseInsensitive) == 0) {
            value = body.mid(name.size() + 1);
        } else {
            continue;
        }
        bool ok = false;
        const int number = value.toInt(&ok);
        if (value.isEmpty() || !ok)
            return logNormal;
        // "-log:2" gives TLogNiveau(2).
        return TLogNiveau(quint8(number));
    }
    return logNormal;
}

void TZandrelLogger::Live(const QString& ALine)
{
    // A LiveStream callback takes over entirely; the appender and standard error then get no live
    // lines.
    if (FSettings.LiveStream) {
        FSettings.LiveStream(ALine);
        return;
    }
    if (FLog) {
        // Standard error is written by the appender's thread, in call order.
        TLogItem item;
        item.ToFile = false;
        item.ToLive = true;
        item.LiveText = ALine;
        FLog->Enqueue(std::move(item));
        return;
    }
    const QByteArray bytes = ALine.toLocal8Bit() + '\n';
    // Only reached when there is no appender, so the line is written synchronously on the caller's
    // thread.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

void TZandrelLogger::LiveAndFileLine(const QString& ALine, TLogType AType, const QString& AMessage,
                                     const QString& ATag)
{
    // Without a shared queue, the live and file parts are written by two separate calls.
    if (FSettings.LiveStream || !FLog) {
        Live(ALine);
        FileLine(AType, AMessage, ATag);
        return;
    }
    // One queued item carries both: the writer sends the live text first.
    TLogItem item = MakeItem(AType, AMessage, ATag);
    item.ToLive = true;
    item.LiveText = ALine;
    FLog->Enqueue(std::move(item));
}

TLogItem TZandrelLogger::MakeItem(TLogType AType, const QString& AMessage, const QString& ATag) const
{
    TLogItem item;
    // Only the instant is taken here; the writer thread turns it into local time.
    item.TimeStamp = FSettings.Clock ? FSettings.Clock().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    // Taken on the calling thread; the writer thread could not know it.
    item.ThreadId = CurrentThreadId();
    item.Type = AType;
    item.Message = AMessage;
    item.Tag = ATag;
    return item;
}

void TZandrelLogger::FileLine(TLogType AType, const QString& AMessage, const QString& ATag)
{
    // Without an appender, file lines are silently discarded.
    if (!FLog)
        return;
    FLog->Enqueue(MakeItem(AType, AMessage, ATag));
}

void TZandrelLogger::SendText(const QString& Msg, const QString& Value, TLogNiveau NiveauLog)
{
    // Checked before locking, so a filtered message costs no lock.
    if (Dropped(NiveauLog))
        return;
    // Holding the lock while enqueuing keeps the items of one logical message together with
    // respect to other threads.
    std::lock_guard<std::recursive_mutex> lock(Protection);
    try {
        // Msg "count" with Value "3" gives the live line "[Message] count = 3" and the Debug file
        // message "count=3".
        if (Value.isEmpty())
            LiveAndFileLine(QString(QLatin1String("[Message] ") % Msg), TLogType::Debug, Msg, QString());
        else
            LiveAndFileLine(QString(QLatin1String("[Message] ") % Msg % QLatin1String(" = ") % Value), TLogType::Debug,
                            QString(Msg % QLatin1Char('=') % Value), QString());
    } catch (...) {
        // A failing sink loses the message; the caller goes on.
    }
}

void TZandrelLogger::Send(const QString& Msg, TLogNiveau NiveauLog) { SendText(Msg, QString(), NiveauLog); }

void TZandrelLogger::Send(const QString& Msg, const QString& Value, TLogNiveau NiveauLog)
{
    SendText(Msg, Value, NiveauLog);
}

void TZandrelLogger::Send(const QString& Msg, const char* Value, TLogNiveau NiveauLog)
{
    SendText(Msg, QString::fromUtf8(Value), NiveauLog);
}

void TZandrelLogger::Send(const QString& Msg, bool Value, TLogNiveau NiveauLog)
{
    SendText(Msg, BoolText(Value), NiveauLog);
}

void TZandrelLogger::Send(const QString& Msg, double Value, TLogNiveau NiveauLog)
{
    // Checked here too so a filtered message is never formatted; SendText checks again.
    if (Dropped(NiveauLog))
        return;
    SendText(Msg, FloatText(Value), NiveauLog);
}

void TZandrelLogger::Send(const QString& Msg, const void* Obj, const TClassDescriptor& Class, TLogNiveau NiveauLog)
{
    // Starts at depth 0; each nested object adds one until MaxObjectDepth.
    SendObject(Msg, Obj, &Class, NiveauLog, 0);
}

void TZandrelLogger::Send(const QString& Msg, const std::exception& E, TLogNiveau NiveauLog)
{
    if (Dropped(NiveauLog))
        return;
    // Once past the filter, the exception is written at logReduit whatever level was asked for.
    SendException(Msg, E);
}

void TZandrelLogger::SendObject(const QString& Msg, const void* Obj, const TClassDescriptor* Class,
                                TLogNiveau NiveauLog, int ADepth)
{
    if (Dropped(NiveauLog))
        return;
    std::lock_guard<std::recursive_mutex> lock(Protection);
    // A header line with a dashes value comes first, then each field prefixed with "..".
    SendText(Msg, KDashes35(), NiveauLog);
    if (Obj && Class)
        WriteObjectAt(QStringLiteral(".."), Obj, *Class, NiveauLog, ADepth + 1);
}

void TZandrelLogger::SendWarning(const QString& Msg, TLogNiveau NiveauLog) { SendWarning(Msg, QString(), NiveauLog); }

void TZandrelLogger::SendWarning(const QString& Msg, const QString& Value, TLogNiveau NiveauLog)
{
    if (Dropped(NiveauLog))
        return;
    // The live line is sent before the lock is taken, as its own call and apart from the file
    // line; with an empty Value it ends in a space.
    Live(QString(QLatin1String("[Warning] ") % Msg % QLatin1Char(' ') % Value));
    std::lock_guard<std::recursive_mutex> lock(Protection);
    FileLine(TLogType::Warning, Value.isEmpty() ? Msg : Msg + QLatin1Char('=') + Value, QString());
}

void TZandrelLogger::SendWarning(const QString& Msg, const char* Value, TLogNiveau NiveauLog)
{
    SendWarning(Msg, QString::fromUtf8(Value), NiveauLog);
}

void TZandrelLogger::SendWarning(const QString& Msg, int Value, TLogNiveau NiveauLog)
{
    SendWarning(Msg, QString::number(Value), NiveauLog);
}

void TZandrelLogger::SendWarning(const QString& Msg, bool Value, TLogNiveau NiveauLog)
{
    SendWarning(Msg, BoolText(Value), NiveauLog);
}

void TZandrelLogger::SendError(const QString& Msg, TLogNiveau NiveauLog) { SendError(Msg, QString(), NiveauLog); }

void TZandrelLogger::SendError(const QString& Msg, const QString& Value, TLogNiveau NiveauLog)
{
    if (Dropped(NiveauLog))
        return;
    std::lock_guard<std::recursive_mutex> lock(Protection);
    // The value goes into the file item's Tag while its message holds only Msg: ("open", "x.txt")
    // gives the live line "[Error] open x.txt".
    LiveAndFileLine(QString(QLatin1String("[Error] ") % Msg % QLatin1Char(' ') % Value), TLogType::Error, Msg, Value);
}

void TZandrelLogger::SendError(const QString& Msg, const char* Value, TLogNiveau NiveauLog)
{
    SendError(Msg, QString::fromUtf8(Value), NiveauLog);
}

void TZandrelLogger::SendError(const QString& Msg, int Value, TLogNiveau NiveauLog)
{
    SendError(Msg, QString::number(Value), NiveauLog);
}

void TZandrelLogger::SendError(const QString& Msg, const void* Obj, const TClassDescriptor& Class,
                               TLogNiveau NiveauLog)
{
    if (Dropped(NiveauLog))
        return;
    std::lock_guard<std::recursive_mutex> lock(Protection);
    // The error line is written first, then the object's fields at depth 1.
    SendError(Msg, NiveauLog);
    if (Obj)
        WriteObjectAt(QStringLiteral(".."), Obj, Class, NiveauLog, 1);
}

// An exception's text may carry a server's answer of any length: the log
// keeps its beginning and its length.
void TZandrelLogger::SendException(const QString& Msg, const std::exception& E)
{
    // The whole text is passed through TexteJournal and written at logReduit.
    SendError(Msg + QLatin1Char(' ') + TexteJournal(ExceptionMessage(E)), logReduit);
}

void TZandrelLogger::SendException(const std::exception& E) { SendError(TexteJournal(ExceptionMessage(E)), logReduit); }

void TZandrelLogger::EnterMethod(const QString& Msg, TLogNiveau NiveauLog)
{
    if (Dropped(NiveauLog))
        return;
    std::lock_guard<std::recursive_mutex> lock(Protection);
    // In the file, entries are marked "->" and exits "<-", with Info type.
    LiveAndFileLine(QString(QLatin1String("[EnterMethod] ") % Msg), TLogType::Info, QString(QLatin1String("->") % Msg),
                    QString());
}

void TZandrelLogger::ExitMethod(const QString& Msg, TLogNiveau NiveauLog)
{
    if (Dropped(NiveauLog))
        return;
    std::lock_guard<std::recursive_mutex> lock(Protection);
    LiveAndFileLine(QString(QLatin1String("[ExitMethod] ") % Msg), TLogType::Info, QString(QLatin1String("<-") % Msg),
                    QString());
}

// Takes a message but writes nothing.
void TZandrelLogger::SendInit(const QString& Msg) { Q_UNUSED(Msg); }

void TZandrelLogger::SendValue(const QString& Msg, const TLogValue& va, TLogNiveau NiveauLog)
{
    SendValueAt(Msg, va, NiveauLog, 0);
}

void TZandrelLogger::SendValueAt(const QString& Msg, const TLogValue& va, TLogNiveau NiveauLog, int ADepth)
{
    if (Dropped(NiveauLog))
        return;
    std::lock_guard<std::recursive_mutex> lock(Protection);
    // Each kind is turned into text and handed to a Send overload, which does its own level check
    // and locking.
    switch (va.FKind) {
    case tkUnknown:
        return;
    case tkInteger:
    case tkEnumeration:
    case tkInt64:
        // Only values made by TLogValue::Boolean have the flag, so plain enumerations print their
        // ordinal.
        if (va.FIsBoolean)
            Send(Msg, va.FInteger != 0, NiveauLog);
        else
            Send(Msg, QString::number(va.FInteger), NiveauLog);
        return;
    case tkChar:
    case tkString:
    case tkWChar:
    case tkLString:
    case tkWString:
    case tkUString:
        // Text values are quoted, so an empty string shows as "" rather than nothing.
        Send(Msg, QLatin1Char('"') + va.FText + QLatin1Char('"'), NiveauLog);
        return;
    case tkFloat:
        // Rounded to four decimals, then shown with two: 2.71828 becomes 2.7183 and then "2.72".
        Send(Msg, FloatText(CurrencyRound(va.FFloat)), NiveauLog);
        return;
    case tkClass:
        if (va.FError)
            SendException(Msg, *va.FError);
        else if (!va.FObj || !va.FClass)
            Send(Msg, KNotDefined(), NiveauLog);
        else if (ADepth >= MaxObjectDepth)
            Send(Msg, KindText(tkClass), NiveauLog);
        else
            SendObject(Msg, va.FObj, va.FClass, NiveauLog, ADepth);
        return;
    case tkDynArray:
        // An empty array prints as not defined, like a null object.
        if (va.FItems.empty()) {
            Send(Msg, KNotDefined(), NiveauLog);
            return;
        }
        // Elements keep the array's depth and are labelled by index, such as "list [1] ".
        for (size_t i = 0; i < va.FItems.size(); ++i)
            SendValueAt(Msg + QStringLiteral(" [%1] ").arg(i), va.FItems[i], NiveauLog, ADepth);
        return;
    default:
        // Other known kinds print their name in braces; an out-of-range kind writes nothing.
        if (quint8(va.FKind) < 23)
            Send(Msg, KindText(va.FKind), NiveauLog);
        return;
    }
}

void TZandrelLogger::WriteObject(const QString& Indent, const void* Obj, const TClassDescriptor& Class,
                                 TLogNiveau NiveauLog)
{
    WriteObjectAt(Indent, Obj, Class, NiveauLog, 1);
}

void TZandrelLogger::WriteObjectAt(const QString& Indent, const void* Obj, const TClassDescriptor& Class,
                                   TLogNiveau NiveauLog, int ADepth)
{
    if (!Obj)
        return;
    std::lock_guard<std::recursive_mutex> lock(Protection);
    // The recursive mutex lets the nested Send calls below take the same lock again on this
    // thread.
    for (const TFieldDescriptor& f : Class.Fields) {
        const QString name = Indent + f.Name;
        // Each field has its own try, so a getter that throws loses only that field and the rest
        // are still written.
        try {
            switch (f.Kind) {
            case TFieldKind::Object: {
                const void* child = f.GetObject ? f.GetObject(Obj) : nullptr;
                // Depth is passed unchanged; SendObject adds one, and a nested object's fields
                // start again with the ".." prefix.
                SendValueAt(name, TLogValue::Object(child, f.ElementClass ? f.ElementClass() : nullptr), NiveauLog,
                            ADepth);
                break;
            }
            case TFieldKind::Array:
                SendValueAt(name, ArrayValue(f, Obj), NiveauLog, ADepth);
                break;
            default: {
                const QVariant v = f.Get ? f.Get(Obj) : QVariant();
                // An invalid QVariant from a missing getter also lands here.
                if (!v.isValid())   // an empty optional
                    SendText(name, KNotDefined(), NiveauLog);
                else if (f.Kind == TFieldKind::Boolean)
                    SendValueAt(name, TLogValue::Text(v.toBool() ? QStringLiteral("True") : QStringLiteral("False")),
                                NiveauLog, ADepth);
                else if (f.Kind == TFieldKind::Enumeration)
                    SendValueAt(name, TLogValue::Text(EnumName(f.EnumNames, v.toInt())), NiveauLog, ADepth);
                else
                    SendValueAt(name, ScalarValue(f.Kind, v), NiveauLog, ADepth);
                break;
            }
            }
        } catch (const std::exception& E) {
            // Reported under the bare field name at logReduit.
            SendException(f.Name, E);
        } catch (...) {
            SendError(f.Name + QLatin1Char(' ') + KUnknownException(), logReduit);
        }
    }
}

// With no appender there is nothing pending, so it reports success.
bool TZandrelLogger::Flush(int ATimeoutMs) { return FLog ? FLog->Flush(ATimeoutMs) : true; }

QString TZandrelLogger::FileName(int AFileNumber, const QString& ATag) const
{
    if (FLog)
        return FLog->FileName(AFileNumber, ATag);
    // Without an appender there is no log file, so no name.
    return QString();
}

TZandrelLogger* ZandrelLog()
{
    // A function-local static is initialised once even when threads race on the first call.
    static TZandrelLogger* const instance = [] {
        // Allocated and never deleted, so the logger still works while other static objects are
        // being destroyed.
        GLogger = new TZandrelLogger();
        // Registered after GLogger is set, so the exit flush always finds the instance.
        std::atexit(FlushAtExit);
        return GLogger;
    }();
    return instance;
}
