// The local cache of one conversations screen: the SQLite connection
// (SqliteConnexion), the named requests over it (RqProviderList1, RqManager1,
// DBConversation), the screen's datasets and the lock that guards all of them
// (ProtectionBaseSqlite).
//
// The screen and its pool tasks share this object (std::shared_ptr). A task
// that is still running when the screen goes keeps a valid lock and
// connection; it then finds the screen's stop signal set and gives up
// without writing. Every use of the connection, the request object or a
// dataset, on any thread, holds ProtectionBaseSqlite.
#pragma once

#include <QString>

#include <memory>
#include <mutex>

class TDbConnection;
class TDbTable;
class TRqAuto;
class TRqConversation;
class TRqManager;
class TRqProviderList;
class TConversationRqSource;

class TCacheConversations {
public:
    // Makes the (closed) connection, the request provider and manager, and
    // the screen's datasets declared under their request ids.
    TCacheConversations();
    ~TCacheConversations();

    TCacheConversations(const TCacheConversations&) = delete;
    TCacheConversations& operator=(const TCacheConversations&) = delete;

    // Re-entrant: the UI thread takes it again inside a hold.
    std::recursive_mutex ProtectionBaseSqlite;

    TDbConnection* SqliteConnexion() const { return FSqliteConnexion.get(); }
    TRqManager* RqManager1() const;
    TRqProviderList* RqProviderList1() const;
    // The named-request object; null until CreeDBConversation.
    TRqConversation* DBConversation() const { return FDBConversation.get(); }
    void CreeDBConversation();

    TRqAuto* rqConversations() const { return FrqConversations.get(); }
    TRqAuto* rqParticipants() const { return FrqParticipants.get(); }
    TRqAuto* rqConversation_messages() const { return FrqConversation_messages.get(); }
    TRqAuto* rqMessages_raccourcis() const { return FrqMessages_raccourcis.get(); }
    TRqAuto* rqMasquedesaisie() const { return FrqMasquedesaisie.get(); }
    TRqAuto* rqElementschoix() const { return FrqElementschoix.get(); }
    TRqAuto* rqChampssaisie() const { return FrqChampssaisie.get(); }
    TRqAuto* rqAppareils() const { return FrqAppareils.get(); }
    TRqAuto* rqMaj() const { return FrqMaj.get(); }
    // The table "infos" (index field idinfos): which device the cache serves.
    TDbTable* TableInfos() const { return FTableInfos.get(); }

private:
    std::unique_ptr<TRqAuto> NouvelleRequete(const char* AName, const char* AId);

    // Declared first, freed last: everything below uses it.
    std::unique_ptr<TDbConnection> FSqliteConnexion;
    std::unique_ptr<TConversationRqSource> FSource;
    std::unique_ptr<TRqConversation> FDBConversation;
    std::unique_ptr<TRqAuto> FrqConversations;
    std::unique_ptr<TRqAuto> FrqParticipants;
    std::unique_ptr<TRqAuto> FrqConversation_messages;
    std::unique_ptr<TRqAuto> FrqMessages_raccourcis;
    std::unique_ptr<TRqAuto> FrqMasquedesaisie;
    std::unique_ptr<TRqAuto> FrqElementschoix;
    std::unique_ptr<TRqAuto> FrqChampssaisie;
    std::unique_ptr<TRqAuto> FrqAppareils;
    std::unique_ptr<TRqAuto> FrqMaj;
    std::unique_ptr<TDbTable> FTableInfos;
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
