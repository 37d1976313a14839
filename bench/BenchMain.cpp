// Benchmark entry point: an application object exists (so work can be handed
// to its thread) and the benchmarks run on a second thread while the main
// thread runs the event loop.
#include <QCoreApplication>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <thread>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    int rc = 0;
    std::thread runner([&] {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    rc = app.exec();
    runner.join();
    return rc;
}
