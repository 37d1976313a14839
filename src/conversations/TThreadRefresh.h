// The refresh thread of a conversations screen: asks the server again and
// again how many messages each conversation of the picked date holds, keeps
// the screen's counters (ListeStat) and asks the UI thread for the loads.
//
// One pass:
//  1. a private server connection; stats_conversations with the picked date
//     and the screen's device;
//  2. under ProtectionRefresh, the counters rule (steps 1 and 2 hold the
//     screen's send lock, ProtectionEnvoi, so that no accepted send waits to
//     be stored meanwhile): a conversation new to the
//     counters, or whose server count minus local count changed since the
//     last computation, is marked for a message load (Maj); a new one also
//     asks for a conversation load; NbN is the sum of nonlus + Acharger;
//  3. hand-overs to the UI thread, one after the other: hide the error strip
//     and show the total; the message load when a conversation is marked;
//     the conversation load when one is new; the rows' counts;
//  4. on a failed poll: "refresh" and the error in the log, the error strip
//     (LayoutData 80 high, TextErreur with the message) until a good poll;
//  5. the heartbeat (TextAlive := NbBeat, then NbBeat + 1);
//  6. the pause (the screen's PauseRefresh, 2 s by default) in slices of at
//     most 100 ms, cut short by termination.
// EstDemarre is cleared whenever the loop ends, whatever ends it.
//
// Hand-overs never block the UI thread's shutdown: each is posted to the UI
// thread and waited for, and a hand-over that has not started when the thread
// is terminated is cancelled (it will not run), so the screen's destructor can
// terminate the thread and join it from the UI thread. Once terminated, the
// thread hands nothing more over.
#pragma once

#include <QDate>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class TDravoConnexion;
class TFrameConversations;
class TStopSignal;
class TZandrelLogger;

class TThreadRefresh {
public:
    // Stores the screen and starts the thread at once (ADemarre false: no
    // thread; Passe may then be called on the UI thread, for measurements).
    // The screen's connection factory, logger and device are taken here, on
    // the UI thread.
    explicit TThreadRefresh(TFrameConversations* AFrameConversations, bool ADemarre = true);
    // Terminates and waits for the thread.
    ~TThreadRefresh();

    TThreadRefresh(const TThreadRefresh&) = delete;
    TThreadRefresh& operator=(const TThreadRefresh&) = delete;

    // Asks the loop to end; it leaves within one pause slice, or when the
    // server call under way returns.
    void Terminate();
    bool Terminated() const;
    // Waits for the thread to end (nothing when there is none or it ended).
    void WaitFor();

    // Stored only: the polls take the screen's device.
    int MonIdAppareil() const { return FMonIdAppareil; }
    void SetMonIdAppareil(int AValue) { FMonIdAppareil = AValue; }

    // One pass (steps 1 to 5 above). Returns false when the thread was
    // terminated during it.
    bool Passe();
    // Heartbeat: the number of passes shown so far.
    int NbBeat() const { return FNbBeat.load(); }

private:
    void Execute();
    // Runs AProc on the UI thread and waits for it (in place on the UI
    // thread). What it raises is logged. Returns false, without running it,
    // when the thread is terminated before the UI thread takes it.
    bool Synchronise(const std::function<void()>& AProc);

    TFrameConversations* FFrameConversations;
    std::function<std::shared_ptr<TDravoConnexion>()> FFabriqueConnexion;
    std::shared_ptr<TZandrelLogger> FLogger;
    std::shared_ptr<TStopSignal> FStop;
    int FIdAppareil = 0;
    int FMonIdAppareil = 0;
    // State of the whole Execute, shared with its hand-overs.
    int NbN = 0;
    std::atomic<int> FNbBeat{0};
    QString FErreur;
    std::thread FThread;
};
