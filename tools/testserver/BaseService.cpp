/*
 * Answers the test server's named operations from the shared seed tables and writes their JSON
 * answers. Call matches the operation name, reads and checks its parameters, then runs one lambda
 * through FStore.WithTables: read-only for the queries, writable for the two that add rows
 * (NewConversation and AddMessage). Every list answer is {"value":[...]}, built by ListBody from
 * per-row texts that Record writes with "id" first. The conversation texts are kept in FTexts with
 * the table's stamp, so repeated Conversations requests reuse them until that table's stamp
 * changes. Unknown operations, bad parameters and missing devices, conversations or answered
 * messages raise ServiceError.
 */
#include "BaseService.h"

#include "JsonText.h"
#include "ServiceError.h"

#include <QSet>
#include <algorithm>
#include <functional>
#include <type_traits>

namespace dravo::testserver {

namespace {

// Table names shared by several operations; tables that only one operation uses are named where
// they are read.
const QString KConversations = QStringLiteral("conversations");
const QString KParticipants = QStringLiteral("participants");
const QString KMessages = QStringLiteral("conversation_messages");
const QString KAppareils = QStringLiteral("appareils");

// An absent member comes back as JSON null rather than undefined, so Record passes a null for
// every listed member the row lacks.
QJsonValue Member(const QJsonObject& ARow, const QString& AName)
{
    const QJsonValue Value = ARow.value(AName);
    return Value.isUndefined() ? QJsonValue(QJsonValue::Null) : Value;
}

// A Boolean member of a record from a seed value that may be a Boolean or 0/1.
bool Flag(const QJsonObject& ARow, const QString& AName)
{
    // Anything that is not a Boolean goes through toInt, so 1 gives true, while 0, null, a missing
    // member or a string give false.
    const QJsonValue Value = ARow.value(AName);
    return Value.isBool() ? Value.toBool() : Value.toInt() != 0;
}

// One record: "id" first, then the listed members in order; Booleans are listed
// with a leading '?' so they are written as true/false whatever the seed holds.
QByteArray Record(const QJsonObject& ARow, qint32 AId, const QStringList& AMembers)
{
    // Example: members {"nom", "?active"} with row {"nom":"A","active":1} and AId 7 give id 7,
    // then nom "A", then active true, in that order.
    JsonObjectText Object;
    Object.Add(QStringLiteral("id"), AId);
    for (const QString& Name : AMembers) {
        // The '?' is dropped both from the name written and from the name looked up, so the seed
        // member is "active" for "?active".
        if (Name.startsWith(QLatin1Char('?')))
            Object.Add(Name.mid(1), Flag(ARow, Name.mid(1)));
        else
            Object.Add(Name, Member(ARow, Name));
    }
    return Object.Text();
}

// {"value":[items]}, written into one buffer.
template <typename Item>
QByteArray ListBody(const std::vector<Item>& AItems)
{
    // Lets one body serve both owned texts (vector<QByteArray>) and borrowed ones (vector<const
    // QByteArray*>), which Conversations uses to point into the cached texts without copying them.
    auto Text = [](const Item& AItem) -> const QByteArray& {
        if constexpr (std::is_pointer_v<Item>)
            return *AItem;
        else
            return AItem;
    };
    // 13 covers the 10 bytes of {"value":[ plus the 2 of ]} with one to spare, and each item
    // counts one byte for a comma. With two 5-byte items, 25 bytes are reserved and 23 are
    // written, so the buffer is never regrown.
    qsizetype Size = 13;
    for (const Item& I : AItems)
        Size += Text(I).size() + 1;
    QByteArray Body;
    Body.reserve(Size);
    // An empty list gives {"value":[]}.
    Body += "{\"value\":[";
    for (size_t I = 0; I < AItems.size(); ++I) {
        if (I > 0)
            Body += ',';
        Body += Text(AItems[I]);
    }
    Body += "]}";
    return Body;
}

// Built once and shared by every conversation record that TextsOfConversations writes.
const QStringList& ConversationMembers()
{
    static const QStringList Members{QStringLiteral("idconversation"), QStringLiteral("idappareils"),
                                     QStringLiteral("dateheure"), QStringLiteral("titre")};
    return Members;
}

// The device's conversations dated at or after ADateHeure, by increasing id.
std::vector<const QJsonObject*> DeviceConversations(const Tables& T, qint32 AIdAppareils, const QString& ADateHeure)
{
    // Ids come sorted ascending. An id the conversations table no longer holds is skipped.
    // dateheure is compared as text, so the date filter is a plain string comparison.
    std::vector<qint32> Ids = T.ConversationsOf(AIdAppareils);
    std::sort(Ids.begin(), Ids.end());
    std::vector<const QJsonObject*> Result;
    Result.reserve(Ids.size());
    for (qint32 Id : Ids) {
        const QJsonObject* Row = T.Find(KConversations, QStringLiteral("idconversation"), Id);
        if (Row && Row->value(QStringLiteral("dateheure")).toString() >= ADateHeure)
            Result.push_back(Row);
    }
    return Result;
}

const QJsonObject* Device(const Tables& T, qint32 AId)
{
    return T.Find(KAppareils, QStringLiteral("idappareils"), AId);
}

// The returned reference points into the tables, so it is only good while the lambda that received
// T is running.
const QJsonObject& RequireDevice(const Tables& T, qint32 AId)
{
    const QJsonObject* Row = Device(T, AId);
    if (!Row)
        throw ServiceError::NotFound(QStringLiteral("Device %1 not found").arg(AId));
    return *Row;
}

// The rows of a per-SDIS reference table, in the seed's order.
QByteArray PerSdis(const Tables& T, const QString& ATable, qint32 AIdSdis, const QString& AIdMember,
                   const QStringList& AMembers)
{
    // An absent table gives an empty list. Position counts only the rows of the asked SDIS, so
    // with an empty AIdMember the ids restart at 1 for each SDIS. For example, rows of SDIS 2, 3,
    // 2 asked for SDIS 2 give ids 1 and 2.
    std::vector<QByteArray> Items;
    const auto It = T.Rows.find(ATable);
    if (It != T.Rows.end()) {
        qint32 Position = 0;
        for (const QJsonObject& Row : It->second) {
            if (Row.value(QStringLiteral("idsdis")).toInt() != AIdSdis)
                continue;
            ++Position;
            const qint32 Id = AIdMember.isEmpty() ? Position : Row.value(AIdMember).toInt();
            Items.push_back(Record(Row, Id, AMembers));
        }
    }
    return ListBody(Items);
}

}  // namespace

// Each name here has a matching branch in Call, and the names must be given with the same case.
const QStringList& BaseService::Operations()
{
    static const QStringList Names{
        QStringLiteral("appareils_sdis"),      QStringLiteral("Lieux_dits"),
        QStringLiteral("NouvelleConversation"), QStringLiteral("Conversations"),
        QStringLiteral("participants_conversation"), QStringLiteral("messages_conversation"),
        QStringLiteral("nouveaumessages_conversation"), QStringLiteral("messages_raccourcis"),
        QStringLiteral("MajConversations"),     QStringLiteral("Masquedesaisie"),
        QStringLiteral("Champssaisie"),         QStringLiteral("Choix"),
        QStringLiteral("ElementsChoix"),        QStringLiteral("stats_conversations"),
        QStringLiteral("pelicandromes"),
    };
    return Names;
}

// The recipient list is parsed before the tables are taken, so a malformed list fails without
// touching them. Empty parts are skipped: "3,,4," gives 3 and 4, while "," names nobody and is
// rejected.
qint32 BaseService::NewConversation(qint32 AIdAppareils, const QString& ATitre, const QString& ADestinataires)
{
    std::vector<qint32> Recipients;
    for (const QString& Part : ADestinataires.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        qint32 Id = 0;
        if (!ParseInt32(Part.trimmed(), Id))
            throw ServiceError::BadRequest(
                QStringLiteral("Parameter 'Destinataires' must list device ids separated by ',', got '%1'").arg(ADestinataires));
        Recipients.push_back(Id);
    }
    if (Recipients.empty())
        throw ServiceError::BadRequest(QStringLiteral("Parameter 'Destinataires' names no device"));
    return FStore.WithTables([&](Tables& T) {
        // Every device is checked before anything is appended, so one unknown device leaves both
        // tables unchanged.
        RequireDevice(T, AIdAppareils);
        for (qint32 Id : Recipients)
            RequireDevice(T, Id);
        const qint32 Id = T.NextId(KConversations, QStringLiteral("idconversation"));
        T.Append(KConversations, QJsonObject{{QStringLiteral("idconversation"), Id},
                                                   {QStringLiteral("idappareils"), AIdAppareils},
                                                   {QStringLiteral("dateheure"), NowText()},
                                                   {QStringLiteral("titre"), ATitre}});
        QSet<qint32> Added;
        // The creator is put first so it becomes the first participant row. Added drops repeats:
        // creator 3 with "4,3,4" gives the participants 3 and 4, once each.
        Recipients.insert(Recipients.begin(), AIdAppareils);
        for (qint32 Device : Recipients) {
            if (Added.contains(Device))
                continue;
            Added.insert(Device);
            T.Append(KParticipants,
                     QJsonObject{{QStringLiteral("idconversation"), Id}, {QStringLiteral("idappareils"), Device}});
        }
        return Id;
    });
}

// Checks run in this order: the sender exists, the conversation exists, the sender takes part in
// it (or joins it when AJoin is set, otherwise a 403 is thrown), and any answered message lies in
// the same conversation. Only after these checks is the repeat test made and a row appended.
qint32 BaseService::AddMessage(qint32 AIdAppareils, qint32 AIdConversation, const QString& ADateHeure,
                               double ALatitude, double ALongitude, qint32 AIdReponseA, const QString& AMessage,
                               bool AJoin)
{
    return FStore.WithTables([&](Tables& T) {
        RequireDevice(T, AIdAppareils);
        if (!T.Find(KConversations, QStringLiteral("idconversation"), AIdConversation))
            throw ServiceError::NotFound(QStringLiteral("Conversation %1 not found").arg(AIdConversation));
        // Joining adds a plain participant row, just like the ones NewConversation writes.
        if (!T.IsParticipant(AIdConversation, AIdAppareils)) {
            if (!AJoin)
                throw ServiceError(403, QStringLiteral("Forbidden"),
                                   QStringLiteral("Device %1 is not a participant of conversation %2")
                                       .arg(AIdAppareils)
                                       .arg(AIdConversation));
            T.Append(KParticipants, QJsonObject{{QStringLiteral("idconversation"), AIdConversation},
                                                {QStringLiteral("idappareils"), AIdAppareils}});
        }
        // 0 means the message answers nothing and skips the check. Any other id must name a
        // message of this conversation.
        if (AIdReponseA != 0) {
            const QJsonObject* Answered = T.Find(KMessages, QStringLiteral("idconversation_messages"), AIdReponseA);
            if (!Answered || Answered->value(QStringLiteral("idconversation")).toInt() != AIdConversation)
                throw ServiceError::BadRequest(QStringLiteral("Parameter 'idreponseA': message %1 is not in conversation %2")
                                                   .arg(AIdReponseA)
                                                   .arg(AIdConversation));
        }
        // A repeat of a message already stored (the sender retries after a lost
        // answer) gets the first one's id instead of a duplicate.
        if (const auto First = T.StoredMessage(AIdAppareils, AIdConversation, ADateHeure, AMessage))
            return *First;
        const qint32 Id = T.NextId(KMessages, QStringLiteral("idconversation_messages"));
        T.Append(KMessages, QJsonObject{{QStringLiteral("idconversation_messages"), Id},
                                              {QStringLiteral("idappareils"), AIdAppareils},
                                              {QStringLiteral("idconversation"), AIdConversation},
                                              {QStringLiteral("dateheure"), ADateHeure},
                                              {QStringLiteral("message"), AMessage},
                                              {QStringLiteral("latitude"), ALatitude},
                                              {QStringLiteral("longitude"), ALongitude},
                                              {QStringLiteral("reponsea"), AIdReponseA}});
        return Id;
    });
}

// FTextsLock guards FTexts and FTextsStamp. The shared_ptr returned to a caller keeps its texts
// alive even if another call later replaces FTexts.
std::shared_ptr<const BaseService::ConversationTexts> BaseService::TextsOfConversations(const Tables& T)
{
    // The store's lock is held (shared at least), so the table cannot change
    // meanwhile; this lock only keeps two readers from making the texts at once.
    const quint64 Stamp = T.Stamp(KConversations);
    std::lock_guard<std::mutex> Guard(FTextsLock);
    if (!FTexts || FTextsStamp != Stamp) {
        auto Texts = std::make_shared<ConversationTexts>();
        const std::vector<QJsonObject>& Rows = T.Of(KConversations);
        Texts->Rows.reserve(Rows.size());
        for (const QJsonObject& Row : Rows) {
            const QJsonValue Key = Row.value(QStringLiteral("idconversation"));
            // Only numeric ids are indexed, and a repeated id keeps its first row. Rows with other
            // ids are still written into Rows, but Conversations cannot reach them.
            if (Key.isDouble() && !Texts->Positions.contains(Key.toDouble()))
                Texts->Positions.insert(Key.toDouble(), Texts->Rows.size());
            const qint32 Id = Key.toInt();
            Texts->Rows.push_back(
                ConversationText{Id, Row.value(QStringLiteral("dateheure")).toString(), Record(Row, Id, ConversationMembers())});
        }
        FTexts = std::move(Texts);
        FTextsStamp = Stamp;
    }
    return FTexts;
}

// Every branch reads all its parameters before taking the tables, so a missing or malformed
// parameter throws before any table work. Parameter names differ in case between operations, for
// example idsdis and IdSdis.
QByteArray BaseService::Call(const QString& AOperation, const ParamMap& AParams)
{
    const QString& Op = AOperation;

    if (Op == QLatin1String("nouveaumessages_conversation")) {
        const QString When = RequireDateTime(AParams, QStringLiteral("DateHeure"));
        const double Latitude = RequireDouble(AParams, QStringLiteral("LATITUDE"));
        const double Longitude = RequireDouble(AParams, QStringLiteral("LONGITUDE"));
        const qint32 Device = RequireInt(AParams, QStringLiteral("idAppareils"));
        const qint32 Conversation = RequireInt(AParams, QStringLiteral("idconversation"));
        const qint32 Answered = RequireInt(AParams, QStringLiteral("idreponseA"));
        const QString Text = RequireText(AParams, QStringLiteral("AMESSAGE"));
        // AJoin is false here, so a device can only post in a conversation it already takes part
        // in.
        return ValueBody(JsonValueText(AddMessage(Device, Conversation, When, Latitude, Longitude, Answered, Text, false)));
    }
    if (Op == QLatin1String("NouvelleConversation")) {
        const qint32 Device = RequireInt(AParams, QStringLiteral("idAppareils"));
        RequireInt(AParams, QStringLiteral("IdPositions"));  // accepted, not kept: conversations have no position
        const QString Titre = RequireText(AParams, QStringLiteral("Titre"));
        const QString Recipients = RequireText(AParams, QStringLiteral("Destinataires"));
        return ValueBody(JsonValueText(NewConversation(Device, Titre, Recipients)));
    }
    if (Op == QLatin1String("Conversations")) {
        const qint32 Device = RequireInt(AParams, QStringLiteral("idAppareils"));
        // Only conversations whose id is above After are sent, so 0 sends all of them that pass
        // the date filter.
        const qint32 After = RequireInt(AParams, QStringLiteral("idConversation"));
        const QString When = RequireDateTime(AParams, QStringLiteral("DateHeure"));
        return FStore.WithTables([&](const Tables& T) {
            // The device's conversations by increasing id, as DeviceConversations
            // selects them, written from the texts made for the table's state.
            const std::shared_ptr<const ConversationTexts> Texts = TextsOfConversations(T);
            std::vector<qint32> Ids = T.ConversationsOf(Device);
            std::sort(Ids.begin(), Ids.end());
            std::vector<const QByteArray*> Items;
            Items.reserve(Ids.size());
            for (qint32 Id : Ids) {
                // A conversation the device is linked to but whose row is absent from the cached
                // texts is left out.
                const auto Position = Texts->Positions.constFind(double(Id));
                if (Position == Texts->Positions.constEnd())
                    continue;
                const ConversationText& C = Texts->Rows[*Position];
                if (C.DateHeure >= When && C.Id > After)
                    Items.push_back(&C.Text);
            }
            return ListBody(Items);
        });
    }
    if (Op == QLatin1String("participants_conversation")) {
        const qint32 Conversation = RequireInt(AParams, QStringLiteral("idconversation"));
        return FStore.WithTables([&](const Tables& T) {
            std::vector<QByteArray> Items;
            const std::vector<QJsonObject>& Participants = T.Of(KParticipants);
            // Rows follow ParticipantRowsOf's order. The "id" written is the 1-based place in this
            // answer, not a stored key. An unknown device leaves nom, idsdis and identifiant as
            // null.
            for (size_t Position : T.ParticipantRowsOf(Conversation)) {
                const QJsonObject& Row = Participants[Position];
                const qint32 DeviceId = Row.value(QStringLiteral("idappareils")).toInt();
                const QJsonObject* D = Device(T, DeviceId);
                QJsonObject Out{{QStringLiteral("idconversation"), Conversation},
                                {QStringLiteral("idappareils"), DeviceId}};
                if (D) {
                    Out[QStringLiteral("nom")] = D->value(QStringLiteral("nom"));
                    Out[QStringLiteral("idsdis")] = D->value(QStringLiteral("idsdis"));
                    Out[QStringLiteral("identifiant")] = D->value(QStringLiteral("identifiant"));
                }
                Items.push_back(Record(Out, static_cast<qint32>(Items.size()) + 1,
                                       {QStringLiteral("idconversation"), QStringLiteral("idappareils"),
                                        QStringLiteral("nom"), QStringLiteral("idsdis"),
                                        QStringLiteral("identifiant")}));
            }
            return ListBody(Items);
        });
    }
    if (Op == QLatin1String("messages_conversation")) {
        const qint32 Conversation = RequireInt(AParams, QStringLiteral("idconversation"));
        const qint32 After = RequireInt(AParams, QStringLiteral("idconversation_messages"));
        const qint32 DeviceId = RequireInt(AParams, QStringLiteral("idAppareils"));
        const QString When = RequireDateTime(AParams, QStringLiteral("DateHeure"));
        return FStore.WithTables([&](const Tables& T) {
            // A conversation of 0 means every conversation of the device dated at or after When.
            // Wanted is a set, so each conversation's messages are scanned only once.
            QSet<qint32> Wanted;
            for (const QJsonObject* Row : DeviceConversations(T, DeviceId, When)) {
                const qint32 Id = Row->value(QStringLiteral("idconversation")).toInt();
                if (Conversation == 0 || Id == Conversation)
                    Wanted.insert(Id);
            }
            std::vector<const QJsonObject*> Rows;
            const std::vector<QJsonObject>& Messages = T.Of(KMessages);
            for (qint32 Id : Wanted)
                for (size_t Position : T.MessageRowsOf(Id))
                    if (Messages[Position].value(QStringLiteral("idconversation_messages")).toInt() > After)
                        Rows.push_back(&Messages[Position]);
            // The rows are gathered from a QSet whose order is unspecified, so sorting by message
            // id makes the answer's order fixed across conversations.
            std::sort(Rows.begin(), Rows.end(), [](const QJsonObject* A, const QJsonObject* B) {
                return A->value(QStringLiteral("idconversation_messages")).toInt() <
                       B->value(QStringLiteral("idconversation_messages")).toInt();
            });
            std::vector<QByteArray> Items;
            for (const QJsonObject* Row : Rows) {
                QJsonObject Out = *Row;
                const QJsonObject* Sender = Device(T, Row->value(QStringLiteral("idappareils")).toInt());
                // An unknown sender gets an empty name string, not null.
                Out[QStringLiteral("nom")] = Sender ? Sender->value(QStringLiteral("nom")) : QJsonValue(QString());
                Items.push_back(Record(Out, Row->value(QStringLiteral("idconversation_messages")).toInt(),
                                       {QStringLiteral("idconversation_messages"), QStringLiteral("idappareils"),
                                        QStringLiteral("idconversation"), QStringLiteral("dateheure"),
                                        QStringLiteral("message"), QStringLiteral("latitude"),
                                        QStringLiteral("longitude"), QStringLiteral("reponsea"),
                                        QStringLiteral("nom")}));
            }
            return ListBody(Items);
        });
    }
    if (Op == QLatin1String("stats_conversations")) {
        const QString When = RequireDateTime(AParams, QStringLiteral("DateHeure"));
        const qint32 DeviceId = RequireInt(AParams, QStringLiteral("idAppareils"));
        return FStore.WithTables([&](const Tables& T) {
            std::vector<QByteArray> Items;
            // The date filters which conversations are listed, but nbmessages counts all of a
            // conversation's messages, whatever their date.
            for (const QJsonObject* Row : DeviceConversations(T, DeviceId, When)) {
                const qint32 Id = Row->value(QStringLiteral("idconversation")).toInt();
                const qint32 Count = static_cast<qint32>(T.MessageRowsOf(Id).size());
                Items.push_back(Record(QJsonObject{{QStringLiteral("idconversation"), Id},
                                                   {QStringLiteral("nbmessages"), Count}},
                                       Id, {QStringLiteral("idconversation"), QStringLiteral("nbmessages")}));
            }
            return ListBody(Items);
        });
    }
    if (Op == QLatin1String("appareils_sdis")) {
        const qint32 Sdis = RequireInt(AParams, QStringLiteral("idsdis"));
        return FStore.WithTables([&](const Tables& T) {
            // If the SDIS row is missing, every device still gets nomsdis as an empty string and
            // sdisdetest as false.
            const QJsonObject* SdisRow = T.Find(QStringLiteral("sdis"), QStringLiteral("idsdis"), Sdis);
            std::vector<const QJsonObject*> Rows;
            const auto It = T.Rows.find(KAppareils);
            if (It != T.Rows.end())
                for (const QJsonObject& Row : It->second)
                    if (Row.value(QStringLiteral("idsdis")).toInt() == Sdis)
                        Rows.push_back(&Row);
            // The devices are sorted by id, whatever their order in the seed.
            std::sort(Rows.begin(), Rows.end(), [](const QJsonObject* A, const QJsonObject* B) {
                return A->value(QStringLiteral("idappareils")).toInt() < B->value(QStringLiteral("idappareils")).toInt();
            });
            std::vector<QByteArray> Items;
            for (const QJsonObject* Row : Rows) {
                QJsonObject Out = *Row;
                Out[QStringLiteral("nomsdis")] = SdisRow ? SdisRow->value(QStringLiteral("nomsdis")) : QJsonValue(QString());
                Out[QStringLiteral("sdisdetest")] = SdisRow ? Flag(*SdisRow, QStringLiteral("sdisdetest")) : false;
                Items.push_back(Record(Out, Row->value(QStringLiteral("idappareils")).toInt(),
                                       {QStringLiteral("idappareils"), QStringLiteral("nom"), QStringLiteral("idsdis"),
                                        QStringLiteral("identifiant"), QStringLiteral("nomsdis"),
                                        QStringLiteral("?sdisdetest")}));
            }
            return ListBody(Items);
        });
    }
    if (Op == QLatin1String("Masquedesaisie")) {
        const qint32 Sdis = RequireInt(AParams, QStringLiteral("IdSdis"));
        return FStore.WithTables([&](const Tables& T) {
            return PerSdis(T, QStringLiteral("masquedesaisie"), Sdis, QStringLiteral("idmasquedesaisie"),
                           {QStringLiteral("idmasquedesaisie"), QStringLiteral("nom"), QStringLiteral("identifiant")});
        });
    }
    if (Op == QLatin1String("Champssaisie")) {
        const qint32 Sdis = RequireInt(AParams, QStringLiteral("IdSdis"));
        return FStore.WithTables([&](const Tables& T) {
            return PerSdis(T, QStringLiteral("champssaisie"), Sdis, QStringLiteral("idchampssaisie"),
                           {QStringLiteral("idchampssaisie"), QStringLiteral("idmasquedesaisie"),
                            QStringLiteral("idtypesaisie"), QStringLiteral("nomduchamp"), QStringLiteral("max"),
                            QStringLiteral("min"), QStringLiteral("unite"), QStringLiteral("libelle"),
                            QStringLiteral("?obligatoire"), QStringLiteral("?active"), QStringLiteral("idchoix"),
                            QStringLiteral("idsdis")});
        });
    }
    if (Op == QLatin1String("Choix")) {
        const qint32 Sdis = RequireInt(AParams, QStringLiteral("IdSdis"));
        return FStore.WithTables([&](const Tables& T) {
            return PerSdis(T, QStringLiteral("choix"), Sdis, QString(),
                           {QStringLiteral("idchoix"), QStringLiteral("idsdis"), QStringLiteral("libelle"),
                            QStringLiteral("?active")});
        });
    }
    if (Op == QLatin1String("ElementsChoix")) {
        const qint32 Sdis = RequireInt(AParams, QStringLiteral("IdSdis"));
        return FStore.WithTables([&](const Tables& T) {
            return PerSdis(T, QStringLiteral("elementschoix"), Sdis, QString(),
                           {QStringLiteral("idelementschoix"), QStringLiteral("idchoix"), QStringLiteral("idsdis"),
                            QStringLiteral("?active"), QStringLiteral("libelle"), QStringLiteral("?extra")});
        });
    }
    if (Op == QLatin1String("messages_raccourcis")) {
        const qint32 Sdis = RequireInt(AParams, QStringLiteral("IdSdis"));
        return FStore.WithTables([&](const Tables& T) {
            return PerSdis(T, QStringLiteral("messages_raccourcis"), Sdis, QStringLiteral("idmessages_raccourcis"),
                           {QStringLiteral("idmessages_raccourcis"), QStringLiteral("idsdis"), QStringLiteral("message"),
                            QStringLiteral("?messagedirect"), QStringLiteral("?actif")});
        });
    }
    if (Op == QLatin1String("MajConversations")) {
        RequireInt(AParams, QStringLiteral("idsdis"));  // the stamps are the same for every SDIS
        return FStore.WithTables([&](const Tables& T) {
            std::vector<QByteArray> Items;
            // The ids are 1-based places in seed order. An absent "maj" table gives an empty list.
            const auto It = T.Rows.find(QStringLiteral("maj"));
            if (It != T.Rows.end())
                for (const QJsonObject& Row : It->second)
                    Items.push_back(Record(Row, static_cast<qint32>(Items.size()) + 1,
                                           {QStringLiteral("idtable"), QStringLiteral("dateheure")}));
            return ListBody(Items);
        });
    }
    // This operation takes no parameter and sends every row of the table.
    if (Op == QLatin1String("pelicandromes")) {
        return FStore.WithTables([&](const Tables& T) {
            std::vector<QByteArray> Items;
            const auto It = T.Rows.find(QStringLiteral("pelicandromes"));
            if (It != T.Rows.end())
                for (const QJsonObject& Row : It->second)
                    Items.push_back(Record(Row, static_cast<qint32>(Items.size()) + 1,
                                           {QStringLiteral("idterrains"), QStringLiteral("NomDuTerrain"),
                                            QStringLiteral("TypeDeTerrain"), QStringLiteral("Elevation_metres"),
                                            QStringLiteral("Latitude"), QStringLiteral("Longitude"),
                                            QStringLiteral("?pelican"), QStringLiteral("codepays")}));
            return ListBody(Items);
        });
    }
    if (Op == QLatin1String("Lieux_dits")) {
        const QString Insee = RequireText(AParams, QStringLiteral("codeinsee"));
        return FStore.WithTables([&](const Tables& T) {
            std::vector<const QJsonObject*> Rows;
            const auto It = T.Rows.find(QStringLiteral("lieux_dits"));
            if (It != T.Rows.end())
                for (const QJsonObject& Row : It->second)
                    if (Row.value(QStringLiteral("codeinsee")).toString() == Insee)
                        Rows.push_back(&Row);
            // stable_sort keeps seed order for equal spellings. localeAwareCompare follows the
            // process's locale, so the order can change with it.
            std::stable_sort(Rows.begin(), Rows.end(), [](const QJsonObject* A, const QJsonObject* B) {
                return QString::localeAwareCompare(A->value(QStringLiteral("graphie")).toString(),
                                                   B->value(QStringLiteral("graphie")).toString()) < 0;
            });
            std::vector<QByteArray> Items;
            for (const QJsonObject* Row : Rows)
                Items.push_back(Record(*Row, Row->value(QStringLiteral("idtoponymie")).toInt(),
                                       {QStringLiteral("idtoponymie"), QStringLiteral("lat"), QStringLiteral("lng"),
                                        QStringLiteral("idnaturetopo"), QStringLiteral("graphie"),
                                        QStringLiteral("naturetopo")}));
            return ListBody(Items);
        });
    }
    // The operation name is matched case-sensitively, so a name that differs only in case also
    // ends here.
    throw ServiceError::NotFound(QStringLiteral("Operation 'DravoBaseService/%1' not found").arg(AOperation));
}

}  // namespace dravo::testserver
