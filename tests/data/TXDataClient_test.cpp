// The REST client against the test application server: entity lists with
// their exact requests, references loaded on first read, not-found objects,
// rejected statuses, transport failures and the time-out.
#include "ServerLinkFixture.h"
#include "XDataExceptions.h"
#include "uDravoServeurEntities.h"

#include <QElapsedTimer>

using namespace uDravoServeurEntities;
using dravo::testserver::Fault;
using dravo::testserver::FaultKind;

namespace {

class XDataClientTest : public ServerLinkFixture {
protected:
    TXDataClient& Client() { return Connexion->ClientDravoBase(); }

    // Checks that exactly one request reached the server, with this target
    // and the headers every request carries.
    void ExpectOneRequest(const QString& ATarget)
    {
        const auto Log = Server->Log();
        ASSERT_EQ(Log.size(), 1u);
        EXPECT_EQ(Log[0].Method, QStringLiteral("GET"));
        EXPECT_EQ(Log[0].Target, ATarget);
        EXPECT_EQ(Log[0].Header(QStringLiteral("XData-ExpandLevel")), QStringLiteral("3"));
        EXPECT_EQ(Log[0].Header(QStringLiteral("Authorization")), QString());
        Server->ClearLog();
    }
};

TEST_F(XDataClientTest, ScreensListUsersSdisDevicesAndCommunes)
{
    const auto Users = Client().List<Tutilisateurs>(QStringLiteral("$filter=identifiant eq 'demo' and motdepasse eq 'demo'"));
    ExpectOneRequest(QStringLiteral("/dravobase/utilisateurs?$filter=identifiant%20eq%20'demo'%20and%20motdepasse%20eq%20'demo'"));
    ASSERT_EQ(Users.size(), 1u);
    EXPECT_EQ(Users[0]->sdis(), std::optional<QString>(QStringLiteral("30,99")));

    const auto Sdis = Client().List<Tsdis>(QStringLiteral("$filter=idsdis eq 30 or idsdis eq 99&$orderby=nomsdis"));
    ExpectOneRequest(QStringLiteral("/dravobase/sdis?$filter=idsdis%20eq%2030%20or%20idsdis%20eq%2099&$orderby=nomsdis"));
    ASSERT_EQ(Sdis.size(), 2u);
    EXPECT_EQ(Sdis[0]->idsdis(), 99);
    EXPECT_EQ(Sdis[0]->nomsdis(), std::optional<QString>(QStringLiteral("SDIS de démonstration")));
    EXPECT_EQ(Sdis[0]->sdisdetest(), std::optional<qint32>(1));
    EXPECT_EQ(Sdis[1]->idsdis(), 30);

    auto Devices = Client().List<Tappareils>(QStringLiteral("$filter=idsdis eq 99"));
    ExpectOneRequest(QStringLiteral("/dravobase/appareils?$filter=idsdis%20eq%2099"));
    ASSERT_EQ(Devices.size(), 2u);
    EXPECT_EQ(Devices[0]->idappareils(), 201);
    EXPECT_EQ(Devices[0]->nom(), std::optional<QString>(QStringLiteral("CCF Démo 1")));
    ASSERT_NE(Devices[0]->Getidsdis(), nullptr);
    EXPECT_EQ(Devices[0]->Getidsdis()->idsdis(), 99);
    EXPECT_EQ(Devices[0]->Getidsdis()->nomsdis(), std::optional<QString>(QStringLiteral("SDIS de démonstration")));
    EXPECT_EQ(Devices[0]->Getidsdis()->sdisdetest(), std::optional<qint32>(1));
    EXPECT_TRUE(Server->Log().empty()) << "the expanded target needs no request";

    auto Communes = Client().List<Tcommunes>(QStringLiteral("$filter=contains(nom_commune,'Saint')&$orderby=nom_commune"));
    ExpectOneRequest(QStringLiteral("/dravobase/communes?$filter=contains(nom_commune,'Saint')&$orderby=nom_commune"));
    ASSERT_EQ(Communes.size(), 4u);
    EXPECT_EQ(Communes[0]->nom_commune(), QStringLiteral("Saint-Christol-lez-Alès"));
    EXPECT_EQ(Communes[0]->code_postaux(), QStringLiteral("30380"));
    EXPECT_EQ(Communes[0]->latNW(), std::optional<double>(44.102));
    ASSERT_NE(Communes[0]->Getnumero_departement(), nullptr);
    ASSERT_NE(Communes[0]->Getnumero_departement()->Getcode_region(), nullptr);
    EXPECT_EQ(Communes[0]->Getnumero_departement()->Getcode_region()->nom_region(),
              std::optional<QString>(QStringLiteral("Occitanie")));
}

TEST_F(XDataClientTest, TheServerReceivesExactlyTheOperatorsText)
{
    const QString Password = QStringLiteral("a b#c%d+e&f=g;é'h");
    AddRow(QStringLiteral("utilisateurs"), QJsonObject{{"idutilisateurs", 50},
                                                       {"identifiant", "Zoé d'Aigues"},
                                                       {"motdepasse", Password},
                                                       {"sdis", "30"}});
    QString Quoted = Password;
    Quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    const auto Users = Client().List<Tutilisateurs>(
        QStringLiteral("$filter=identifiant eq 'Zoé d''Aigues' and motdepasse eq '%1'").arg(Quoted));
    ASSERT_EQ(Users.size(), 1u);
    EXPECT_EQ(Users[0]->idutilisateurs(), 50);
    EXPECT_EQ(Users[0]->motdepasse(), std::optional<QString>(Password));
}

TEST_F(XDataClientTest, AnAbsentOptionalValueIsNotZero)
{
    AddRow(QStringLiteral("sdis"), QJsonObject{{"idsdis", 40}, {"nomsdis", QJsonValue::Null}});
    AddRow(QStringLiteral("sdis"), QJsonObject{{"idsdis", 41}, {"nomsdis", ""}, {"sdisdetest", 0}});
    const auto Sdis = Client().List<Tsdis>(QStringLiteral("$filter=idsdis eq 40 or idsdis eq 41&$orderby=idsdis"));
    ASSERT_EQ(Sdis.size(), 2u);
    EXPECT_FALSE(Sdis[0]->nomsdis().has_value());
    EXPECT_FALSE(Sdis[0]->sdisdetest().has_value());
    EXPECT_EQ(Sdis[1]->nomsdis(), std::optional<QString>(QString()));
    EXPECT_EQ(Sdis[1]->sdisdetest(), std::optional<qint32>(0));
}

TEST_F(XDataClientTest, ALazyAssociationIsLoadedOnFirstRead)
{
    // The device's SDIS is not in the store yet: the answer carries a reference.
    AddRow(QStringLiteral("appareils"), QJsonObject{{"idappareils", 301}, {"nom", "Drone"}, {"idsdis", 77}});
    auto Devices = Client().List<Tappareils>(QStringLiteral("$filter=idappareils eq 301"));
    ASSERT_EQ(Devices.size(), 1u);
    Tappareils& Device = *Devices[0];
    EXPECT_FALSE(Device.idsdisProxy().IsLoaded());
    EXPECT_EQ(Device.idsdisProxy().Reference(), QStringLiteral("sdis(77)"));

    AddRow(QStringLiteral("sdis"), QJsonObject{{"idsdis", 77}, {"nomsdis", "SDIS du Var"}, {"sdisdetest", 0}});
    Server->ClearLog();
    Tsdis* Target = Device.Getidsdis();
    ExpectOneRequest(QStringLiteral("/dravobase/sdis(77)"));
    ASSERT_NE(Target, nullptr);
    EXPECT_EQ(Target->nomsdis(), std::optional<QString>(QStringLiteral("SDIS du Var")));
    EXPECT_EQ(Device.Getidsdis(), Target);
    EXPECT_TRUE(Server->Log().empty()) << "read once";

    // A reference to nothing reads as no object.
    AddRow(QStringLiteral("appareils"), QJsonObject{{"idappareils", 302}, {"nom", "Orphelin"}, {"idsdis", 78}});
    auto Orphans = Client().List<Tappareils>(QStringLiteral("$filter=idappareils eq 302"));
    ASSERT_EQ(Orphans.size(), 1u);
    EXPECT_EQ(Orphans[0]->Getidsdis(), nullptr);

    // Once the connection is gone, a first read says so.
    AddRow(QStringLiteral("appareils"), QJsonObject{{"idappareils", 303}, {"nom", "Tardif"}, {"idsdis", 79}});
    auto Late = Client().List<Tappareils>(QStringLiteral("$filter=idappareils eq 303"));
    Connexion.reset();
    EXPECT_THROW(Late[0]->Getidsdis(), Exception);
}

TEST_F(XDataClientTest, AnObjectTheServerDoesNotFindIsNoObject)
{
    EXPECT_EQ(Connexion->DravoToolService().GetCommune(10.0, 10.0), nullptr);
    EXPECT_EQ(Connexion->DravoToolService().GetContoursCommune(QStringLiteral("99999")), nullptr);
}

TEST_F(XDataClientTest, ARejectedStatusRaisesWithAddressCodeAndServerMessage)
{
    try {
        Connexion->DravoBaseService().nouveaumessages_conversation(QDateTime::currentDateTime(), 0, 0, 201, 1, 0,
                                                                   QStringLiteral("intrus"));
        FAIL() << "no error";
    } catch (const EXDataClientRequestException& E) {
        EXPECT_EQ(E.StatusCode(), 403);
        EXPECT_TRUE(E.Message().startsWith(QStringLiteral("XData server request error.")));
        EXPECT_TRUE(E.Message().contains(BaseUri() + QStringLiteral("/DravoBaseService/nouveaumessages_conversation?")));
        EXPECT_TRUE(E.Message().contains(QStringLiteral("403")));
        EXPECT_TRUE(E.Message().contains(QStringLiteral("Device 201 is not a participant of conversation 1")))
            << E.Message().toStdString();
    }
    try {
        Client().List<Tsdis>(QStringLiteral("$filter=nomsdis eq"));
        FAIL() << "no error";
    } catch (const EXDataClientRequestException& E) {
        EXPECT_EQ(E.StatusCode(), 400);
        EXPECT_EQ(E.ErrorCode(), QStringLiteral("BadRequest"));
    }
}

struct FailureCase {
    const char* Name;
    FaultKind Kind;
    int Status;
    enum { Http, Status_, Convert } Expected;
};

TEST_F(XDataClientTest, EveryFailureReachesTheCallerWithItsOwnKind)
{
    const FailureCase Cases[] = {
        {"status", FaultKind::Status, 500, FailureCase::Status_},
        {"malformed", FaultKind::Malformed, 0, FailureCase::Convert},
        {"truncated", FaultKind::Truncated, 0, FailureCase::Http},
        {"drop", FaultKind::Drop, 0, FailureCase::Http},
    };
    for (const FailureCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        Fault F;
        F.Operation = QStringLiteral("stats_conversations");
        F.Kind = c.Kind;
        F.Status = c.Status ? c.Status : 500;
        // Every matching request: Qt sends a GET again once when a kept-alive
        // connection closes before any answer.
        F.Count = -1;
        Server->AddFault(F);
        const auto Call = [&] { Connexion->DravoBaseService().stats_conversations(QDateTime(), 104); };
        switch (c.Expected) {
        case FailureCase::Http:
            EXPECT_THROW(Call(), EXDataHttpException);
            break;
        case FailureCase::Status_:
            EXPECT_THROW(Call(), EXDataClientRequestException);
            break;
        case FailureCase::Convert:
            EXPECT_THROW(Call(), EConvertError);
            break;
        }
        // The connection stays usable after the failure.
        Server->ClearFaults();
        EXPECT_EQ(Connexion->DravoBaseService().stats_conversations(QDateTime(), 104).Count(), 2);
    }

    // Nobody listening: a transport failure, not a time-out.
    auto Closed = NewConnexion();
    Closed->ClientDravoBase().SetUri(QStringLiteral("http://127.0.0.1:1/dravobase"));
    try {
        Closed->DravoBaseService().pelicandromes();
        FAIL() << "no error";
    } catch (const EXDataTimeoutException&) {
        FAIL() << "reported as a time-out";
    } catch (const EXDataHttpException& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("127.0.0.1:1/dravobase/DravoBaseService/pelicandromes")))
            << E.Message().toStdString();
    }
}

TEST_F(XDataClientTest, AnAnswerLaterThanFiveSecondsIsATimeOut)
{
    Fault F;
    F.Operation = QStringLiteral("stats_conversations");
    F.Kind = FaultKind::Delay;
    F.DelayMs = 6000;
    F.Count = 1;
    Server->AddFault(F);
    QElapsedTimer Clock;
    Clock.start();
    try {
        Connexion->DravoBaseService().stats_conversations(QDateTime(), 104);
        FAIL() << "no error";
    } catch (const EXDataTimeoutException& E) {
        EXPECT_EQ(E.TimeoutMs(), 5000);
        EXPECT_TRUE(E.Message().contains(QStringLiteral("5000 ms"))) << E.Message().toStdString();
    }
    const qint64 Elapsed = Clock.elapsed();
    EXPECT_GE(Elapsed, 4700);
    EXPECT_LE(Elapsed, 5400);
}

} // namespace
