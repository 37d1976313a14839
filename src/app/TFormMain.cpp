#include "TFormMain.h"

#include "TFrameMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TFormMain::TFormMain(const QStringList& AArguments, const QString& ADossierDonnees, QWidget* AParent)
    : QWidget(AParent), FArguments(AArguments), FDossierDonnees(ADossierDonnees)
{
    // Before any child: every widget made from here on takes this locale.
    QLocale::setDefault(LocaleDuProgramme());
    setLocale(LocaleDuProgramme());
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Conversations DRAVO"));
    setAccessibleName(QStringLiteral("Conversations DRAVO"));
    resize(1070, 692);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    VertScrollBox1 = new QScrollArea(this);
    VertScrollBox1->setObjectName(QStringLiteral("VertScrollBox1"));
    VertScrollBox1->setFrameShape(QFrame::NoFrame);
    VertScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    VertScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    VertScrollBox1->setWidgetResizable(true);
    // A frame around the pages, not a place the operator stops at.
    VertScrollBox1->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(VertScrollBox1);
    MainLayout1 = new QWidget;
    MainLayout1->setObjectName(QStringLiteral("MainLayout1"));
    auto* inner = new QVBoxLayout(MainLayout1);
    inner->setContentsMargins(0, 0, 0, 0);
    VertScrollBox1->setWidget(MainLayout1);

    FormCreate();

    // The on-screen keyboard (where there is one) and the focus.
    QInputMethod* im = QGuiApplication::inputMethod();
    connect(im, &QInputMethod::visibleChanged, this, &TFormMain::KeyboardChanged);
    connect(im, &QInputMethod::keyboardRectangleChanged, this, &TFormMain::KeyboardChanged);
    connect(qApp, &QApplication::focusChanged, this, [this] { FormFocusChanged(this); });
    qApp->installEventFilter(this);
}

QLocale TFormMain::LocaleDuProgramme()
{
    return QLocale(QLocale::French, QLocale::France);
}

bool TFormMain::eventFilter(QObject* AObjet, QEvent* AEvent)
{
    // The pages' needs change as screens are made (the conversations screen
    // comes after the login) and shown: the window's minimum follows them.
    if (AEvent->type() == QEvent::LayoutRequest && FrameMain && AObjet == FrameMain) {
        AjusteTailleMinimum();
        return false;
    }
    if (AEvent->type() != QEvent::KeyPress)
        return QWidget::eventFilter(AObjet, AEvent);
    const auto* touche = static_cast<QKeyEvent*>(AEvent);
    if ((touche->key() != Qt::Key_Return && touche->key() != Qt::Key_Enter)
        || (touche->modifiers() & ~Qt::KeypadModifier))
        return false;
    // A list's current row: Return acts as a click on it (opens a form,
    // picks a quick message, ticks a recipient).
    if (auto* liste = qobject_cast<QListWidget*>(AObjet); liste && liste->hasFocus()) {
        const QModelIndex ligne = liste->currentIndex();
        if (!ligne.isValid() || !(liste->model()->flags(ligne) & Qt::ItemIsEnabled))
            return false;
        emit liste->clicked(ligne);
        return true;
    }
    auto* bouton = qobject_cast<QAbstractButton*>(AObjet);
    if (!bouton || !bouton->hasFocus() || !bouton->isEnabled())
        return false;
    // A dialog's buttons and a default button already answer Return.
    if (auto* poussoir = qobject_cast<QPushButton*>(bouton);
        poussoir && (poussoir->autoDefault() || poussoir->isDefault()))
        return false;
    bouton->click();
    return true;
}

TFormMain::~TFormMain()
{
    // The children go after this body and move the focus as they go: no
    // focus or keyboard handler may reach the half-destroyed window.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(QGuiApplication::inputMethod(), nullptr, this, nullptr);
}

void TFormMain::FormCreate()
{
    FrameMain = new TFrameMain(MainLayout1, FArguments, FDossierDonnees);
    MainLayout1->layout()->addWidget(FrameMain);
    AjusteTailleMinimum();
}

void TFormMain::AjusteTailleMinimum()
{
    // The scroll box shows no scroll bar: a window smaller than its pages'
    // minimum would cut off their controls (the send button, the menu).
    // The content's own margins are left out: the keyboard's lift adds one.
    QSize minimum = FrameMain->minimumSizeHint().expandedTo(FrameMain->minimumSize());
    if (const QScreen* ecran = screen() ? screen() : QGuiApplication::primaryScreen())
        minimum = minimum.boundedTo(ecran->availableGeometry().size());
    if (minimum.isValid() && minimum != minimumSize())
        setMinimumSize(minimum);
}

void TFormMain::KeyboardChanged()
{
    QInputMethod* im = QGuiApplication::inputMethod();
    if (im->isVisible()) {
        const QRectF r = im->keyboardRectangle();
        if (r.isEmpty())
            return;   // shown, not yet laid out: its rectangle comes next
        FormVirtualKeyboardShown(this, true, RectangleClavierEcran(r));
    } else if (!FKBBounds.IsZero() || FNeedOffset) {
        FormVirtualKeyboardHidden(this, false, QRect());
    }
}

QRect TFormMain::RectangleClavierEcran(const QRectF& AClavier)
{
    // Qt Virtual Keyboard gives the rectangle in the coordinates of its own
    // window, which on a desktop covers the primary screen's available area.
    QRectF r = AClavier;
    if (const QScreen* ecran = QGuiApplication::primaryScreen())
        r.translate(ecran->availableGeometry().topLeft());
    return r.toAlignedRect();
}

void TFormMain::FormVirtualKeyboardShown(QObject*, bool, const QRect& ABounds)
{
    const QPointF tl = mapFromGlobal(QPointF(ABounds.x(), ABounds.y()));
    const QPointF br = mapFromGlobal(QPointF(ABounds.x() + ABounds.width(), ABounds.y() + ABounds.height()));
    FKBBounds = {float(tl.x()), float(tl.y()), float(br.x()), float(br.y())};
    UpdateKBBounds();
}

void TFormMain::FormVirtualKeyboardHidden(QObject*, bool, const QRect&)
{
    FKBBounds = {};
    FNeedOffset = false;
    RestorePosition();
}

void TFormMain::FormFocusChanged(QObject*) { UpdateKBBounds(); }

void TFormMain::UpdateKBBounds()
{
    FNeedOffset = false;
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == this) {
        const QPoint p = focus->mapTo(this, QPoint(0, 0));
        const float dy = float(VertScrollBox1->verticalScrollBar()->value());
        const float dx = float(VertScrollBox1->horizontalScrollBar()->value());
        const TRectF r{float(p.x()) + dx, float(p.y()) + dy, float(p.x() + focus->width()) + dx,
                       float(p.y() + focus->height()) + dy};
        if (r.IntersectsWith(FKBBounds) && r.Bottom > FKBBounds.Top) {
            FNeedOffset = true;
            // The content keeps the scroll box's width and stops following
            // its height: it takes the bounds computed below, the main frame
            // keeping the height it has. The frame's layouts are not
            // stretched, so every control stays where they placed it (a
            // bottom-anchored one does not move down with a taller content),
            // and the scroll lifts the focused control above the keyboard.
            const QSize viewport = VertScrollBox1->viewport()->size();
            QRectF bounds(0, 0, viewport.width(), viewport.height());
            CalcContentBoundsProc(this, bounds);
            const int hauteur = std::max(viewport.height(), int(std::ceil(bounds.bottom())));
            VertScrollBox1->setWidgetResizable(false);
            MainLayout1->layout()->setContentsMargins(0, 0, 0, hauteur - viewport.height());
            MainLayout1->resize(viewport.width(), hauteur);
            VertScrollBox1->verticalScrollBar()->setValue(int(std::ceil(r.Bottom - FKBBounds.Top)));
        }
    }
    if (!FNeedOffset)
        RestorePosition();
}

void TFormMain::RestorePosition()
{
    VertScrollBox1->verticalScrollBar()->setValue(0);
    MainLayout1->layout()->setContentsMargins(0, 0, 0, 0);
    VertScrollBox1->setWidgetResizable(true);
}

void TFormMain::CalcContentBoundsProc(QObject*, QRectF& ContentBounds)
{
    if (FNeedOffset && FKBBounds.Top > 0) {
        const int doubled = 2 * height();
        ContentBounds.setBottom(std::max(ContentBounds.bottom(), double(doubled) - double(FKBBounds.Top)));
    }
}

int TFormMain::ViewportY() const { return VertScrollBox1->verticalScrollBar()->value(); }

bool TFormMain::MainLayoutFillsScrollBox() const { return VertScrollBox1->widgetResizable(); }
