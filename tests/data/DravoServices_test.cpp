// The 17 operations the program calls, through the contract proxies of a
// connection, against the test application server: the exact request line of
// each and the records read from its answer.
#include "ServerLinkFixture.h"

#include <functional>

namespace {

struct OperationCase {
    const char* Name;
    std::function<void(IDravoBaseService&, IDravotoolsService&)> Call;
    QString Target;
};

QDateTime TodayMidnight()
{
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

// Today at midnight as the query carries it (":" percent-encoded).
QString TodayText()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00%3A00%3A00.000");
}

TEST(ListeArrayTest, StartsEmptyWhateverTheOffsetAndAppendsAtTheEnd)
{
    TListeArray<Tstats_conversations> L(5);
    EXPECT_EQ(L.Count(), 0);
    Tstats_conversations A;
    A.idconversation = 7;
    Tstats_conversations B;
    B.idconversation = 3;
    L.Ajoute(A);
    L.Ajoute(B);
    ASSERT_EQ(L.Count(), 2);
    EXPECT_EQ(L[0].idconversation, 7);
    EXPECT_EQ(L[1].idconversation, 3);
}

class DravoServicesTest : public ServerLinkFixture {};

TEST_F(DravoServicesTest, EachOperationSendsItsParametersAndReadsItsResult)
{
    const QString B = QStringLiteral("/dravobase/DravoBaseService/");
    const QString T = QStringLiteral("/dravobase/DravotoolsService/");
    const QString Day = TodayText();
    const std::vector<OperationCase> Cases = {
        {"appareils_sdis",
         [](IDravoBaseService& S, IDravotoolsService&) {
             const auto L = S.appareils_sdis(30);
             ASSERT_EQ(L.Count(), 6);
             EXPECT_EQ(L[0].idappareils, 101);
             EXPECT_EQ(L[0].id, 101);
             EXPECT_EQ(L[0].nom, QStringLiteral("CCF Alès 1"));
             EXPECT_EQ(L[0].nomsdis, QStringLiteral("SDIS du Gard"));
             EXPECT_FALSE(L[0].sdisdetest);
         },
         B + QStringLiteral("appareils_sdis?idsdis=30")},
        {"Lieux_dits",
         [](IDravoBaseService& S, IDravotoolsService&) {
             const auto L = S.Lieux_dits(QStringLiteral("30007"));
             ASSERT_GT(L.Count(), 1);
             EXPECT_FALSE(L[0].graphie.isEmpty());
             EXPECT_GT(L[0].lat, 44.0);
         },
         B + QStringLiteral("Lieux_dits?codeinsee=30007")},
        {"NouvelleConversation",
         [](IDravoBaseService& S, IDravotoolsService&) {
             EXPECT_EQ(S.NouvelleConversation(101, 0, QStringLiteral("Feu à Alès"), QStringLiteral("102,103")), 4);
         },
         B + QStringLiteral("NouvelleConversation?idAppareils=101&IdPositions=0&Titre=Feu%20%C3%A0%20Al%C3%A8s&Destinataires=102%2C103")},
        {"Conversations",
         [](IDravoBaseService& S, IDravotoolsService&) {
             const auto L = S.Conversations(104, 0, TodayMidnight());
             ASSERT_EQ(L.Count(), 2);
             EXPECT_EQ(L[0].idconversation, 1);
             EXPECT_EQ(L[0].titre, QStringLiteral("Feu de forêt Rochebelle"));
             EXPECT_EQ(L[0].dateheure, QDateTime(QDate::currentDate(), QTime(8, 0)));
         },
         B + QStringLiteral("Conversations?idAppareils=104&idConversation=0&DateHeure=") + Day},
        {"participants_conversation",
         [](IDravoBaseService& S, IDravotoolsService&) {
             const auto L = S.participants_conversation(1);
             ASSERT_EQ(L.Count(), 4);
             EXPECT_EQ(L[0].idappareils, 104);
             EXPECT_EQ(L[0].nom, QStringLiteral("PC Colonne Cévennes"));
         },
         B + QStringLiteral("participants_conversation?idconversation=1")},
        {"messages_conversation",
         [](IDravoBaseService& S, IDravotoolsService&) {
             const auto L = S.messages_conversation(1, 0, 104, TodayMidnight());
             ASSERT_GT(L.Count(), 0);
             EXPECT_EQ(L[0].idconversation, 1);
             EXPECT_EQ(L[0].message, QStringLiteral("Départ feu Rochebelle, 2 CCF demandés"));
             EXPECT_EQ(L[0].dateheure, QDateTime(QDate::currentDate(), QTime(8, 1)));
         },
         B + QStringLiteral("messages_conversation?idconversation=1&idconversation_messages=0&idAppareils=104&DateHeure=") + Day},
        {"nouveaumessages_conversation",
         [](IDravoBaseService& S, IDravotoolsService&) {
             EXPECT_GT(S.nouveaumessages_conversation(QDateTime(QDate(2024, 5, 2), QTime(10, 20, 30, 400)), 44.125, -4.5,
                                                      101, 1, 0, QStringLiteral("Reçu 5/5 & en route #2 +100%")),
                       0);
         },
         B + QStringLiteral("nouveaumessages_conversation?DateHeure=2024-05-02T10%3A20%3A30.400&LATITUDE=44.125&LONGITUDE=-4.5"
                            "&idAppareils=101&idconversation=1&idreponseA=0"
                            "&AMESSAGE=Re%C3%A7u%205%2F5%20%26%20en%20route%20%232%20%2B100%25")},
        {"messages_raccourcis",
         [](IDravoBaseService& S, IDravotoolsService&) {
             const auto L = S.messages_raccourcis(30);
             ASSERT_GT(L.Count(), 0);
             EXPECT_EQ(L[0].message, QStringLiteral("Arrivé sur les lieux"));
             EXPECT_TRUE(L[0].messagedirect);
         },
         B + QStringLiteral("messages_raccourcis?IdSdis=30")},
        {"MajConversations",
         [](IDravoBaseService& S, IDravotoolsService&) {
             const auto L = S.MajConversations(30);
             ASSERT_GT(L.Count(), 0);
             EXPECT_EQ(L[0].idtable, QStringLiteral("appareils"));
             EXPECT_EQ(L[0].dateheure, QDateTime(QDate(2024, 5, 2), QTime(8, 0)));
         },
         B + QStringLiteral("MajConversations?idsdis=30")},
        {"Masquedesaisie",
         [](IDravoBaseService& S, IDravotoolsService&) {
             const auto L = S.Masquedesaisie(30);
             ASSERT_GT(L.Count(), 0);
             EXPECT_EQ(L[0].nom, QStringLiteral("Point de situation"));
         },
         B + QStringLiteral("Masquedesaisie?IdSdis=30")},
        {"Champssaisie",
         [](IDravoBaseService& S, IDravotoolsService&) {
             const auto L = S.Champssaisie(30);
             ASSERT_GT(L.Count(), 0);
             EXPECT_EQ(L[0].nomduchamp, QStringLiteral("adresse"));
             EXPECT_TRUE(L[0].obligatoire);
         },
         B + QStringLiteral("Champssaisie?IdSdis=30")},
        {"ElementsChoix",
         [](IDravoBaseService& S, IDravotoolsService&) {
             const auto L = S.ElementsChoix(30);
             ASSERT_GT(L.Count(), 0);
             EXPECT_EQ(L[0].idelementschoix, QStringLiteral("NFX"));
             EXPECT_EQ(L[0].idchoix, QStringLiteral("ETAT"));
         },
         B + QStringLiteral("ElementsChoix?IdSdis=30")},
        {"stats_conversations",
         [](IDravoBaseService& S, IDravotoolsService&) {
             const auto L = S.stats_conversations(TodayMidnight(), 104);
             ASSERT_EQ(L.Count(), 2);
             EXPECT_EQ(L[0].idconversation, 1);
             EXPECT_GT(L[0].nbmessages, 0);
         },
         B + QStringLiteral("stats_conversations?DateHeure=") + Day + QStringLiteral("&idAppareils=104")},
        {"pelicandromes",
         [](IDravoBaseService& S, IDravotoolsService&) {
             const auto L = S.pelicandromes();
             ASSERT_EQ(L.Count(), 4);
             EXPECT_EQ(L[0].idterrains, QStringLiteral("LFTW"));
             EXPECT_DOUBLE_EQ(L[0].Latitude, 43.7576);
             EXPECT_TRUE(L[0].pelican);
         },
         B + QStringLiteral("pelicandromes")},
        {"GetDFCI",
         [](IDravoBaseService&, IDravotoolsService& S) {
             const auto D = S.GetDFCI(44.125, 4.081);
             ASSERT_NE(D, nullptr);
             EXPECT_TRUE(D->coordonneesDFCI().startsWith(D->coordonnees() + QLatin1Char('.')));
             EXPECT_LT(D->latEBG(), D->latEHG());
         },
         T + QStringLiteral("GetDFCI?Lat=44.125&Long=4.081")},
        {"GetCommune",
         [](IDravoBaseService&, IDravotoolsService& S) {
             const auto C = S.GetCommune(44.125, 4.081);
             ASSERT_NE(C, nullptr);
             EXPECT_EQ(C->codeinsee(), QStringLiteral("30007"));
             EXPECT_EQ(C->nom_commune(), QStringLiteral("Alès"));
             EXPECT_EQ(C->numero_departement(), 30);
             EXPECT_FALSE(C->LieuxDit().isEmpty());
         },
         T + QStringLiteral("GetCommune?Lat=44.125&Lng=4.081")},
        {"GetContoursCommune",
         [](IDravoBaseService&, IDravotoolsService& S) {
             const auto C = S.GetContoursCommune(QStringLiteral("30007"));
             ASSERT_NE(C, nullptr);
             ASSERT_EQ(C->Contours().size(), 1u);
             EXPECT_EQ(C->Contours()[0].size(), 18u);
             EXPECT_DOUBLE_EQ(C->Contours()[0][0], 44.155);
             EXPECT_DOUBLE_EQ(C->Contours()[0][1], 4.06);
         },
         T + QStringLiteral("GetContoursCommune?codeinsee=30007")},
    };
    ASSERT_EQ(Cases.size(), 17u);
    for (const OperationCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        Server->ClearLog();
        c.Call(Connexion->DravoBaseService(), Connexion->DravoToolService());
        const auto Log = Server->Log();
        ASSERT_EQ(Log.size(), 1u);
        EXPECT_EQ(Log[0].Method, QStringLiteral("GET"));
        EXPECT_EQ(Log[0].Target.toStdString(), c.Target.toStdString());
        EXPECT_EQ(Log[0].Status, 200);
        EXPECT_EQ(Log[0].Header(QStringLiteral("XData-ExpandLevel")), QStringLiteral("3"));
        EXPECT_EQ(Log[0].Header(QStringLiteral("Authorization")), QString());
    }
}

TEST_F(DravoServicesTest, PutOperationsSendTheirParameterInTheQueryWithoutBody)
{
    const QString T = QStringLiteral("/dravobase/DravotoolsService/");
    const std::vector<OperationCase> Cases = {
        {"EffacePosition", [](IDravoBaseService&, IDravotoolsService& S) { S.EffacePosition(5); },
         T + QStringLiteral("EffacePosition?idPositions=5")},
        {"EffaceRapport", [](IDravoBaseService&, IDravotoolsService& S) { S.EffaceRapport(-7); },
         T + QStringLiteral("EffaceRapport?idRapport=-7")},
        {"EffacePoints", [](IDravoBaseService&, IDravotoolsService& S) { S.EffacePoints(101); },
         T + QStringLiteral("EffacePoints?idappareil=101")},
    };
    for (const OperationCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        Server->ClearLog();
        c.Call(Connexion->DravoBaseService(), Connexion->DravoToolService());
        const auto Log = Server->Log();
        ASSERT_EQ(Log.size(), 1u);
        EXPECT_EQ(Log[0].Method, QStringLiteral("PUT"));
        EXPECT_EQ(Log[0].Target.toStdString(), c.Target.toStdString());
        EXPECT_EQ(Log[0].Status, 204);
        EXPECT_EQ(Log[0].Header(QStringLiteral("Content-Type")), QString()) << "no body";
        EXPECT_EQ(Log[0].Header(QStringLiteral("XData-ExpandLevel")), QStringLiteral("3"));
    }
}

TEST_F(DravoServicesTest, AStoredMessageKeepsTheCallersTextAndTime)
{
    const QString Text = QStringLiteral("Reçu 5/5 & en route #2 +100% ?x=1;y");
    const QDateTime When(QDate(2024, 5, 2), QTime(10, 20, 30, 400));
    const qint32 Id = Connexion->DravoBaseService().nouveaumessages_conversation(When, 44.125, 4.5, 101, 1, 0, Text);
    const auto Messages = Connexion->DravoBaseService().messages_conversation(1, Id - 1, 101, QDateTime());
    ASSERT_EQ(Messages.Count(), 1);
    EXPECT_EQ(Messages[0].idconversation_messages, Id);
    EXPECT_EQ(Messages[0].message, Text);
    EXPECT_EQ(Messages[0].dateheure, When);
    EXPECT_DOUBLE_EQ(Messages[0].longitude, 4.5);
}

} // namespace
