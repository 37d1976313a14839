/*
 * Exercises the logger and its file appender with GoogleTest. Each fixture test builds settings
 * that point at a temporary folder and collect live-stream lines in memory. It then sends
 * messages, flushes the write queue and reads the files back. Lines are compared after the time
 * stamp and thread id are cut off, and the six banner lines written at construction are skipped.
 * Small reflected classes supply plain, nested, cyclic and failing fields for object dumps, and a
 * standard-error pipe either captures the default live stream or blocks it.
 */
#include "TZandrelLogger.h"
#include "TLogFileAppender.h"
#include "Exception.h"
#include "TVersion.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {
// Its names are registered just below, so object dumps write this enum by name rather than by
// number.
enum class TCouleur { cRouge, cVert };
}
// The list follows the enumerators' order: the object dump test expects cVert written for
// TCouleur::cVert and cRouge for TCouleur::cRouge.
template <> struct TEnumNames<TCouleur> {
    static QStringList Names() { return {"cRouge", "cVert"}; }
};

namespace {

// Number of lines the logger writes on construction, in the file and on the live stream alike;
// tests skip exactly this many before comparing.
const int KBannerLines = 6;

// One-int class used as TFiche's owned child and as the element type of its object vector.
class TEnfant {
public:
    int Fn = 0;
    // The descriptor is a function-local static, so it is built once and the returned reference
    // stays valid for the whole run.
    static const TClassDescriptor& ClassInfo()
    {
        static const TClassDescriptor d = TClassDescriptor::Make<TEnfant>("TEnfant", {Field("Fn", &TEnfant::Fn)});
        return d;
    }
};

// Holds one field of each kind the dump handles: bool, enum, int, string, optional, owned pointer,
// vector of ints and vector of objects. Its defaults fix the expected dump lines, and its eight
// fields fix the line count in the threshold test.
class TFiche {
public:
    bool Factif = true;
    TCouleur Fcouleur = TCouleur::cVert;
    int Fn = 7;
    QString Fnom = "abc";
    std::optional<int> Fopt;
    std::unique_ptr<TEnfant> Fenfant;
    std::vector<int> Fvals;
    std::vector<TEnfant> Fenfants;
    static const TClassDescriptor& ClassInfo()
    {
        // The order of this list is the order in which the dump writes the fields.
        static const TClassDescriptor d = TClassDescriptor::Make<TFiche>("TFiche", {
            Field("Factif", &TFiche::Factif), Field("Fcouleur", &TFiche::Fcouleur), Field("Fn", &TFiche::Fn),
            Field("Fnom", &TFiche::Fnom), Field("Fopt", &TFiche::Fopt), Field("Fenfant", &TFiche::Fenfant),
            Field("Fvals", &TFiche::Fvals), Field("Fenfants", &TFiche::Fenfants)});
        return d;
    }
};

// A class whose only field leads back to the object itself.
class TBoucle {
public:
    static const TClassDescriptor& ClassInfo()
    {
        // Built by hand inside an immediately invoked lambda, because this field's reader hands
        // back the object itself, which the Field helper does not express.
        static const TClassDescriptor d = [] {
            TFieldDescriptor f;
            f.Name = "Fself";
            f.Kind = TFieldKind::Object;
            // The element class is fetched lazily, so ClassInfo is not entered again while its own
            // static is still being initialized.
            f.ElementClass = [] { return &TBoucle::ClassInfo(); };
            // Each level reads the same object again, so the dump only ends when it reaches
            // MaxObjectDepth.
            f.GetObject = [](const void* o) { return o; };
            return TClassDescriptor::Make<TBoucle>("TBoucle", {f});
        }();
        return d;
    }
};

// A class with a field whose reading fails, between two good ones.
class TDefaut {
public:
    int Favant = 1;
    int Fapres = 2;
    static const TClassDescriptor& ClassInfo()
    {
        // Fbad's reader always throws and it has no writer. The cycle test expects an error line
        // for it, with Favant before it and Fapres after it still written.
        static const TClassDescriptor d = TClassDescriptor::Make<TDefaut>("TDefaut", {
            Field("Favant", &TDefaut::Favant),
            FieldAccessor<TDefaut, int>("Fbad", [](const TDefaut&) -> int { throw Exception("unreadable"); }, nullptr),
            Field("Fapres", &TDefaut::Fapres)});
        return d;
    }
};

// Standard error sent to a pipe for the life of the object; the test reads
// what was written. Filled: the pipe is full from the start and nobody reads
// it until Release.
class TStderrPipe {
public:
    // Buffered stderr output is flushed first so that it goes to the old destination. Both pipe
    // ends start non-blocking: filling stops when write fails on a full pipe, and Drain stops when
    // the pipe is empty. If pipe2 fails, FRead stays -1 and Ok() reports false.
    explicit TStderrPipe(bool AFilled = false)
    {
        std::fflush(stderr);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        FRead = fds[0];
        if (AFilled) {
            const QByteArray block(4096, 'x');
            // Writes whole blocks until the pipe refuses more, which leaves no room for the
            // logger's writes.
            while (::write(fds[1], block.constData(), size_t(block.size())) > 0) {
            }
        }
        // The program's standard error blocks: only the filling did not.
        ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) & ~O_NONBLOCK);
        // The original stderr is kept so Restore can put it back. Ok needs both the dup and the
        // dup2 to succeed. Once the write end is closed, the redirected stderr is its only holder.
        FSaved = ::dup(STDERR_FILENO);
        FOk = FSaved >= 0 && ::dup2(fds[1], STDERR_FILENO) >= 0;
        ::close(fds[1]);
    }
    // Stderr is restored before the read end is closed, so the process never writes into a pipe
    // that has no reader.
    ~TStderrPipe()
    {
        Restore();
        if (FRead >= 0)
            ::close(FRead);
    }
    // False when the pipe or the redirection failed; tests assert it before relying on captured
    // output.
    bool Ok() const { return FOk; }

    // Everything in the pipe now (without the filling's bytes).
    QByteArray Drain()
    {
        // Reads until read returns 0, or -1 on the empty non-blocking pipe, then removes every
        // whole 4096-byte block of x left by the filling.
        QByteArray all;
        char buf[65536];
        ssize_t n;
        while (FRead >= 0 && (n = ::read(FRead, buf, sizeof buf)) > 0)
            all.append(buf, n);
        all.replace(QByteArray(4096, 'x'), QByteArray());
        return all;
    }
    // Can be called more than once: FSaved is set to -1 after the first call, and the destructor
    // calls it again. The flush pushes pending output into the pipe before stderr is switched
    // back.
    void Restore()
    {
        if (FSaved < 0)
            return;
        std::fflush(stderr);
        ::dup2(FSaved, STDERR_FILENO);
        ::close(FSaved);
        FSaved = -1;
    }

private:
    // Read end of the pipe, or -1 when pipe2 failed.
    int FRead = -1;
    // Duplicate of the original stderr while redirected; -1 once restored or if dup failed.
    int FSaved = -1;
    bool FOk = false;
};

// Returns an empty list when the file cannot be opened. The final newline would add an empty last
// element, so that element is dropped.
QStringList ReadLines(const QString& AFileName)
{
    QFile f(AFileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The part of a line after the time stamp and thread id: "[KIND    ] text [tag]".
QString Tail(const QString& ALine)
{
    // The first "][" lies between the thread id and the kind, so the tail starts at the kind's
    // bracket. Example: "...  [TID 42      ][DEBUG   ] x []" gives "[DEBUG   ] x []". A line
    // without "][", such as a rotation marker, comes back whole.
    const qsizetype at = ALine.indexOf("][");
    return at < 0 ? ALine : ALine.mid(at + 1);
}

// FDir is deleted with the fixture. FLive is guarded by FLiveLock because the live stream may be
// called from other threads.
class LoggerTest : public ::testing::Test {
protected:
    QTemporaryDir FDir;
    std::mutex FLiveLock;
    QStringList FLive;

    // ASub gives each case its own folder, so one case never appends to another's files. "app.exe"
    // need not exist: it gives the base name "app" and an empty version.
    TZandrelLoggerSettings Settings(const QStringList& AArguments = {}, const QString& ASub = QString())
    {
        TZandrelLoggerSettings s;
        s.Arguments = AArguments;
        s.Folder = ASub.isEmpty() ? FDir.path() : FDir.filePath(ASub);
        s.ExecutableFileName = FDir.filePath("app.exe");
        // Captures this, so a logger built from these settings must not outlive the fixture.
        s.LiveStream = [this](const QString& line) {
            std::lock_guard<std::mutex> l(FLiveLock);
            FLive << line;
        };
        return s;
    }

    // Returns a copy taken under the lock, safe to inspect while loggers keep running.
    QStringList Live()
    {
        std::lock_guard<std::mutex> l(FLiveLock);
        return FLive;
    }

    // Lines of the current file (or of a tag's file) once everything queued is written.
    static QStringList Lines(TZandrelLogger& ALogger, const QString& ATag = QString(), int AFileNumber = 0)
    {
        // EXPECT rather than ASSERT, so a flush that does not finish in time is recorded and the
        // lines written so far are still returned.
        EXPECT_TRUE(ALogger.Flush(10000));
        return ReadLines(ALogger.FileName(AFileNumber, ATag));
    }

    // Tails of the lines written after the banner.
    static QStringList TailsAfterBanner(TZandrelLogger& ALogger, const QString& ATag = QString())
    {
        QStringList tails;
        const QStringList lines = Lines(ALogger, ATag);
        // Only the main file starts with the banner; tag files begin straight with their lines, so
        // nothing is skipped for a tag.
        for (qsizetype i = ATag.isEmpty() ? KBannerLines : 0; i < lines.size(); ++i)
            tails << Tail(lines.at(i));
        return tails;
    }
};

// Checks the whole line layout: time stamp with milliseconds after a colon, two spaces, the thread
// id padded to 8 characters, the kind padded to 8, then the text and the empty tag brackets.
TEST_F(LoggerTest, LineHasTheFixedLayoutWithTheCallersThreadId)
{
    TZandrelLogger logger(Settings());
    logger.Send("x", "y");
    const QStringList lines = Lines(logger);
    ASSERT_EQ(lines.size(), KBannerLines + 1);
    static const QRegularExpression layout(
        R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3}  \[TID (.{8})\]\[DEBUG   \] x=y \[\]$)");
    const auto m = layout.match(lines.last());
    ASSERT_TRUE(m.hasMatch()) << lines.last().toStdString();
    // The id is that of the thread that called Send, not of a writer thread. Example: id 4321 is
    // written as "4321    ".
    EXPECT_EQ(m.captured(1), QString::number(::gettid()).leftJustified(8, ' '));
    EXPECT_EQ(QFileInfo(logger.FileName(0)).fileName(), "app.00.log");
}

TEST_F(LoggerTest, BannerComesFirstWithTheExecutableNameAndAnEmptyVersion)
{
    TZandrelLogger logger(Settings());
    const QStringList lines = Lines(logger);
    QStringList tails;
    for (const QString& l : lines)
        tails << Tail(l);
    EXPECT_EQ(tails, QStringList({"[DEBUG   ]  []", "[DEBUG   ] ---------------------- []",
                                  "[DEBUG   ] ///////DEMARRAGE\\\\\\\\\\\\ []", "[DEBUG   ] ### app.exe  ### []",
                                  "[DEBUG   ] ---------------------- []", "[DEBUG   ]  []"}));
    // Live lines use a different form, "[Message] text"; index 2 is the third banner line.
    EXPECT_EQ(Live().at(2), "[Message] ///////DEMARRAGE\\\\\\\\\\\\");
}

TEST_F(LoggerTest, BannerNamesTheExecutableWithItsFileVersion)
{
    TZandrelLoggerSettings s = Settings();
    // Uses the test executable itself, which must carry a file version for this test; the ASSERT
    // stops the test when the version is empty.
    s.ExecutableFileName = QCoreApplication::applicationFilePath();
    const QString version = TVersion::GetVersion(s.ExecutableFileName);
    ASSERT_FALSE(version.isEmpty());
    TZandrelLogger logger(s);
    const QStringList lines = Lines(logger);
    ASSERT_GE(lines.size(), KBannerLines);
    // Index 3 is the name line. With a version there is one space before it; with an empty version
    // the two spaces seen in the banner test remain.
    EXPECT_EQ(Tail(lines.at(3)),
              "[DEBUG   ] ### " + QFileInfo(s.ExecutableFileName).fileName() + " " + version + " ### []");
}

TEST_F(LoggerTest, AnExistingFileIsAppendedTo)
{
    { TZandrelLogger first(Settings()); first.Send("premier"); }
    // The second logger appends: two banners, each followed by one message, make 2 × (6 + 1) = 14
    // lines. The first message sits at index 6.
    TZandrelLogger second(Settings());
    second.Send("second");
    const QStringList tails = [&] { QStringList t; for (const QString& l : Lines(second)) t << Tail(l); return t; }();
    ASSERT_EQ(tails.size(), 2 * (KBannerLines + 1));
    EXPECT_EQ(tails.at(KBannerLines), "[DEBUG   ] premier []");
    EXPECT_EQ(tails.last(), "[DEBUG   ] second []");
}

TEST_F(LoggerTest, EachOperationWritesItsKindTextAndLiveLine)
{
    // The expected decimals come from snprintf "%.2f" under the current C locale, so the decimal
    // separator matches. 2.5 gives "2.50", and 1.2346 gives the same two decimals as 1.23456.
    char twoDecimals[32];
    std::snprintf(twoDecimals, sizeof twoDecimals, "%.2f", 2.5);
    const QString f = QString::fromLocal8Bit(twoDecimals);
    std::snprintf(twoDecimals, sizeof twoDecimals, "%.2f", 1.2346);
    const QString rounded = QString::fromLocal8Bit(twoDecimals);

    // File holds the expected file tails after the banner; LiveLines holds the expected live lines
    // after the banner.
    struct Case {
        const char* Name;
        std::function<void(TZandrelLogger&)> Call;
        QStringList File;
        QStringList LiveLines;
    };
    // Differences to note: an empty value writes only the name; warning and error live lines end
    // with a space and have no "="; SendInit and an unknown value write nothing; an array writes
    // one indexed line per element, and an empty one writes " Not defined".
    const std::vector<Case> cases = {
        {"plain", [](TZandrelLogger& l) { l.Send("x"); }, {"[DEBUG   ] x []"}, {"[Message] x"}},
        {"empty value", [](TZandrelLogger& l) { l.Send("x", ""); }, {"[DEBUG   ] x []"}, {"[Message] x"}},
        {"text literals", [](TZandrelLogger& l) { l.Send("x", "y"); }, {"[DEBUG   ] x=y []"}, {"[Message] x = y"}},
        {"integer", [](TZandrelLogger& l) { l.Send("x", 42); }, {"[DEBUG   ] x=42 []"}, {"[Message] x = 42"}},
        {"int64", [](TZandrelLogger& l) { l.Send("x", qint64(-5000000000)); }, {"[DEBUG   ] x=-5000000000 []"},
         {"[Message] x = -5000000000"}},
        {"boolean", [](TZandrelLogger& l) { l.Send("x", true); }, {"[DEBUG   ] x=1 []"}, {"[Message] x = 1"}},
        {"double", [](TZandrelLogger& l) { l.Send("x", 2.5); }, {"[DEBUG   ] x=" + f + " []"},
         {"[Message] x = " + f}},
        {"warning", [](TZandrelLogger& l) { l.SendWarning("x"); }, {"[WARNING ] x []"}, {"[Warning] x "}},
        {"warning value", [](TZandrelLogger& l) { l.SendWarning("x", "y"); }, {"[WARNING ] x=y []"},
         {"[Warning] x y"}},
        {"warning integer", [](TZandrelLogger& l) { l.SendWarning("x", 3); }, {"[WARNING ] x=3 []"},
         {"[Warning] x 3"}},
        {"error", [](TZandrelLogger& l) { l.SendError("x"); }, {"[ERROR   ] x []"}, {"[Error] x "}},
        {"enter", [](TZandrelLogger& l) { l.EnterMethod("m"); }, {"[INFO    ] ->m []"}, {"[EnterMethod] m"}},
        {"exit", [](TZandrelLogger& l) { l.ExitMethod("m"); }, {"[INFO    ] <-m []"}, {"[ExitMethod] m"}},
        {"init", [](TZandrelLogger& l) { l.SendInit("m"); }, {}, {}},
        {"exception with context", [](TZandrelLogger& l) { l.SendException("refresh", Exception("boom")); },
         {"[ERROR   ] refresh boom []"}, {"[Error] refresh boom "}},
        {"foreign exception", [](TZandrelLogger& l) { l.SendException(std::runtime_error("boom")); },
         {"[ERROR   ] boom []"}, {"[Error] boom "}},
        {"exception as object", [](TZandrelLogger& l) { l.Send("x", std::runtime_error("boom")); },
         {"[ERROR   ] x boom []"}, {"[Error] x boom "}},
        {"value boolean", [](TZandrelLogger& l) { l.SendValue("v", TLogValue::Boolean(false)); },
         {"[DEBUG   ] v=0 []"}, {"[Message] v = 0"}},
        {"value text", [](TZandrelLogger& l) { l.SendValue("v", TLogValue::Text("t")); }, {"[DEBUG   ] v=\"t\" []"},
         {"[Message] v = \"t\""}},
        {"value float", [](TZandrelLogger& l) { l.SendValue("v", TLogValue::Float(1.23456)); },
         {"[DEBUG   ] v=" + rounded + " []"}, {"[Message] v = " + rounded}},
        {"value record", [](TZandrelLogger& l) { l.SendValue("v", TLogValue::OfKind(tkRecord)); },
         {"[DEBUG   ] v={Record} []"}, {"[Message] v = {Record}"}},
        {"value unknown", [](TZandrelLogger& l) { l.SendValue("v", TLogValue()); }, {}, {}},
        {"value empty array", [](TZandrelLogger& l) { l.SendValue("v", TLogValue::Array({})); },
         {"[DEBUG   ] v= Not defined []"}, {"[Message] v =  Not defined"}},
        {"value null object", [](TZandrelLogger& l) { l.SendValue("v", TLogValue::Object<TEnfant>(nullptr)); },
         {"[DEBUG   ] v= Not defined []"}, {"[Message] v =  Not defined"}},
        {"value array",
         [](TZandrelLogger& l) { l.SendValue("v", TLogValue::Array({TLogValue::Integer(4), TLogValue::Integer(5)})); },
         {"[DEBUG   ] v [0] =4 []", "[DEBUG   ] v [1] =5 []"}, {"[Message] v [0]  = 4", "[Message] v [1]  = 5"}},
    };
    // Each case gets a new subfolder through n, and FLive is cleared, so Live().mid(6) holds only
    // this case's lines.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            std::lock_guard<std::mutex> l(FLiveLock);
            FLive.clear();
        }
        TZandrelLogger logger(Settings({}, QString::number(n++)));
        c.Call(logger);
        EXPECT_EQ(TailsAfterBanner(logger), c.File);
        EXPECT_EQ(Live().mid(KBannerLines), c.LiveLines);
    }
}

// The folder path goes through a regular file, so the logger can neither create it nor write
// there.
TEST_F(LoggerTest, AFileSinkThatCannotWriteNeverReachesTheCaller)
{
    // The folder lies under a regular file: it can be neither made nor written.
    QFile blocker(FDir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TZandrelLogger logger(Settings({}, "blocker/logs"));
    EXPECT_NO_THROW({
        logger.Send("s");
        logger.Send("s", "v");
        logger.SendWarning("w", "v");
        logger.SendError("e");
        logger.SendError("e", "tag");
        logger.SendException("ctx", Exception("boom"));
        logger.EnterMethod("m");
        logger.ExitMethod("m");
    });
    // Flush still succeeds and no file appears, yet every live line arrives: 6 banner lines and
    // one per call, 8 in all.
    EXPECT_TRUE(logger.Flush(10000));
    EXPECT_FALSE(QFileInfo::exists(logger.FileName(0)));
    EXPECT_EQ(Live().size(), KBannerLines + 8);
    EXPECT_EQ(Live().last(), "[ExitMethod] m");
}

// Each case installs a live stream that throws on "boom" and checks who sees the failure and that
// the logger is still usable.
TEST_F(LoggerTest, TheLiveStreamComesFirstAndItsFailureReachesOnlyTheCallersThatItShould)
{
    // A live stream that fails on "boom" stops the operation before its file
    // line; Send swallows the failure, the others pass it on with the lock
    // released.
    struct Case {
        const char* Name;
        std::function<void(TZandrelLogger&)> Call;
        bool Raises;
    };
    const std::vector<Case> cases = {
        {"send", [](TZandrelLogger& l) { l.Send("boom"); }, false},
        {"send value", [](TZandrelLogger& l) { l.Send("boom", "v"); }, false},
        {"warning", [](TZandrelLogger& l) { l.SendWarning("boom", "v"); }, true},
        {"error", [](TZandrelLogger& l) { l.SendError("boom", "t"); }, true},
        {"exception", [](TZandrelLogger& l) { l.SendException("boom", Exception("x")); }, true},
        {"enter", [](TZandrelLogger& l) { l.EnterMethod("boom"); }, true},
        {"exit", [](TZandrelLogger& l) { l.ExitMethod("boom"); }, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TZandrelLoggerSettings s = Settings({}, QString::number(n++));
        // Only lines containing "boom" fail, so the banner and the later "after" line pass.
        s.LiveStream = [](const QString& line) {
            if (line.contains("boom"))
                throw Exception("live stream down");
        };
        TZandrelLogger logger(s);
        if (c.Raises)
            EXPECT_THROW(c.Call(logger), Exception);
        else
            EXPECT_NO_THROW(c.Call(logger));
        // Another thread can still log: the lock was released.
        std::atomic<bool> done{false};
        // The logging is done on another thread, so a lock left held would make that thread wait
        // rather than this one.
        std::thread other([&] {
            logger.Send("after");
            done = true;
        });
        // WaitUntil is bounded, so a held lock shows up as a failed expectation instead of a hung
        // test.
        const bool finished = WaitUntil([&] { return done.load(); });
        EXPECT_TRUE(finished);
        // On a timeout the thread is detached, because join would wait forever on a thread blocked
        // by the lock.
        finished ? other.join() : other.detach();
        // Only "after" is in the file: the failing call stopped before writing its own line.
        EXPECT_EQ(TailsAfterBanner(logger), QStringList({"[DEBUG   ] after []"}));
        // The error's tag file "t" is never created, because the live stream failed before the
        // file line.
        EXPECT_FALSE(QFileInfo::exists(logger.FileName(0, "t")));
    }
}

TEST_F(LoggerTest, OnlyTheWarningsLiveLineIsSentOutsideTheLock)
{
    // While the live line is being sent, another thread logs "inner". Under
    // the lock it must wait for the whole operation; outside it, it is
    // written first.
    struct Case {
        const char* Name;
        std::function<void(TZandrelLogger&)> Call;
        QString LivePrefix;
        bool LockHeld;
        QStringList File;
    };
    const std::vector<Case> cases = {
        {"warning", [](TZandrelLogger& l) { l.SendWarning("w", "v"); }, "[Warning]", false,
         {"[DEBUG   ] inner []", "[WARNING ] w=v []"}},
        {"send", [](TZandrelLogger& l) { l.Send("s", "v"); }, "[Message] s", true,
         {"[DEBUG   ] s=v []", "[DEBUG   ] inner []"}},
        {"error", [](TZandrelLogger& l) { l.SendError("e"); }, "[Error]", true,
         {"[ERROR   ] e []", "[DEBUG   ] inner []"}},
        {"enter", [](TZandrelLogger& l) { l.EnterMethod("m"); }, "[EnterMethod]", true,
         {"[INFO    ] ->m []", "[DEBUG   ] inner []"}},
        {"exit", [](TZandrelLogger& l) { l.ExitMethod("m"); }, "[ExitMethod]", true,
         {"[INFO    ] <-m []", "[DEBUG   ] inner []"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Null while the logger is being built, so the banner's live lines start no thread.
        TZandrelLogger* current = nullptr;
        std::thread other;
        std::atomic<bool> innerDone{false};
        bool innerDoneDuringLive = false;
        TZandrelLoggerSettings s = Settings({}, QString::number(n++));
        // On the matching live line, starts a thread that logs "inner". Waiting for it inside the
        // callback only works when the lock is free, so the wait is done only in the case expected
        // to run outside it.
        s.LiveStream = [&](const QString& line) {
            if (!current || !line.startsWith(c.LivePrefix))
                return;
            // Assigned from inside the callback and joined after the call, so the thread handle
            // outlives the live-stream call.
            other = std::thread([&] {
                current->Send("inner");
                innerDone = true;
            });
            if (!c.LockHeld)
                innerDoneDuringLive = WaitUntil([&] { return innerDone.load(); });
        };
        TZandrelLogger logger(s);
        current = &logger;
        c.Call(logger);
        // Once the call has returned, any lock is released, so inner must finish in every case.
        ASSERT_TRUE(WaitUntil([&] { return innerDone.load(); }));
        other.join();
        // Inner can finish during the live call only when the live line is sent outside the lock,
        // which this test expects only for the warning.
        EXPECT_EQ(innerDoneDuringLive, !c.LockHeld);
        // The file order shows it too: inner comes first only for the warning; otherwise it
        // follows the operation's own line.
        EXPECT_EQ(TailsAfterBanner(logger), c.File);
    }
}

// An error with a value writes to "app.00.y.log", tagged [y]. The main file gets nothing after the
// banner, and the live line joins text and value with a space.
TEST_F(LoggerTest, ErrorWithAValueGoesToTheFileOfItsTag)
{
    TZandrelLogger logger(Settings());
    logger.SendError("x", "y");
    EXPECT_EQ(QFileInfo(logger.FileName(0, "y")).fileName(), "app.00.y.log");
    EXPECT_EQ(TailsAfterBanner(logger, "y"), QStringList({"[ERROR   ] x [y]"}));
    EXPECT_TRUE(TailsAfterBanner(logger).isEmpty());
    EXPECT_EQ(Live().last(), "[Error] x y");
}

// Tags containing "..", "/" or "\\" must still produce a file directly in the logs folder, holding
// the line with the tag unchanged.
TEST_F(LoggerTest, ATagCannotPlaceAFileOutsideTheLogFolder)
{
    TZandrelLogger logger(Settings({}, "logs"));
    const QStringList tags = {"../../evil", "a/b", "..\\x"};
    for (const QString& tag : tags) {
        SCOPED_TRACE(tag.toStdString());
        logger.SendError("x", tag);
        const QFileInfo file(logger.FileName(0, tag));
        EXPECT_EQ(file.absolutePath(), QDir(FDir.filePath("logs")).absolutePath());
        EXPECT_EQ(TailsAfterBanner(logger, tag), QStringList({"[ERROR   ] x [" + tag + "]"}));
    }
    // No file appears in the parent folder; it holds only the logs subfolder.
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList());
}

// Naming rule: base name, optional log name, two-digit number, optional tag, then ".log", or
// ".xlog" when a log name is set. completeBaseName drops only the last suffix, so "my.tool.exe"
// gives "my.tool" and ".hidden" gives an empty base and "00.log".
TEST_F(LoggerTest, FileNamesFollowTheNamingRule)
{
    struct Case {
        QString Executable;
        QString LogName;
        int Number;
        QString Tag;
        QString Expected;
    };
    const std::vector<Case> cases = {
        {"app.exe", "", 0, "", "app.00.log"},
        {"app", "", 10, "", "app.10.log"},
        {"app.exe", "", 1, "T", "app.01.T.log"},
        {"my.tool.exe", "", 0, "", "my.tool.00.log"},
        {".hidden", "", 0, "", "00.log"},
        {"app.exe", "N", 0, "", "app.N.00.xlog"},
        {"app.exe", "N", 3, "T", "app.N.03.T.xlog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected.toStdString());
        TLogFileAppenderSettings s;
        s.Folder = FDir.path();
        s.BaseName = QFileInfo(c.Executable).completeBaseName();
        s.LogName = c.LogName;
        TLogFileAppender appender(s);
        EXPECT_EQ(QFileInfo(appender.FileName(c.Number, c.Tag)).fileName(), c.Expected);
    }
}

// The formatted time stamp ends with a blank, except when the time is exactly 00:00:00.000; a
// single millisecond later the blank is back.
TEST_F(LoggerTest, TimeStampLosesItsBlankAtExactlyMidnight)
{
    const QDate d(2024, 3, 5);
    struct Case {
        QTime Time;
        QString Expected;
    };
    const std::vector<Case> cases = {
        {QTime(0, 0), "2024-03-05 00:00:00:000"},
        {QTime(0, 0, 0, 1), "2024-03-05 00:00:00:001 "},
        {QTime(14, 7, 9, 123), "2024-03-05 14:07:09:123 "},
        {QTime(23, 59, 59, 999), "2024-03-05 23:59:59:999 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TLogFileAppender::FormatTimeStamp(QDateTime(d, c.Time)), c.Expected);

    TZandrelLoggerSettings s = Settings();
    // The clock is injected, so the banner and the message are stamped at exact midnight.
    s.Clock = [d] { return QDateTime(d, QTime(0, 0)); };
    TZandrelLogger logger(s);
    logger.Send("minuit");
    // Without the blank, only one space separates the time stamp from "[TID".
    EXPECT_TRUE(Lines(logger).last().startsWith("2024-03-05 00:00:00:000 [TID ")) << Lines(logger).last().toStdString();
}

// Parsing rules shown by the cases. The switch is -log or /log in any case, with the value after
// ":" or in the next argument. It must be a whole 32-bit number, or the default logNormal applies.
// The value is kept modulo 256: 256 gives 0, 257 gives 1 and -1 gives 255. -logx, --log and a bare
// "log" are not switches, and the first switch wins.
TEST(LoggerSwitch, ThresholdComesFromTheLogSwitch)
{
    struct Case {
        QStringList Args;
        int Expected;
    };
    const std::vector<Case> cases = {
        {{}, logNormal},
        {{"-log", "3"}, 3},
        {{"/log:3"}, 3},
        {{"-LOG", "2"}, 2},
        {{"/Log:0"}, 0},
        {{"-log:0"}, 0},
        {{"/log", "1"}, 1},
        {{"other", "-log", "3"}, 3},
        {{"-log"}, logNormal},           // no value: last parameter
        {{"-log:"}, logNormal},
        {{"-log", "abc"}, logNormal},
        {{"-log", "3x"}, logNormal},
        {{"-log", "7"}, 7},
        {{"-log", "256"}, 0},
        {{"-log", "257"}, 1},
        {{"-log", "-1"}, 255},
        {{"-log", "99999999999"}, logNormal},   // not a 32-bit whole number
        {{"-logx", "3"}, logNormal},
        {{"--log", "3"}, logNormal},
        {{"log", "3"}, logNormal},
        {{"-log:3", "-log", "2"}, 3},     // the first one counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        EXPECT_EQ(int(TZandrelLogger::ThresholdFromArguments(c.Args)), c.Expected);
    }
}

// With the default threshold, logReduit and logNormal are written while logComplet and logEtendu
// are not. Threshold 0 (or 256) still lets logReduit through, and 3 or more writes logEtendu. File
// and live stream always agree.
TEST_F(LoggerTest, ThresholdDecidesWhatIsWrittenOnBothSinks)
{
    struct Case {
        QStringList Args;
        TLogNiveau Level;
        bool Written;
    };
    const std::vector<Case> cases = {
        {{}, logReduit, true},
        {{}, logNormal, true},
        {{}, logComplet, false},
        {{}, logEtendu, false},
        {{"-log", "0"}, logNormal, false},
        {{"-log", "3"}, logEtendu, true},
        {{"-log", "7"}, logEtendu, true},   // above 3 behaves like logEtendu
        {{"-log", "256"}, logNormal, false}, // kept modulo 256: like 0
        {{"-log", "256"}, logReduit, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString() + " level " + std::to_string(int(c.Level)));
        {
            std::lock_guard<std::mutex> l(FLiveLock);
            FLive.clear();
        }
        TZandrelLogger logger(Settings(c.Args, QString::number(n++)));
        logger.Send("s", c.Level);
        logger.Send("s", "v", c.Level);
        logger.SendWarning("w", "v", c.Level);
        logger.SendError("e", c.Level);
        logger.EnterMethod("m", c.Level);
        logger.ExitMethod("m", c.Level);
        logger.SendValue("v", TLogValue::Integer(1), c.Level);
        TFiche fiche;
        logger.Send("o", fiche, c.Level);
        // Seven one-line calls, plus the object: one header line and one line per field of a
        // default TFiche. Its pointer, optional and vectors are empty and write " Not defined", so
        // 7 + 1 + 8 = 16 lines.
        const int expected = c.Written ? 7 + 1 + int(TFiche::ClassInfo().Fields.size()) : 0;
        EXPECT_EQ(TailsAfterBanner(logger).size(), expected);
        EXPECT_EQ(Live().size() - KBannerLines, expected);
    }
    // Exceptions are written whatever the threshold.
    TZandrelLogger quiet(Settings({"-log", "0"}, "quiet"));
    quiet.SendException("refresh", Exception("boom"));
    EXPECT_EQ(TailsAfterBanner(quiet), QStringList({"[ERROR   ] refresh boom []"}));
}

// Dump format: a header "name=" followed by dashes, then each field prefixed "..". Strings,
// booleans and enums are quoted, and empty values read " Not defined". A child object or element
// gets its own header, followed by its fields at the same ".." prefix.
TEST_F(LoggerTest, ObjectsAreWrittenFieldByField)
{
    TZandrelLogger logger(Settings());
    TFiche fiche;
    fiche.Fenfants.resize(1);
    fiche.Fenfants[0].Fn = 3;
    logger.Send("obj", fiche);
    fiche.Fenfant = std::make_unique<TEnfant>();
    fiche.Fenfant->Fn = 9;
    fiche.Fopt = 4;
    fiche.Fvals = {1, 2};
    fiche.Factif = false;
    fiche.Fcouleur = TCouleur::cRouge;
    fiche.Fenfants.clear();
    // With a pointer, SendError writes the error line and then the fields at DEBUG, without a dash
    // header.
    logger.SendError("err", &fiche);
    EXPECT_EQ(TailsAfterBanner(logger), QStringList({
        "[DEBUG   ] obj=----------------------------------- []",
        "[DEBUG   ] ..Factif=\"True\" []",
        "[DEBUG   ] ..Fcouleur=\"cVert\" []",
        "[DEBUG   ] ..Fn=7 []",
        "[DEBUG   ] ..Fnom=\"abc\" []",
        "[DEBUG   ] ..Fopt= Not defined []",
        "[DEBUG   ] ..Fenfant= Not defined []",
        "[DEBUG   ] ..Fvals= Not defined []",
        "[DEBUG   ] ..Fenfants [0] =----------------------------------- []",
        "[DEBUG   ] ..Fn=3 []",
        "[ERROR   ] err []",
        "[DEBUG   ] ..Factif=\"False\" []",
        "[DEBUG   ] ..Fcouleur=\"cRouge\" []",
        "[DEBUG   ] ..Fn=7 []",
        "[DEBUG   ] ..Fnom=\"abc\" []",
        "[DEBUG   ] ..Fopt=4 []",
        "[DEBUG   ] ..Fenfant=----------------------------------- []",
        "[DEBUG   ] ..Fn=9 []",
        "[DEBUG   ] ..Fvals [0] =1 []",
        "[DEBUG   ] ..Fvals [1] =2 []",
        "[DEBUG   ] ..Fenfants= Not defined []",
    }));
}

// The cyclic object writes MaxObjectDepth headers in all, then "{Class}" in place of going deeper.
// The failing field becomes an error line, and the fields after it are still written.
TEST_F(LoggerTest, ObjectWritingSurvivesCyclesAndFailingFields)
{
    TZandrelLogger logger(Settings());
    TBoucle boucle;
    logger.Send("c", &boucle);
    TDefaut defaut;
    // WriteObject with a prefix writes only the fields, with no header line.
    logger.WriteObject("..", &defaut);

    QStringList expected = {"[DEBUG   ] c=----------------------------------- []"};
    // Starts at 1 because the "c=" header is the first level.
    for (int i = 1; i < TZandrelLogger::MaxObjectDepth; ++i)
        expected << "[DEBUG   ] ..Fself=----------------------------------- []";
    expected << "[DEBUG   ] ..Fself={Class} []";
    expected << "[DEBUG   ] ..Favant=1 []" << "[ERROR   ] Fbad unreadable []" << "[DEBUG   ] ..Fapres=2 []";
    EXPECT_EQ(TailsAfterBanner(logger), expected);
}

TEST_F(LoggerTest, RotationKeepsTenBackupsAndDeletesTheOldest)
{
    // Defaults: files rotate past 8192000 bytes and ten backups are kept.
    EXPECT_EQ(TZandrelLoggerSettings().MaxFileSize, 8192000);
    EXPECT_EQ(TZandrelLoggerSettings().MaxBackups, 10);

    // Every line makes the file too big: the six banner lines and five more
    // messages make eleven rotations.
    TZandrelLoggerSettings s = Settings();
    // With a 10-byte limit each written line rotates the file. Six banner lines and five messages
    // make eleven rotations, and the backups .01 to .10 hold the last ten.
    s.MaxFileSize = 10;
    TZandrelLogger logger(s);
    for (int i = 1; i <= 5; ++i)
        logger.Send(QString("m%1").arg(i));
    ASSERT_TRUE(logger.Flush(10000));

    // Numbers are zero-padded, so sorting by name gives .00 to .10 in numeric order.
    QStringList names = QDir(FDir.path()).entryList(QDir::Files, QDir::Name);
    QStringList expectedNames;
    for (int n = 0; n <= 10; ++n)
        expectedNames << QString("app.%1.log").arg(n, 2, 10, QChar('0'));
    EXPECT_EQ(names, expectedNames);

    static const QRegularExpression start(R"(^#\[START LOG \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3}\]$)");
    static const QRegularExpression rotate(R"(^#\[ROTATE LOG \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3}\]$)");
    // Since the last rotation the current file holds only its start marker.
    const QStringList current = ReadLines(logger.FileName(0));
    ASSERT_EQ(current.size(), 1);
    EXPECT_TRUE(start.match(current.at(0)).hasMatch()) << current.at(0).toStdString();

    // Backup 1 is the newest: start marker, m5, rotate marker.
    const QStringList newest = ReadLines(logger.FileName(1));
    ASSERT_EQ(newest.size(), 3);
    EXPECT_TRUE(start.match(newest.at(0)).hasMatch());
    EXPECT_EQ(Tail(newest.at(1)), "[DEBUG   ] m5 []");
    EXPECT_TRUE(rotate.match(newest.at(2)).hasMatch()) << newest.at(2).toStdString();

    // The first file (the banner's first, empty message) is gone; the oldest
    // backup holds the second banner line.
    const QStringList oldest = ReadLines(logger.FileName(10));
    ASSERT_EQ(oldest.size(), 3);
    EXPECT_EQ(Tail(oldest.at(1)), "[DEBUG   ] ---------------------- []");
}

// The probe writes only the banner with a fixed clock from this thread, so a second logger's
// banner has exactly the same size.
TEST_F(LoggerTest, FileRotatesOnlyOnceItIsLargerThanTheLimit)
{
    // The banner's size, measured with the same clock and thread.
    const QDateTime fixed(QDate(2024, 3, 5), QTime(14, 7, 9, 123));
    TZandrelLoggerSettings probe = Settings({}, "probe");
    probe.Clock = [fixed] { return fixed; };
    qint64 bannerSize = 0;
    {
        TZandrelLogger logger(probe);
        logger.Flush(10000);
        bannerSize = QFileInfo(logger.FileName(0)).size();
    }
    ASSERT_GT(bannerSize, 0);

    TZandrelLoggerSettings s = Settings({}, "exact");
    s.Clock = probe.Clock;
    // A limit equal to the banner size does not rotate; only growing past it does.
    s.MaxFileSize = bannerSize;
    TZandrelLogger logger(s);
    ASSERT_TRUE(logger.Flush(10000));
    EXPECT_FALSE(QFileInfo::exists(logger.FileName(1)));
    logger.Send("x");
    ASSERT_TRUE(logger.Flush(10000));
    ASSERT_TRUE(QFileInfo::exists(logger.FileName(1)));
    // The first file carries no start marker: banner lines fill indexes 0 to 5, so "x" is at index
    // 6, and the rotate marker closes the file.
    EXPECT_EQ(Tail(ReadLines(logger.FileName(1)).at(KBannerLines)), "[DEBUG   ] x []");
    EXPECT_TRUE(ReadLines(logger.FileName(1)).last().startsWith("#[ROTATE LOG "));
}

// With the 10-byte limit each tagged error rotates the tag's file. Backup 2 is the tag's first
// file and has no start marker, so "a" is at index 0; backup 1 starts with a marker, so "b" is at
// index 1.
TEST_F(LoggerTest, TagFilesRotateTheSameWay)
{
    TZandrelLoggerSettings s = Settings();
    s.MaxFileSize = 10;
    TZandrelLogger logger(s);
    logger.SendError("a", "T");
    logger.SendError("b", "T");
    ASSERT_TRUE(logger.Flush(10000));
    EXPECT_EQ(Tail(ReadLines(logger.FileName(1, "T")).at(1)), "[ERROR   ] b [T]");
    EXPECT_EQ(Tail(ReadLines(logger.FileName(2, "T")).at(0)), "[ERROR   ] a [T]");
    EXPECT_EQ(QFileInfo(logger.FileName(2, "T")).fileName(), "app.02.T.log");
}

// Four threads each send 500 numbered lines. All 2000 must be written, and each thread's numbers
// must appear in order, however the threads interleave.
TEST_F(LoggerTest, LinesFromManyThreadsAreAllWrittenInCallOrderPerThread)
{
    TZandrelLogger logger(Settings());
    const int threads = 4, perThread = 500;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&logger, t] {
            for (int i = 0; i < perThread; ++i)
                logger.Send(QString("t%1").arg(t), i);
        });
    for (auto& th : pool)
        th.join();
    const QStringList tails = TailsAfterBanner(logger);
    ASSERT_EQ(tails.size(), threads * perThread);
    // next[t] is the number expected for thread t's next line; the regex allows one digit, enough
    // for four threads.
    std::vector<int> next(threads, 0);
    for (const QString& tail : tails) {
        static const QRegularExpression re(R"(^\[DEBUG   \] t(\d)=(\d+) \[\]$)");
        const auto m = re.match(tail);
        ASSERT_TRUE(m.hasMatch()) << tail.toStdString();
        const int t = m.captured(1).toInt();
        EXPECT_EQ(m.captured(2).toInt(), next[t]++);
    }
}

// A null LiveStream makes the logger use standard error, captured here through the pipe.
TEST_F(LoggerTest, TheDefaultLiveStreamIsStandardErrorInCallOrder)
{
    TStderrPipe pipe;
    ASSERT_TRUE(pipe.Ok());
    TZandrelLoggerSettings s = Settings();
    s.LiveStream = nullptr;   // the program's own: standard error
    TZandrelLogger logger(s);
    logger.Send("x", "y");
    logger.Send(QString::fromUtf8("é"));
    logger.SendWarning("w", 3);
    logger.SendError("e", "t");
    logger.EnterMethod("m");
    logger.ExitMethod("m");
    // A line from another thread must still come out in call order, since join completes before
    // the next call.
    std::thread([&logger] { logger.Send("autre thread"); }).join();
    // logEtendu is above the default threshold, so this line reaches neither sink.
    logger.Send("dropped", logEtendu);
    ASSERT_TRUE(logger.Flush(10000));
    // Restored before draining, so stderr output still buffered goes into the pipe first.
    pipe.Restore();
    const QStringList live = QString::fromLocal8Bit(pipe.Drain()).split('\n');
    // The live lines in call order; the empty last element comes from the final newline. The error
    // goes to the tag file, so six lines follow the main banner.
    const QStringList expected = {
        "[Message] ", "[Message] ----------------------", "[Message] ///////DEMARRAGE\\\\\\\\\\\\",
        "[Message] ### app.exe  ###", "[Message] ----------------------", "[Message] ",
        "[Message] x = y", QString::fromUtf8("[Message] é"), "[Warning] w 3", "[Error] e t",
        "[EnterMethod] m", "[ExitMethod] m", "[Message] autre thread", "",
    };
    EXPECT_EQ(live, expected);
    EXPECT_EQ(TailsAfterBanner(logger).size(), 6);
}

// Standard error is a pipe filled to the brim that nothing reads.
TEST_F(LoggerTest, AStandardErrorNobodyReadsNeverHoldsUpTheCallersOrTheFiles)
{
    // Standard error is a full pipe that nobody reads: calls return, the
    // files get every line, and the live lines are dropped.
    TStderrPipe pipe(true);
    ASSERT_TRUE(pipe.Ok());
    TZandrelLoggerSettings s = Settings();
    s.LiveStream = nullptr;
    // Held in a unique_ptr so it can be destroyed explicitly, before stderr is restored.
    auto logger = std::make_unique<TZandrelLogger>(s);
    const int count = 5000;
    std::atomic<bool> done{false};
    // Written by the caller thread and read only after the join, which orders the two accesses.
    bool flushed = false;
    std::thread caller([&] {
        for (int i = 0; i < count; ++i)
            logger->Send("ligne", i);
        flushed = logger->Flush(20000);
        done = true;
    });
    const bool finished = WaitUntil([&] { return done.load(); }, 20000);
    // Draining frees room in the pipe, so a blocked write can finish and the join below returns.
    if (!finished)
        pipe.Drain();   // lets a blocked writer go on, so that the test can end
    caller.join();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(flushed);
    // Every one of the 5000 lines reaches the file, even though no live line could be written.
    EXPECT_EQ(TailsAfterBanner(*logger).size(), count);
    logger.reset();
    pipe.Restore();
}

} // namespace
