// The keyboard focus when a page changes by code: a page the operator cannot
// see never keeps it, and the page shown takes it on its first control that
// Tab reaches, so the operator goes on with the keys from there.
#pragma once

class QWidget;

// When the focus is nowhere, or on a widget that is hidden, disabled or
// outside APage while APage shows, gives it to APage's first control in the
// focus chain that takes Tab. A focus already inside APage stays.
void DonneFocusALaPage(QWidget* APage);
