// Entity sets over plain HTTP: the query texts the client sends, expansion of
// associations by depth, and refusal of bad queries.
#include "ServerFixture.h"

using EntitySetsHttp = ServerFixture;

TEST_F(EntitySetsHttp, LoginFilterWithEscapedQuoteFindsTheUser)
{
    const HttpAnswer A = Get("/dravobase/utilisateurs?$filter=(identifiant eq 'd''Artagnan') and (motdepasse eq 'mousquetaire')", 3);
    ASSERT_EQ(A.Status, 200) << A.Body;
    ASSERT_EQ(A.Value().size(), 1);
    const QJsonObject User = A.Value()[0].toObject();
    EXPECT_EQ(User.value("idutilisateurs").toInt(), 3);
    EXPECT_EQ(User.value("sdis").toString(), "");

    const HttpAnswer Demo = Get("/dravobase/utilisateurs?$filter=(identifiant eq 'demo') and (motdepasse eq 'demo')", 3);
    ASSERT_EQ(Demo.Value().size(), 1);
    EXPECT_EQ(Demo.Value()[0].toObject().value("sdis").toString(), "30,99");

    EXPECT_EQ(Get("/dravobase/utilisateurs?$filter=(identifiant eq 'demo') and (motdepasse eq 'wrong')", 3).Value().size(), 0);
}

TEST_F(EntitySetsHttp, SdisListFilteredAndOrdered)
{
    struct Case
    {
        const char* Query;
        std::vector<int> Ids;
    };
    const Case Cases[] = {
        {"$filter=(idsdis eq 30) or (idsdis eq 99)&$orderby=nomsdis asc", {99, 30}},  // "SDIS de ..." < "SDIS du ..."
        {"$filter=(idsdis eq 30) or (idsdis eq 99)&$orderby=nomsdis desc", {30, 99}},
        {"$filter=(idsdis eq 7)&$orderby=nomsdis asc", {}},
        {"$orderby=nomsdis asc", {99, 30}},
        {"$orderby=idsdis asc&$top=1", {30}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Query);
        const HttpAnswer A = Get(std::string("/dravobase/sdis?") + C.Query, 3);
        ASSERT_EQ(A.Status, 200) << A.Body;
        std::vector<int> Ids;
        for (const QJsonValue& V : A.Value())
            Ids.push_back(V.toObject().value("idsdis").toInt());
        EXPECT_EQ(Ids, C.Ids);
    }
}

TEST_F(EntitySetsHttp, DevicesOfAQuotedSdisIdWithExpansionDepth)
{
    // Depth 3: the SDIS object inline.
    const HttpAnswer Deep = Get("/dravobase/appareils?$filter=(idsdis eq '99')", 3);
    ASSERT_EQ(Deep.Status, 200) << Deep.Body;
    ASSERT_EQ(Deep.Value().size(), 2);
    const QJsonObject Device = Deep.Value()[0].toObject();
    EXPECT_EQ(Device.value("idappareils").toInt(), 201);
    EXPECT_EQ(Device.value("nom").toString(), QString::fromUtf8("CCF Démo 1"));
    const QJsonObject Sdis = Device.value("idsdis").toObject();
    EXPECT_EQ(Sdis.value("idsdis").toInt(), 99);
    EXPECT_EQ(Sdis.value("sdisdetest").toInt(), 1);

    // Depth 0 (and no header at all): a reference member instead of the object.
    for (int Level : {0, -1}) {
        SCOPED_TRACE(Level);
        const QJsonObject Flat = Get("/dravobase/appareils?$filter=(idsdis eq '99')", Level).Value()[0].toObject();
        EXPECT_FALSE(Flat.contains("idsdis"));
        EXPECT_EQ(Flat.value("idsdis@xdata.ref").toString(), "sdis(99)");
    }
}

TEST_F(EntitySetsHttp, CommuneSearchExpandsDepartmentAndRegionByDepth)
{
    // The commune overlay's query: "orderby" without "$" is ignored.
    const std::string Query = "/dravobase/communes?$filter=contains(nom_commune,'Saint')&orderby=numero_departement";
    const HttpAnswer Three = Get(Query, 3);
    ASSERT_EQ(Three.Status, 200) << Three.Body;
    ASSERT_EQ(Three.Value().size(), 4);
    EXPECT_EQ(Three.Value()[0].toObject().value("codeinsee").toString(), "30282");  // seed order kept
    const QJsonObject Departement = Three.Value()[0].toObject().value("numero_departement").toObject();
    EXPECT_EQ(Departement.value("nom_departement").toString(), "Gard");
    EXPECT_EQ(Departement.value("code_region").toObject().value("nom_region").toString(), "Occitanie");

    const QJsonObject One = Get(Query, 1).Value()[0].toObject().value("numero_departement").toObject();
    EXPECT_EQ(One.value("nom_departement").toString(), "Gard");
    EXPECT_EQ(One.value("code_region@xdata.ref").toString(), "regions(76)");

    const QJsonObject Zero = Get(Query, 0).Value()[0].toObject();
    EXPECT_EQ(Zero.value("numero_departement@xdata.ref").toString(), "departements('30')");
    EXPECT_DOUBLE_EQ(Zero.value("latitude").toDouble(), 44.17);
}

TEST_F(EntitySetsHttp, BadQueriesAreRefused)
{
    struct Case
    {
        std::string Path;
        int ExpandLevel;
        int Status;
        const char* MessagePart;
    };
    const Case Cases[] = {
        {"/dravobase/communes?$filter=contains(nom_commune,'d'Avène')", 3, 400, "$filter"},
        {"/dravobase/sdis?$filter=(idsdis eq 30", 3, 400, "expected ')'"},
        {"/dravobase/sdis?$filter=motdepasse eq 'x'", 3, 400, "unknown property"},
        {"/dravobase/sdis?$orderby=nomsdis sideways", 3, 400, "asc nor desc"},
        {"/dravobase/sdis?$top=-1", 3, 400, "$top"},
        {"/dravobase/positions", 3, 404, "positions"},
        {"/dravobase", 3, 404, "Nothing"},
        {"/elsewhere", 3, 404, "Nothing"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        const HttpAnswer A = Get(C.Path, C.ExpandLevel);
        EXPECT_EQ(A.Status, C.Status);
        EXPECT_TRUE(A.ErrorMessage().contains(QLatin1String(C.MessagePart))) << A.Body;
        EXPECT_FALSE(A.Object().value("error").toObject().value("code").toString().isEmpty());
    }
    // A bad expansion header.
    httplib::Headers Headers{{"XData-ExpandLevel", "deep"}};
    const auto R = Client->Get("/dravobase/sdis", Headers);
    ASSERT_TRUE(R);
    EXPECT_EQ(R->status, 400);
}

TEST_F(EntitySetsHttp, RequestLogRecordsTheExpandLevelHeader)
{
    Get("/dravobase/sdis?$orderby=nomsdis asc", 3);
    Get("/dravobase/regions", -1);
    const auto Log = Server->Log();
    ASSERT_EQ(Log.size(), 2u);
    EXPECT_EQ(Log[0].Method, "GET");
    EXPECT_TRUE(Log[0].Target.startsWith("/dravobase/sdis?")) << Log[0].Target.toStdString();
    EXPECT_EQ(Log[0].Header("xdata-expandlevel"), "3");
    EXPECT_EQ(Log[0].Status, 200);
    EXPECT_GT(Log[0].BodyLength, 0);
    EXPECT_EQ(Log[1].Header("XData-ExpandLevel"), "");

    // The same log over HTTP.
    const HttpAnswer A = Get("/_test/log");
    ASSERT_EQ(A.Status, 200);
    const QJsonObject First = A.Value()[0].toObject();
    EXPECT_EQ(First.value("headers").toObject().value("XData-ExpandLevel").toString(), "3");
    EXPECT_EQ(First.value("status").toInt(), 200);
    EXPECT_EQ(First.value("length").toInt(), Log[0].BodyLength);
}

// One entity by its key: the object itself as the body, associations expanded
// by the same depth rule as the lists.
TEST_F(EntitySetsHttp, EntityByKeyIsTheWholeBody)
{
    struct Case
    {
        std::string Path;
        int ExpandLevel;
        const char* KeyMember;
        QJsonValue Key;
        const char* Association;  // "" when the set has none
        const char* Reference;    // expected "<Association>@xdata.ref" value; nullptr when expanded
    };
    const Case Cases[] = {
        {"/dravobase/sdis(30)", 0, "idsdis", 30, "", nullptr},
        {"/dravobase/regions(76)", 3, "code_region", 76, "", nullptr},
        {"/dravobase/utilisateurs(3)", -1, "idutilisateurs", 3, "", nullptr},
        {"/dravobase/appareils(201)", 0, "idappareils", 201, "idsdis", "sdis(99)"},
        {"/dravobase/appareils(201)", -1, "idappareils", 201, "idsdis", "sdis(99)"},
        {"/dravobase/appareils(201)", 3, "idappareils", 201, "idsdis", nullptr},
        {"/dravobase/departements('30')", 0, "numero_departement", "30", "code_region", "regions(76)"},
        {"/dravobase/departements('48')", 3, "numero_departement", "48", "code_region", nullptr},
        {"/dravobase/communes('30282')", 0, "codeinsee", "30282", "numero_departement", "departements('30')"},
        {"/dravobase/communes('30282')", 3, "codeinsee", "30282", "numero_departement", nullptr},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path + " level " + std::to_string(C.ExpandLevel));
        const HttpAnswer A = Get(C.Path, C.ExpandLevel);
        ASSERT_EQ(A.Status, 200) << A.Body;
        const QJsonObject Entity = A.Object();
        EXPECT_FALSE(Entity.contains("value"));
        EXPECT_EQ(Entity.value(C.KeyMember), C.Key);
        const QString Association = QString::fromUtf8(C.Association);
        if (Association.isEmpty())
            continue;
        if (C.Reference) {
            EXPECT_FALSE(Entity.contains(Association));
            EXPECT_EQ(Entity.value(Association + "@xdata.ref").toString(), C.Reference);
        } else {
            EXPECT_FALSE(Entity.contains(Association + "@xdata.ref"));
            EXPECT_TRUE(Entity.value(Association).isObject()) << A.Body;
        }
    }

    // Depth 3 from a commune: department, then its region, inline.
    const QJsonObject Commune = Get("/dravobase/communes('30282')", 3).Object();
    EXPECT_EQ(Commune.value("nom_commune").toString(), "Saint-Martin-de-Valgalgues");
    const QJsonObject Departement = Commune.value("numero_departement").toObject();
    EXPECT_EQ(Departement.value("nom_departement").toString(), "Gard");
    EXPECT_EQ(Departement.value("code_region").toObject().value("nom_region").toString(), "Occitanie");
    // Depth 1: the region is a reference again.
    EXPECT_EQ(Get("/dravobase/communes('30282')", 1).Object().value("numero_departement").toObject()
                  .value("code_region@xdata.ref").toString(),
              "regions(76)");
    // Query options do not apply to one entity.
    EXPECT_EQ(Get("/dravobase/sdis(99)?$filter=idsdis eq 30&$top=0", 0).Object().value("idsdis").toInt(), 99);
}

TEST_F(EntitySetsHttp, EntityByKeyRefusals)
{
    struct Case
    {
        std::string Path;
        int Status;
        const char* MessagePart;
    };
    const Case Cases[] = {
        {"/dravobase/sdis(7)", 404, "No entity"},
        {"/dravobase/communes('99999')", 404, "No entity"},
        {"/dravobase/departements('31')", 404, "No entity"},
        {"/dravobase/positions(1)", 404, "positions"},
        {"/dravobase/sdis(30)/nomsdis", 404, "Nothing"},
        {"/dravobase/sdis(abc)", 400, "not an integer"},
        {"/dravobase/sdis()", 400, "empty key"},
        {"/dravobase/sdis(30", 400, "missing ')'"},
        {"/dravobase/sdis(1.5)", 400, "not an integer"},
        {"/dravobase/sdis(99999999999)", 400, "not an integer"},
        {"/dravobase/sdis('30')", 400, "is an integer"},
        {"/dravobase/communes(30007)", 400, "in quotes"},
        {"/dravobase/departements('30)", 400, "unterminated"},
        {"/dravobase/departements('3'0')", 400, "expected ')'"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        const HttpAnswer A = Get(C.Path, 0);
        EXPECT_EQ(A.Status, C.Status);
        EXPECT_TRUE(A.ErrorMessage().contains(QLatin1String(C.MessagePart))) << A.Body;
        EXPECT_FALSE(A.Object().value("error").toObject().value("code").toString().isEmpty());
    }
}

// Every reference member of every list, read back with GET at the address it
// gives, finds the referenced entity.
TEST_F(EntitySetsHttp, ReferenceMembersAreReadableAddresses)
{
    int References = 0;
    for (const char* Set : {"utilisateurs", "sdis", "appareils", "communes", "departements", "regions"}) {
        SCOPED_TRACE(Set);
        const HttpAnswer List = Get(std::string("/dravobase/") + Set, 0);
        ASSERT_EQ(List.Status, 200) << List.Body;
        for (const QJsonValue& Row : List.Value()) {
            const QJsonObject Object = Row.toObject();
            for (auto It = Object.begin(); It != Object.end(); ++It) {
                if (!It.key().endsWith("@xdata.ref"))
                    continue;
                ++References;
                const std::string Address = It.value().toString().toStdString();
                const HttpAnswer Target = Get("/dravobase/" + Address, 0);
                EXPECT_EQ(Target.Status, 200) << Address << ": " << Target.Body;
                EXPECT_FALSE(Target.Object().isEmpty()) << Address;
            }
        }
    }
    EXPECT_EQ(References, 8 + 5 + 2);  // devices, communes, departments
}

// A text key holding a quote, a space, a slash and accented letters: the
// reference member percent-encodes what a path cannot carry, keeps the doubled
// quote, and both it and the plain form read the entity.
TEST_F(EntitySetsHttp, QuotedTextKeyWithEscapes)
{
    const QString Key = QString::fromUtf8("2A d'Été/x");
    Server->Store().SetTable("departements", QJsonArray{QJsonObject{{"numero_departement", Key},
                                                                    {"nom_departement", "Corse-du-Sud"},
                                                                    {"prefecture", "Ajaccio"},
                                                                    {"code_region", 94}}});
    QJsonArray Communes = Server->Store().Table("communes");
    QJsonObject Commune = Communes[0].toObject();
    Commune["numero_departement"] = Key;
    Communes[0] = Commune;
    Server->Store().SetTable("communes", Communes);

    const QJsonObject Listed = Get("/dravobase/communes?$filter=codeinsee eq '30007'", 0).Value()[0].toObject();
    const QString Reference = Listed.value("numero_departement@xdata.ref").toString();
    EXPECT_EQ(Reference, "departements('2A%20d''%C3%89t%C3%A9%2Fx')");

    const std::string Paths[] = {
        "/dravobase/" + Reference.toStdString(),
        "/dravobase/departements('2A d''Été/x')",  // the client library encodes the space and letters
        "/dravobase/departements('2A%20d%27%27%C3%89t%C3%A9/x')",
    };
    for (const std::string& Path : Paths) {
        SCOPED_TRACE(Path);
        const HttpAnswer A = Get(Path, 3);
        ASSERT_EQ(A.Status, 200) << A.Body;
        EXPECT_EQ(A.Object().value("numero_departement").toString(), Key);
        EXPECT_EQ(A.Object().value("nom_departement").toString(), "Corse-du-Sud");
        // Region 94 is not in the store: a reference even at depth 3.
        EXPECT_EQ(A.Object().value("code_region@xdata.ref").toString(), "regions(94)");
    }
    EXPECT_EQ(Get("/dravobase/regions(94)", 0).Status, 404);
    EXPECT_EQ(Get("/dravobase/departements('2A d''Ete/x')", 0).Status, 404);
}

TEST_F(EntitySetsHttp, EntityByKeyIsLoggedAndFaultedAsItsSet)
{
    Get("/dravobase/sdis(30)", 2);
    Get("/dravobase/sdis(7)", 0);
    const auto Log = Server->Log();
    ASSERT_EQ(Log.size(), 2u);
    EXPECT_EQ(Log[0].Method, "GET");
    EXPECT_EQ(Log[0].Target, "/dravobase/sdis(30)");
    EXPECT_EQ(Log[0].Header("XData-ExpandLevel"), "2");
    EXPECT_EQ(Log[0].Status, 200);
    EXPECT_GT(Log[0].BodyLength, 0);
    EXPECT_EQ(Log[1].Target, "/dravobase/sdis(7)");
    EXPECT_EQ(Log[1].Status, 404);

    ASSERT_EQ(Post("/_test/fault", R"({"operation":"sdis","kind":"status","status":503,"count":1})").Status, 200);
    EXPECT_EQ(Get("/dravobase/regions(76)").Status, 200);
    EXPECT_EQ(Get("/dravobase/sdis(30)").Status, 503);
    EXPECT_EQ(Get("/dravobase/sdis(30)").Status, 200);
}

// An association stored with the other JSON type than the target's key (a text
// "99" for an integer key, a number 30 for a text key) still finds its target
// and writes the address the GET by key reads.
TEST_F(EntitySetsHttp, ReferenceFollowsTheTargetKeyType)
{
    Server->Store().SetTable("appareils", QJsonArray{QJsonObject{
                                              {"idappareils", 301}, {"nom", "VSAV"}, {"identifiant", "V1"}, {"idsdis", "99"}}});
    Server->Store().SetTable("communes", QJsonArray{QJsonObject{{"codeinsee", "30007"}, {"numero_departement", 30}}});
    struct Case
    {
        std::string Path;
        const char* Association;
        const char* Reference;
    };
    const Case Cases[] = {
        {"/dravobase/appareils(301)", "idsdis", "sdis(99)"},
        {"/dravobase/communes('30007')", "numero_departement", "departements('30')"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        EXPECT_EQ(Get(C.Path, 0).Object().value(QString(C.Association) + "@xdata.ref").toString(), C.Reference);
        EXPECT_TRUE(Get(C.Path, 1).Object().value(C.Association).isObject());
        EXPECT_EQ(Get("/dravobase/" + std::string(C.Reference), 0).Status, 200);
    }
}
