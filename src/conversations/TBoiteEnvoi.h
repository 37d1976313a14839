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
// The functions below use the cache connection given; TCacheConversations
// calls them under its lock.
#pragma once

#include <QDateTime>
#include <QString>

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
