// The outbox of the conversations screen: every message the operator sends is
// written here before the memo is cleared, and leaves only in the transaction
// that stores the message the server accepted. Whatever happens to the network
// or to the program (closed, killed, machine restarted), a typed message is
// therefore either pending here or stored as sent, never both and never
// neither; pending sends are resumed in their order at the next start of the
// same device.
//
// The table "boite_envoi" lives in the cache file but outside the numbered
// schema steps: it is created when missing, whatever the cache's version, and
// the cache's version stays as it is. The wipe of a device change does not
// empty it; each row carries its device, and a device only ever reads and
// sends its own rows.
//
// Every attempt of one send carries the date-time recorded here (the client's
// clock at the press, to the millisecond), so the server recognises a repeat
// after an answer that was lost and stores the message once.
//
// The functions below use the cache connection given; the caller holds the
// cache's ProtectionBaseSqlite around each call.
#pragma once

#include <QDateTime>
#include <QString>

#include <mutex>
#include <optional>

class TDbConnection;

// One send: what the operator sent, where, when, and as which device.
struct TEnvoi {
    qint64 IdEnvoi = 0;        // the outbox row (its order among the pending sends)
    qint32 IdAppareil = 0;     // the device that sends
    qint32 IdConversation = 0;
    qint32 reponsea = 0;       // the answered message, 0 for none
    QString Texte;
    QDateTime DateHeure;       // local clock at the press, milliseconds kept
};

namespace TBoiteEnvoi {

inline const QString NomTable = QStringLiteral("boite_envoi");

// Creates the table when missing; touches nothing else.
void CreeTable(TDbConnection& AConnexion);
// Appends a send; returns its row id (AEnvoi.IdEnvoi is ignored).
qint64 Ajoute(TDbConnection& AConnexion, const TEnvoi& AEnvoi);
// The oldest pending send of AIdAppareil.
std::optional<TEnvoi> Premier(TDbConnection& AConnexion, qint32 AIdAppareil);
// Removes a send (nothing when it is gone already).
void Retire(TDbConnection& AConnexion, qint64 AIdEnvoi);
// The number of pending sends of AIdAppareil.
int Nombre(TDbConnection& AConnexion, qint32 AIdAppareil);

}  // namespace TBoiteEnvoi

// What the sends of one screen share with its pool task (by std::shared_ptr,
// so a task that outlives the screen still holds valid locks).
//
// One task at a time sends ("the send lane"): it takes the pending sends of
// the outbox one by one, oldest first, and leaves when the outbox is empty.
// A send pressed while the lane runs is picked up by the same task, so sends
// reach the server in the order they were pressed, each one's call and local
// storage done before the next one's first attempt.
class TEtatEnvois {
public:
    // Asks for the lane: true when the caller must start the task, false when
    // a task runs already (it will see the new send before it leaves).
    bool Demande()
    {
        std::lock_guard<std::mutex> Guard(FVerrou);
        if (FEnCours) {
            FRelance = true;
            return false;
        }
        FEnCours = true;
        FRelance = false;
        return true;
    }
    // Called by the task when it found the outbox empty: true when it must
    // look again (a send was asked for meanwhile), false when the lane is
    // released.
    bool Relance()
    {
        std::lock_guard<std::mutex> Guard(FVerrou);
        if (FRelance) {
            FRelance = false;
            return true;
        }
        FEnCours = false;
        return false;
    }
    // The task leaves without emptying the outbox (the screen stopped).
    void Abandonne()
    {
        std::lock_guard<std::mutex> Guard(FVerrou);
        FEnCours = false;
        FRelance = false;
    }
    bool EnCours() const
    {
        std::lock_guard<std::mutex> Guard(FVerrou);
        return FEnCours;
    }

    // Held by a send from the start of each attempt until the accepted
    // message is stored locally (never while waiting between attempts, never
    // by the UI thread). Whoever compares the server's message counts with
    // the local ones takes it first, before ProtectionBaseSqlite and
    // ProtectionRefresh, so a message accepted but not yet stored is never
    // counted as one to load.
    std::mutex ProtectionEnvoi;

private:
    mutable std::mutex FVerrou;
    bool FEnCours = false;
    bool FRelance = false;
};
