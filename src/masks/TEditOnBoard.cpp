/*
 * A line edit with a keyboard toggle button. The button is shown on focus-in and hidden on
 * focus-out. PlaceBouton runs again after each show, hide and resize, so the button stays at the
 * right edge and the right text margin matches its state. Clicks go through ServiceClavierVirtuel,
 * which prefers an installed service over Qt's input method.
 */
#include "TEditOnBoard.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QPainter>
#include <QToolButton>

// Read only at focus entry, so a change takes effect on the next focus-in and does not hide a
// button already shown.
bool ClavierVirtuelAutorise = true;
TGetonboardIcon OnGetOnboardIcon;

namespace {
constexpr int LargeurBouton = 20;

// The application's input method: Qt Virtual Keyboard when its input context
// is selected; elsewhere showing and hiding do nothing.
class TClavierInputMethod : public IClavierVirtuel {
public:
    bool Visible() const override { return QGuiApplication::inputMethod()->isVisible(); }
    void Montre(QWidget*) override { QGuiApplication::inputMethod()->show(); }
    void Cache() override { QGuiApplication::inputMethod()->hide(); }
};

// Not owned; a null value here falls back to the input method.
IClavierVirtuel* GServiceImpose = nullptr;

// A small keyboard outline, the button's picture when nobody gives one.
QIcon IconeClavier()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.drawRoundedRect(QRectF(3, 8, 26, 16), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 90));
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 5; ++col)
            p.drawRect(QRectF(6 + col * 4.5, 11 + row * 4.5, 3, 3));
    p.drawRect(QRectF(10, 20, 12, 2));
    return QIcon(pm);
}
} // namespace

IClavierVirtuel* ServiceClavierVirtuel()
{
    if (GServiceImpose)
        return GServiceImpose;
    // A core-only application has no input method, so callers get null and the click does nothing
    // but refocus.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    // Created once, on the first call made under a GUI application.
    static TClavierInputMethod service;
    return &service;
}

void SetServiceClavierVirtuel(IClavierVirtuel* AService) { GServiceImpose = AService; }

TEditOnBoard::TEditOnBoard(QWidget* AOwner) : QLineEdit(AOwner)
{
    Fkbbutton = new QToolButton(this);
    Fkbbutton->setObjectName(QStringLiteral("kbbutton"));
    Fkbbutton->setAccessibleName(QStringLiteral("Clavier virtuel"));
    // Without NoFocus, a click would move focus to the button, so the edit's focusOutEvent would
    // hide the button mid-click.
    Fkbbutton->setFocusPolicy(Qt::NoFocus);
    Fkbbutton->setCursor(Qt::ArrowCursor);
    Fkbbutton->setAutoRaise(true);
    Fkbbutton->setIcon(IconeClavier());
    Fkbbutton->setIconSize(QSize(16, 16));
    Fkbbutton->hide();
    connect(Fkbbutton, &QToolButton::clicked, this, [this] { kbbuttonClick(); });
    if (OnGetOnboardIcon) {
        // Anything the hook throws is swallowed, so construction always completes with at least
        // the drawn icon.
        try {
            OnGetOnboardIcon(Fkbbutton);
        } catch (...) {
            // A picture that cannot be given leaves the default one.
        }
    }
    // The button is still hidden here, so this sets its geometry and leaves the right margin at 0.
    PlaceBouton();
}

void TEditOnBoard::DoEnter()
{
    if (ClavierVirtuelAutorise) {
        Fkbbutton->show();
        PlaceBouton();
    }
}

void TEditOnBoard::DoExit()
{
    Fkbbutton->hide();
    PlaceBouton();
}

void TEditOnBoard::focusInEvent(QFocusEvent* AEvent)
{
    DoEnter();
    QLineEdit::focusInEvent(AEvent);
}

void TEditOnBoard::focusOutEvent(QFocusEvent* AEvent)
{
    DoExit();
    QLineEdit::focusOutEvent(AEvent);
}

void TEditOnBoard::resizeEvent(QResizeEvent* AEvent)
{
    QLineEdit::resizeEvent(AEvent);
    PlaceBouton();
}

void TEditOnBoard::PlaceBouton()
{
    Fkbbutton->setGeometry(width() - LargeurBouton, 0, LargeurBouton, height());
    // The text never runs under the button while it shows.
    const QMargins m = textMargins();
    // isVisibleTo tests the button's own shown state relative to the edit, so the margin is right
    // even before the edit itself is on screen.
    const int droite = Fkbbutton->isVisibleTo(this) ? LargeurBouton : 0;
    // Set only on change, so a resize does not trigger a needless relayout.
    if (m.right() != droite)
        setTextMargins(m.left(), m.top(), droite, m.bottom());
}

void TEditOnBoard::kbbuttonClick()
{
    if (IClavierVirtuel* clavier = ServiceClavierVirtuel()) {
        if (clavier->Visible())
            clavier->Cache();
        else {
            // Focus comes first, so the input method serves this edit.
            setFocus(Qt::OtherFocusReason);
            clavier->Montre(this);
        }
    }
    // Refocused in every case: after hiding, after showing, and when there is no service.
    setFocus(Qt::OtherFocusReason);
}
