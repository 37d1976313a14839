// The cache holds one server's history: a server restored from an older
// backup, another server, ids far above the server's or an accepted id that
// names another message never hide a message nor show one of another
// history; each server message completes at most one outbox entry. Driven
// with the real refresh thread against the test server.
#include "EnvoiFixture.h"

#include "RecordsServeur.h"
#include "TCacheConversations.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <functional>
#include <set>

namespace {

using dravo::testserver::Fault;
using dravo::testserver::FaultKind;
const QString KEnvoi = QStringLiteral("nouveaumessages_conversation");
const QString KMessages = QStringLiteral("messages_conversation");

class HistoriqueTest : public EnvoiFixture {
protected:
    static QByteArray Valeur(qint32 AId) { return QStringLiteral("{\"value\":%1}").arg(AId).toUtf8(); }

    // "id|device|text" of the server's messages of device 101's
    // conversations of today (1 and 4), and of every message of the cache.
    std::set<QString> Serveur() const
    {
        std::set<QString> R;
        for (const QJsonValue& V : Server->Store().Table(QStringLiteral("conversation_messages"))) {
            const QJsonObject O = V.toObject();
            const int Conversation = O.value(QStringLiteral("idconversation")).toInt();
            if (Conversation == 1 || Conversation == 4)
                R.insert(QStringLiteral("%1|%2|%3")
                             .arg(O.value(QStringLiteral("idconversation_messages")).toInt())
                             .arg(O.value(QStringLiteral("idappareils")).toInt())
                             .arg(O.value(QStringLiteral("message")).toString()));
        }
        return R;
    }
    std::set<QString> Cache() const
    {
        const QStringList L = Colonne(QStringLiteral(
            "select idconversation_messages || '|' || idappareils || '|' || message from conversation_messages"));
        return std::set<QString>(L.begin(), L.end());
    }
    // The texts of conversation 1 in the cache, and of the bubbles with a
    // server id.
    std::multiset<QString> TextesCache() const
    {
        const QStringList L = Colonne(QStringLiteral("select message from conversation_messages where idconversation=1"));
        return std::multiset<QString>(L.begin(), L.end());
    }
    std::multiset<QString> TextesBulles() const
    {
        std::multiset<QString> R;
        for (auto It = Ecran->FrameListeChat->ListeParId.cbegin(); It != Ecran->FrameListeChat->ListeParId.cend(); ++It)
            if (It.key() > 0)
                R.insert(It.value()->FrameChat()->Texte());
        return R;
    }
    bool MisDeCote() const
    {
        return !QDir(Dossier()).entryList({QStringLiteral("conversations.sdb.autre-serveur-*")}).isEmpty();
    }
    int DansLeCache(const QString& ATexte) const
    {
        return Colonne(QStringLiteral("select count(*) from conversation_messages where message='%1'").arg(ATexte))
            .value(0)
            .toInt();
    }
    // "id titre" of the rows of the conversation list, top to bottom.
    QStringList ListeVue() const
    {
        QStringList R;
        for (int i = 0; i < Ecran->lbConversations->Count(); ++i) {
            const auto* L = static_cast<TLbiConversation*>(Ecran->lbConversations->ListItems(i));
            R << QString::number(L->idConversation()) + QLatin1Char(' ') + L->Titre();
        }
        return R;
    }
    // The faults of the server served so far.
    int FautesServies() const
    {
        int N = 0;
        for (const auto& E : Server->Log())
            N += !E.Fault.isEmpty();
        return N;
    }
};

// ---- The cache knows which history it holds --------------------------------------------------------

class HistoireDuServeur;

struct CasHistoire {
    const char* Nom;
    // What happens between a first filling of the cache and the next posts.
    void (*Ecart)(HistoireDuServeur& H);
    bool Redemarre;      // the program is restarted after it
    bool MiseDeCote;     // the cache is then set aside and rebuilt
};

class HistoireDuServeur : public HistoriqueTest, public ::testing::WithParamInterface<CasHistoire> {
public:
    // What the cases (plain functions) use of the fixture.
    qint32 PosteAutre(int AConversation, const QString& ATexte)
    {
        return Server->PostMessage(104, AConversation, ATexte);
    }
    static QByteArray Id(qint32 AId) { return Valeur(AId); }
    bool AttendCache(const QString& ATexte, int AFois = 1)
    {
        return WaitUntil([&] { return DansLeCache(ATexte) == AFois; }, 10000);
    }
    void Faute(const QString& AOperation, FaultKind AKind, int AStatus, int ACount, const QByteArray& ABody = {})
    {
        AjouteFaute(AOperation, AKind, AStatus, ACount, ABody);
    }
    void Envoi(const QString& ATexte) { EnvoieTexte(ATexte); }
    bool AttendBoiteVide() { return WaitUntil([&] { return EnAttente() == 0; }, 10000); }
    bool AttendFautes(int ANombre) { return WaitUntil([&] { return FautesServies() >= ANombre; }, 10000); }
    void Sql(const QString& AScript) { Execute(AScript); }
    void RemetServeur() { Server->Reset(); }
    void SansFautes() { Server->ClearFaults(); }
};

TEST_P(HistoireDuServeur, EveryServerMessageShowsAndNoneOfAnotherHistory)
{
    const CasHistoire& Cas = GetParam();
    PrepareVivant();
    for (int k = 1; k <= 6; ++k)
        Server->PostMessage(104, KConversation, QStringLiteral("ancien %1").arg(k));
    ASSERT_TRUE(WaitUntil([&] { return DansLeCache(QStringLiteral("ancien 6")) == 1; }, 10000));
    Cas.Ecart(*this);
    if (Cas.Redemarre) {
        Ecran.reset();
        PrepareVivant();
    }
    // Another device posts into the open conversation and another one; the
    // operator answers.
    for (int k = 1; k <= 3; ++k)
        Server->PostMessage(104, KConversation, QStringLiteral("nouveau %1").arg(k));
    ConversationServeur(4, QStringLiteral("Secteur nord"));
    Server->PostMessage(104, 4, QStringLiteral("ailleurs"));
    EnvoieTexte(QStringLiteral("ma réponse"));

    // The cache holds the server's history, all of it and nothing else, and
    // the open conversation shows it.
    const bool Pareil = WaitUntil(
        [&] { return EnAttente() == 0 && Cache() == Serveur() && TextesBulles() == TextesCache(); },
        20000 * KLenteurSanitizer);
    const std::set<QString> DuCache = Cache();
    const std::set<QString> DuServeur = Serveur();
    const std::multiset<QString> DesBulles = TextesBulles();
    ASSERT_TRUE(Pareil) << EnAttente() << " waiting\ncache " << QStringList(DuCache.begin(), DuCache.end()).join(QStringLiteral(" ; ")).toStdString()
                        << "\nserver " << QStringList(DuServeur.begin(), DuServeur.end()).join(QStringLiteral(" ; ")).toStdString()
                        << "\nbubbles " << QStringList(DesBulles.begin(), DesBulles.end()).join(QStringLiteral(" ; ")).toStdString();
    EXPECT_EQ(SurServeur(QStringLiteral("ma réponse")).size(), 1u);
    EXPECT_EQ(DansLeCache(QStringLiteral("ma réponse")), 1);
    EXPECT_EQ(Bulles(QStringLiteral("ma réponse")).size(), 1u);
    EXPECT_EQ(Bulles(QStringLiteral("nouveau 3")).size(), 1u);
    EXPECT_EQ(DansLeCache(QStringLiteral("ailleurs")), 1);
    EXPECT_EQ(MisDeCote(), Cas.MiseDeCote);
    EXPECT_EQ(LignesAvec(QStringLiteral("historique du serveur différent")).size(), Cas.MiseDeCote ? 1u : 0u);
    // The list shows the server's conversations of the day, as the server names them.
    EXPECT_TRUE(WaitUntil([&] { return ListeVue().contains(QStringLiteral("4 Secteur nord")); }, 10000))
        << ListeVue().join(QStringLiteral(" / ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cas, HistoireDuServeur,
    ::testing::Values(
        // Restored from an older backup: its ids start again below the cache's.
        CasHistoire{"ServerRestoredFromAnOlderBackup", [](HistoireDuServeur& H) { H.RemetServeur(); },
                    false, true},
        CasHistoire{"ServerRestoredThenRestart", [](HistoireDuServeur& H) { H.RemetServeur(); },
                    true, true},
        // The cache was filled from another address.
        CasHistoire{"AnotherServerAddress", [](HistoireDuServeur& H) {
                        H.Sql(
                            QStringLiteral("update serveur_historique set adresse='http://127.0.0.2:9/dravobase'"));
                    },
                    true, true},
        // One load answered rows with ids far above the server's.
        CasHistoire{"RowsFarAboveTheServers", [](HistoireDuServeur& H) {
                        QJsonArray Lignes;
                        for (int k = 0; k < 3; ++k)
                            Lignes.append(QJsonObject{
                                {"id", 2000000 + k}, {"idconversation_messages", 2000000 + k}, {"idappareils", 104},
                                {"idconversation", 1},
                                {"dateheure", QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"))},
                                {"message", QStringLiteral("fantôme %1").arg(k)}, {"latitude", 0}, {"longitude", 0},
                                {"reponsea", 0}, {"nom", "PC Colonne Cévennes"}});
                        H.Faute(KMessages, FaultKind::Answer, 200, 1,
                                QJsonDocument(QJsonObject{{"value", Lignes}}).toJson(QJsonDocument::Compact));
                        H.PosteAutre(1, QStringLiteral("déclencheur"));
                        ASSERT_TRUE(H.AttendFautes(1));
                        ASSERT_TRUE(H.AttendCache(QStringLiteral("déclencheur")));
                    },
                    true, true},
        // The cache holds a conversation of the day the server does not
        // have (without a message to tell it), then one the server holds
        // under another title: neither hides the server's own.
        CasHistoire{"ACachedConversationTheServerDoesNotHold", [](HistoireDuServeur& H) {
                        H.Sql(QStringLiteral("insert into conversations (idconversation,dateheure,titre,participants) "
                                             "select 50, dateheure, 'Ancienne', participants from conversations "
                                             "where idconversation=1"));
                    },
                    true, true},
        CasHistoire{"ACachedConversationTheServerHoldsUnderAnotherTitle", [](HistoireDuServeur& H) {
                        H.Sql(QStringLiteral("insert into conversations (idconversation,dateheure,titre,participants) "
                                             "select 4, dateheure, 'Ancienne', participants from conversations "
                                             "where idconversation=1"));
                    },
                    true, true},
        // A post answered with an id far above the server's.
        CasHistoire{"AcceptedIdFarAbove", [](HistoireDuServeur& H) {
                        H.Faute(KEnvoi, FaultKind::Answer, 200, 1, HistoireDuServeur::Id(2000000));
                        H.Envoi(QStringLiteral("réponse lointaine"));
                        ASSERT_TRUE(H.AttendBoiteVide());
                    },
                    true, true},
        // A post answered with the id of another device's message while the
        // loads fail: the lane stored the operator's text under that id.
        CasHistoire{"AcceptedIdOfAnotherDevicesMessageWhileLoadsFail", [](HistoireDuServeur& H) {
                        H.Faute(KMessages, FaultKind::Status, 503, -1);
                        const qint32 Id = H.PosteAutre(1, QStringLiteral("autre appareil"));
                        H.Faute(KEnvoi, FaultKind::Answer, 200, 1, HistoireDuServeur::Id(Id));
                        H.Envoi(QStringLiteral("le mien"));
                        ASSERT_TRUE(H.AttendBoiteVide());
                        H.SansFautes();
                    },
                    false, true},
        // A post answered with the id of a message the cache holds: not
        // trusted, the load's match completes it.
        CasHistoire{"AcceptedIdOfAMessageTheCacheHolds", [](HistoireDuServeur& H) {
                        const qint32 Id = H.PosteAutre(1, QStringLiteral("déjà là"));
                        ASSERT_TRUE(H.AttendCache(QStringLiteral("déjà là")));
                        H.Faute(KEnvoi, FaultKind::Answer, 200, 1, HistoireDuServeur::Id(Id));
                        H.Envoi(QStringLiteral("le mien"));
                        ASSERT_TRUE(H.AttendCache(QStringLiteral("le mien")));
                        ASSERT_TRUE(H.AttendBoiteVide());
                    },
                    false, false}),
    [](const auto& AInfo) { return std::string(AInfo.param.Nom); });

// ---- Completion is one-to-one -------------------------------------------------------------------

TEST_F(HistoriqueTest, TwoIdenticalTextsWithinASecondBothReachTheServerOnce)
{
    PrepareVivant();
    EnvoieTexte(QStringLiteral("bis"));
    ASSERT_TRUE(WaitUntil([&] { return SurServeur(QStringLiteral("bis")).size() == 1u; }, 10000));
    // The same text again within the second: its first post is refused, and
    // meanwhile a load (another device's post moves the counts) brings the
    // first one back.
    AjouteFaute(KEnvoi, FaultKind::Refuse, 503, 1);
    EnvoieTexte(QStringLiteral("bis"));
    Server->PostMessage(104, KConversation, QStringLiteral("entre-temps"));
    ASSERT_TRUE(WaitUntil([&] { return DansLeCache(QStringLiteral("entre-temps")) == 1; }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return SurServeur(QStringLiteral("bis")).size() == 2u && EnAttente() == 0; }, 15000))
        << SurServeur(QStringLiteral("bis")).size() << " on the server, " << EnAttente() << " waiting";
    ASSERT_TRUE(WaitUntil([&] { return DansLeCache(QStringLiteral("bis")) == 2 && Bulles(QStringLiteral("bis")).size() == 2u; },
                          10000));
    AttendCalme();
    EXPECT_EQ(SurServeur(QStringLiteral("bis")).size(), 2u);
}

TEST_F(HistoriqueTest, AnAcceptedSendLeftToTheLoadsIsCompletedByItsIdWhenALoadBringsIt)
{
    PrepareVivant();
    // The cache refuses the operator's text, whoever brings it: the lane
    // gives up storing it after its attempts, its id recorded.
    Execute(QStringLiteral("create trigger refuse_texte before insert on conversation_messages"
                           " when new.message = 'rangé plus tard' begin select raise(abort, 'disk I/O error'); end"));
    EnvoieTexte(QStringLiteral("rangé plus tard"));
    ASSERT_TRUE(AttendLigne(QStringLiteral("accepté, rangement laissé aux chargements"), 20000));
    ASSERT_EQ(SurServeur(QStringLiteral("rangé plus tard")).size(), 1u);
    const int Id = SurServeur(QStringLiteral("rangé plus tard")).front().value(QStringLiteral("idconversation_messages")).toInt();
    // Accepted: its id, not its text, is what a load must complete it by.
    ASSERT_EQ(Colonne(QStringLiteral("select idmessage from boite_envoi")), QStringList{QString::number(Id)});
    Execute(QStringLiteral("drop trigger refuse_texte"));
    // The next load (another device's post moves the counts) brings it.
    Server->PostMessage(104, KConversation, QStringLiteral("relance"));
    ASSERT_TRUE(WaitUntil([&] { return EnAttente() == 0 && DansLeCache(QStringLiteral("rangé plus tard")) == 1; }, 10000))
        << EnAttente() << " waiting";
    ASSERT_TRUE(WaitUntil([&] { return Bulles(QStringLiteral("rangé plus tard")).size() == 1u; }, 10000));
    AttendCalme();
    EXPECT_EQ(Bulles(QStringLiteral("rangé plus tard")).size(), 1u);
    EXPECT_EQ(SurServeur(QStringLiteral("rangé plus tard")).size(), 1u);
    EXPECT_EQ(Colonne(QStringLiteral("select idconversation_messages from conversation_messages where message='rangé plus tard'")),
              QStringList{QString::number(Id)});
}

TEST(CompletionBoite, EachServerMessageCompletesOneEntryOldestFirst)
{
    // Three pending sends of one text pressed within a second, one accepted
    // under id 50: each server message completes one of them.
    QTemporaryDir Dossier;
    TCacheConversations Cache;
    Cache.Ouvre(Dossier.filePath(QStringLiteral("conversations.sdb")));
    const QDateTime Presse = QDateTime::currentDateTime();
    std::vector<qint64> Ids;
    for (int i = 0; i < 3; ++i) {
        TEnvoi E;
        E.IdAppareil = 101;
        E.IdConversation = 1;
        E.Texte = QStringLiteral("même");
        E.DateHeure = Presse.addMSecs(300 * i);
        Ids.push_back(Cache.AjouteEnvoi(E));
    }
    ASSERT_TRUE(Cache.MarqueAccepte(Ids[2], 50));
    const auto Message = [&](qint32 AId, qint32 AAppareil, const QString& ATexte, int ADecalage) {
        Tmessages_conversation M;
        M.idconversation_messages = AId;
        M.idappareils = AAppareil;
        M.idconversation = 1;
        M.dateheure = Presse.addMSecs(ADecalage);
        M.message = ATexte;
        return M;
    };
    const auto Restants = [&] {
        std::vector<qint64> R;
        for (const qint64 Id : Ids)
            if (const std::optional<TEnvoi> E = Cache.Envoi(Id))
                R.push_back(E->Incertain ? -Id : Id);
        return R;
    };
    // Id 50 completes its own entry only, though the text fits all three.
    EXPECT_EQ(Cache.StockeMessages({Message(50, 101, QStringLiteral("même"), 600)}, 101, nullptr).EnvoisCompletes, 1);
    EXPECT_EQ(Restants(), (std::vector<qint64>{Ids[0], Ids[1]}));
    // Brought again by a later load: it completes nothing more.
    EXPECT_EQ(Cache.StockeMessages({Message(50, 101, QStringLiteral("même"), 600)}, 101, nullptr).EnvoisCompletes, 0);
    EXPECT_EQ(Restants(), (std::vector<qint64>{Ids[0], Ids[1]}));
    // A new message completes the oldest that fits.
    EXPECT_EQ(Cache.StockeMessages({Message(51, 101, QStringLiteral("même"), 0)}, 101, nullptr).EnvoisCompletes, 1);
    EXPECT_EQ(Restants(), (std::vector<qint64>{Ids[1]}));

    // An accepted id that a load brings as another device's message is no
    // longer trusted: the entry becomes uncertain, then a match completes it.
    ASSERT_TRUE(Cache.MarqueAccepte(Ids[1], 60));
    EXPECT_EQ(Cache.StockeMessages({Message(60, 104, QStringLiteral("autre"), 0)}, 101, nullptr).EnvoisCompletes, 0);
    EXPECT_EQ(Restants(), (std::vector<qint64>{-Ids[1]}));
    EXPECT_EQ(Cache.Envoi(Ids[1])->IdMessage, 0);
    // An id the cache holds for another message is not accepted.
    EXPECT_FALSE(Cache.MarqueAccepte(Ids[1], 60));
    EXPECT_EQ(Cache.StockeMessages({Message(61, 101, QStringLiteral("même"), 300)}, 101, nullptr).EnvoisCompletes, 1);
    EXPECT_TRUE(Restants().empty());

    // A message the cache holds under its id with another sender, date or
    // text: another history, nothing of that batch stored.
    struct {
        const char* Nom;
        Tmessages_conversation M;
    } const Cas[] = {{"sender", Message(60, 101, QStringLiteral("autre"), 0)},
                     {"date", Message(60, 104, QStringLiteral("autre"), 5000)},
                     {"text", Message(60, 104, QStringLiteral("changé"), 0)}};
    for (const auto& C : Cas) {
        const TCacheConversations::TBilanMessages Bilan =
            Cache.StockeMessages({Message(70, 104, QStringLiteral("neuf"), 0), C.M}, 101, nullptr);
        EXPECT_FALSE(Bilan.AutreHistorique.isEmpty()) << C.Nom;
        EXPECT_TRUE(Bilan.Stockes.empty()) << C.Nom;
        EXPECT_FALSE(Cache.Message(70)) << C.Nom;
    }
    // Set aside: a copy beside the file, the history emptied, the outbox kept.
    TEnvoi Garde;
    Garde.IdAppareil = 101;
    Garde.IdConversation = 1;
    Garde.Texte = QStringLiteral("gardé");
    Garde.DateHeure = Presse;
    Cache.AjouteEnvoi(Garde);
    const QString Copie = Cache.MetHistoriqueDeCote(QStringLiteral("http://127.0.0.1:1/dravobase"));
    EXPECT_TRUE(QFileInfo(Copie).isFile());
    EXPECT_TRUE(QFileInfo(Copie).fileName().startsWith(QStringLiteral("conversations.sdb.autre-serveur-")));
    EXPECT_EQ(Cache.MaxIdMessages(), 0);
    EXPECT_EQ(Cache.NombreEnvois(101), 1);
    EXPECT_EQ(Cache.Serveur(), QStringLiteral("http://127.0.0.1:1/dravobase"));
}

}  // namespace
