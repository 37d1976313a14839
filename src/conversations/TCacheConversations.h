// The local cache of one conversations screen, and the only way to it.
//
// It owns the SQLite connection of "conversations.sdb" (SqliteConnexion), the
// named requests over it (DBConversation) and the lock that guards them
// (ProtectionBaseSqlite). Every read and write of the cache, by the screen on
// the UI thread or by its tasks on pool threads, is one of the operations
// below: each takes the lock for one short step and hands plain values back.
// No caller ever holds a cursor of the cache, so nothing a task does can move
// what the UI reads.
//
// Short steps: a load of many messages is stored in batches, each in its own
// transaction and hold of the lock, so the UI thread waits at most one batch
// (a few milliseconds) for the store, never for a whole load; no server call
// is ever made while the lock is held.
//
// The screen and its tasks share this object (std::shared_ptr); a task that
// outlives the screen keeps a valid store and finds the screen's stop signal
// raised.
#pragma once

#include "TBoiteEnvoi.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TConversationRqSource;
class TDbConnection;
class TMasqueDeSaisieDB;
class TMasqueJSON;
class TRqConversation;
class TStopSignal;
class Tappareils_sdis;
class Tchampssaisie_sdis;
class Tconversations;
class Telementschoix_sdis;
class Thmessages_raccourcis;
class Tmaj_conversations;
class Tmasquedesaisie_sdis;
class Tmessages_conversation;
class Tparticipants;
class Tpelicandromes;
template <class T>
class TListeArray;

// A conversation of the list.
struct TLigneConversation {
    qint32 IdConversation = 0;
    QDateTime DateHeure;
    QString Titre;
    QString Participants;
};

// A stored message, with the text and sender of the message it answers.
struct TLigneMessage {
    qint32 IdMessage = 0;
    qint32 IdAppareil = 0;
    qint32 IdConversation = 0;
    QDateTime DateHeure;
    QString Message;
    QString Nom;
    bool NonLu = false;
    qint32 ReponseA = 0;
    QString MessageReponseA;
    QString NomReponseA;
};

// The local counts of one conversation.
struct TCompteConversation {
    qint32 IdConversation = 0;
    int NbMessages = 0;
    int NonLus = 0;
};

// A device of the cache.
struct TLigneAppareil {
    qint32 IdAppareil = 0;
    QString Nom;
};

// An input form of the cache.
struct TLigneMasque {
    qint32 IdMasque = 0;
    QString Nom;
};

// A table of the reference-data update: the server's stamp and the local one
// (invalid when the table was never loaded).
struct TLigneMaj {
    QString IdTable;
    QDateTime HDist;
    QDateTime HLoc;
};

class TCacheConversations {
public:
    TCacheConversations();
    ~TCacheConversations();

    TCacheConversations(const TCacheConversations&) = delete;
    TCacheConversations& operator=(const TCacheConversations&) = delete;

    // Held by each operation for one short step. Re-entrant. Public for the
    // rare caller that must group its own work with a store step (and for
    // tests that hold the store); such a caller takes it through TAcces.
    std::recursive_mutex ProtectionBaseSqlite;

    // Holds ProtectionBaseSqlite for a scope, and says while it waits for it.
    // The lock is not fair: a thread that lets it go and comes straight back
    // (a load's next batch, a load that goes round again after a long wait
    // for the file) would take it again before those who waited. A thread
    // that does not hold it yet therefore first lets whoever waits through.
    class TAcces {
    public:
        explicit TAcces(TCacheConversations& ACache);
        ~TAcces();
        TAcces(const TAcces&) = delete;
        TAcces& operator=(const TAcces&) = delete;

    private:
        TCacheConversations& FCache;
    };

    // TAcces bounded in time, for a caller that must not wait (the UI
    // thread's writes to the outbox): waits at most AAttenteMs for the lock
    // (Obtenu() is false past it) and, while it holds it, what is left of
    // that time for the file's write lock (another program holding it
    // longer: the write raises EDatabaseError, busy).
    class TAccesBorne {
    public:
        TAccesBorne(TCacheConversations& ACache, int AAttenteMs);
        ~TAccesBorne();
        TAccesBorne(const TAccesBorne&) = delete;
        TAccesBorne& operator=(const TAccesBorne&) = delete;
        bool Obtenu() const { return FObtenu; }

    private:
        TCacheConversations& FCache;
        bool FObtenu = false;
        int FAttenteAvant = 0;
    };

    // ---- Opening ----------------------------------------------------------------
    // Opens the cache file APath (created when missing), checks it, brings it
    // up to the last schema step, creates the outbox table when missing and
    // makes the named-request object.
    //
    // The cache is only a copy of the server's data: a file that is damaged
    // (not a database, a folder in its place, a failed integrity check) is
    // moved aside under its name followed by ".endommage-<date-time>" (never
    // deleted), the pending sends of its outbox that can still be read are
    // carried over, and a new cache is made, to be filled from the server.
    // Other failures (a file held by another program, a read-only folder)
    // raise: nothing is moved.
    struct TOuverture {
        QString MisDeCote;      // the damaged file's new path; empty when none
        int EnvoisRepris = 0;   // outbox sends carried over from it
        bool EnvoisPerdus = false;   // its outbox could not be read at all
    };
    TOuverture Ouvre(const QString& APath);
    int GetDatabaseVersion();
    void SetDatabaseVersion(int AValue);
    // The connection and the named requests, for the opening code and tests.
    TDbConnection* SqliteConnexion() const { return FSqliteConnexion.get(); }
    TRqConversation* DBConversation() const { return FDBConversation.get(); }

    // When the cache served another device than AIdAppareil: empties the ten
    // cached tables and records AIdAppareil and AIdSdis, in one transaction.
    // True when it emptied the cache. The SDIS alone is never compared.
    bool VerifieAppareil(qint32 AIdAppareil, qint32 AIdSdis);

    // ---- Conversations -------------------------------------------------------------
    // The conversations dated after the start of AJour, newest first.
    std::vector<TLigneConversation> Conversations(const QDate& AJour);
    // The highest conversation id, 0 when none.
    int MaxIdConversations();
    bool ConversationExiste(qint32 AIdConversation);
    // Stores a conversation with its participants (their names joined by ","
    // as its participants text, and a participant row each that the cache
    // lacks), unless it is stored already; one transaction. True when stored.
    bool StockeConversation(const Tconversations& AConversation, const TListeArray<Tparticipants>& AParticipants);

    // ---- Messages ------------------------------------------------------------------
    // The highest message id, 0 when none.
    int MaxIdMessages();
    // Stores one message unless one with that id is stored already; nonlu is
    // set exactly when ASenderDevice is not AMonIdAppareil. In one hold of
    // the lock and one transaction (a savepoint inside a transaction already
    // open) it tests the id, inserts the row and runs ADansLaTransaction
    // (also when the message was stored already); if anything in there
    // raises, nothing of it is kept and the exception goes on. A message
    // without id, conversation or valid date is refused (EConvertError).
    // True when the row was inserted.
    bool AjouteMessage(qint32 AIdMessage, qint32 ASenderDevice, qint32 AIdConversation, const QDateTime& ADateheure,
                       const QString& AMessage, double ALatitude, double ALongitude, const QString& ANom,
                       qint32 AReponseA, qint32 AMonIdAppareil,
                       const std::function<void()>& ADansLaTransaction = {});

    // What storing a load's messages gave.
    struct TBilanMessages {
        // The messages stored by this call (not those stored already), in order.
        std::vector<const Tmessages_conversation*> Stockes;
        // The messages that could not be stored, with the reason.
        std::vector<std::pair<const Tmessages_conversation*, QString>> Echecs;
        // The highest id among the messages stored now or already.
        int PlusHaut = 0;
        // Outbox entries that the messages completed.
        int EnvoisCompletes = 0;
        // Left early: AStop was raised, or a batch failed as a whole.
        bool Interrompu = false;
        // Why a batch failed as a whole (the cache held by another program,
        // a disk error...): that batch is undone and no message of it counts
        // as failed; empty when none did.
        QString ErreurLot;
        // A message whose id the cache holds as another message (another
        // sender, conversation, date-time or text): the server's history is
        // not the cache's. That batch is undone; says which message.
        QString AutreHistorique;
    };
    // Stores the messages of AMessages that the cache lacks, in batches of at
    // most ATailleLot messages. A message of AMonIdAppareil (or one whose id
    // an accepted send holds) also completes the outbox entry it is
    // (TBoiteEnvoi::Complete), in the same transaction: whichever of the load and the send lane meets the
    // operator's message first stores it, and it is stored once. The rest,
    // in batches of at
    // most ATailleLot messages, each batch in one hold of the lock and one
    // transaction (so other users of the store wait at most one batch). A
    // message whose data cannot be stored is skipped and reported. A failure
    // of the store itself undoes its batch and ends the call (ErreurLot).
    // Stops between batches once AStop is raised.
    TBilanMessages StockeMessages(const std::vector<Tmessages_conversation>& AMessages, qint32 AMonIdAppareil,
                                  const TStopSignal* AStop, int ATailleLot = 500);

    // The newest stored message of the conversations dated on or after the
    // start of AJour: a server that holds the cache's history answers it
    // back (same sender, conversation, date-time and text).
    std::optional<TLigneMessage> DernierMessage(const QDate& AJour);
    // The address of the server the cache was filled from (empty when none
    // is recorded yet), and its recording.
    QString Serveur();
    void EnregistreServeur(const QString& AAdresse);
    // The cache's history is not the server's (another server, one restored
    // from an older backup): a copy of the file is kept beside it under its
    // name followed by ".autre-serveur-<date-time>", then the conversations,
    // their participants and messages are emptied and AAdresse recorded as
    // the server, in one transaction. The outbox, the reference data and the
    // device stay. Returns the copy's path.
    QString MetHistoriqueDeCote(const QString& AAdresse);

    // The messages of one conversation, oldest first.
    std::vector<TLigneMessage> MessagesConversation(qint32 AIdConversation);
    // One stored message.
    std::optional<TLigneMessage> Message(qint32 AIdMessage);
    // Marks one message read.
    void MarqueLu(qint32 AIdMessage);
    // The local counts of the conversations dated on or after the start of
    // AJour. ASousVerrou, when given, runs with them before the lock is
    // released (the counters' rebuild: no message can be stored meanwhile).
    std::vector<TCompteConversation> Compteurs(
        const QDate& AJour, const std::function<void(const std::vector<TCompteConversation>&)>& ASousVerrou = {});

    // ---- Reference data -------------------------------------------------------------
    QStringList MessagesRaccourcis(qint32 AIdSdis);
    std::vector<TLigneMasque> Masques();
    std::vector<TLigneAppareil> Appareils();
    std::vector<TLigneMaj> Maj();
    // Replaces the server's stamps (majdistant) in one transaction.
    void EnregistreMajDistant(const TListeArray<Tmaj_conversations>& AStamps);
    // Forgets every local stamp (every table is then due).
    void EffaceMajLocal();
    // Each replaces one table's rows with the records given and records its
    // local stamp AStamp, in one transaction (the table keeps its rows and
    // stamp when anything fails).
    void RemplaceAppareils(const TListeArray<Tappareils_sdis>& ARecords, const QDateTime& AStamp);
    void RemplaceMasqueDeSaisie(const TListeArray<Tmasquedesaisie_sdis>& ARecords, const QDateTime& AStamp);
    void RemplaceChampsSaisie(const TListeArray<Tchampssaisie_sdis>& ARecords, const QDateTime& AStamp);
    void RemplaceElementsChoix(const TListeArray<Telementschoix_sdis>& ARecords, const QDateTime& AStamp);
    void RemplacePelicans(const TListeArray<Tpelicandromes>& ARecords, const QDateTime& AStamp);
    void RemplaceMessagesRaccourcis(qint32 AIdSdis, const TListeArray<Thmessages_raccourcis>& ARecords,
                                    const QDateTime& AStamp);
    // The input form AIdMasque read from the cache (fields and choices).
    std::unique_ptr<TMasqueDeSaisieDB> ChargeMasque(qint32 AIdMasque);
    // Renders a filled form with its form read from the cache.
    void InterpreteMasque(const TMasqueJSON& AMasque, QString& texte, QString& data, bool FormatCourt);

    // ---- Outbox (TBoiteEnvoi) ------------------------------------------------------
    qint64 AjouteEnvoi(const TEnvoi& AEnvoi);
    // AjouteEnvoi bounded in time, for a caller that must not wait (the UI
    // thread at "Envoyer"): waits at most AAttenteMs for the store's lock
    // (nothing when another user holds it longer) and as long for the file's
    // write lock (another program holding it: EDatabaseError, busy).
    std::optional<qint64> EssaieAjouteEnvoi(const TEnvoi& AEnvoi, int AAttenteMs);
    // Records that send AIdEnvoi has been posted at least once: from then on
    // the server may hold it whatever the post's outcome seemed. Waits for
    // the cache AAttenteMs at most (a post never waits for a held cache);
    // false when it could not write it.
    bool MarquePoste(qint64 AIdEnvoi, int AAttenteMs);
    // The oldest send of AIdAppareil for the lane after row AApres (pending
    // or accepted; not refused, not uncertain).
    std::optional<TEnvoi> PremierEnvoi(qint32 AIdAppareil, qint64 AApres = 0);
    // One send by its row, or by its device and press date-time.
    std::optional<TEnvoi> Envoi(qint64 AIdEnvoi);
    std::optional<TEnvoi> TrouveEnvoi(qint32 AIdAppareil, const QDateTime& ADateHeure);
    // The sends of AIdAppareil in AIdConversation still waiting (not refused).
    std::vector<TEnvoi> EnvoisEnAttente(qint32 AIdAppareil, qint32 AIdConversation);
    void MarqueIncertain(qint64 AIdEnvoi, const QString& ARaison);
    // Pending sends of AIdAppareil.
    int NombreEnvois(qint32 AIdAppareil);
    // Sends of AIdAppareil the server refused for good.
    int NombreRefuses(qint32 AIdAppareil);
    std::vector<TEnvoi> EnvoisRefuses(qint32 AIdAppareil, qint32 AIdConversation);
    // Records the server's id of an accepted send (a write of its own), when
    // it fits: an id the cache holds for another message (another sender,
    // conversation or text) is not trusted, the send becomes uncertain
    // instead (TBoiteEnvoi::Dement) and the answer is false.
    bool MarqueAccepte(qint64 AIdEnvoi, qint32 AIdMessage);
    void MarqueRefuse(qint64 AIdEnvoi, const QString& ARaison);
    // A refused send back to pending, at the end of the lane; its new row id
    // (0 when it is gone).
    qint64 Renvoie(qint64 AIdEnvoi);
    void SupprimeEnvoi(qint64 AIdEnvoi);
    // The answered message of a send, as its own bubble quotes it.
    struct TReponseA {
        QString Texte;
        QString Nom;
        // The cache holds AIdMessage as another message: nothing was stored,
        // the send became uncertain (TBoiteEnvoi::Dement).
        bool Incertain = false;
    };
    // Stores the send AEnvoi that the server accepted as message AIdMessage
    // (sender ANom, read) and removes it from the outbox, in one transaction
    // (unless the cache holds AIdMessage as another message: see Incertain);
    // ADansLaTransaction runs inside, told whether the message was new.
    // Returns the text and sender of the message it answers.
    TReponseA StockeEnvoi(const TEnvoi& AEnvoi, qint32 AIdMessage, const QString& ANom,
                          const std::function<void(bool ANouveau)>& ADansLaTransaction = {});

    // A plain French sentence for a failure (read-only cache, cache held by
    // another program, server unreachable...): TexteOperateur.
    static QString TexteErreur(const std::exception& AErreur);

private:
    // Opens APath and checks it; raises EDatabaseError when it fails.
    void OuvreEtVerifie(const QString& APath);
    template <class TRec>
    void Remplace(const QString& AIdTable, const TListeArray<TRec>& ARecords, const QDateTime& AStamp,
                  const std::function<void(TRqConversation&)>& AEfface,
                  const std::function<std::unique_ptr<class TRqAuto>(TRqConversation&)>& AOuvre);

    // The cache file's path (set by Ouvre).
    QString FChemin;
    // Threads waiting for ProtectionBaseSqlite through TAcces.
    std::atomic<int> FAttentes{0};
    // The thread that holds ProtectionBaseSqlite through TAcces or
    // TAccesBorne, and how many times (the count under the lock).
    std::atomic<std::thread::id> FDetenteur{};
    int FProfondeur = 0;
    // Waits a little while others wait for ProtectionBaseSqlite (at most
    // 50 ms), so that they take it first.
    void LaissePasser() const;
    void Prend();
    void Rend();

    // Declared first, freed last: everything below uses it.
    std::unique_ptr<TDbConnection> FSqliteConnexion;
    std::unique_ptr<TConversationRqSource> FSource;
    std::unique_ptr<TRqConversation> FDBConversation;
};

// Groups the statements of a scope into one transaction of the connection:
// committed by Commit, rolled back when the scope is left without it (an
// exception on the way).
class TTransactionCache {
public:
    explicit TTransactionCache(TDbConnection& AConnection);
    ~TTransactionCache();

    TTransactionCache(const TTransactionCache&) = delete;
    TTransactionCache& operator=(const TTransactionCache&) = delete;

    void Commit();

private:
    TDbConnection& FConnection;
    bool FDone = false;
};
