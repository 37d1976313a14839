// The boundary between a UI handler and Qt's event loop.
//
// An exception must never cross the event loop. A handler whose failure has
// nowhere else to go (a server error during login, an unknown field type
// when a form opens...) runs inside GuardUi: what it raises is logged with
// the handler's name and shown to the operator in a message box that does not
// block (the screen stays usable and nothing waits for the box to close).
#pragma once

#include <QString>

#include <functional>

class QWidget;

// Runs AHandler; a failure is logged as "<AName> <message>" and shown, as a
// plain sentence (TexteOperateur), in a non-modal message box over AParent
// (the active window when null).
// True when the handler ended normally.
bool GuardUi(const QString& AName, const std::function<void()>& AHandler, QWidget* AParent = nullptr);

// Shows AMessage to the operator in the same non-blocking box (a failure
// that reaches the UI thread from a task, already logged).
void MontreErreurUi(const QString& AMessage, QWidget* AParent = nullptr);

// The message box of the last failure, for tests (null when none was shown).
class QMessageBox;
QMessageBox* LastGuardUiMessageBox();
