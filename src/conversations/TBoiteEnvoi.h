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
// A send is pending until the server accepts or refuses it. Accepted, it
// gets the server's message id here at once, in a write of its own: from
// then on it is never posted again, only stored (a send whose id is known is
// stored by the next lane, also after a restart). Refused for good (the
// server turned it down: it will never accept it as it is), it stays here,
// marked refused with the server's reason, until the operator sends it again
// (back to pending, at the end of the lane) or deletes it: nothing typed is
// ever lost, and a refused send never holds the ones after it back.
//
// The functions below use the cache connection given; TCacheConversations
// calls them under its lock.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

class TDbConnection;

// One send: what the operator sent, where, when, and as which device.
struct TEnvoi {
    qint64 IdEnvoi = 0;        // the outbox row (its order among the pending sends)
    qint32 IdAppareil = 0;     // the device that sends
    qint32 IdConversation = 0;
    qint32 reponsea = 0;       // the answered message, 0 for none
    QString Texte;
    QDateTime DateHeure;       // local clock at the press, milliseconds kept
    qint32 IdMessage = 0;      // the server's id once it accepted the send, else 0
    bool Refuse = false;       // refused for good by the server
    QString Raison;            // why the server refused it, or why it waits
    // The server answered without a usable id: the message may be on the
    // server. It is never posted again by itself; a load that brings it
    // completes it, or the operator sends it again or deletes it.
    bool Incertain = false;
    // Posted at least once: the server may hold it, whatever the post's
    // outcome seemed (a time-out, a lost answer).
    bool Poste = false;
};

namespace TBoiteEnvoi {

inline const QString NomTable = QStringLiteral("boite_envoi");

// Creates the table when missing, and the columns an older table lacks;
// touches nothing else.
void CreeTable(TDbConnection& AConnexion);
// Appends a pending send; returns its row id (AEnvoi.IdEnvoi is ignored).
qint64 Ajoute(TDbConnection& AConnexion, const TEnvoi& AEnvoi);
// The oldest send of AIdAppareil for the lane after row AApres: pending or
// accepted, not refused, not uncertain.
std::optional<TEnvoi> Premier(TDbConnection& AConnexion, qint32 AIdAppareil, qint64 AApres = 0);
// One send by its row (nothing when it is gone).
std::optional<TEnvoi> Lit(TDbConnection& AConnexion, qint64 AIdEnvoi);
// The send AIdAppareil pressed at ADateHeure (one press, one date-time to the
// millisecond), whatever row it has now ("Renvoyer" gives it a new one).
std::optional<TEnvoi> Trouve(TDbConnection& AConnexion, qint32 AIdAppareil, const QDateTime& ADateHeure);
// The sends of AIdAppareil in AIdConversation that are not refused (pending,
// accepted not yet stored, uncertain), oldest first.
std::vector<TEnvoi> EnAttente(TDbConnection& AConnexion, qint32 AIdAppareil, qint32 AIdConversation);
// A message of the server (sender AExpediteur) that a load met, for the
// sends of AIdAppareil. Each message completes at most one send, which then
// leaves the outbox: the oldest send accepted under its id whose
// conversation and text are the message's; failing that, when the message is
// of AIdAppareil and new to the cache (ANouveau), the oldest send not yet
// accepted with the same conversation and text pressed within a second of
// its date-time. A send accepted under that id that is another message (other
// sender, conversation or text) no longer trusts that id: it becomes
// uncertain, to be completed by a load's match. Returns the rows removed.
int Complete(TDbConnection& AConnexion, qint32 AIdAppareil, qint32 AIdMessage, qint32 AExpediteur,
             qint32 AIdConversation, const QString& ATexte, const QDateTime& ADateHeure, bool ANouveau);
// Whether AIdAppareil has any send in the outbox.
bool AEnvois(TDbConnection& AConnexion, qint32 AIdAppareil);
// The server's ids that accepted sends of AIdAppareil hold.
std::vector<qint32> IdsAcceptes(TDbConnection& AConnexion, qint32 AIdAppareil);
// A send whose accepted id names another message: the id is forgotten and
// the send becomes uncertain, with the reason.
void Dement(TDbConnection& AConnexion, qint64 AIdEnvoi, const QString& ARaison);
// The reason given to a send whose accepted id names another message.
QString RaisonIdDouteux();
// Records that a send has been posted at least once.
void MarquePoste(TDbConnection& AConnexion, qint64 AIdEnvoi);
// Marks a send uncertain, with the reason.
void MarqueIncertain(TDbConnection& AConnexion, qint64 AIdEnvoi, const QString& ARaison);
// Removes a send (nothing when it is gone already).
void Retire(TDbConnection& AConnexion, qint64 AIdEnvoi);
// The number of pending sends of AIdAppareil.
int Nombre(TDbConnection& AConnexion, qint32 AIdAppareil);
// The number of refused sends of AIdAppareil.
int NombreRefuses(TDbConnection& AConnexion, qint32 AIdAppareil);
// The refused sends of AIdAppareil in conversation AIdConversation, oldest first.
std::vector<TEnvoi> Refuses(TDbConnection& AConnexion, qint32 AIdAppareil, qint32 AIdConversation);
// Records the server's id of an accepted send.
void MarqueAccepte(TDbConnection& AConnexion, qint64 AIdEnvoi, qint32 AIdMessage);
// Marks a send refused for good, with the reason.
void MarqueRefuse(TDbConnection& AConnexion, qint64 AIdEnvoi, const QString& ARaison);
// A refused or uncertain send back to pending, at the end of the lane (a new row id);
// returns its new row id, 0 when it is gone.
qint64 Renvoie(TDbConnection& AConnexion, qint64 AIdEnvoi);

}  // namespace TBoiteEnvoi
