// What the conversations screen holds for its named requests: the provider
// RqProviderList1 carrying the requests of the local cache file (the items of
// ConversationRequests(), in their order) and the request manager RqManager1
// joined to it and to the cache connection, set as the screen sets them
// (Active off, no protection, no UTF-8 conversion, source "RqConversation").
// A TRqConversation is then made on RqManager1().
//
// The manager is destroyed before the provider; queries made through the
// manager may outlive both (they then forget the manager).
#pragma once

#include <memory>

class TDbConnection;
class TRqManager;
class TRqProviderList;

class TConversationRqSource {
public:
    // AConnection must exist (EArgumentException otherwise) and outlive this
    // object or be destroyed with it; it need not be open yet.
    explicit TConversationRqSource(TDbConnection* AConnection);
    ~TConversationRqSource();

    TConversationRqSource(const TConversationRqSource&) = delete;
    TConversationRqSource& operator=(const TConversationRqSource&) = delete;

    TRqProviderList* RqProviderList1() const { return FProvider.get(); }
    TRqManager* RqManager1() const { return FManager.get(); }

    // Appends the requests of the local cache file to AProvider's collection
    // (Name, Sql, Params, Doc) and refreshes its dictionaries.
    static void ChargeRequetes(TRqProviderList& AProvider);

private:
    std::unique_ptr<TRqProviderList> FProvider;
    std::unique_ptr<TRqManager> FManager;
};
