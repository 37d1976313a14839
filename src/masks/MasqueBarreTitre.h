// The title bars of the entry screen's tabs: a dark bar of 41 whose texts
// are white, 80-wide buttons with a 24 by 24 picture, and a centred title.
#pragma once

#include <QIcon>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace MasqueBarreTitre {
// The bar, named ANom, with an empty horizontal layout without margins.
QWidget* Barre(QWidget* AParent, const QString& ANom);
// A flat button of the bar; AAccessible is also its tool tip.
QToolButton* Bouton(QWidget* ABarre, const QString& ANom, const QIcon& AIcone, const QString& AAccessible);
// The bar's centred title, 16 pixels high.
QLabel* Texte(QWidget* ABarre, const QString& ANom);
} // namespace MasqueBarreTitre
