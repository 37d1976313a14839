// Small helpers shared by the test executables.
#pragma once
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <vector>

class QWidget;

// Runs the application's event loop until Condition holds or TimeoutMs passes;
// returns whether the condition held.
bool WaitUntil(const std::function<bool()>& Condition, int TimeoutMs = 5000);

// Runs the event loop until no task of the program's shared pool runs (a task
// may hand work to the UI thread before it ends); returns whether it came.
bool AttendPoolLibre(int TimeoutMs);

// A tap (press and release) at the middle of the widget ACible gives, through
// its window, as the operator's finger lands, once that widget is the one
// under that point (a list still laid out or sorted again may have moved it).
// ACible is asked again at every check: a list that rebuilds its rows while
// the tap waits frees the row first found, and the tap must go to the row
// that shows the same thing now. False, with nothing tapped, when it does not
// settle there within ATimeoutMs.
bool TapeAuCentre(const std::function<QWidget*()>& ACible, int ATimeoutMs = 5000);
// The same for one widget, which may be destroyed meanwhile (then no tap).
bool TapeAuCentre(QWidget* ACible, int ATimeoutMs = 5000);

// How many times slower than a plain build the sanitizer builds run the
// program: a test's waits for the program are scaled by it (the program's
// own time-outs are not).
#if defined(__SANITIZE_THREAD__)
inline constexpr int KLenteurSanitizer = 8;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr int KLenteurSanitizer = 4;
#else
inline constexpr int KLenteurSanitizer = 1;
#endif

// How long a check that nothing more happens (no late duplicate, no send
// after a cancel, no scroll) watches the program once its work has come to
// rest: longer than the longest delay the program leaves between two steps
// of one piece of work (the scroll to a conversation's end, 500 ms after its
// new bubbles), with the sanitizers' slower event loop on top.
inline constexpr int KVeilleMs = 600 + 150 * KLenteurSanitizer;

// Runs the event loop until AAuRepos has held at every check for AVeilleMs
// in a row (the program at rest: no load running, nothing in flight);
// returns whether that came within ATimeoutMs.
bool AttendRepos(const std::function<bool()>& AAuRepos, int AVeilleMs = KVeilleMs, int ATimeoutMs = 30000);

// Runs the event loop until what ACompte counts of the program's doings
// (notifications shown, sends received by the server, a scroll position)
// has stayed the same for AVeilleMs in a row: a late duplicate or a late
// step starts the watch again, and is then in the count the test checks.
// Returns whether it settled within ATimeoutMs.
bool AttendCompteStable(const std::function<qint64()>& ACompte, int AVeilleMs = KVeilleMs, int ATimeoutMs = 30000);

// The UI thread's event latency while it runs: the gaps, in milliseconds,
// between the ticks of a timer of AIntervalleMs (0: whenever the event loop
// is free). Started by Demarre, stopped by Arrete.
class TLatenceUi {
public:
    explicit TLatenceUi(int AIntervalleMs = 0);
    void Demarre();
    void Arrete();
    const std::vector<qint64>& Ecarts() const { return FEcarts; }
    qint64 Pire() const;
    // The gap that APourcent % of the gaps do not pass.
    qint64 Centile(int APourcent) const;

private:
    QTimer FTic;
    QElapsedTimer FHorloge;
    qint64 FDernier = 0;
    std::vector<qint64> FEcarts;
};
