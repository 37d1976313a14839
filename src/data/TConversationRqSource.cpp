#include "TConversationRqSource.h"

#include "ConversationRequests.h"
#include "Exception.h"
#include "TDbConnection.h"
#include "TRqManager.h"
#include "TRqProviderList.h"

TConversationRqSource::TConversationRqSource(TDbConnection* AConnection)
{
    if (!AConnection)
        throw EArgumentException(QStringLiteral("TConversationRqSource : une connexion est nécessaire"));
    FProvider = std::make_unique<TRqProviderList>();
    FProvider->setObjectName(QStringLiteral("RqProviderList1"));
    ChargeRequetes(*FProvider);

    FManager = std::make_unique<TRqManager>();
    FManager->setObjectName(QStringLiteral("RqManager1"));
    FManager->SetActive(false);
    FManager->SetUseProtection(false);
    FManager->SetGenereTablesConsts(false);
    FManager->SetuseUTF8(false);
    FManager->SetSourceFileName(QStringLiteral("RqConversation"));
    FManager->SetConnection(AConnection);
    FManager->SetProvider(FProvider.get());
}

TConversationRqSource::~TConversationRqSource()
{
    // The manager leaves the provider before the provider goes.
    FManager.reset();
    FProvider.reset();
}

void TConversationRqSource::ChargeRequetes(TRqProviderList& AProvider)
{
    for (const TConversationRequest& request : ConversationRequests())
        AProvider.Requetes().Add(request.Name, request.Sql, request.Params, request.Doc);
    AProvider.Rafraichir();
}
