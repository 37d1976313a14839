// The refresh thread of a conversations screen: asks the server again and
// again how many messages each conversation of the picked date holds, keeps
// the screen's counters (ListeStat) and asks the UI thread for the loads.
//
// One pass:
//  1. a private server connection (its wait ends when the screen stops);
//     stats_conversations with the day shown and the screen's device; no
//     lock is held meanwhile;
//  2. under ProtectionRefresh, the counters rule, whatever the send lane is
//     doing (only a change of the day shown during the call leaves the
//     counters as they are). A conversation new to the counters, or whose
//     server count minus local count (less the messages given up) changed
//     since the last computation (the counters' rebuild computes it again
//     from the last server counts, a surplus it finds first left out), is marked for a message load (Maj), and
//     so is one still short of messages once its whole fetch may be made
//     again (TEtatTaches::Reparees); a new one also asks for a conversation
//     load; the server counts are kept for
//     the message load's completeness check; NbN is the sum of the counts
//     shown (TEtatTaches::CompteAffiche: own messages on their way to the
//     cache are left out);
//  3. hand-overs to the UI thread, posted in order and never waited for: hide
//     the error strip and show the total; the message load when a
//     conversation is marked; the conversation load when one is new; the
//     rows' counts;
//  4. on a failed poll: "refresh" and the error in the log, the error strip
//     (LayoutData 80 high, TextErreur with the message) until a good poll;
//  5. the heartbeat (TextAlive := NbBeat, then NbBeat + 1);
//  6. the pause (PauseRefresh, 2 s by default), cut short by termination.
// EstDemarre is cleared whenever the loop ends, whatever ends it.
//
// The thread never touches the screen: it works on the shared state
// (TEtatTaches) and its hand-overs reach the screen through its token, so a
// busy UI thread never holds the polls up, and the screen's destructor joins
// the thread without waiting for anything but the end of a short step.
#pragma once

#include <QDate>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

#include "TEtatTaches.h"

class TFrameConversations;

class TThreadRefresh {
public:
    // Stores the screen and starts the thread at once (ADemarre false: no
    // thread; Passe may then be called on any thread, for measurements).
    // What the thread needs of the screen (its task context) is taken here,
    // on the UI thread.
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

    TFrameConversations* FFrameConversations;   // never used off the UI thread
    TContexteTache FContexte;
    std::shared_ptr<TStopSignal> FStop;
    int FMonIdAppareil = 0;
    // State of the whole Execute, shared with its hand-overs.
    int NbN = 0;
    std::atomic<int> FNbBeat{0};
    std::thread FThread;
};
