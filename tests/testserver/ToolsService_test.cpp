// The tools contract over plain HTTP: commune at a point with its nearest
// lieu-dit, commune outlines, the DFCI square, and 404 outside the seeded area.
#include "ServerFixture.h"

using ToolsServiceHttp = ServerFixture;

#include "GeoTools.h"

namespace {

// Builds a tools-service path. An empty query still leaves the '?': Tool("GetContoursCommune", "")
// gives /dravobase/DravotoolsService/GetContoursCommune?, which must be refused with 400.
std::string Tool(const std::string& AOperation, const std::string& AQuery)
{
    return "/dravobase/DravotoolsService/" + AOperation + "?" + AQuery;
}

}  // namespace

// Each point must resolve to its commune's INSEE code in department 30 and its nearest lieu-dit,
// and the answer carries exactly seven keys.
TEST_F(ToolsServiceHttp, GetCommuneFindsTheCommuneAndItsNearestLieuDit)
{
    struct Case
    {
        const char* Query;
        const char* Insee;
        const char* LieuDit;
    };
    const Case Cases[] = {
        {"Lat=44.1322&Lng=4.0683", "30007", "Rochebelle"},
        {"Lat=44.15&Lng=4.14", "30294", "Les Grès"},
        {"Lat=44.055&Lng=4.185", "30259", "Le Bouquet"},  // in the commune's second ring
        {"Lat=44.07&Lng=4.061", "30243", "Bois de Saint-Christol"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Query);
        const HttpAnswer A = Get(Tool("GetCommune", C.Query), 3);
        ASSERT_EQ(A.Status, 200) << A.Body;
        const QJsonObject Commune = A.Object();
        EXPECT_EQ(Commune.keys().size(), 7);
        EXPECT_EQ(Commune.value("codeinsee").toString(), C.Insee);
        EXPECT_EQ(Commune.value("numero_departement").toInt(), 30);
        EXPECT_EQ(Commune.value("LieuxDit").toString(), QString::fromUtf8(C.LieuDit));
        EXPECT_FALSE(Commune.value("NatureTopo").toString().isEmpty());
    }
    // This point lies on Rochebelle itself, so its distance is 0. The next check allows 1 m around
    // the computed distance for rounding to whole metres.
    const QJsonObject AtPlace = Get(Tool("GetCommune", "Lat=44.1322&Lng=4.0683")).Object();
    EXPECT_EQ(AtPlace.value("DistanceLieuxDit").toInt(), 0);
    EXPECT_EQ(AtPlace.value("nom_commune").toString(), QString::fromUtf8("Alès"));
    EXPECT_EQ(AtPlace.value("code_postaux").toString(), "30100");
    // About 0.01 degree of latitude north of the lieu-dit: some 1112 m.
    EXPECT_NEAR(Get(Tool("GetCommune", "Lat=44.1422&Lng=4.0683")).Object().value("DistanceLieuxDit").toInt(),
                dravo::testserver::DistanceMetres(44.1422, 4.0683, 44.1322, 4.0683), 1.0);
}

// Outlines come as flat arrays alternating latitude and longitude, so each has an even length and
// at least 8 numbers, i.e. four points. Commune 30259 has two rings, matching the second-ring case
// above.
TEST_F(ToolsServiceHttp, GetContoursCommuneAnswersFlatRings)
{
    const HttpAnswer A = Get(Tool("GetContoursCommune", "codeinsee=30259"));
    ASSERT_EQ(A.Status, 200) << A.Body;
    EXPECT_EQ(A.Object().value("codeinsee").toString(), "30259");
    const QJsonArray Rings = A.Object().value("Contours").toArray();
    ASSERT_EQ(Rings.size(), 2);
    for (const QJsonValue& Ring : Rings) {
        const QJsonArray Points = Ring.toArray();
        ASSERT_GE(Points.size(), 8);
        EXPECT_EQ(Points.size() % 2, 0);
        EXPECT_NEAR(Points[0].toDouble(), 44.1, 0.1);  // latitude first
        EXPECT_NEAR(Points[1].toDouble(), 4.1, 0.1);
    }
}

TEST_F(ToolsServiceHttp, GetDfciAnswersTheSquareOfThePoint)
{
    const HttpAnswer A = Get(Tool("GetDFCI", "Lat=44.1322&Long=4.0683"));
    ASSERT_EQ(A.Status, 200) << A.Body;
    const QJsonObject Square = A.Object();
    // The square answer holds exactly 44 keys, and coordonneesDFCI extends coordonnees with the
    // division, 1 here.
    EXPECT_EQ(Square.keys().size(), 44);
    EXPECT_EQ(Square.value("coordonneesDFCI").toString(), "HD24K4.1");
    EXPECT_EQ(Square.value("coordonnees").toString(), "HD24K4");
    EXPECT_EQ(Square.value("Division").toInt(), 1);
    // The corners latEBG/lngEBG and latEHD/lngEHD must enclose the point.
    EXPECT_LE(Square.value("latEBG").toDouble(), 44.1322);
    EXPECT_GE(Square.value("latEHD").toDouble(), 44.1322);
    EXPECT_LE(Square.value("lngEBG").toDouble(), 4.0683);
    EXPECT_GE(Square.value("lngEHD").toDouble(), 4.0683);
    // Two points of one square share its code; a point 2 km east does not.
    EXPECT_EQ(Get(Tool("GetDFCI", "Lat=44.1400&Long=4.0700")).Object().value("coordonnees").toString(), "HD24K4");
    // 4.0960 − 4.0683 = 0.0277° of longitude, about 2.2 km at this latitude, lies in another
    // square.
    EXPECT_NE(Get(Tool("GetDFCI", "Lat=44.1322&Long=4.0960")).Object().value("coordonnees").toString(), "HD24K4");
}

// Outside the seeded area is 404, and so is an unknown operation. A missing, non-numeric or
// out-of-range coordinate, Lng where GetDFCI wants Long, or an empty query is 400. Every refusal
// must carry an error message.
TEST_F(ToolsServiceHttp, ToolsRefuseBadOrOutsidePositions)
{
    struct Case
    {
        std::string Path;
        int Status;
    };
    const Case Cases[] = {
        {Tool("GetCommune", "Lat=48.8566&Lng=2.3522"), 404},  // Paris: not seeded
        {Tool("GetDFCI", "Lat=48.8566&Long=2.3522"), 404},
        {Tool("GetContoursCommune", "codeinsee=75056"), 404},
        {Tool("GetCommune", "Lat=44.13"), 400},
        {Tool("GetCommune", "Lat=abc&Lng=4"), 400},
        {Tool("GetCommune", "Lat=95&Lng=4"), 400},
        {Tool("GetDFCI", "Lat=44.13&Lng=4.07"), 400},  // the contract names it Long
        {Tool("GetContoursCommune", ""), 400},
        {Tool("Sum", "A=1&B=2"), 404},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        const HttpAnswer A = Get(C.Path);
        EXPECT_EQ(A.Status, C.Status) << A.Body;
        EXPECT_FALSE(A.ErrorMessage().isEmpty());
    }
}

// PUT operations take their integer parameter from the query string only, under its exact case. A
// form body with the same name, another case or a non-integer is 400, and a method other than the
// operation's is 405.
TEST_F(ToolsServiceHttp, PutOperationsReadTheirParameterFromTheQueryOnly)
{
    struct Case
    {
        const char* Name;
        std::string Method;
        std::string Path;
        std::string Body;  // sent form-encoded when not empty
        int Status;
    };
    const Case Cases[] = {
        {"EffacePosition", "PUT", Tool("EffacePosition", "idPositions=5"), "", 204},
        {"EffaceRapport", "PUT", Tool("EffaceRapport", "idRapport=7"), "", 204},
        {"EffacePoints", "PUT", Tool("EffacePoints", "idappareil=101"), "", 204},
        {"parameter in a form body", "PUT", "/dravobase/DravotoolsService/EffacePosition", "idPositions=5", 400},
        {"parameter named otherwise", "PUT", Tool("EffacePosition", "idpositions=5"), "", 400},
        {"not an integer", "PUT", Tool("EffacePoints", "idappareil=x"), "", 400},
        {"a PUT operation read with GET", "GET", Tool("EffacePosition", "idPositions=5"), "", 405},
        {"a GET operation sent with PUT", "PUT", Tool("GetContoursCommune", "codeinsee=30007"), "", 405},
        {"a base operation sent with PUT", "PUT", "/dravobase/DravoBaseService/pelicandromes", "", 405},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        HttpAnswer A;
        if (C.Method == "GET")
            A = Get(C.Path);
        else {
            // The PUT is sent with a form content type, so the body case really offers the
            // parameter as a form. The reply is copied into an HttpAnswer so ErrorMessage can read
            // it.
            const auto R = Client->Put(C.Path, C.Body, "application/x-www-form-urlencoded");
            ASSERT_TRUE(R);
            A.Status = R->status;
            A.Body = R->body;
        }
        EXPECT_EQ(A.Status, C.Status) << A.Body;
        // A 204 answer must have no body, and every refusal must carry an error message.
        if (C.Status == 204)
            EXPECT_TRUE(A.Body.empty());
        else
            EXPECT_FALSE(A.ErrorMessage().isEmpty());
    }
}
