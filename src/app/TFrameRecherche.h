// What the two search overlays of the map page share: a veil over their
// owner, a centred panel with a title bar, a content area and a bar with a
// validating and a cancelling button, the one-second removal after an
// answer, and the result callback.
//
// An overlay answers once: the first choice or cancel calls the callback and
// starts the removal; from then on its buttons and lists no longer answer.
//
// From the keyboard: the overlay takes the focus when it opens and keeps Tab
// among its own controls (what it veils is out of reach, as for the mouse);
// Return on the results chooses the current one, Escape cancels; once it has
// answered, the focus goes back where it was when the overlay opened.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractItemView;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

// Called with the chosen position and true, or with (0, 0, false) on cancel.
using TProcResult = std::function<void(double ALatitude, double ALongitude, bool AChoisi)>;

class TFrameRecherche : public QWidget {
    Q_OBJECT
public:
    static constexpr int LargeurPanneau = 484;
    static constexpr int HauteurPanneau = 402;
    static constexpr int HauteurTitre = 25;
    static constexpr int HauteurBoutons = 50;
    static constexpr int MargeBoutons = 5;
    static constexpr int DelaiRetraitMs = 1000;

    // ---- Components, by their designer names ----
    QWidget* Rectangle1 = nullptr;        // the veil over the owner
    QWidget* LayoutRecherche = nullptr;   // the centred panel
    QLabel* Text1 = nullptr;              // the title
    QTimer* Timer1 = nullptr;             // removes the overlay

    TProcResult FProcResult;

    // Whether the overlay has answered (it then waits for its removal).
    bool Repondu() const { return FRepondu; }

    // Narrows the panel to 0.8 of the overlay's width when it is wider; it
    // never widens again.
    void FrameResize();
    // Removes the overlay (the end of the one-second wait).
    void Timer1Timer();

protected:
    // Makes the overlay over AOwner, covering it and following its size.
    // ANomValidation: the designer name of the validating button.
    TFrameRecherche(QWidget* AOwner, const QString& ANomValidation);

    // Shows the overlay above everything its owner shows and gives the
    // focus to AFocus (the first control the operator uses).
    void Montre(QWidget* AFocus);
    // The results view: Return on it chooses its current row.
    void SetResultats(QAbstractItemView* AResultats) { FResultats = AResultats; }
    // The choice of the current row (the validating button's action).
    virtual void ChoisitCourant() = 0;
    // Where the overlay puts its own components, between title and buttons.
    QVBoxLayout* Contenu() const { return FContenu; }
    QPushButton* BoutonValidation() const { return FValidation; }
    QPushButton* BoutonAnnulation() const { return FAnnulation; }

    // The answer: calls FProcResult once and starts the removal. Later calls
    // do nothing.
    void Repond(double ALatitude, double ALongitude, bool AChoisi);
    // Cancelling button.
    void Annule();
    // Stops the overlay's own lists answering once it has answered.
    virtual void FigeChoix() {}

    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    bool event(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool focusNextPrevChild(bool ANext) override;

private:
    void PlacePanneau();

    QVBoxLayout* FContenu = nullptr;
    QPushButton* FValidation = nullptr;
    QPushButton* FAnnulation = nullptr;
    QAbstractItemView* FResultats = nullptr;
    QPointer<QWidget> FFocusAvant;   // the focus when the overlay opened
    int FLargeurPanneau = LargeurPanneau;
    bool FRepondu = false;
};
