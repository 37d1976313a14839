// A private session bus with a fake desktop notification service, for tests.
//
// Start() runs the process's private dbus-daemon on first use (in a temporary
// folder, nothing else on it; one per process, since Qt opens the session bus
// once per process) and points DBUS_SESSION_BUS_ADDRESS at it: call it before
// anything in the process uses the session bus. The fake registers
// org.freedesktop.Notifications, answers Notify with increasing ids, and
// records every Notify, CloseNotification and launcher badge signal. It lives
// on the UI thread, so the code under test must call it asynchronously (as
// the program does) and the test must run the event loop (WaitUntil).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QVector>

#include <memory>

struct TFakeNotification {
    uint Id = 0;
    uint ReplacesId = 0;
    QString AppName;
    QString Summary;
    QString Body;
};

struct TFakeBadge {
    QString AppUri;
    QVariantMap Properties;
};

class TFakeNotificationService {
public:
    TFakeNotificationService();
    ~TFakeNotificationService();

    // Starts the bus and registers the service (ARegister false: the bus
    // only, with no notification service on it). False when dbus-daemon
    // could not be started.
    bool Start(bool ARegister = true);

    // What GetCapabilities answers (by default "body" alone: bodies are
    // shown as plain text). Any time after Start.
    void SetCapabilities(const QStringList& ACapabilities);

    // Runs the event loop until a call made now through the process's
    // session bus (the connection the program calls on) to the notification
    // service has its answer, an error when no service is registered: every
    // call the program made there before has then been handled by the
    // service and its answer by the program. False when it did not come
    // within ATimeoutMs.
    bool AttendTourDuBus(int ATimeoutMs = 5000) const;

    QVector<TFakeNotification> Notified() const;
    QVector<uint> Closed() const;
    QVector<TFakeBadge> Badges() const;
    QString Address() const { return FAddress; }
    // Why Start() failed.
    QString Erreur() const { return FErreur; }

private:
    class TObject;
    QString FAddress;
    QString FErreur;
    bool FRegistered = false;
    std::unique_ptr<TObject> FObject;
};
