#include "NomsAccessibles.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>

void NommeBoutonEffacer(QLineEdit* AEdit, const QString& ANom)
{
    // The edit's only tool button is the one it shows for its clear action.
    for (QToolButton* bouton : AEdit->findChildren<QToolButton*>()) {
        bouton->setAccessibleName(ANom);
        bouton->setToolTip(ANom);
    }
}

void NommeFlechesCalendrier(QCalendarWidget* ACalendrier)
{
    const struct {
        const char* Bouton;
        const char* Nom;
    } fleches[] = {{"qt_calendar_prevmonth", "Mois précédent"}, {"qt_calendar_nextmonth", "Mois suivant"}};
    for (const auto& f : fleches)
        if (auto* bouton = ACalendrier->findChild<QToolButton*>(QString::fromLatin1(f.Bouton)))
            bouton->setAccessibleName(QString::fromUtf8(f.Nom));
}

namespace {

// Opens the calendar pop-up of the edit it watches on Alt+Down or F4, with
// the press on the drop-down arrow that opens it for the mouse.
class TOuvertureCalendrier : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* AObjet, QEvent* AEvent) override
    {
        if (AEvent->type() != QEvent::KeyPress)
            return false;
        const auto* Touche = static_cast<QKeyEvent*>(AEvent);
        const Qt::KeyboardModifiers Mods = Touche->modifiers() & ~Qt::KeypadModifier;
        const bool Ouvre = (Touche->key() == Qt::Key_Down && Mods == Qt::AltModifier)
                           || (Touche->key() == Qt::Key_F4 && Mods == Qt::NoModifier);
        auto* Edit = qobject_cast<QDateTimeEdit*>(AObjet);
        if (!Ouvre || !Edit || !Edit->calendarPopup() || Edit->isReadOnly() || !Edit->isEnabled())
            return false;
        // Where the edit looks for its drop-down arrow.
        QStyleOptionComboBox Option;
        Option.initFrom(Edit);
        Option.editable = true;
        Option.subControls = QStyle::SC_All;
        const QPoint Fleche =
            Edit->style()->subControlRect(QStyle::CC_ComboBox, &Option, QStyle::SC_ComboBoxArrow, Edit).center();
        QMouseEvent Appui(QEvent::MouseButtonPress, QPointF(Fleche), Edit->mapToGlobal(QPointF(Fleche)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Edit, &Appui);
        if (QCalendarWidget* Calendrier = Edit->calendarWidget(); Calendrier && Calendrier->isVisible())
            Calendrier->setFocus(Qt::PopupFocusReason);
        return true;
    }
};

} // namespace

void OuvreCalendrierAuClavier(QDateTimeEdit* AEdit)
{
    AEdit->installEventFilter(new TOuvertureCalendrier(AEdit));
}
