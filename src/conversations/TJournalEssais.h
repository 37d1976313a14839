// The log of a retry loop that may fail for a long time (a send while the
// server is down, the update stamps, a table's load): the first failure of a
// run is logged in full, the next ones only counted, with one line a minute
// giving how many failed since and the last error; the first success after
// failures says how many attempts failed. A loop that retries twice a second
// for hours writes a few lines an hour, not one per attempt.
#pragma once

#include <QElapsedTimer>
#include <QString>

#include <exception>
#include <memory>

class TZandrelLogger;

class TJournalEssais {
public:
    TJournalEssais(std::shared_ptr<TZandrelLogger> ALogger, QString AContexte, int APeriodeMs = 60000);

    // A failed attempt.
    void Echec(const std::exception& AErreur);
    // A successful attempt (ends the run of failures).
    void Reussite();
    // Failed attempts of the current run.
    int Echecs() const { return FEchecs; }

private:
    std::shared_ptr<TZandrelLogger> FLogger;
    QString FContexte;
    int FPeriodeMs;
    int FEchecs = 0;
    int FDepuisResume = 0;
    QElapsedTimer FDernierResume;
};
