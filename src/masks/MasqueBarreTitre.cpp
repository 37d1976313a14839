#include "MasqueBarreTitre.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace MasqueBarreTitre {

QWidget* Barre(QWidget* AParent, const QString& ANom)
{
    auto* barre = new QWidget(AParent);
    barre->setObjectName(ANom);
    barre->setFixedHeight(41);
    barre->setAutoFillBackground(true);
    QPalette p = barre->palette();
    p.setColor(QPalette::Window, QColor(45, 52, 64));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::ButtonText, Qt::white);
    barre->setPalette(p);
    auto* l = new QHBoxLayout(barre);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return barre;
}

QToolButton* Bouton(QWidget* ABarre, const QString& ANom, const QIcon& AIcone, const QString& AAccessible)
{
    auto* b = new QToolButton(ABarre);
    b->setObjectName(ANom);
    b->setFixedWidth(80);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    b->setIcon(AIcone);
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setAccessibleName(AAccessible);
    b->setToolTip(AAccessible);
    return b;
}

QLabel* Texte(QWidget* ABarre, const QString& ANom)
{
    auto* t = new QLabel(ABarre);
    t->setObjectName(ANom);
    t->setTextFormat(Qt::PlainText);
    t->setAlignment(Qt::AlignCenter);
    QFont f = t->font();
    f.setPixelSize(16);
    t->setFont(f);
    return t;
}

} // namespace MasqueBarreTitre
