#include "TNotificationCenter.h"

#include "TZandrelLogger.h"
#include "TexteBorne.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QTimer>

const QString TNotificationCenter::ServiceName = QStringLiteral("org.freedesktop.Notifications");
const QString TNotificationCenter::ServicePath = QStringLiteral("/org/freedesktop/Notifications");
const QString TNotificationCenter::ServiceInterface = QStringLiteral("org.freedesktop.Notifications");
const QString TNotificationCenter::AppName = QStringLiteral("Conversations DRAVO");
const QString TNotificationCenter::DesktopEntry = QStringLiteral("application://dravo-conversations.desktop");

TNotificationCenter::TNotificationCenter(QObject* AOwner)
    : QObject(AOwner)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Unavailable(QStringLiteral("pas de bus de session"));
        return;
    }
    // A notification closed by the operator or by time-out frees its name.
    bus.connect(ServiceName, ServicePath, ServiceInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(NotificationClosed(uint, uint)));
    // Whether the service reads markup in bodies.
    QDBusMessage call =
        QDBusMessage::createMethodCall(ServiceName, ServicePath, ServiceInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QStringList> reply = *w;
        if (reply.isError())
            return;   // no service yet: bodies stay escaped
        FBodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
        FCapabilitiesKnown = true;
    });
}

QString TNotificationCenter::TextePropre(const QString& AText, qsizetype AMax, bool AGardeLignes)
{
    QString propre;
    propre.reserve(std::min(AText.size(), AMax));
    // Marks piled on one letter are kept to a few, as in a bubble: the
    // desktop's notification would shape them all for nothing.
    int extensions = 0;
    for (const QChar c : AText) {
        if (propre.size() > AMax)
            break;
        if (ProlongeGrappe(c.unicode())) {
            if (extensions++ < MaxExtensionsParGrappe)
                propre += c;
            continue;
        }
        extensions = 0;
        if (c == u'\n' || c == u'\t')
            propre += AGardeLignes && c == u'\n' ? c : QChar(u' ');
        else if (c.category() != QChar::Other_Control)
            propre += c;
    }
    if (propre.size() > AMax) {
        qsizetype coupure = AMax - 1;
        if (coupure > 0 && propre[coupure - 1].isHighSurrogate())
            --coupure;
        propre.truncate(coupure);
        propre += QChar(0x2026);
    }
    return propre;
}

QString TNotificationCenter::BodyFor(const QString& ABody, bool AMarkup)
{
    const QString propre = TextePropre(ABody, LongueurMaxCorps, true);
    return AMarkup ? propre.toHtmlEscaped() : propre;
}

TAuthorizationStatus TNotificationCenter::AuthorizationStatus() const { return TAuthorizationStatus::Authorized; }

void TNotificationCenter::RequestPermission()
{
    QPointer<TNotificationCenter> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->OnPermissionRequestResult)
            self->OnPermissionRequestResult(true);
    });
}

void TNotificationCenter::Unavailable(const QString& AReason)
{
    if (FReportedUnavailable)
        return;
    FReportedUnavailable = true;
    // The reason is part of the message: a value given to SendError would
    // name a log file of its own after it.
    ZandrelLog()->SendError(QStringLiteral("Notifications indisponibles : ") + AReason, logReduit);
}

void TNotificationCenter::PresentNotification(const TNotification& ANotification)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Unavailable(QStringLiteral("pas de bus de session"));
        return;
    }
    const QString name = ANotification.Name;
    FCancelWhenKnown.remove(name);
    QDBusMessage call = QDBusMessage::createMethodCall(ServiceName, ServicePath, ServiceInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("dravo-conversations"));
    call << AppName << uint(FIds.value(name, 0)) << QString()
         << TextePropre(ANotification.Title, LongueurMaxTitre, false)
         << BodyFor(ANotification.AlertBody, FBodyMarkup)
         << QStringList() << hints << int(-1);
    const quint64 serial = ++FSerial;
    FPending.insert(name, serial);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, name, serial](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<uint> reply = *w;
        const bool latest = FPending.value(name) == serial;
        if (latest)
            FPending.remove(name);
        if (reply.isError()) {
            Unavailable(reply.error().name() + QStringLiteral(" ") + reply.error().message());
            return;
        }
        const uint id = reply.value();
        if (!latest)
            return;   // a later Notify of the same name replaces this one
        FIds.insert(name, id);
        if (FCancelWhenKnown.remove(name))
            CancelNotification(name);
    });
}

void TNotificationCenter::CancelNotification(const QString& AName)
{
    if (FPending.contains(AName)) {
        // Its id is not known yet: withdraw it when the service gives it.
        FCancelWhenKnown.insert(AName);
        return;
    }
    const uint id = FIds.take(AName);
    if (id == 0)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(ServiceName, ServicePath, ServiceInterface, QStringLiteral("CloseNotification"));
    call << id;
    bus.asyncCall(call);
}

void TNotificationCenter::NotificationClosed(uint AId, uint)
{
    for (auto it = FIds.begin(); it != FIds.end(); ++it)
        if (it.value() == AId) {
            FIds.erase(it);
            return;
        }
}

int TNotificationCenter::ApplicationIconBadgeNumber() const { return FBadge; }

void TNotificationCenter::SetApplicationIconBadgeNumber(int AValue)
{
    FBadge = AValue;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/dravo"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    QVariantMap props;
    props.insert(QStringLiteral("count"), qint64(AValue));
    props.insert(QStringLiteral("count-visible"), AValue > 0);
    signal << DesktopEntry << props;
    bus.send(signal);
}
