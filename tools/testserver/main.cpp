// dravo-testserver: the loopback test application server as a program.
//   dravo-testserver [--host HOST] [--port PORT] [--seed FILE] [--traffic SECONDS]
// Prints "listening on http://HOST:PORT" when ready, then one line per request;
// stops cleanly on SIGINT or SIGTERM. The lines are written by a thread of
// their own: when nobody reads the output, requests are still answered and
// the lines beyond a bound are dropped.
#include "LineWriter.h"
#include "TestServer.h"
#include "WireFormat.h"

#include <QCoreApplication>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace {

void Usage(std::FILE* AOut)
{
    std::fprintf(AOut,
                 "usage: dravo-testserver [--host HOST] [--port PORT] [--seed FILE] [--traffic SECONDS]\n"
                 "  --host     loopback address to listen on (default 127.0.0.1; only 127.0.0.0/8 or ::1)\n"
                 "  --port     port to listen on (default 9000; 0 = any free port)\n"
                 "  --seed     seed file (default: the demo seed)\n"
                 "  --traffic  another device posts a message every SECONDS (default: off)\n");
}

}  // namespace

int main(int argc, char** argv)
{
    // Signals are taken by sigwait below; block them before any thread starts
    // so that every thread inherits the mask.
    sigset_t Signals;
    sigemptyset(&Signals);
    sigaddset(&Signals, SIGINT);
    sigaddset(&Signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &Signals, nullptr);

    QCoreApplication App(argc, argv);  // plugin paths for the JPEG writer

    std::string Host = "127.0.0.1";
    int Port = 9000;
    int Traffic = 0;
    QString Seed;
    const QStringList Args = App.arguments();
    for (int I = 1; I < Args.size(); ++I) {
        QString Name = Args[I], Value;
        const int Equal = Name.indexOf(QLatin1Char('='));
        if (Equal > 0) {
            Value = Name.mid(Equal + 1);
            Name = Name.left(Equal);
        }
        if (Name == QLatin1String("--help") || Name == QLatin1String("-h")) {
            Usage(stdout);
            return 0;
        }
        const bool Known = Name == QLatin1String("--host") || Name == QLatin1String("--port") ||
                           Name == QLatin1String("--seed") || Name == QLatin1String("--traffic");
        if (!Known) {
            std::fprintf(stderr, "dravo-testserver: unknown option %s\n", qPrintable(Name));
            Usage(stderr);
            return 2;
        }
        if (Equal < 0) {
            if (I + 1 >= Args.size()) {
                std::fprintf(stderr, "dravo-testserver: %s needs a value\n", qPrintable(Name));
                return 2;
            }
            Value = Args[++I];
        }
        qint32 Number = 0;
        if (Name == QLatin1String("--host"))
            Host = Value.toStdString();
        else if (Name == QLatin1String("--seed"))
            Seed = Value;
        else if (!dravo::testserver::ParseInt32(Value, Number) || Number < 0 ||
                 (Name == QLatin1String("--port") && Number > 65535)) {
            std::fprintf(stderr, "dravo-testserver: %s needs a non-negative integer, got '%s'\n", qPrintable(Name),
                         qPrintable(Value));
            return 2;
        } else if (Name == QLatin1String("--port"))
            Port = Number;
        else
            Traffic = Number;
    }
    if (!dravo::testserver::TestServer::IsLoopbackHost(Host)) {
        std::fprintf(stderr,
                     "dravo-testserver: refusing to listen on %s: only loopback addresses (127.0.0.0/8 or ::1) "
                     "are allowed\n",
                     Host.c_str());
        return 2;
    }

    try {
        dravo::testserver::LineWriter Output(STDOUT_FILENO);
        dravo::testserver::TestServer Server(Seed);
        Server.SetOnRequest([&Output](const dravo::testserver::RequestLogEntry& AEntry) {
            Output.Write(AEntry.Line().toUtf8());
        });
        Server.Start(Host, Port);
        Output.Write("listening on " + Server.BaseUrl().toUtf8());
        if (Traffic > 0)
            Server.StartTraffic(Traffic);

        int Signal = 0;
        sigwait(&Signals, &Signal);
        Output.Write(QByteArray("stopping on ") + (Signal == SIGINT ? "SIGINT" : "SIGTERM"));
        Server.StopTraffic();
        Server.SetOnRequest(nullptr);
        Server.Stop();
        Output.Write("stopped");
        // What nobody reads within this time is dropped, so the program ends.
        Output.Close(std::chrono::seconds(2));
    } catch (const std::exception& E) {
        std::fprintf(stderr, "dravo-testserver: %s\n", E.what());
        return 1;
    }
    return 0;
}
