/*
 * Turns a run of failed attempts into a few log lines: Echec logs the first failure in full and
 * starts the timer, later failures are counted and summed up once per period, and Reussite ends
 * the run.
 */
#include "TJournalEssais.h"

#include "Exception.h"
#include "TZandrelLogger.h"

TJournalEssais::TJournalEssais(std::shared_ptr<TZandrelLogger> ALogger, QString AContexte, int APeriodeMs)
    : FLogger(std::move(ALogger)), FContexte(std::move(AContexte)), FPeriodeMs(APeriodeMs)
{
}

void TJournalEssais::Echec(const std::exception& AErreur)
{
    ++FEchecs;
    if (FEchecs == 1) {
        FLogger->SendException(FContexte, AErreur);
        FDernierResume.start();
        FDepuisResume = 0;
        return;
    }
    ++FDepuisResume;
    // With the default 60000 ms, the first failure a minute or more after the last line writes how
    // many came since then, itself included, and restarts the timer.
    if (FDernierResume.elapsed() >= FPeriodeMs) {
        FLogger->SendError(FContexte + QStringLiteral(" : ") + QString::number(FDepuisResume) +
                           QStringLiteral(" nouveaux échecs (") + QString::number(FEchecs) +
                           QStringLiteral(" en tout), dernier : ") + ExceptionMessage(AErreur));
        FDernierResume.restart();
        FDepuisResume = 0;
    }
}

void TJournalEssais::Reussite()
{
    // A lone failure already had its full line, so a success after it writes nothing.
    if (FEchecs > 1)
        FLogger->Send(FContexte + QStringLiteral(" : réussi après ") + QString::number(FEchecs) +
                          QStringLiteral(" échecs"),
                      logReduit);
    FEchecs = 0;
    FDepuisResume = 0;
}
