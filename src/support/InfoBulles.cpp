#include "InfoBulles.h"

#include "TexteBorne.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QTextDocument>
#include <QToolTip>

namespace {

constexpr qsizetype LongueurInfoBulle = 500;
constexpr int LignesInfoBulle = 8;

class TFiltreInfoBulles : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* AObjet, QEvent* AEvent) override
    {
        if (AEvent->type() != QEvent::ToolTip || !AObjet->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(AObjet);
        auto* aide = static_cast<QHelpEvent*>(AEvent);
        QString texte = widget->toolTip();
        QRect zone;
        // A list's items have tooltips of their own, asked on its viewport.
        if (texte.isEmpty())
            if (auto* vue = qobject_cast<QAbstractItemView*>(widget->parentWidget());
                vue && vue->viewport() == widget) {
                const QModelIndex index = vue->indexAt(aide->pos());
                if (!index.isValid())
                    return false;
                texte = index.data(Qt::ToolTipRole).toString();
                zone = vue->visualRect(index);
            }
        if (texte.isEmpty())
            return false;
        QToolTip::showText(aide->globalPos(), InfoBulleBrute(texte), widget, zone);
        return true;
    }
};

} // namespace

QString InfoBulleBrute(const QString& ATexte)
{
    // A tooltip may show a server's text: a few lines at most.
    return Qt::convertFromPlainText(TexteBorneLignes(ATexte, LongueurInfoBulle, LignesInfoBulle), Qt::WhiteSpaceNormal);
}

void InstalleInfoBullesBrutes()
{
    static QPointer<QObject> filtre;
    if (filtre || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    filtre = new TFiltreInfoBulles(qApp);
    qApp->installEventFilter(filtre);
}
