// Names for screen readers of the picture-only buttons that Qt's own
// controls add: the clear button of a search edit, the month arrows of a
// calendar pop-up. Qt shows them without a name a screen reader can read.
#pragma once

#include <QString>

class QCalendarWidget;
class QDateTimeEdit;
class QLineEdit;

// AEdit's clear button (setClearButtonEnabled(true) first), named ANom.
void NommeBoutonEffacer(QLineEdit* AEdit, const QString& ANom = QStringLiteral("Effacer la recherche"));
// The "previous month" and "next month" arrows of ACalendrier.
void NommeFlechesCalendrier(QCalendarWidget* ACalendrier);

// AEdit's calendar pop-up opens from the keyboard as a drop-down list's
// does: Alt+Down or F4 (Qt opens it only for the mouse). Its arrows then
// move the day, Return takes it, Escape closes it.
void OuvreCalendrierAuClavier(QDateTimeEdit* AEdit);
