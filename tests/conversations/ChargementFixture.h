// The conversations screen with a fake desktop notification service on a
// private D-Bus, the test server's conversations of device 101 set by the
// test, and small helpers to read the counters, the rows and the bubbles and
// to tap them like an operator.
#pragma once
#include "EcranConversationsFixture.h"
#include "FakeNotificationService.h"

#include "TFrameChat.h"
#include "TFrameConversationLbi.h"
#include "TFrameListeChat.h"
#include "TLbiChat.h"
#include "TLbiConversation.h"
#include "TListBox.h"
#include "TNotificationCenter.h"
#include "TRunThreadPool.h"
#include "TStat.h"
#include "TThreadRefresh.h"

#include <QJsonArray>
#include <QPointer>
#include <QJsonObject>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QPointer>
#include <QTest>

#include <optional>

// The session bus is opened once per process (Qt keeps that connection): one
// private bus and fake service serve every test of the executable, set up
// before the first test and stopped after the last.
//
// The bus runs under every build, ThreadSanitizer's included: the fake
// starts dbus-daemon with posix_spawn, which ThreadSanitizer follows.
class TEnvironnementNotifications : public ::testing::Environment {
public:
    void SetUp() override
    {
        Service = std::make_unique<TFakeNotificationService>();
        Demarre = Service->Start();
    }
    void TearDown() override { Service.reset(); }
    static inline std::unique_ptr<TFakeNotificationService> Service;
    static inline bool Demarre = false;
};
inline ::testing::Environment* const EnvironnementNotifications =
    ::testing::AddGlobalTestEnvironment(new TEnvironnementNotifications);

// What the fake service received since the test began.
class TNotificationsDuTest {
public:
    // Whether the fake service runs.
    static bool Actif() { return TEnvironnementNotifications::Service != nullptr; }
    void Debut()
    {
        if (!Actif())
            return;
        FNotifies = Service().Notified().size();
        FFermes = Service().Closed().size();
        FBadges = Service().Badges().size();
    }
    QVector<TFakeNotification> Notified() const { return Actif() ? Service().Notified().mid(FNotifies) : QVector<TFakeNotification>{}; }
    QVector<uint> Closed() const { return Actif() ? Service().Closed().mid(FFermes) : QVector<uint>{}; }
    QVector<TFakeBadge> Badges() const { return Actif() ? Service().Badges().mid(FBadges) : QVector<TFakeBadge>{}; }
    // Runs the event loop until every notification call the program made
    // has reached the service and none has come since for KVeilleMs: a
    // notification shown or withdrawn twice, even late, is then in what the
    // test checks.
    bool AttendCalme() const
    {
        return !Actif() || (Service().AttendTourDuBus() &&
                            AttendCompteStable([] { return Service().Notified().size() + Service().Closed().size(); }));
    }

private:
    static TFakeNotificationService& Service() { return *TEnvironnementNotifications::Service; }
    qsizetype FNotifies = 0;
    qsizetype FFermes = 0;
    qsizetype FBadges = 0;
};

class ChargementFixture : public EcranConversationsFixture {
protected:
    void SetUp() override
    {
        EcranConversationsFixture::SetUp();
        ASSERT_TRUE(TEnvironnementNotifications::Demarre)
            << "private bus: " << TEnvironnementNotifications::Service->Erreur().toStdString();
        Notifications.Debut();
    }

    void TearDown() override
    {
        // The screen's loads end (they give up once it is gone) before the
        // server stops.
        Ecran.reset();
        AttendChargements(10000);
        EcranConversationsFixture::TearDown();
    }

    // Today at AHeure (hh:mm) as the server writes date-times.
    static QString Aujourdhui(const char* AHeure, int AJours = 0)
    {
        return QDate::currentDate().addDays(AJours).toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
               QString::fromLatin1(AHeure) + QStringLiteral(":00.000");
    }

    struct TMessageServeur {
        int Id;
        int Appareil;
        int Conversation;
        QString Texte;
        QString Quand = Aujourdhui("08:30");
    };
    // Replaces the server's messages.
    void MessagesServeur(const std::vector<TMessageServeur>& AMessages)
    {
        QJsonArray Lignes;
        for (const TMessageServeur& M : AMessages)
            Lignes.append(QJsonObject{{"idconversation_messages", M.Id},
                                      {"idappareils", M.Appareil},
                                      {"idconversation", M.Conversation},
                                      {"dateheure", M.Quand},
                                      {"message", M.Texte},
                                      {"latitude", 0},
                                      {"longitude", 0},
                                      {"reponsea", 0}});
        Server->Store().SetTable(QStringLiteral("conversation_messages"), Lignes);
    }
    // Adds a conversation dated today at AHeure with its participants in order.
    void AjouteConversation(int AId, const char* AHeure, const QString& ATitre, const std::vector<int>& AParticipants)
    {
        Server->Store().WithTables([&](dravo::testserver::Tables& T) {
            T.Append(QStringLiteral("conversations"), QJsonObject{{"idconversation", AId},
                                                                  {"idappareils", AParticipants.front()},
                                                                  {"dateheure", Aujourdhui(AHeure)},
                                                                  {"titre", ATitre}});
            for (int Appareil : AParticipants)
                T.Append(QStringLiteral("participants"),
                         QJsonObject{{"idconversation", AId}, {"idappareils", Appareil}});
        });
    }
    // The server's name of a device.
    QString NomAppareil(int AId) const
    {
        for (const QJsonValue& V : Server->Store().Table(QStringLiteral("appareils")))
            if (V.toObject().value(QStringLiteral("idappareils")).toInt() == AId)
                return V.toObject().value(QStringLiteral("nom")).toString();
        return QString();
    }

    // A screen of device 101 that is not started (no refresh thread), its
    // picked date today: the loads and passes are run by the test.
    void EcranArrete()
    {
        Ecran = NouvelEcran(101, 30);
        Ecran->resize(800, 700);
        Ecran->DatePickerConversation->setDate(QDate::currentDate());
    }
    // A started screen of device 101 polling every APause ms.
    void EcranDemarre(int APause = 20)
    {
        Ecran = NouvelEcran(101, 30);
        Ecran->resize(800, 700);
        Ecran->SetPauseRefresh(APause);
        MetToutAJour(*Ecran);
    }

    // Whether a load task of the screen is running.
    static bool ChargementEnCours()
    {
        TRunThreadPool* Pool = ThreadPool();
        for (int i = 0; i < Pool->Count(); ++i) {
            const QString Nom = Pool->Worker(i)->ProcName();
            if (Pool->Worker(i)->GetRunning() && (Nom.startsWith(QStringLiteral("Charge")) || Nom == QStringLiteral("RechargeStats")))
                return true;
        }
        return false;
    }
    // Waits for the loads and their final steps (and the counters' rebuild).
    static bool AttendChargements(int ATimeoutMs = 10000)
    {
        // A final step starts RechargeStats: wait for 30 ms of quiet in a row.
        return WaitUntil([] { return !ChargementEnCours(); }, ATimeoutMs) &&
               AttendRepos([] { return !ChargementEnCours(); }, 30, ATimeoutMs);
    }

    // The counters of a conversation (copied under the lock), none when absent.
    std::optional<TStat> Stat(int AIdConversation)
    {
        std::lock_guard<std::recursive_mutex> Guard(Ecran->ProtectionRefresh());
        const auto It = Ecran->ListeStat().find(AIdConversation);
        if (It == Ecran->ListeStat().end())
            return std::nullopt;
        return *It->second;
    }
    void MetStat(int AId, int AInternes, int ANonLus, int AAcharger = 0, bool AMaj = false)
    {
        std::lock_guard<std::recursive_mutex> Guard(Ecran->ProtectionRefresh());
        auto S = std::make_unique<TStat>(AId);
        S->SetnbMessagesInternes(AInternes);
        S->Setnonlus(ANonLus);
        S->SetAcharger(AAcharger);
        S->SetMaj(AMaj);
        Ecran->ListeStat()[AId] = std::move(S);
    }

    // The rows of the conversation list, top to bottom.
    std::vector<TFrameConversationLbi*> Lignes() const
    {
        std::vector<TFrameConversationLbi*> R;
        for (int i = 0; i < Ecran->lbConversations->Count(); ++i)
            R.push_back(static_cast<TLbiConversation*>(Ecran->lbConversations->ListItems(i))->FrameConversationLbi());
        return R;
    }
    TLbiConversation* Ligne(int AIdConversation) const
    {
        for (int i = 0; i < Ecran->lbConversations->Count(); ++i) {
            auto* L = static_cast<TLbiConversation*>(Ecran->lbConversations->ListItems(i));
            if (L->FrameConversationLbi()->idConversation() == AIdConversation)
                return L;
        }
        return nullptr;
    }
    TLbiChat* Bulle(int AIdMessage) const { return Ecran->FrameListeChat->ListeParId.value(AIdMessage, nullptr); }

    // A tap (press and release) at the middle of AWidget, through the window.
    void Tape(QWidget* AWidget)
    {
        if (!Ecran->isVisible()) {
            Ecran->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(Ecran.get()));
        }
        // A row is brought into view again at each try: a scroll to the last
        // bubble may come in between.
        QPointer<QWidget> Cible = AWidget;
        const auto Trouve = [Cible]() -> QWidget* {
            if (auto* Rangee = qobject_cast<TListBoxItem*>(Cible.data()))
                Rangee->ListBox()->ScrollTo(Rangee);
            return Cible.data();
        };
        QTest::qWait(10);
        EXPECT_TRUE(TapeAuCentre(Trouve, 5000 * KLenteurSanitizer)) << "not under the finger";
    }
    // Taps the row of conversation AId: the row showing it when the finger
    // lands (a load that ends meanwhile rebuilds the rows).
    void TapeLigne(int AId)
    {
        if (!Ecran->isVisible()) {
            Ecran->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(Ecran.get()));
        }
        const bool Tapee = TapeAuCentre(
            [&]() -> QWidget* {
                TLbiConversation* L = Ligne(AId);
                if (L)
                    L->ListBox()->ScrollTo(L);
                return L;
            },
            5000 * KLenteurSanitizer);
        EXPECT_TRUE(Tapee) << "row " << AId << " not under the finger";
    }

    // What the fake service received: titles and bodies.
    QStringList Annonces() const
    {
        QStringList R;
        for (const TFakeNotification& N : Notifications.Notified())
            R << N.Summary + QStringLiteral(" | ") + N.Body;
        return R;
    }

    TNotificationsDuTest Notifications;
};
