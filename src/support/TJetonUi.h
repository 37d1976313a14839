// The program's one way for work done on another thread to reach a screen.
//
// A screen (or any UI object) owns a TJetonUi through a std::shared_ptr and
// hands its tasks a weak reference. A task computes its result off the UI
// thread and hands it over with RemetUi, by value, inside the work to run:
// RemetUi posts the work to the UI thread and returns at once (the task never
// waits for the UI thread, so neither a busy UI thread nor one that waits for
// the task can block it). On the UI thread the work runs only while the token
// lives: the owner resets its token first thing when it goes, so work that
// arrives afterwards is dropped without touching it. Work posted by one
// thread runs in the order it was posted.
//
// What the work raises is logged as "<name> <message>" and never reaches
// Qt's event loop. The work itself decides whether its result still matches
// what the screen shows (the open conversation, the date) and drops it
// otherwise.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;
class TZandrelLogger;

class TJetonUi {
public:
    // AProprietaire: the UI object the token stands for.
    explicit TJetonUi(QObject* AProprietaire) : FProprietaire(AProprietaire) {}
    TJetonUi(const TJetonUi&) = delete;
    TJetonUi& operator=(const TJetonUi&) = delete;

    QObject* Proprietaire() const { return FProprietaire; }

private:
    QObject* FProprietaire;
};

// Posts AWork to the UI thread (to be run there while AJeton lives) and
// returns at once. Without an application object the work runs in place.
// A failure is logged to ALogger (the program's logger when null).
void RemetUi(const std::weak_ptr<TJetonUi>& AJeton, const QString& ANom, std::function<void()> AWork,
             std::shared_ptr<TZandrelLogger> ALogger = nullptr);
