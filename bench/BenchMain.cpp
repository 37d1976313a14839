// Benchmark entry point: the one QApplication of the process (offscreen unless
// the caller chose a platform) so widgets can be measured and work can be
// handed to its thread. Benchmarks run on a second thread while the main
// thread runs the event loop; a benchmark that needs the UI thread hands its
// work over to it.
#include <QApplication>
#include <benchmark/benchmark.h>
#include <thread>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    std::thread runner([&] {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    const int rc = app.exec();
    runner.join();
    return rc;
}
