// A single-line edit with a small button at its right edge that shows or hides
// the on-screen keyboard. The button appears while the edit has the focus and
// the on-screen keyboard is allowed (ClavierVirtuelAutorise).
#pragma once

#include <QLineEdit>

#include <functional>

class QToolButton;

// The platform's on-screen keyboard as the edit's button drives it.
class IClavierVirtuel {
public:
    virtual ~IClavierVirtuel() = default;
    virtual bool Visible() const = 0;
    // Shows the keyboard for AEdit (which has the focus).
    virtual void Montre(QWidget* AEdit) = 0;
    virtual void Cache() = 0;
};

// The keyboard service: the one installed with SetServiceClavierVirtuel, else
// the application's input method (QInputMethod, served by Qt Virtual Keyboard
// where it is installed and selected), else null without a GUI application.
IClavierVirtuel* ServiceClavierVirtuel();
// Installs AService (not owned; null goes back to the input method).
void SetServiceClavierVirtuel(IClavierVirtuel* AService);

// Whether the keyboard button may appear; true from the program's start.
extern bool ClavierVirtuelAutorise;
// Called with each new edit's button (to give it a picture); unset by default.
using TGetonboardIcon = std::function<void(QToolButton* AButton)>;
extern TGetonboardIcon OnGetOnboardIcon;

class TEditOnBoard : public QLineEdit {
    Q_OBJECT
public:
    explicit TEditOnBoard(QWidget* AOwner = nullptr);

    // The keyboard button (objectName "kbbutton"), owned by the edit.
    QToolButton* kbbutton() const { return Fkbbutton; }

protected:
    // Focus entered: the button shows when the keyboard is allowed.
    virtual void DoEnter();
    // Focus left: the button hides.
    virtual void DoExit();

    void focusInEvent(QFocusEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void kbbuttonClick();
    void PlaceBouton();

    QToolButton* Fkbbutton = nullptr;
};
