/*
 * Fakes the desktop notification service for tests on a private D-Bus daemon. Bus() starts that
 * daemon once per process: it writes a configuration into a temporary folder, spawns dbus-daemon,
 * waits until the socket accepts connections, exports the address as the session bus, and
 * registers a post routine that stops the daemon. Start connects a named connection to that bus,
 * creates the TObject that records calls, subscribes to launcher badge signals, and can optionally
 * claim the notifications object path and service name. TObject answers Notify, CloseNotification
 * and GetCapabilities and stores what it received. The accessors return copies of those records,
 * or empty results if Start never created the object. The destructor undoes Start's subscription
 * and registration.
 */
#include "FakeNotificationService.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>
#include <QFile>
#include <QThread>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment is passed to posix_spawnp, so the daemon inherits PATH and the other
// variables.
extern char** environ;

namespace {
// This one connection name is shared by Start, the destructor and the post routine, so all three
// act on the same private-bus connection.
const char* const KBusName = "dravo-fake-notifications";

// Receives the launcher badge signals of any sender.
class TBadgeReceiver : public QObject {
    Q_OBJECT
public:
    // Start points this at its TObject's FBadges before connecting the signal. Update dereferences
    // it without a check.
    QVector<TFakeBadge>* FBadges = nullptr;
public slots:
    void Update(const QString& AAppUri, const QVariantMap& AProperties) { FBadges->push_back({AAppUri, AProperties}); }
};
} // namespace

// Registered as a virtual object at the notifications path, so every message sent to that path
// comes to handleMessage.
class TFakeNotificationService::TObject : public QDBusVirtualObject {
public:
    QVector<TFakeNotification> FNotified;
    QVector<uint> FClosed;
    QVector<TFakeBadge> FBadges;
    TBadgeReceiver FBadgeReceiver;
    // New notifications get ids counting up from 100. A Notify with ReplacesId 0 gets 100, the
    // next one gets 101, and a Notify with ReplacesId 100 keeps 100 while the counter stays at
    // 101.
    uint FNextId = 100;
    QStringList FCapabilities{QStringLiteral("body")};

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& AMessage, const QDBusConnection& AConnection) override
    {
        const QList<QVariant> a = AMessage.arguments();
        // Only calls with exactly eight arguments are recorded. Arguments 2 and 5 to 7 are read
        // past and not stored.
        if (AMessage.member() == QLatin1String("Notify") && a.size() == 8) {
            TFakeNotification n;
            n.AppName = a.at(0).toString();
            n.ReplacesId = a.at(1).toUInt();
            n.Summary = a.at(3).toString();
            n.Body = a.at(4).toString();
            n.Id = n.ReplacesId ? n.ReplacesId : FNextId++;
            FNotified.push_back(n);
            AConnection.send(AMessage.createReply(QVariant::fromValue(n.Id)));
            return true;
        }
        if (AMessage.member() == QLatin1String("CloseNotification") && a.size() == 1) {
            FClosed.push_back(a.at(0).toUInt());
            AConnection.send(AMessage.createReply());
            return true;
        }
        if (AMessage.member() == QLatin1String("GetCapabilities")) {
            AConnection.send(AMessage.createReply(FCapabilities));
            return true;
        }
        // Any other member, or a known member with the wrong argument count, is reported as not
        // handled.
        return false;
    }
};

TFakeNotificationService::TFakeNotificationService() = default;

TFakeNotificationService::~TFakeNotificationService()
{
    // If Start never created the object, there is no subscription or registration to undo.
    if (!FObject)
        return;
    QDBusConnection c(QString::fromLatin1(KBusName));
    // The arguments mirror the connect call in Start exactly, which QDBusConnection needs to find
    // and remove that subscription.
    c.disconnect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"),
                 &FObject->FBadgeReceiver, SLOT(Update(QString, QVariantMap)));
    // The path and the name are released only if both were obtained.
    if (FRegistered) {
        c.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        c.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    }
}

namespace {

// The process's private bus. Qt opens the session bus once per process, so
// every fake of the process shares one daemon, stopped with the application.
// The daemon is started with posix_spawn rather than QProcess: QProcess runs
// its child's first steps in the parent's memory through interposed calls,
// which leaves ThreadSanitizer's state of the starting thread broken, so that
// the tests that use the bus could not run under it.
struct TBusPrive {
    // Holds the socket, the configuration and the daemon's log. The TBusPrive is never deleted, so
    // they last until the process exits.
    QTemporaryDir Dir;
    pid_t Daemon = 0;
    QString Address;
    QString Erreur;   // why the bus is missing, for the test's message
};

bool EnVie(pid_t APid)
{
    // With WNOHANG, waitpid returns 0 while the child still runs. Once the child has exited,
    // waitpid reaps it and returns its pid, so the next call no longer reports it alive. A pid of
    // 0 or less is never alive.
    return APid > 0 && waitpid(APid, nullptr, WNOHANG) == 0;
}

// Whether the daemon accepts a connection on its socket: the socket file is
// there from its bind, before the daemon listens, and a connection made in
// between is refused.
bool Ecoute(const QString& ASocket)
{
    const QByteArray Chemin = QFile::encodeName(ASocket);
    sockaddr_un Adresse{};
    // The zero-initialised sun_path must keep at least one NUL after the path, so a path of
    // sizeof(sun_path) bytes or more is refused.
    if (size_t(Chemin.size()) >= sizeof(Adresse.sun_path))
        return false;
    Adresse.sun_family = AF_UNIX;
    std::memcpy(Adresse.sun_path, Chemin.constData(), size_t(Chemin.size()));
    const int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Fd < 0)
        return false;
    const bool Ok = ::connect(Fd, reinterpret_cast<const sockaddr*>(&Adresse), sizeof(Adresse)) == 0;
    close(Fd);
    return Ok;
}

TBusPrive* Bus()
{
    // A function-local static runs this lambda once, even when several threads call Bus(). On any
    // failure it returns the record with Erreur set and Address left empty.
    static TBusPrive* bus = [] {
        auto* b = new TBusPrive;
        if (!b->Dir.isValid()) {
            b->Erreur = QStringLiteral("no temporary folder: ") + b->Dir.errorString();
            return b;
        }
        const QString socket = b->Dir.filePath(QStringLiteral("bus"));
        const QString config = b->Dir.filePath(QStringLiteral("bus.conf"));
        const QString journal = b->Dir.filePath(QStringLiteral("dbus-daemon.log"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)) {
            b->Erreur = QStringLiteral("bus configuration not written: ") + f.errorString();
            return b;
        }
        f.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                               "<busconfig><type>session</type><listen>unix:path=%1</listen>"
                               "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                    .arg(socket)
                    .toUtf8());
        f.close();
        const QByteArray ConfigArg = (QStringLiteral("--config-file=") + config).toLocal8Bit();
        const QByteArray JournalPath = journal.toLocal8Bit();
        // --nofork keeps the daemon as the direct child, so the pid from posix_spawnp is the one
        // that EnVie and kill act on.
        char* Args[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--nofork"),
                        const_cast<char*>(ConfigArg.constData()), nullptr};
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, JournalPath.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // stderr is duplicated onto the log opened as stdout, so the daemon's errors land in the
        // journal that is quoted back when it fails to listen.
        posix_spawn_file_actions_adddup2(&Actions, STDOUT_FILENO, STDERR_FILENO);
        // posix_spawnp searches PATH for dbus-daemon and returns an error number instead of
        // setting errno, so that number is passed to strerror.
        const int Erreur = posix_spawnp(&b->Daemon, "dbus-daemon", &Actions, nullptr, Args, environ);
        posix_spawn_file_actions_destroy(&Actions);
        if (Erreur != 0) {
            b->Daemon = 0;
            b->Erreur = QStringLiteral("dbus-daemon not started: ") + QString::fromLocal8Bit(std::strerror(Erreur));
            return b;
        }
        // A loaded machine may take seconds to bring the daemon up.
        bool Pret = false;
        // Polls at most 1500 times, 10 ms apart, which is about 15 s. It stops as soon as the
        // socket accepts or the daemon has exited. Pret keeps the last result of Ecoute.
        for (int i = 0; i < 1500 && !(Pret = Ecoute(socket)) && EnVie(b->Daemon); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!Pret) {
            QFile j(journal);
            b->Erreur = QStringLiteral("dbus-daemon did not listen on its socket: ")
                        + (j.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(j.readAll()) : QString());
            return b;
        }
        b->Address = QStringLiteral("unix:path=") + socket;
        // Later QDBusConnection::sessionBus() calls in this process, such as the one in
        // AttendTourDuBus, reach the private daemon through this variable.
        qputenv("DBUS_SESSION_BUS_ADDRESS", b->Address.toUtf8());
        // Runs when the application object is destroyed. It first drops the named connection, then
        // stops the daemon.
        qAddPostRoutine([] {
            QDBusConnection::disconnectFromBus(QString::fromLatin1(KBusName));
            TBusPrive* b = Bus();
            if (b->Daemon <= 0)
                return;
            // The daemon gets up to 300 × 10 ms = 3 s to exit after SIGTERM. After that it is
            // killed and reaped with a blocking waitpid.
            kill(b->Daemon, SIGTERM);
            for (int i = 0; i < 300 && EnVie(b->Daemon); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (EnVie(b->Daemon)) {
                kill(b->Daemon, SIGKILL);
                waitpid(b->Daemon, nullptr, 0);
            }
            b->Daemon = 0;
        });
        return b;
    }();
    return bus;
}

} // namespace

bool TFakeNotificationService::Start(bool ARegister)
{
    FAddress = Bus()->Address;
    // An empty address means Bus() failed, so its reason is copied for the test's message.
    if (FAddress.isEmpty()) {
        FErreur = Bus()->Erreur;
        return false;
    }
    QDBusConnection c = QDBusConnection::connectToBus(FAddress, QString::fromLatin1(KBusName));
    if (!c.isConnected()) {
        FErreur = QStringLiteral("no connection to the private bus: ") + c.lastError().message();
        return false;
    }
    FObject = std::make_unique<TObject>();
    // Launcher badge signals from any sender.
    FObject->FBadgeReceiver.FBadges = &FObject->FBadges;
    c.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"),
              &FObject->FBadgeReceiver, SLOT(Update(QString, QVariantMap)));
    // Without registration, the fake only records badges and leaves the notifications name free.
    if (!ARegister)
        return true;
    // The name is claimed only after the object is in place. If object registration fails,
    // registerService is not attempted.
    FRegistered = c.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), FObject.get())
                  && c.registerService(QStringLiteral("org.freedesktop.Notifications"));
    if (!FRegistered)
        FErreur = QStringLiteral("service not registered: ") + c.lastError().message();
    return FRegistered;
}

void TFakeNotificationService::SetCapabilities(const QStringList& ACapabilities)
{
    if (FObject)
        FObject->FCapabilities = ACapabilities;
}

bool TFakeNotificationService::AttendTourDuBus(int ATimeoutMs) const
{
    QDBusConnection Bus = QDBusConnection::sessionBus();
    if (!Bus.isConnected())
        return false;
    const QDBusMessage Appel =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("GetCapabilities"));
    QDBusPendingCallWatcher Veilleur(Bus.asyncCall(Appel));
    bool Repondu = false;
    // finished fires on a reply or on an error reply alike, so this shows only that the round trip
    // ended, not that it succeeded.
    QObject::connect(&Veilleur, &QDBusPendingCallWatcher::finished, [&Repondu] { Repondu = true; });
    // The returned value is whatever WaitUntil reports for Repondu within ATimeoutMs.
    return WaitUntil([&Repondu] { return Repondu; }, ATimeoutMs);
}

QVector<TFakeNotification> TFakeNotificationService::Notified() const
{
    // The records are returned as copies, so later calls to the fake leave a vector already
    // returned unchanged.
    return FObject ? FObject->FNotified : QVector<TFakeNotification>{};
}
QVector<uint> TFakeNotificationService::Closed() const { return FObject ? FObject->FClosed : QVector<uint>{}; }
QVector<TFakeBadge> TFakeNotificationService::Badges() const
{
    return FObject ? FObject->FBadges : QVector<TFakeBadge>{};
}

#include "FakeNotificationService.moc"
