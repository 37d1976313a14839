// Tiles, injected faults and the test controls, over plain HTTP.
#include "ServerFixture.h"

using TestControlsHttp = ServerFixture;

#include <QImage>
#include "TestSupport.h"
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

// Decodes one tile with Qt's JPEG reader to check its size and light background, then walks
// malformed paths. A wrong segment count, a non-number or an overlong column gives 400. A
// well-formed tile outside the map gives 404, e.g. /osm/1/2/0, since zoom 1 has only columns 0 and
// 1.
TEST_F(TestControlsHttp, TileIsA256JpegAndBadTilesAreRefused)
{
    const HttpAnswer A = Get("/osm/9/264/186");
    ASSERT_EQ(A.Status, 200);
    EXPECT_EQ(A.ContentType, "image/jpeg");
    QImage Image;
    ASSERT_TRUE(Image.loadFromData(QByteArray::fromStdString(A.Body), "JPEG"));
    EXPECT_EQ(Image.size(), QSize(256, 256));
    // The background is light.
    EXPECT_GT(qGray(Image.pixel(10, 20)), 200);

    struct Case
    {
        const char* Path;
        int Status;
    };
    const Case Cases[] = {
        {"/osm/9/264", 400}, {"/osm/a/1/1", 400}, {"/osm/9/264/186/1", 400}, {"/osm/1/2/0", 404},
        {"/osm/-1/0/0", 404}, {"/osm/23/0/0", 404}, {"/osm/9/99999999999/0", 400},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        EXPECT_EQ(Get(C.Path).Status, C.Status);
    }
}

// Each fault is posted with count 1, so it should hit only the next request to the operation. The
// request after it is checked to be served normally, so a fault left over would also break the
// following case.
TEST_F(TestControlsHttp, EachFaultKindShowsOnTheWire)
{
    const std::string Path = "/dravobase/DravoBaseService/MajConversations?idsdis=30";
    struct Case
    {
        const char* Fault;
        int Status;  // 0: the request fails in transport
        bool ValidJson;
    };
    const Case Cases[] = {
        {R"({"operation":"MajConversations","kind":"status","status":503,"count":1})", 503, true},
        {R"({"operation":"MajConversations","kind":"malformed","count":1})", 200, false},
        {R"({"operation":"MajConversations","kind":"truncated","count":1})", 0, false},
        {R"({"operation":"MajConversations","kind":"drop","count":1})", 0, false},
        {R"({"operation":"*","kind":"delay","delayMs":50,"count":1})", 200, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Fault);
        ASSERT_EQ(Post("/_test/fault", C.Fault).Status, 200);
        const HttpAnswer Faulty = Get(Path);
        EXPECT_EQ(Faulty.Status, C.Status) << Faulty.Body;
        // Only an answer that arrived can be parsed; the malformed kind keeps status 200 but must
        // not parse as JSON.
        if (C.Status != 0) {
            QJsonParseError Error{};
            QJsonDocument::fromJson(QByteArray::fromStdString(Faulty.Body), &Error);
            EXPECT_EQ(Error.error == QJsonParseError::NoError, C.ValidJson) << Faulty.Body;
        } else {
            // Truncated and dropped answers leave no status, so the client's transport error is
            // checked instead.
            EXPECT_NE(Faulty.Error, httplib::Error::Success);
        }
        // Count 1: the next request is served normally.
        const HttpAnswer Next = Get(Path);
        EXPECT_EQ(Next.Status, 200);
        // The unfaulted answer of this operation holds 8 entries in the seeded store.
        EXPECT_EQ(Next.Value().size(), 8);
    }
    // The server logs each request in order with the fault kind that hit it, so the five kinds
    // must appear once each in the order posted. Unfaulted requests carry an empty kind and are
    // skipped.
    const auto Log = Server->Log();
    std::vector<QString> Kinds;
    for (const auto& Entry : Log)
        if (!Entry.Fault.isEmpty()) {
            Kinds.push_back(Entry.Fault);
            if (Entry.Fault == "drop") {
                EXPECT_EQ(Entry.Status, 0);  // the connection was found and closed
            }
        }
    EXPECT_EQ(Kinds, std::vector<QString>({"status", "malformed", "truncated", "drop", "delay"}));
}

// With no count, a fault keeps hitting: sdis fails twice while regions, another operation, answers
// 200, and clear removes the fault.
TEST_F(TestControlsHttp, FaultsTargetTheirOperationAndFractionsRepeat)
{
    // Only the named operation is hit.
    ASSERT_EQ(Post("/_test/fault", R"({"operation":"sdis","kind":"status","status":500})").Status, 200);
    EXPECT_EQ(Get("/dravobase/sdis").Status, 500);
    EXPECT_EQ(Get("/dravobase/sdis").Status, 500);
    EXPECT_EQ(Get("/dravobase/regions").Status, 200);
    ASSERT_EQ(Post("/_test/fault", R"({"clear":true})").Status, 200);
    EXPECT_EQ(Get("/dravobase/sdis").Status, 200);

    // A seeded fraction hits the same requests on every run.
    auto Run = [&] {
        // Faults are cleared on each run, so the second run starts from the same state instead of
        // stacking a second fraction fault.
        Server->ClearFaults();
        EXPECT_EQ(Post("/_test/fault", R"({"kind":"status","status":502,"fraction":0.5,"seed":42})").Status, 200);
        std::vector<int> Statuses;
        for (int I = 0; I < 20; ++I)
            Statuses.push_back(Get("/dravobase/regions").Status);
        return Statuses;
    };
    const std::vector<int> First = Run();
    EXPECT_EQ(Run(), First);
    // Fraction 0.5 over 20 requests must hit some but not all, so the check that both runs match
    // is not passed trivially by an all-or-nothing result.
    const auto Hits = std::count(First.begin(), First.end(), 502);
    EXPECT_GT(Hits, 0);
    EXPECT_LT(Hits, 20);

    // Bad fault descriptions are refused.
    for (const char* Bad : {R"({"kind":"explode"})", R"({"kind":"delay"})", R"({"kind":"status","status":200})",
                            R"({"kind":"drop","fraction":2})", R"({"kind":"drop","count":0})", "not json",
                            R"({"kind":"delay","delayMs":30001})", R"({"kind":"delay","delayMs":600000})"}) {
        // Refused: an unknown kind, a delay without delayMs, a status that is no error, a fraction
        // above 1, a zero count, non-JSON, and delays above 30000 ms, the largest delay accepted
        // elsewhere in these tests.
        SCOPED_TRACE(Bad);
        EXPECT_EQ(Post("/_test/fault", Bad).Status, 400);
    }
}

TEST_F(TestControlsHttp, PostedMessageAndResetChangeTheStore)
{
    const std::string D = Today();
    const HttpAnswer Posted = Post("/_test/message", R"({"idappareils":105,"idconversation":1,"message":"Renfort en approche"})");
    ASSERT_EQ(Posted.Status, 200) << Posted.Body;
    // The posted message gets id 10 and the fixture's own PostMessage the next, 11, so both paths
    // share one numbering.
    EXPECT_EQ(Posted.Object().value("value").toInt(), 10);
    // Device 105 joined conversation 1 and its message is listed for the others.
    const HttpAnswer Messages = Get("/dravobase/DravoBaseService/messages_conversation?idconversation=1&idconversation_messages=9&idAppareils=101&DateHeure=" + D);
    // Listing from message 9 for device 101 holds only the new message, carrying device 105's
    // name.
    ASSERT_EQ(Messages.Value().size(), 1);
    EXPECT_EQ(Messages.Value()[0].toObject().value("nom").toString(), "CCF Anduze 1");
    EXPECT_EQ(Server->PostMessage(101, 1, "Reçu"), 11);

    // An unknown conversation is 404, a missing device 400, and GET on this control 405.
    EXPECT_EQ(Post("/_test/message", R"({"idappareils":105,"idconversation":42,"message":"x"})").Status, 404);
    EXPECT_EQ(Post("/_test/message", R"({"idconversation":1,"message":"x"})").Status, 400);
    EXPECT_EQ(Get("/_test/message").Status, 405);

    // A fault is set first so the reset can be seen to clear faults as well as the store.
    ASSERT_EQ(Post("/_test/fault", R"({"operation":"regions","kind":"status","status":500})").Status, 200);
    ASSERT_EQ(Post("/_test/reset", "").Status, 200);
    EXPECT_EQ(Get("/dravobase/regions").Status, 200);  // faults cleared
    const HttpAnswer Stats = Get("/dravobase/DravoBaseService/stats_conversations?DateHeure=" + D + "&idAppareils=101");
    // Five messages again: the two posted above are gone.
    EXPECT_EQ(Stats.Value()[0].toObject().value("nbmessages").toInt(), 5);
    const auto Log = Server->Log();  // the log restarted at the reset
    // Three entries: the reset itself, regions and stats. Every request before the reset is gone.
    ASSERT_EQ(Log.size(), 3u);
    EXPECT_EQ(Log[0].Target, "/_test/reset");
}

TEST_F(TestControlsHttp, TrafficPostsIntoConversations)
{
    // StartTraffic(1) posts in the background. The test waits up to 10000 ms for the message table
    // to grow past its starting size, then stops the traffic before the test ends.
    const qint32 Before = Server->Store().Table("conversation_messages").size();
    Server->StartTraffic(1);
    EXPECT_TRUE(WaitUntil([&] { return Server->Store().Table("conversation_messages").size() > Before; }, 10000));
    Server->StopTraffic();
}

// A wildcard fault hits the service and tile routes only. Paths that merely start with the same
// letters, /dravobasement and /osmosis, stay unrouted 404s, and controls answer normally.
TEST_F(TestControlsHttp, AnAllOperationsFaultHitsOnlyTheServiceAndTheTiles)
{
    ASSERT_EQ(Post("/_test/fault", R"({"operation":"*","kind":"status","status":503})").Status, 200);
    struct Case
    {
        const char* Path;
        int Status;
    };
    const Case Cases[] = {
        {"/dravobase/regions", 503},
        {"/dravobase/sdis(30)", 503},
        {"/dravobase/DravoBaseService/pelicandromes", 503},
        {"/osm/9/264/186", 503},
        {"/elsewhere", 404},
        {"/dravobasement/regions", 404},
        {"/osmosis/9/264/186", 404},
        {"/_test/log", 200},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        const HttpAnswer A = Get(C.Path);
        EXPECT_EQ(A.Status, C.Status);
        // A 404 must not carry the injected fault's marker, showing it came from routing and not
        // from the fault.
        EXPECT_FALSE(C.Status == 404 && A.Body.find("InjectedFault") != std::string::npos) << A.Body;
    }
}

TEST_F(TestControlsHttp, ControlsAnswerAtOnceWhileDelayedRequestsWait)
{
    // More delayed requests at once than a fixed pool of serving threads has.
    ASSERT_EQ(Post("/_test/fault", R"({"operation":"*","kind":"delay","delayMs":30000})").Status, 200);
    std::vector<std::thread> Delayed;
    // 24 requests are held in a 30000 ms delay, and each client waits up to 60 s so none gives up
    // before the server stops.
    for (int I = 0; I < 24; ++I)
        Delayed.emplace_back([Port = Server->Port()] {
            httplib::Client C("127.0.0.1", Port);
            C.set_read_timeout(60, 0);
            C.Get("/dravobase/regions");
        });
    // All of them are held in their delay.
    ASSERT_TRUE(WaitUntil([&] { return Server->Delayed() == 24; }, 10000)) << Server->Delayed() << " held";

    // The control client times out after 5 s, far under the delay, so a control queued behind the
    // held requests fails here instead of hanging.
    httplib::Client Control("127.0.0.1", Server->Port());
    Control.set_read_timeout(5, 0);
    const auto Log = Control.Get("/_test/log");
    EXPECT_TRUE(Log && Log->status == 200);
    const auto Cleared = Control.Post("/_test/fault", R"({"clear":true})", "application/json");
    EXPECT_TRUE(Cleared && Cleared->status == 200);
    const auto Reset = Control.Post("/_test/reset", "", "application/json");
    EXPECT_TRUE(Reset && Reset->status == 200);
    // Without the fault, the service answers at once too.
    const auto Regions = Control.Get("/dravobase/regions");
    EXPECT_TRUE(Regions && Regions->status == 200);
    // Meanwhile the 24 were still held: the controls did not wait for them.
    EXPECT_EQ(Server->Delayed(), 24);

    Server->Stop();  // ends the delays
    // Each thread returns once its request ends with the server's stop.
    for (std::thread& T : Delayed)
        T.join();
}

TEST_F(TestControlsHttp, StoreControlReadsATableAsStoredWithoutTheOperations)
{
    // A message of a device that no operation of device 101 would list
    // (conversation 3 is yesterday's): the control shows every row.
    ASSERT_EQ(Post("/_test/message", R"({"idappareils":201,"idconversation":3,"message":"50%3A \"cité\""})").Status, 200);
    const HttpAnswer Messages = Get("/_test/store?table=conversation_messages");
    ASSERT_EQ(Messages.Status, 200) << Messages.Body;
    EXPECT_EQ(Messages.Value(), Server->Store().Table("conversation_messages"));
    ASSERT_FALSE(Messages.Value().isEmpty());
    EXPECT_EQ(Messages.Value().last().toObject().value("message").toString(), QStringLiteral("50%3A \"cité\""));
    EXPECT_EQ(Get("/_test/store?table=participants").Value(), Server->Store().Table("participants"));

    struct Case
    {
        const char* Path;
        int Status;
    };
    // A missing table parameter is 400; an empty or unknown table name is 404.
    const Case Refused[] = {{"/_test/store", 400}, {"/_test/store?table=", 404}, {"/_test/store?table=nothing", 404}};
    for (const Case& C : Refused) {
        SCOPED_TRACE(C.Path);
        EXPECT_EQ(Get(C.Path).Status, C.Status);
    }
    EXPECT_EQ(Post("/_test/store?table=participants", "{}").Status, 405);
    // A control is never faulted.
    dravo::testserver::Fault Everything;
    Everything.Kind = dravo::testserver::FaultKind::Status;
    Server->AddFault(Everything);
    EXPECT_EQ(Get("/dravobase/sdis").Status, 500);
    EXPECT_EQ(Get("/_test/store?table=sdis").Status, 200);
}
