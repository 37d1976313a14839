// The base service contract of the application server: conversations,
// messages, devices and the reference tables of an SDIS. Every operation is
// an HTTP GET whose parameters travel as query parameters named exactly as
// declared here. Lists come back as TListeArray of the records of
// RecordsServeur.h, held by the list.
//
// MakeDravoBaseServiceProxy gives the proxy that a TXDataClient hands out for
// this contract (Service<IDravoBaseService>()).
#pragma once
#include "RecordsServeur.h"
#include "TListeArray.h"
#include "Tftpinfos.h"

#include <QDateTime>
#include <QString>

#include <memory>

class TXDataClient;

class IDravoBaseService {
public:
    virtual ~IDravoBaseService() = default;

    virtual TListeArray<Tappareils_sdis> appareils_sdis(qint32 idsdis) = 0;
    virtual TListeArray<Tgroupe_packages> groupe_packages() = 0;
    // Nothing when the server has none (404).
    virtual std::unique_ptr<Tftpinfos> ftppaquetsInfos() = 0;
    virtual TListeArray<Tdravomessage> DravoMessages(qint32 idAppareils) = 0;
    virtual void NouveauMessage(qint32 IdSdis, qint32 idAppareils, qint32 IdPositions, const QString& Msg,
                                const QString& Destinataires) = 0;
    virtual void DravoMessageAcquite(qint32 idAppareils, qint32 IdMessages, const QString& Reponse,
                                     const QDateTime& DateHeure) = 0;
    virtual TListeArray<Tlieux_dits> Lieux_dits(const QString& codeinsee) = 0;
    virtual qint32 NouvelleConversation(qint32 idAppareils, qint32 IdPositions, const QString& Titre,
                                        const QString& Destinataires) = 0;
    virtual TListeArray<Tconversations> Conversations(qint32 idAppareils, qint32 idConversation,
                                                      const QDateTime& DateHeure) = 0;
    virtual TListeArray<Tparticipants> participants_conversation(qint32 idconversation) = 0;
    virtual TListeArray<Tmessages_conversation> messages_conversation(qint32 idconversation,
                                                                      qint32 idconversation_messages,
                                                                      qint32 idAppareils, const QDateTime& DateHeure) = 0;
    virtual qint32 nouveaumessages_conversation(const QDateTime& DateHeure, double LATITUDE, double LONGITUDE,
                                                qint32 idAppareils, qint32 idconversation, qint32 idreponseA,
                                                const QString& AMESSAGE) = 0;
    virtual TListeArray<Thmessages_raccourcis> messages_raccourcis(qint32 IdSdis) = 0;
    virtual TListeArray<Tmaj_conversations> MajConversations(qint32 idsdis) = 0;
    virtual TListeArray<Tmasquedesaisie_sdis> Masquedesaisie(qint32 IdSdis) = 0;
    virtual TListeArray<Tchampssaisie_sdis> Champssaisie(qint32 IdSdis) = 0;
    virtual TListeArray<Tchoix_sdis> Choix(qint32 IdSdis) = 0;
    virtual TListeArray<Telementschoix_sdis> ElementsChoix(qint32 IdSdis) = 0;
    virtual TListeArray<Tstats_conversations> stats_conversations(const QDateTime& DateHeure, qint32 idAppareils) = 0;
    virtual TListeArray<Tpelicandromes> pelicandromes() = 0;
};

std::unique_ptr<IDravoBaseService> MakeDravoBaseServiceProxy(TXDataClient& AClient);
