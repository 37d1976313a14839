#include "TCacheConversations.h"

#include "TConversationRqSource.h"
#include "TDbConnection.h"
#include "TDbTable.h"
#include "TRqAuto.h"
#include "TRqConversation.h"
#include "TRqManager.h"
#include "TRqProviderList.h"
#include "TZandrelLogger.h"

TCacheConversations::TCacheConversations()
{
    FSqliteConnexion = std::make_unique<TDbConnection>();
    FSqliteConnexion->setObjectName(QStringLiteral("SqliteConnexion"));
    FSource = std::make_unique<TConversationRqSource>(FSqliteConnexion.get());

    FrqConversations = NouvelleRequete("rqConversations", "conversations");
    FrqParticipants = NouvelleRequete("rqParticipants", "participants");
    FrqConversation_messages = NouvelleRequete("rqConversation_messages", "conversation_messages");
    FrqMessages_raccourcis = NouvelleRequete("rqMessages_raccourcis", "messages_raccourcis");
    FrqMasquedesaisie = NouvelleRequete("rqMasquedesaisie", "masquedesaisie");
    FrqElementschoix = NouvelleRequete("rqElementschoix", "elementschoix");
    FrqChampssaisie = NouvelleRequete("rqChampssaisie", "champssaisie");
    FrqAppareils = NouvelleRequete("rqAppareils", "appareils");
    FrqMaj = NouvelleRequete("rqMaj", "maj");

    FTableInfos = std::make_unique<TDbTable>();
    FTableInfos->setObjectName(QStringLiteral("TableInfos"));
    FTableInfos->SetConnection(FSqliteConnexion.get());
    FTableInfos->SetTableName(QStringLiteral("infos"));
    FTableInfos->SetIndexFieldNames(QStringLiteral("idinfos"));
}

TCacheConversations::~TCacheConversations()
{
    // Datasets first, then the request object, the manager and provider, the
    // connection last (closing it rolls back an unfinished transaction).
    FTableInfos.reset();
    FrqMaj.reset();
    FrqAppareils.reset();
    FrqChampssaisie.reset();
    FrqElementschoix.reset();
    FrqMasquedesaisie.reset();
    FrqMessages_raccourcis.reset();
    FrqConversation_messages.reset();
    FrqParticipants.reset();
    FrqConversations.reset();
    FDBConversation.reset();
    FSource.reset();
    FSqliteConnexion.reset();
}

TRqManager* TCacheConversations::RqManager1() const
{
    return FSource->RqManager1();
}

TRqProviderList* TCacheConversations::RqProviderList1() const
{
    return FSource->RqProviderList1();
}

void TCacheConversations::CreeDBConversation()
{
    FDBConversation = std::make_unique<TRqConversation>(FSource->RqManager1());
}

std::unique_ptr<TRqAuto> TCacheConversations::NouvelleRequete(const char* AName, const char* AId)
{
    auto Q = std::make_unique<TRqAuto>();
    Q->setObjectName(QString::fromLatin1(AName));
    Q->SetConnection(FSqliteConnexion.get());
    Q->SetRqManager(FSource->RqManager1());
    Q->SetRequeteID(QString::fromLatin1(AId));
    return Q;
}

TTransactionCache::TTransactionCache(TDbConnection& AConnection) : FConnection(AConnection)
{
    FConnection.StartTransaction();
}

TTransactionCache::~TTransactionCache()
{
    if (FDone || !FConnection.InTransaction())
        return;
    try {
        FConnection.Rollback();
    } catch (const std::exception& E) {
        ZandrelLog()->SendException(QStringLiteral("Rollback"), E);
    }
}

void TTransactionCache::Commit()
{
    FConnection.Commit();
    FDone = true;
}
