// One task of a kind at a time, asked again instead of started twice.
//
// A load, the counters' rebuild or the send lane is a task that may be asked
// for while it runs (every poll can ask for a load). Demande() tells the
// caller to start the task only when none runs; otherwise it marks the
// running one to go round once more. The task ends a round with Encore():
// true when it was asked again meanwhile (it goes round once more, with what
// is then current), false when it is released. However many times it was
// asked during a round, it goes round only once more: asking never piles
// tasks or threads up.
#pragma once

#include <mutex>

class TTacheUnique {
public:
    // True when the caller must start the task; false when one runs (it will
    // go round once more).
    bool Demande()
    {
        std::lock_guard<std::mutex> Guard(FVerrou);
        if (FEnCours) {
            FEncore = true;
            return false;
        }
        FEnCours = true;
        FEncore = false;
        return true;
    }
    // Called by the task at the end of a round: true when it must go round
    // once more, false when it is released.
    bool Encore()
    {
        std::lock_guard<std::mutex> Guard(FVerrou);
        if (FEncore) {
            FEncore = false;
            return true;
        }
        FEnCours = false;
        return false;
    }
    // The task leaves for good (its screen stopped): released.
    void Abandonne()
    {
        std::lock_guard<std::mutex> Guard(FVerrou);
        FEnCours = false;
        FEncore = false;
    }
    bool EnCours() const
    {
        std::lock_guard<std::mutex> Guard(FVerrou);
        return FEnCours;
    }

private:
    mutable std::mutex FVerrou;
    bool FEnCours = false;
    bool FEncore = false;
};
