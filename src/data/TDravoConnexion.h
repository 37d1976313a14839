// The program's way to the application server: one REST client with its base
// address, time-out and request log, and a proxy for each service contract.
//
// Base address: "http://localhost:9000/dravobase"; with the command-line
// switch "local" (an argument "-local" or "/local", case ignored) the
// built-in local-network server instead; with the switch "ip" the address
// "http://<value>:9000/dravobase", which wins over "local". The value of "ip"
// is appended to the switch in the same argument (a ":" between them
// skipped: "-ip:10.1.2.3" or "-ip10.1.2.3"), or else it is the next argument
// unless that one begins with "-" or "/". A switch "ip" without a value is
// ignored with a warning in the log.
//
// Each request: time-out 5,000 ms; a log line "<method> <address>" at level
// logReduit before it leaves and, when its answer arrives, the same text with
// the value "<content type> <length>"; the body length is added to
// TotalEnvoye and the answer's length to TotalRecu (the bytes received when
// the server announced no length).
//
// GetConnexion(Ownership, New): with New, a new connection that the caller
// keeps; without, the process-wide shared connection, made on first request
// (ownership Entities whatever is asked) and kept until
// LibereConnexionPartagee, which the application object's destruction calls.
#pragma once
#include "IDravoBaseService.h"
#include "IDravotoolsService.h"
#include "TXDataClient.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class TStopSignal;
class TZandrelLogger;

class TDravoConnexion {
public:
    static constexpr int KTimeoutMs = 5000;
    static constexpr int KPort = 9000;
    // The built-in server host and the built-in local-network server.
    static QString ServeurHote() { return QStringLiteral("localhost"); }
    static QString ServeurLocal() { return QStringLiteral("192.168.10.250"); }

    // Reads the switches from the program's command line and logs to the
    // program's logger.
    explicit TDravoConnexion(TInstanceOwnership Ownership);
    // Reads the switches from AArguments (program name left out) and logs to
    // ALogger (the program's logger when null).
    TDravoConnexion(TInstanceOwnership Ownership, const QStringList& AArguments, TZandrelLogger* ALogger = nullptr);
    ~TDravoConnexion();
    TDravoConnexion(const TDravoConnexion&) = delete;
    TDravoConnexion& operator=(const TDravoConnexion&) = delete;

    TXDataClient& ClientDravoBase() { return *FClientDravoBase; }
    // A raised AStop cuts short the wait of a call under way (and refuses the
    // next ones) with EXDataAbortedException.
    void SetStopSignal(std::shared_ptr<TStopSignal> AStop);
    // The log level of the request and answer lines (logReduit, always
    // written, by default). A loop retrying a failing call lowers it after
    // its first failure: its attempts are summarised with its errors.
    void SetNiveauJournalRequetes(int ANiveau) { FNiveauRequetes->store(ANiveau); }
    IDravotoolsService& DravoToolService() { return *FDravoToolService; }
    IDravoBaseService& DravoBaseService() { return *FDravoBaseService; }

    // The base address that the switches in AArguments (program name left
    // out) select; AWarning receives the text of an ignored switch, if any.
    static QString AdresseDeBase(const QStringList& AArguments, QString* AWarning = nullptr);

    // Every connection made after this call uses AUri as its base address,
    // whatever the switches say; an empty text gives the switches back their
    // say. For tests, whose test server listens on a port of its own.
    static void SetAdresseImposee(const QString& AUri);
    static QString AdresseImposee();
    // Every request sent after this call waits at most AMs for its answer
    // (0 or less: KTimeoutMs again). For tests run under a sanitizer, whose
    // slowdown the program's time-out was not made for.
    static void SetTimeoutImpose(int AMs);
    // The time-out each request gets now.
    static int TimeoutMs();

private:
    std::shared_ptr<std::atomic<int>> FNiveauRequetes = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<TXDataClient> FClientDravoBase;
    std::unique_ptr<IDravotoolsService> FDravoToolService;
    std::unique_ptr<IDravoBaseService> FDravoBaseService;
};

std::shared_ptr<TDravoConnexion> GetConnexion(TInstanceOwnership Ownership, bool New);
// Frees the shared connection (the reference is cleared first); for shutdown.
void LibereConnexionPartagee();

// Bytes sent and received by every connection, shared or private, since
// start-up. Safe between threads; a sum that would pass 2,147,483,647 stays
// at 2,147,483,647.
qint32 TotalEnvoye();
qint32 TotalRecu();
void AjouteTotalEnvoye(qint64 ABytes);
void AjouteTotalRecu(qint64 ABytes);
// Puts both counters back to 0 (start-up).
void RemetTotauxAZero();
