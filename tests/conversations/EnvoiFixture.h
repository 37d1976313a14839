// A started conversations screen of device 101 (SDIS 30) with conversation 1
// open on the messages page, ready to compose and send against the test
// server; its private connections time out sooner than the program's, so
// lost answers cost little test time.
#pragma once
#include "EcranConversationsFixture.h"

#include "TFrameChat.h"
#include "TFrameListeChat.h"
#include "THTMLText.h"
#include "THttpClient.h"
#include "TCircle.h"
#include "TRectangle.h"
#include "TLbiChat.h"
#include "TFrameConversationLbi.h"
#include "TLbiConversation.h"
#include "TListBox.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

class EnvoiFixture : public EcranConversationsFixture {
protected:
    static constexpr int KConversation = 1;
    static constexpr int KAppareil = 101;

    // A screen on Uri's server whose calls time out after ATimeoutMs.
    std::unique_ptr<TFrameConversations> EcranSur(const QString& AUri, int ATimeoutMs)
    {
        auto E = NouvelEcran(KAppareil, 30);
        const std::shared_ptr<TZandrelLogger> L = Logger;
        E->SetFabriqueConnexion([AUri, L, ATimeoutMs] {
            auto C = std::make_shared<TDravoConnexion>(TInstanceOwnership::Entities, QStringList(), L.get());
            C->ClientDravoBase().SetUri(AUri);
            THttpClient& Http = C->ClientDravoBase().HttpClient();
            auto Avant = Http.OnSendingRequest;
            Http.OnSendingRequest = [Avant, ATimeoutMs](THttpRequest& ARequest) {
                if (Avant)
                    Avant(ARequest);
                ARequest.Timeout = ATimeoutMs;
            };
            return C;
        });
        E->resize(1000, 700);
        // One poll at the start, then none for the test's length: the tests
        // drive the conversation themselves.
        E->SetPauseRefresh(3600000);
        return E;
    }

    // The screen started, shown, conversation 1 open on the messages page.
    // APauseRefresh: polling every so many ms instead of the one first poll.
    void Prepare(int ATimeoutMs = 1500, int APauseRefresh = 0)
    {
        Ecran = EcranSur(Server->BaseUrl() + QStringLiteral("/dravobase"), ATimeoutMs);
        if (APauseRefresh > 0)
            Ecran->SetPauseRefresh(APauseRefresh);
        Ecran->show();
        MetToutAJour(*Ecran);
        AttendPremierPassage(*Ecran);
        OuvreConversation(*Ecran);
    }

    // The first poll's loads have ended.
    static void AttendPremierPassage(TFrameConversations& E)
    {
        ASSERT_TRUE(WaitUntil([&] { return E.lbConversations->Count() > 0 && !E.IndicatorVisible(); },
                              10000 * KLenteurSanitizer));
        AttendCalme();
    }

    // Nothing more is to come from the screen's tasks: none runs, and what
    // they handed to the UI thread has run. A check of "once" or "nothing"
    // made after this sees everything they would have done.
    static void AttendCalme()
    {
        ASSERT_TRUE(AttendPoolLibre(10000 * KLenteurSanitizer));
        QCoreApplication::processEvents();
    }

    // Opens conversation 1 as the row click does (the local row made when the
    // refresh has not brought it yet).
    void OuvreConversation(TFrameConversations& E)
    {
        {
            // Through the screen's own cache (a child process works on its
            // parent's folder).
            std::lock_guard<std::recursive_mutex> Guard(E.Cache().ProtectionBaseSqlite);
            TDbQuery Q;
            Q.SetConnection(E.Cache().SqliteConnexion());
            Q.SetSQL(QStringLiteral("insert or ignore into conversations (idconversation, dateheure, titre, participants)"
                                    " values (%1, '%2', 'Feu de forêt Rochebelle', 'PC Colonne Cévennes,CCF Alès 1')")
                         .arg(KConversation)
                         .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))));
            Q.ExecSQL();
        }
        // The row shows in the list; the operator opens it.
        E.AfficheConversations(E.Cache().Conversations(QDate(2000, 1, 1)));
        for (int i = 0; i < E.lbConversations->Count(); ++i) {
            auto* Ligne = static_cast<TLbiConversation*>(E.lbConversations->ListItems(i));
            if (Ligne->FrameConversationLbi()->idConversation() == KConversation)
                E.LbiConversationsClick(Ligne);
        }
        E.TabControlMain->setCurrentWidget(E.TabMessages);
    }

    // A message of device 104 in conversation 1, on the server, in the cache
    // and as a bubble; returns its id.
    qint32 MessageRecu(const QString& ATexte)
    {
        const qint32 Id = Server->PostMessage(104, KConversation, ATexte);
        Execute(QStringLiteral("insert or ignore into conversation_messages (idconversation_messages, idappareils,"
                               " idconversation, dateheure, nom, message, latitude, longitude, nonlu, reponsea)"
                               " values (%1, 104, %2, '%3', 'PC Colonne Cévennes', '%4', 0, 0, 0, 0)")
                    .arg(Id)
                    .arg(KConversation)
                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")))
                    .arg(QString(ATexte).replace(QLatin1Char('\''), QStringLiteral("''"))));
        Ecran->FrameListeChat->AjouteChat(false, QStringLiteral("PC Colonne Cévennes"), QString(), ATexte, QString(),
                                          QString(), TChatPosition::cpLeft, Id, KConversation, 0, true);
        return Id;
    }

    // Taps a bubble like the operator (on its message text).
    void TapeBulle(qint32 AIdMessage)
    {
        TLbiChat* Ligne = Ecran->FrameListeChat->ListeParId.value(AIdMessage);
        ASSERT_NE(Ligne, nullptr);
        QWidget* Cible = Ligne->FrameChat()->htMessage;
        Ecran->FrameListeChat->lbChat->ensureWidgetVisible(Cible);
        QCoreApplication::processEvents();
        const QPoint Point = Cible->mapTo(Ecran->window(), Cible->rect().center());
        QTest::mouseClick(Ecran->window()->windowHandle(), Qt::LeftButton, {}, Point);
    }

    // Types into the memo: key presses for plain ASCII, the rest (accents,
    // line breaks) entered as an input method would.
    void Tape(const QString& ATexte)
    {
        QString Morceau;
        const auto Vide = [&] {
            if (!Morceau.isEmpty())
                QTest::keyClicks(Ecran->MemoChat2, Morceau);
            Morceau.clear();
        };
        for (const QChar C : ATexte) {
            if (C.unicode() >= 0x20 && C.unicode() < 0x7f) {
                Morceau += C;
            } else {
                Vide();
                Ecran->MemoChat2->insertPlainText(QString(C));
            }
        }
        Vide();
    }
    void Envoie() { QTest::mouseClick(Ecran->btEnvoiMessage, Qt::LeftButton); }

    void EnvoieTexte(const QString& ATexte)
    {
        Tape(ATexte);
        Envoie();
    }

    // Polling every 20 ms, conversation 1 open.
    void PrepareVivant() { Prepare(1500, 20); }

    // The server answers the next ACount calls of AOperation (every call
    // with -1) as AKind says, with AStatus and ABody.
    void AjouteFaute(const QString& AOperation, dravo::testserver::FaultKind AKind, int AStatus, int ACount,
                     const QByteArray& ABody = {})
    {
        dravo::testserver::Fault F;
        F.Operation = AOperation;
        F.Kind = AKind;
        F.Status = AStatus;
        F.Count = ACount;
        F.Body = ABody;
        Server->AddFault(F);
    }

    // Conversation AId of today with devices 104 and 101 on the server.
    void ConversationServeur(int AId, const QString& ATitre)
    {
        Server->Store().WithTables([&](dravo::testserver::Tables& T) {
            T.Append(QStringLiteral("conversations"),
                     QJsonObject{{"idconversation", AId},
                                 {"idappareils", 104},
                                 {"dateheure", QDateTime::currentDateTime().toString(Qt::ISODateWithMs)},
                                 {"titre", ATitre}});
            for (int Appareil : {104, 101})
                T.Append(QStringLiteral("participants"), QJsonObject{{"idconversation", AId}, {"idappareils", Appareil}});
        });
    }

    // Server rows of conversation_messages sent by device 101 with text ATexte.
    std::vector<QJsonObject> SurServeur(const QString& ATexte) const
    {
        std::vector<QJsonObject> R;
        for (const QJsonValue& V : Server->Store().Table(QStringLiteral("conversation_messages"))) {
            const QJsonObject O = V.toObject();
            if (O.value(QStringLiteral("idappareils")).toInt() == KAppareil &&
                O.value(QStringLiteral("message")).toString() == ATexte)
                R.push_back(O);
        }
        return R;
    }
    // Texts of device 101's server messages among ATextes, in server order.
    QStringList OrdreSurServeur(const QStringList& ATextes) const
    {
        QStringList R;
        for (const QJsonValue& V : Server->Store().Table(QStringLiteral("conversation_messages"))) {
            const QJsonObject O = V.toObject();
            const QString T = O.value(QStringLiteral("message")).toString();
            if (O.value(QStringLiteral("idappareils")).toInt() == KAppareil && ATextes.contains(T))
                R << T;
        }
        return R;
    }

    // Bubbles of messages (not of the outbox) whose text is ATexte.
    std::vector<TFrameChat*> Bulles(const QString& ATexte) const
    {
        std::vector<TFrameChat*> R;
        for (auto It = Ecran->FrameListeChat->ListeParId.cbegin(); It != Ecran->FrameListeChat->ListeParId.cend(); ++It)
            if (It.key() > 0 && It.value()->FrameChat()->Texte() == ATexte)
                R.push_back(It.value()->FrameChat());
        return R;
    }
    // Bubbles of the outbox (sends waiting or refused) whose text is ATexte.
    std::vector<TFrameChat*> BullesBoite(const QString& ATexte) const
    {
        std::vector<TFrameChat*> R;
        for (auto It = Ecran->FrameListeChat->ListeParId.cbegin(); It != Ecran->FrameListeChat->ListeParId.cend(); ++It)
            if (It.key() < 0 && It.value()->FrameChat()->Texte() == ATexte)
                R.push_back(It.value()->FrameChat());
        return R;
    }

    int EnAttente() const { return Compte(QStringLiteral("boite_envoi")); }
};
