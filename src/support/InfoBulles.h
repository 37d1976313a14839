// Tooltips shown as plain text, wherever they come from.
//
// A tooltip is shown by a label that reads markup whenever its text looks
// like it, and no widget can say otherwise; a tooltip holding a name, a
// field's comment or a server's reason would then be drawn as markup, and an
// image it named read from the disk. InstalleInfoBullesBrutes puts one
// filter on the application that shows every widget's and every list item's
// tooltip itself, escaped, so it always reads as typed. The widgets keep their
// tooltips as they were set (toolTip() is unchanged).
//
// Installed once per application (later calls do nothing); the screens call
// it when they are made. UI thread only.
#pragma once

#include <QString>

void InstalleInfoBullesBrutes();

// ATexte as a tooltip label shows it as typed (what the filter shows): at
// most 500 characters on 8 lines, the rest left out after "…" (a tooltip
// may hold a server's text of any length).
QString InfoBulleBrute(const QString& ATexte);
