// The operations of the base contract that the client calls, as
// GET /dravobase/DravoBaseService/<operation>?<parameters>. Lists and scalars
// come back in "value"; failures are ServiceError (400 bad parameter, 403 not a
// participant, 404 unknown object). What each one computes is told in the
// test server's README.
#pragma once
#include "DataStore.h"
#include "WireFormat.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <vector>

namespace dravo::testserver {

class BaseService
{
public:
    explicit BaseService(DataStore& AStore) : FStore(AStore) {}

    static const QStringList& Operations();

    DataStore& Store() { return FStore; }

    // The answer body of AOperation; throws ServiceError (404 for an unknown one).
    QByteArray Call(const QString& AOperation, const ParamMap& AParams);

    // Stores a message as nouveaumessages_conversation does (same checks, same
    // de-duplication of a repeat) and returns its id. With AJoin true a device
    // that is not a participant joins the conversation first (test controls).
    qint32 AddMessage(qint32 AIdAppareils, qint32 AIdConversation, const QString& ADateHeure, double ALatitude,
                      double ALongitude, qint32 AIdReponseA, const QString& AMessage, bool AJoin);

    // Creates a conversation with its creator and recipients; returns its id.
    qint32 NewConversation(qint32 AIdAppareils, const QString& ATitre, const QString& ADestinataires);

private:
    // A conversation row as the Conversations operation reads it: its id, its
    // date and its record text, which is all an answer needs.
    struct ConversationText
    {
        qint32 Id = 0;
        QString DateHeure;
        QByteArray Text;
    };
    struct ConversationTexts
    {
        std::vector<ConversationText> Rows;  // by row position
        QHash<double, size_t> Positions;     // the first row of each number id, as Tables::Find picks it
    };

    // The texts of the "conversations" rows, made once for each state of the
    // table (its stamp) and shared by the readers; called under the store's
    // lock.
    std::shared_ptr<const ConversationTexts> TextsOfConversations(const Tables& T);

    DataStore& FStore;
    std::mutex FTextsLock;
    quint64 FTextsStamp = 0;
    std::shared_ptr<const ConversationTexts> FTexts;
};

}  // namespace dravo::testserver
