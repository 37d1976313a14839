#include "NomsAccessibles.h"

#include <QCalendarWidget>
#include <QLineEdit>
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
