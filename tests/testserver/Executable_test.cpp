// The dravo-testserver program: starts on a free port, serves, stops cleanly
// on SIGTERM, and refuses any address that is not loopback.
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <httplib.h>

#include "TestSupport.h"

TEST(Executable, StartsOnAFreePortServesAndStopsOnSigterm)
{
    QProcess Process;
    Process.start(QStringLiteral(DRAVO_TESTSERVER_EXE), {"--port", "0"});
    ASSERT_TRUE(Process.waitForStarted());
    QByteArray Output;
    int Port = 0;
    const QRegularExpression Ready(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)\\n"));
    ASSERT_TRUE(WaitUntil([&] {
        Output += Process.readAllStandardOutput();
        const auto Match = Ready.match(QString::fromUtf8(Output));
        if (Match.hasMatch())
            Port = Match.captured(1).toInt();
        return Port > 0 || Process.state() == QProcess::NotRunning;
    }, 20000)) << Output.toStdString();
    ASSERT_GT(Port, 0) << Output.toStdString() << Process.readAllStandardError().toStdString();

    httplib::Client Client("127.0.0.1", Port);
    httplib::Headers Headers{{"XData-ExpandLevel", "3"}};
    const auto Answer = Client.Get("/dravobase/sdis?$orderby=nomsdis asc", Headers);
    ASSERT_TRUE(Answer);
    EXPECT_EQ(Answer->status, 200);
    EXPECT_NE(Answer->body.find("SDIS du Gard"), std::string::npos);

    Process.terminate();  // SIGTERM
    ASSERT_TRUE(Process.waitForFinished(20000));
    Output += Process.readAllStandardOutput();
    EXPECT_EQ(Process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Process.exitCode(), 0);
    const QString Text = QString::fromUtf8(Output);
    EXPECT_TRUE(Text.contains("GET /dravobase/sdis?") && Text.contains("-> 200")) << Output.toStdString();
    EXPECT_TRUE(Text.contains("stopping on SIGTERM\nstopped\n")) << Output.toStdString();
}

TEST(Executable, RefusesNonLoopbackHostsAndBadOptions)
{
    const QStringList Cases[] = {
        {"--host", "0.0.0.0", "--port", "0"},
        {"--host", "192.0.2.1", "--port", "0"},
        {"--host", "::", "--port", "0"},
        {"--host", "example.com", "--port", "0"},
        {"--port", "70000"},
        {"--port"},
        {"--colour", "red"},
    };
    for (const QStringList& Args : Cases) {
        SCOPED_TRACE(Args.join(' ').toStdString());
        QProcess Process;
        Process.start(QStringLiteral(DRAVO_TESTSERVER_EXE), Args);
        ASSERT_TRUE(Process.waitForFinished(20000));
        EXPECT_NE(Process.exitCode(), 0);
        EXPECT_FALSE(Process.readAllStandardOutput().contains("listening"));
        const QByteArray Error = Process.readAllStandardError();
        EXPECT_FALSE(Error.isEmpty());
        if (Args.size() > 1 && Args[0] == "--host") {
            EXPECT_TRUE(Error.contains("only loopback addresses")) << Error.toStdString();
        }
    }
}
