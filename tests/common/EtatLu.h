// What a screen reader learns of a list's row: its check state, read through
// the accessibility tree as an assistive technology reads it.
#pragma once

#include <QAccessible>
#include <QListWidget>

// "checked", "not checked", or "not checkable" for row ARow of AListe.
inline QString CocheLue(QListWidget* AListe, int ARow)
{
    QAccessibleInterface* Liste = QAccessible::queryAccessibleInterface(AListe);
    if (!Liste || !Liste->tableInterface())
        return QStringLiteral("no table");
    // With a screen reader running, Qt tells the list's accessible view of
    // each change of its rows; here none runs, so the view is told now that
    // its rows may have changed (else it answers from rows it cached).
    QAccessibleTableModelChangeEvent Remise(AListe, QAccessibleTableModelChangeEvent::ModelReset);
    Liste->tableInterface()->modelChange(&Remise);
    QAccessibleInterface* Ligne = Liste->tableInterface()->cellAt(ARow, 0);
    if (!Ligne)
        return QStringLiteral("no row");
    const QAccessible::State Etat = Ligne->state();
    if (!Etat.checkable)
        return QStringLiteral("not checkable");
    return Etat.checked ? QStringLiteral("checked") : QStringLiteral("not checked");
}
