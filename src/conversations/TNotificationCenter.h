// Desktop notifications and the application badge.
//
// Notifications go to the freedesktop notification service on the session
// D-Bus (org.freedesktop.Notifications: Notify, CloseNotification). Each one
// carries a name chosen by the program ("NM" + message id); the centre keeps
// the id the service gave for each name so that a notification can be
// withdrawn by its name. Calls are asynchronous: the UI thread never waits for
// the service.
//
// The badge is the com.canonical.Unity.LauncherEntry "Update" signal
// ("count", "count-visible"), which Linux docks and task bars read.
//
// Title and body are plain text: control characters are removed (a NUL
// would cut the text on the bus) and the body is cut to LongueurMaxCorps
// characters ending with "…" (the title to LongueurMaxTitre).
// A service that reads markup in bodies (capability "body-markup") gets the
// body escaped, so that "<" and "&" show as typed; the capabilities are asked
// once, asynchronously, and until the answer comes the body is escaped, as
// the common desktops read markup.
//
// Authorization is always granted. With no session bus, or no notification
// service, the failure is logged once and nothing is presented.
//
// UI thread only.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

enum class TAuthorizationStatus { NotDetermined, Restricted, Denied, Authorized };

// One desktop notification.
struct TNotification {
    QString Name;        // the program's name for it, e.g. "NM" + message id
    QString Title;
    QString AlertBody;
    int Number = 0;      // kept for the program; the service has no such field
};

class TNotificationCenter : public QObject {
    Q_OBJECT
public:
    explicit TNotificationCenter(QObject* AOwner = nullptr);

    TAuthorizationStatus AuthorizationStatus() const;
    // Answers through OnPermissionRequestResult(true), from the event loop.
    void RequestPermission();
    std::function<void(bool AGranted)> OnPermissionRequestResult;

    // Shows the notification; one already shown under the same name is replaced.
    void PresentNotification(const TNotification& ANotification);
    // Withdraws the notification shown under AName (nothing when there is none).
    void CancelNotification(const QString& AName);

    int ApplicationIconBadgeNumber() const;
    void SetApplicationIconBadgeNumber(int AValue);

    // Service ids by notification name (for tests and the log).
    uint IdOf(const QString& AName) const { return FIds.value(AName, 0); }

    // Whether bodies are sent escaped (the service reads markup, or its
    // capabilities are not known yet), and whether they are known.
    bool BodyMarkup() const { return FBodyMarkup; }
    bool CapabilitiesKnown() const { return FCapabilitiesKnown; }
    // The longest body shown, in characters ("…" included).
    static constexpr qsizetype LongueurMaxCorps = 300;
    static constexpr qsizetype LongueurMaxTitre = 100;
    // AText with its control characters removed (a line feed kept in a
    // body, turned into a blank in a title: a NUL or any other never cuts
    // nor garbles it) and cut to AMax characters, the last being "…".
    static QString TextePropre(const QString& AText, qsizetype AMax, bool AGardeLignes);
    // ABody as the service will show it as typed: cleaned and cut
    // (TextePropre), then escaped for a service that reads markup.
    static QString BodyFor(const QString& ABody, bool AMarkup);

    static const QString ServiceName;
    static const QString ServicePath;
    static const QString ServiceInterface;
    static const QString AppName;
    static const QString DesktopEntry;

private slots:
    void NotificationClosed(uint AId, uint AReason);

private:
    void Unavailable(const QString& AReason);

    QHash<QString, uint> FIds;          // name -> id given by the service
    QHash<QString, quint64> FPending;   // name -> serial of the Notify call in flight
    QSet<QString> FCancelWhenKnown;     // withdrawn while their Notify was in flight
    quint64 FSerial = 0;
    int FBadge = 0;
    bool FReportedUnavailable = false;
    bool FBodyMarkup = true;
    bool FCapabilitiesKnown = false;
};
