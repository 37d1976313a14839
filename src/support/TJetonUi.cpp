#include "TJetonUi.h"

#include "Exception.h"
#include "ThreadHandOver.h"
#include "TZandrelLogger.h"

#include <QCoreApplication>

namespace {

void Execute(const std::weak_ptr<TJetonUi>& AJeton, const QString& ANom, const std::function<void()>& AWork,
             const std::shared_ptr<TZandrelLogger>& ALogger)
{
    if (AJeton.expired())
        return;
    TZandrelLogger* Logger = ALogger ? ALogger.get() : ZandrelLog();
    try {
        AWork();
    } catch (const std::exception& E) {
        try {
            Logger->SendException(ANom, E);
        } catch (...) {
        }
    } catch (...) {
        try {
            Logger->SendError(ANom + QStringLiteral(" erreur inconnue"), logReduit);
        } catch (...) {
        }
    }
}

}  // namespace

void RemetUi(const std::weak_ptr<TJetonUi>& AJeton, const QString& ANom, std::function<void()> AWork,
             std::shared_ptr<TZandrelLogger> ALogger)
{
    QCoreApplication* App = QCoreApplication::instance();
    if (!App) {
        Execute(AJeton, ANom, AWork, ALogger);
        return;
    }
    // Marked for ThreadSanitizer (ThreadHandOver.h): what this thread wrote
    // before posting, the work's captures included, is seen by the work.
    PostHandedOver(
        App,
        [AJeton, ANom, Work = std::move(AWork), Logger = std::move(ALogger)] {
            Execute(AJeton, ANom, Work, Logger);
        },
        Qt::QueuedConnection);
}
