// What the conversations screen shares with its tasks and its refresh thread.
//
// The tasks (loads, counters' rebuild, sending, reference update) and the
// refresh thread never hold the screen itself. They take a TContexteTache by
// value: the cache (the only way to the local store), this shared state (the
// counters and the load marks), the screen's stop signal, its logger, its
// connection factory and a weak reference to its hand-over token (TJetonUi).
// Whatever they compute reaches the screen only through RemetUi with that
// token, by value; work that arrives after the screen has gone is dropped.
// All of it stays valid for as long as a task still runs.
#pragma once

#include "TBoiteEnvoi.h"
#include "TStat.h"
#include "TTacheUnique.h"

#include <QDate>
#include <QtGlobal>
#include <QString>

#include <algorithm>
#include <atomic>
#include <deque>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

class TCacheConversations;
class TDravoConnexion;
class TJetonUi;
class TStopSignal;
class TZandrelLogger;

// Makes the private server connection of one call or task.
using TFabriqueConnexion = std::function<std::shared_ptr<TDravoConnexion>()>;

struct TEtatTaches {
    // ---- Counters (under ProtectionRefresh) ----------------------------------
    std::recursive_mutex ProtectionRefresh;
    // Counters per conversation of the day shown.
    std::map<int, std::unique_ptr<TStat>> ListeStat;
    // Per conversation, the messages of the server that could not be stored
    // after a few loads: still asked for by every load, they are left out of
    // the counts meanwhile (no message to load at each poll).
    std::map<int, int> MessagesAbandonnes;

    // ---- What the screen shows, for the threads -------------------------------
    // The day shown (a Julian day), written by the UI thread.
    std::atomic<qint64> Jour{0};
    // Pause of the refresh thread after each pass, in milliseconds.
    std::atomic<int> PauseRefresh{2000};
    // Messages a load stores per transaction and hold of the cache's lock.
    std::atomic<int> TailleLotMessages{500};

    // ---- Sends ---------------------------------------------------------------
    // The operator's own messages the counters may meet on the server before
    // the cache holds them: by outbox row, its conversation and the
    // generation at which the message was stored (0 while it is not). From
    // the start of a send's first post until a poll that began after the
    // message was stored, the server may count it and the cache not: the
    // count shown leaves it out (CompteAffiche), so an own message never
    // shows as one to read, while loads still go on. Under ProtectionRefresh.
    struct TEnvoiPropre {
        int IdConversation = 0;
        quint64 StockeA = 0;
    };
    std::map<qint64, TEnvoiPropre> EnvoisPropres;
    // Counts polls started and own messages stored (under ProtectionRefresh).
    quint64 Generation = 0;
    // The last poll's server counts per conversation of the day shown
    // (under ProtectionRefresh): the message load compares them with the
    // cache to find messages below its threshold that it never got.
    std::map<int, int> ComptesServeur;
    QDate JourComptesServeur;
    // The count shown for a conversation (row badge, total): its unread
    // messages and those to load, less the own messages counted on the
    // server and not yet in the cache. The caller holds ProtectionRefresh.
    int CompteAffiche(const TStat& AStat) const
    {
        int Propres = 0;
        for (const auto& [IdEnvoi, Envoi] : EnvoisPropres)
            Propres += Envoi.IdConversation == AStat.IdConversation();
        return AStat.nonlus() + std::max(0, AStat.Acharger() - Propres);
    }

    // The send lane and the operator's acts on the outbox: the outbox row a
    // post is under way for (0: none), and why the lane waits (a sentence
    // for the operator, empty while it does not). The lane sets the row
    // under this lock before each post and clears it after; "Supprimer"
    // looks at it under the same lock when the operator confirms.
    std::mutex VerrouEnvoi;
    qint64 EnvoiEnCours = 0;
    QString RaisonAttente;
    // RaisonAttente goes in and out only through copies that share no data
    // with it, under VerrouEnvoi: its text is then only ever touched under
    // the lock. A shared copy read after the lock would be ordered with the
    // lane's next assignment (which frees the old text) only by Qt's atomic
    // count, which the race checker cannot see in Debian's Qt.
    static QString CopieSansPartage(const QString& ATexte) { return QString(ATexte.constData(), ATexte.size()); }
    // Sends pressed while the outbox could not take them at once (another
    // program holds the cache for writing): kept here in their order, shown
    // as waiting, until the send lane has written them to the outbox (it
    // writes and takes them out under VerrouEnvoi, so whoever holds the lock
    // sees each either here or in the outbox). While any waits here, later
    // presses queue behind it. Their IdEnvoi is 0.
    std::deque<TEnvoi> EnvoisAEcrire;
    // Outbox rows posted at least once in this run (the cache keeps the same
    // mark when it can be written at once).
    std::set<qint64> EnvoisPostes;

    // ---- One task of each kind at a time ---------------------------------------
    TTacheUnique ChargeConversations;
    TTacheUnique ChargeMessages;
    TTacheUnique ChargeStats;
    TTacheUnique Envois;

    // ---- State of the loads (each used by its own task only) -------------------
    // The highest conversation id loaded for JourConversations (-1: not read
    // from the cache yet); the next load asks for what lies above it. Another
    // day asks for all of that day again.
    int MaxIdConversations = -1;
    QDate JourConversations;
    // The same for messages.
    int MaxIdMessages = -1;
    QDate JourMessages;
    // Messages that could not be stored: their failed attempts so far. Every
    // load asks again from below the lowest of them until it is stored;
    // after a few attempts one is told once and left out of the counts
    // (MessagesAbandonnes). Kept for the day they failed on (JourMessages).
    std::map<int, int> MessagesEnEchec;
    // The messages told as waiting: neither logged nor counted a second time.
    std::set<int> IdsAbandonnes;
    // The server address whose record in the cache was checked this session
    // (message load only).
    QString ServeurVerifie;
    // Raised each time the cache's history is set aside; each load that
    // keeps a threshold starts again from the cache when it changed.
    std::atomic<int> GenerationHistorique{0};
    int HistoriqueConversations = 0;   // the generation the conversation load follows
    // Conversations whose missing messages were fetched whole and are still
    // missing, with when they were last fetched (under ProtectionRefresh: the
    // refresh thread reads it). A shortfall that a whole fetch did not fill
    // (a message the server counts and never lists) is fetched again at most
    // once every KDelaiReparation, whatever arrives meanwhile; until then
    // the polls ask no load for it.
    std::map<int, std::chrono::steady_clock::time_point> Reparees;
    static constexpr std::chrono::minutes KDelaiReparation{5};
    // Whether the shortfall of conversation AIdConversation may be fetched
    // whole at AMaintenant. The caller holds ProtectionRefresh.
    bool ReparationPermise(int AIdConversation, std::chrono::steady_clock::time_point AMaintenant) const
    {
        const auto Deja = Reparees.find(AIdConversation);
        return Deja == Reparees.end() || AMaintenant - Deja->second >= KDelaiReparation;
    }
};

// What a pool task of the screen takes with it, by value.
struct TContexteTache {
    std::shared_ptr<TCacheConversations> Cache;
    std::shared_ptr<TEtatTaches> Etat;
    std::shared_ptr<TStopSignal> Stop;
    std::shared_ptr<TZandrelLogger> Logger;
    TFabriqueConnexion FabriqueConnexion;
    std::weak_ptr<TJetonUi> Jeton;
    qint32 MonIdSdis = 0;
    qint32 MonIdAppareil = 0;
    QString NomAppareil;

    // A private server connection whose calls end as soon as the screen stops.
    std::shared_ptr<TDravoConnexion> Connexion() const;
    // The day shown.
    QDate Jour() const { return QDate::fromJulianDay(Etat->Jour.load()); }
};
