/*
 * Builds the search overlay shared by the map page's searches: a child widget covering its owner,
 * with a dimmed veil and a centred rounded panel holding a title, a content layout and two
 * buttons. The owner's resizes reach the overlay through an event filter, and the overlay's own
 * resizeEvent then narrows and re-centres the panel. Montre records the current focus and shows
 * the overlay. Repond answers once: it restores that focus, disables the buttons, calls FigeChoix
 * and the callback, and starts the timer whose timeout deletes the overlay. Key handling sends
 * Escape to cancel and Return on the results to ChoisitCourant, and Tab cycles only inside the
 * panel.
 */
#include "TFrameRecherche.h"

#include "TModStyleDravo.h"
#include "UiGuard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The veil: the owner stays visible through it, dimmed.
class TVoile : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Black at 0.4 opacity leaves the owner visible at about 60% of its brightness.
        p.setOpacity(0.4);
        p.fillRect(rect(), Qt::black);
    }
};

// The panel: a white rectangle with rounded corners whose title bar is brown.
class TPanneau : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath fond;
        fond.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(fond, Qt::white);
        // Clipping to the rounded path gives the square title-bar fill below the panel's rounded
        // top corners.
        p.setClipPath(fond);
        // The bar is HauteurTitre high, the same as Text1's fixed height, so the white title sits
        // on it.
        p.fillRect(QRect(0, 0, width(), TFrameRecherche::HauteurTitre), QColor(0x8B, 0x45, 0x13));
    }
};

QPushButton* BoutonOk(const QString& AName, int AImage, QWidget* AParent)
{
    auto* b = new QPushButton(QStringLiteral("Ok"), AParent);
    b->setObjectName(AName);
    b->setFixedSize(80, TFrameRecherche::HauteurBoutons);
    // Without the style module or its image list the button keeps only its "Ok" text.
    if (ModStyleDravo && ModStyleDravo->ImageList2)
        b->setIcon(ModStyleDravo->ImageList2->Icon(AImage));
    return b;
}

} // namespace

TFrameRecherche::TFrameRecherche(QWidget* AOwner, const QString& ANomValidation) : QWidget(AOwner)
{
    // The veil is created before the panel, so the panel, a later sibling, paints above it.
    Rectangle1 = new TVoile(this);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));

    LayoutRecherche = new TPanneau(this);
    LayoutRecherche->setObjectName(QStringLiteral("LayoutRecherche"));
    auto* lp = new QVBoxLayout(LayoutRecherche);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->setSpacing(0);

    Text1 = new QLabel(LayoutRecherche);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setTextFormat(Qt::PlainText);
    Text1->setFixedHeight(HauteurTitre);
    Text1->setAlignment(Qt::AlignCenter);
    Text1->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    lp->addWidget(Text1);

    FContenu = new QVBoxLayout;
    // There is no bottom margin because the button bar below has margins of its own.
    FContenu->setContentsMargins(8, 8, 8, 0);
    // Stretch 1 gives the content all the height the title and the button bar leave.
    lp->addLayout(FContenu, 1);

    auto* barre = new QHBoxLayout;
    barre->setContentsMargins(MargeBoutons, MargeBoutons, MargeBoutons, MargeBoutons);
    // Both buttons read "Ok". The caller chooses the validating button's object name, and the
    // derived overlay connects its click.
    FValidation = BoutonOk(ANomValidation, ImageList2Index::Check, LayoutRecherche);
    FAnnulation = BoutonOk(QStringLiteral("Button2"), ImageList2Index::Delete, LayoutRecherche);
    barre->addWidget(FValidation);
    barre->addStretch();
    barre->addWidget(FAnnulation);
    lp->addLayout(barre);
    connect(FAnnulation, &QPushButton::clicked, this,
            [this] { GuardUi(QStringLiteral("Button2Click"), [this] { Annule(); }, this); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The overlay is removed one second after its answer.
    Timer1->setInterval(DelaiRetraitMs);
    connect(Timer1, &QTimer::timeout, this, &TFrameRecherche::Timer1Timer);

    // Over the owner, covering it entirely and following its size.
    if (AOwner) {
        // The filter passes the owner's resize events to eventFilter, so the overlay keeps
        // covering it.
        AOwner->installEventFilter(this);
        setGeometry(AOwner->rect());
    }
}

void TFrameRecherche::Montre(QWidget* AFocus)
{
    FFocusAvant = QApplication::focusWidget();
    // Raising puts the overlay above owner children created after it.
    raise();
    show();
    if (AFocus)
        AFocus->setFocus(Qt::OtherFocusReason);
}

void TFrameRecherche::Repond(double ALatitude, double ALongitude, bool AChoisi)
{
    // The first answer wins. A double-click followed by Escape during the wait calls the callback
    // only once.
    if (FRepondu)
        return;
    FRepondu = true;
    // Back where the operator was before the search (the disabled controls
    // would otherwise pass it to whatever follows them, behind the veil).
    if (FFocusAvant && FFocusAvant->window() == window() && FFocusAvant->isVisible() && FFocusAvant->isEnabled())
        FFocusAvant->setFocus(Qt::OtherFocusReason);
    FValidation->setEnabled(false);
    FAnnulation->setEnabled(false);
    // The derived overlay disables its own inputs here, before the callback runs.
    FigeChoix();
    // The removal is scheduled before the callback is called.
    Timer1->start();
    if (FProcResult)
        FProcResult(ALatitude, ALongitude, AChoisi);
}

void TFrameRecherche::Annule() { Repond(0.0, 0.0, false); }

void TFrameRecherche::Timer1Timer()
{
    // Stopping makes the timer fire once. deleteLater destroys the overlay after the current event
    // has been handled.
    Timer1->stop();
    deleteLater();
}

void TFrameRecherche::FrameResize()
{
    // With an overlay 500 wide, maxi is 400 and the panel shrinks from 484 to 400. If the overlay
    // later grows to 1000, it stays at 400.
    const int maxi = int(0.8 * width());
    if (FLargeurPanneau > maxi)
        FLargeurPanneau = maxi;
    PlacePanneau();
}

void TFrameRecherche::PlacePanneau()
{
    Rectangle1->setGeometry(rect());
    // For an 800×600 overlay and the 484×402 panel, the panel is placed at (158, 99).
    LayoutRecherche->setGeometry((width() - FLargeurPanneau) / 2, (height() - HauteurPanneau) / 2, FLargeurPanneau,
                                 HauteurPanneau);
}

void TFrameRecherche::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    FrameResize();
}

bool TFrameRecherche::event(QEvent* Event)
{
    // Escape belongs to the overlay while the focus is in it, before any
    // shortcut of the page behind.
    if (Event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent*>(Event)->modifiers() == Qt::NoModifier) {
        // Accepting the override stops the page's shortcuts from taking Escape, so it arrives as
        // an ordinary key press.
        Event->accept();
        return true;
    }
    return QWidget::event(Event);
}

void TFrameRecherche::keyPressEvent(QKeyEvent* Event)
{
    const int Touche = Event->key();
    // The keypad modifier is masked out, so Enter on the keypad counts as unmodified.
    const bool SansModificateur = (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (Touche == Qt::Key_Escape && SansModificateur) {
        GuardUi(QStringLiteral("Button2Click"), [this] { Annule(); }, this);
        return;
    }
    // The results ignore Return: it chooses their current row.
    if ((Touche == Qt::Key_Return || Touche == Qt::Key_Enter) && SansModificateur && FResultats
        && FResultats->hasFocus()) {
        // Once the overlay has answered, Return on the results is still consumed but does nothing.
        if (!FRepondu)
            GuardUi(QStringLiteral("ChoisitCourant"), [this] { ChoisitCourant(); }, this);
        return;
    }
    QWidget::keyPressEvent(Event);
}

bool TFrameRecherche::focusNextPrevChild(bool ANext)
{
    // Tab and Shift+Tab go round the panel's controls only.
    const auto Arret = [this](QWidget* W) {
        // A stop must be inside the panel, accept Tab focus, be visible and enabled, and have no
        // focus proxy.
        return LayoutRecherche->isAncestorOf(W) && (W->focusPolicy() & Qt::TabFocus) == Qt::TabFocus
               && W->isVisible() && W->isEnabled() && !W->focusProxy();
    };
    QWidget* Depart = QApplication::focusWidget();
    // When the focus is outside the overlay, the walk starts from the panel.
    if (!Depart || !isAncestorOf(Depart))
        Depart = LayoutRecherche;
    QWidget* W = Depart;
    // The loop ends on a stop, on a null link, on coming back to the start, or after 1000 steps.
    for (int Garde = 0; Garde < 1000; ++Garde) {
        W = ANext ? W->nextInFocusChain() : W->previousInFocusChain();
        if (!W || W == Depart)
            break;
        if (Arret(W)) {
            W->setFocus(ANext ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // Nothing left to reach in it (it has answered): the owner's order.
    return QWidget::focusNextPrevChild(ANext);
}

bool TFrameRecherche::eventFilter(QObject* Watched, QEvent* Event)
{
    // Only resizes of the owner move the overlay.
    if (Watched == parentWidget() && Event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(Watched, Event);
}
