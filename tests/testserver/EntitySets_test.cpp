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
