// The dravo-testserver program: starts on a free port, serves, stops cleanly
// on SIGTERM, keeps answering when nobody reads its output, and refuses any
// address that is not loopback.
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <httplib.h>

#include "TestSupport.h"

#include <chrono>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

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
    // Percent escapes, as the client writes date-times: the line shows the
    // target as received ("%3A" must not turn into the status, "200A").
    const std::string Escaped =
        "/dravobase/DravoBaseService/stats_conversations?DateHeure=2024-05-01T08%3A15%3A00.000&idAppareils=104&x=%25%31";
    const auto EscapedAnswer = Client.Get(Escaped, Headers);
    ASSERT_TRUE(EscapedAnswer);

    Process.terminate();  // SIGTERM
    ASSERT_TRUE(Process.waitForFinished(20000));
    Output += Process.readAllStandardOutput();
    EXPECT_EQ(Process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Process.exitCode(), 0);
    const QString Text = QString::fromUtf8(Output);
    EXPECT_TRUE(Text.contains("GET /dravobase/sdis?") && Text.contains("-> 200")) << Output.toStdString();
    const QString EscapedLine =
        QStringLiteral("GET ") + QString::fromStdString(Escaped) + QStringLiteral(" -> ") +
        QString::number(EscapedAnswer->status) + QStringLiteral(" (");
    EXPECT_TRUE(Text.contains(EscapedLine)) << Output.toStdString();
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

TEST(Executable, KeepsAnsweringWhileNobodyReadsItsOutput)
{
    // The program's standard output is a pipe read only up to the line that
    // gives the port; the request lines then fill it and nobody drains it.
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
    posix_spawn_file_actions_addclose(&Actions, Pipe[1]);
    const std::string Program = DRAVO_TESTSERVER_EXE;
    char* Args[] = {const_cast<char*>(Program.c_str()), const_cast<char*>("--port"), const_cast<char*>("0"), nullptr};
    pid_t Child = 0;
    ASSERT_EQ(posix_spawn(&Child, Program.c_str(), &Actions, nullptr, Args, environ), 0);
    posix_spawn_file_actions_destroy(&Actions);
    close(Pipe[1]);
    struct Cleanup
    {
        pid_t Child;
        int Fd;
        ~Cleanup()
        {
            if (Child > 0 && waitpid(Child, nullptr, WNOHANG) == 0) {
                kill(Child, SIGKILL);
                waitpid(Child, nullptr, 0);
            }
            close(Fd);
        }
    } Guard{Child, Pipe[0]};

    std::string Output;
    int Port = 0;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Port == 0 && std::chrono::steady_clock::now() < Deadline) {
        pollfd Poll{Pipe[0], POLLIN, 0};
        if (poll(&Poll, 1, 200) <= 0)
            continue;
        char Buffer[256];
        const ssize_t Read = read(Pipe[0], Buffer, sizeof(Buffer));
        ASSERT_GT(Read, 0) << Output;
        Output.append(Buffer, static_cast<size_t>(Read));
        const auto Match = QRegularExpression(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)\\n"))
                               .match(QString::fromStdString(Output));
        if (Match.hasMatch())
            Port = Match.captured(1).toInt();
    }
    ASSERT_GT(Port, 0) << Output;

    httplib::Client Client("127.0.0.1", Port);
    Client.set_keep_alive(true);
    Client.set_read_timeout(5, 0);
    constexpr int KRequests = 5000;
    for (int I = 0; I < KRequests; ++I) {
        const auto Answer = Client.Get("/dravobase/regions?request=" + std::to_string(I));
        ASSERT_TRUE(Answer && Answer->status == 200) << "request " << I << " was not answered";
    }

    // It still stops cleanly on SIGTERM, dropping what nobody reads.
    ASSERT_EQ(kill(Child, SIGTERM), 0);
    int Status = 0;
    pid_t Ended = 0;
    for (int Wait = 0; Wait < 200 && Ended == 0; ++Wait) {
        Ended = waitpid(Child, &Status, WNOHANG);
        if (Ended == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(Ended, Child) << "the program did not stop within 10 s";
    Guard.Child = 0;
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
}

// What scripts/run does before it starts the client: the server it starts
// must be the one that listens on the port, or no client is started.
TEST(Executable, TheRunScriptStartsNoClientWhenThePortIsTaken)
{
    // A first server holds a port.
    QProcess Premier;
    Premier.start(QStringLiteral(DRAVO_TESTSERVER_EXE), {"--port", "0"});
    ASSERT_TRUE(Premier.waitForStarted());
    QByteArray Sortie;
    int Pris = 0;
    const QRegularExpression Pret(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)\\n"));
    ASSERT_TRUE(WaitUntil([&] {
        Sortie += Premier.readAllStandardOutput();
        if (const auto m = Pret.match(QString::fromUtf8(Sortie)); m.hasMatch())
            Pris = m.captured(1).toInt();
        return Pris > 0 || Premier.state() == QProcess::NotRunning;
    }, 20000));
    ASSERT_GT(Pris, 0);
    // A free one.
    int Libre = 0;
    {
        QTcpServer Sonde;
        ASSERT_TRUE(Sonde.listen(QHostAddress::LocalHost, 0));
        Libre = Sonde.serverPort();
    }

    const struct {
        const char* Cas;
        int Port;
        int Statut;
        const char* Sortie;   // expected on its output (standard or error)
    } Cas[] = {
        {"the port is taken", Pris, 1, "the test server could not listen on 127.0.0.1:%1"},
        {"the port is free", Libre, 0, "listening on http://127.0.0.1:%1"},
    };
    for (const auto& c : Cas) {
        SCOPED_TRACE(c.Cas);
        // The script's step, then (when it went well) the server stopped.
        const QString Script =
            QStringLiteral("set -euo pipefail; source '%1/serveur-de-test'; "
                           "demarre_serveur '%2' 127.0.0.1 %3 || exit 1; "
                           "kill \"$serveur\"; wait \"$serveur\" || true")
                .arg(QStringLiteral(DRAVO_SCRIPTS_DIR), QStringLiteral(DRAVO_TESTSERVER_EXE))
                .arg(c.Port);
        QProcess Bash;
        Bash.setProcessChannelMode(QProcess::MergedChannels);
        Bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), Script});
        ASSERT_TRUE(Bash.waitForFinished(30000));
        const QString Texte = QString::fromUtf8(Bash.readAll());
        EXPECT_EQ(Bash.exitCode(), c.Statut) << Texte.toStdString();
        EXPECT_TRUE(Texte.contains(QString::fromLatin1(c.Sortie).arg(c.Port))) << Texte.toStdString();
    }
    // The first server was left alone.
    EXPECT_EQ(Premier.state(), QProcess::Running);
    Premier.terminate();
    EXPECT_TRUE(Premier.waitForFinished(20000));
}

