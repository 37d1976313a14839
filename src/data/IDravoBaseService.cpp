#include "IDravoBaseService.h"

#include "TXDataClient.h"

namespace {

const QString KContract = QStringLiteral("DravoBaseService");

QString Int(qint32 AValue)
{
    return QString::number(AValue);
}

// The proxy: one GET per operation on the client that made it.
class TDravoBaseServiceProxy final : public IDravoBaseService {
public:
    explicit TDravoBaseServiceProxy(TXDataClient& AClient) : C(AClient) {}

    TListeArray<Tappareils_sdis> appareils_sdis(qint32 idsdis) override
    {
        return C.InvokeList<Tappareils_sdis>(KContract, QStringLiteral("appareils_sdis"), {{QStringLiteral("idsdis"), Int(idsdis)}});
    }
    TListeArray<Tgroupe_packages> groupe_packages() override
    {
        return C.InvokeList<Tgroupe_packages>(KContract, QStringLiteral("groupe_packages"), {});
    }
    std::unique_ptr<Tftpinfos> ftppaquetsInfos() override
    {
        return C.InvokeObjectAs<Tftpinfos>(KContract, QStringLiteral("ftppaquetsInfos"), {});
    }
    TListeArray<Tdravomessage> DravoMessages(qint32 idAppareils) override
    {
        return C.InvokeList<Tdravomessage>(KContract, QStringLiteral("DravoMessages"),
                                           {{QStringLiteral("idAppareils"), Int(idAppareils)}});
    }
    void NouveauMessage(qint32 IdSdis, qint32 idAppareils, qint32 IdPositions, const QString& Msg,
                        const QString& Destinataires) override
    {
        C.InvokeVoid(KContract, QStringLiteral("NouveauMessage"),
                     {{QStringLiteral("IdSdis"), Int(IdSdis)},
                      {QStringLiteral("idAppareils"), Int(idAppareils)},
                      {QStringLiteral("IdPositions"), Int(IdPositions)},
                      {QStringLiteral("Msg"), Msg},
                      {QStringLiteral("Destinataires"), Destinataires}});
    }
    void DravoMessageAcquite(qint32 idAppareils, qint32 IdMessages, const QString& Reponse,
                             const QDateTime& DateHeure) override
    {
        C.InvokeVoid(KContract, QStringLiteral("DravoMessageAcquite"),
                     {{QStringLiteral("idAppareils"), Int(idAppareils)},
                      {QStringLiteral("IdMessages"), Int(IdMessages)},
                      {QStringLiteral("Reponse"), Reponse},
                      {QStringLiteral("DateHeure"), XDataWire::DateTime(DateHeure)}});
    }
    TListeArray<Tlieux_dits> Lieux_dits(const QString& codeinsee) override
    {
        return C.InvokeList<Tlieux_dits>(KContract, QStringLiteral("Lieux_dits"), {{QStringLiteral("codeinsee"), codeinsee}});
    }
    qint32 NouvelleConversation(qint32 idAppareils, qint32 IdPositions, const QString& Titre,
                                const QString& Destinataires) override
    {
        return C.InvokeInt(KContract, QStringLiteral("NouvelleConversation"),
                           {{QStringLiteral("idAppareils"), Int(idAppareils)},
                            {QStringLiteral("IdPositions"), Int(IdPositions)},
                            {QStringLiteral("Titre"), Titre},
                            {QStringLiteral("Destinataires"), Destinataires}});
    }
    TListeArray<Tconversations> Conversations(qint32 idAppareils, qint32 idConversation, const QDateTime& DateHeure) override
    {
        return C.InvokeList<Tconversations>(KContract, QStringLiteral("Conversations"),
                                            {{QStringLiteral("idAppareils"), Int(idAppareils)},
                                             {QStringLiteral("idConversation"), Int(idConversation)},
                                             {QStringLiteral("DateHeure"), XDataWire::DateTime(DateHeure)}});
    }
    TListeArray<Tparticipants> participants_conversation(qint32 idconversation) override
    {
        return C.InvokeList<Tparticipants>(KContract, QStringLiteral("participants_conversation"),
                                           {{QStringLiteral("idconversation"), Int(idconversation)}});
    }
    TListeArray<Tmessages_conversation> messages_conversation(qint32 idconversation, qint32 idconversation_messages,
                                                              qint32 idAppareils, const QDateTime& DateHeure) override
    {
        return C.InvokeList<Tmessages_conversation>(KContract, QStringLiteral("messages_conversation"),
                                                    {{QStringLiteral("idconversation"), Int(idconversation)},
                                                     {QStringLiteral("idconversation_messages"), Int(idconversation_messages)},
                                                     {QStringLiteral("idAppareils"), Int(idAppareils)},
                                                     {QStringLiteral("DateHeure"), XDataWire::DateTime(DateHeure)}});
    }
    qint32 nouveaumessages_conversation(const QDateTime& DateHeure, double LATITUDE, double LONGITUDE,
                                        qint32 idAppareils, qint32 idconversation, qint32 idreponseA,
                                        const QString& AMESSAGE) override
    {
        return C.InvokeInt(KContract, QStringLiteral("nouveaumessages_conversation"),
                           {{QStringLiteral("DateHeure"), XDataWire::DateTime(DateHeure)},
                            {QStringLiteral("LATITUDE"), XDataWire::Double(LATITUDE, QStringLiteral("LATITUDE"))},
                            {QStringLiteral("LONGITUDE"), XDataWire::Double(LONGITUDE, QStringLiteral("LONGITUDE"))},
                            {QStringLiteral("idAppareils"), Int(idAppareils)},
                            {QStringLiteral("idconversation"), Int(idconversation)},
                            {QStringLiteral("idreponseA"), Int(idreponseA)},
                            {QStringLiteral("AMESSAGE"), AMESSAGE}});
    }
    TListeArray<Thmessages_raccourcis> messages_raccourcis(qint32 IdSdis) override
    {
        return C.InvokeList<Thmessages_raccourcis>(KContract, QStringLiteral("messages_raccourcis"),
                                                   {{QStringLiteral("IdSdis"), Int(IdSdis)}});
    }
    TListeArray<Tmaj_conversations> MajConversations(qint32 idsdis) override
    {
        return C.InvokeList<Tmaj_conversations>(KContract, QStringLiteral("MajConversations"),
                                                {{QStringLiteral("idsdis"), Int(idsdis)}});
    }
    TListeArray<Tmasquedesaisie_sdis> Masquedesaisie(qint32 IdSdis) override
    {
        return C.InvokeList<Tmasquedesaisie_sdis>(KContract, QStringLiteral("Masquedesaisie"),
                                                  {{QStringLiteral("IdSdis"), Int(IdSdis)}});
    }
    TListeArray<Tchampssaisie_sdis> Champssaisie(qint32 IdSdis) override
    {
        return C.InvokeList<Tchampssaisie_sdis>(KContract, QStringLiteral("Champssaisie"),
                                                {{QStringLiteral("IdSdis"), Int(IdSdis)}});
    }
    TListeArray<Tchoix_sdis> Choix(qint32 IdSdis) override
    {
        return C.InvokeList<Tchoix_sdis>(KContract, QStringLiteral("Choix"), {{QStringLiteral("IdSdis"), Int(IdSdis)}});
    }
    TListeArray<Telementschoix_sdis> ElementsChoix(qint32 IdSdis) override
    {
        return C.InvokeList<Telementschoix_sdis>(KContract, QStringLiteral("ElementsChoix"),
                                                 {{QStringLiteral("IdSdis"), Int(IdSdis)}});
    }
    TListeArray<Tstats_conversations> stats_conversations(const QDateTime& DateHeure, qint32 idAppareils) override
    {
        return C.InvokeList<Tstats_conversations>(KContract, QStringLiteral("stats_conversations"),
                                                  {{QStringLiteral("DateHeure"), XDataWire::DateTime(DateHeure)},
                                                   {QStringLiteral("idAppareils"), Int(idAppareils)}});
    }
    TListeArray<Tpelicandromes> pelicandromes() override
    {
        return C.InvokeList<Tpelicandromes>(KContract, QStringLiteral("pelicandromes"), {});
    }

private:
    TXDataClient& C;
};

} // namespace

std::unique_ptr<IDravoBaseService> MakeDravoBaseServiceProxy(TXDataClient& AClient)
{
    return std::make_unique<TDravoBaseServiceProxy>(AClient);
}
