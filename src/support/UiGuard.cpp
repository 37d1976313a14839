/*
 * Runs UI handlers inside a catch-all and reports what they raise: the log gets the technical
 * text, the operator a bounded sentence in a box from ShowFailure, whose last instance GLastBox
 * tracks for LastGuardUiMessageBox.
 */
#include "UiGuard.h"

#include "Exception.h"
#include "TZandrelLogger.h"
#include "TexteBorne.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace {
QPointer<QMessageBox> GLastBox;
constexpr qsizetype LongueurBoite = 1000;
constexpr int LignesBoite = 15;

void ShowFailure(const QString& AMessage, QWidget* AParent)
{
    // Without a widget application nothing is shown.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QWidget* parent = AParent ? AParent->window() : QApplication::activeWindow();
    // The sentence may carry a server's text: a box of a few lines at most.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Conversations DRAVO"),
                                TexteBorneLignes(AMessage, LongueurBoite, LignesBoite),
                                QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("MessageErreur"));
    // Plain text, so markup in a server's text is shown as written.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
    // A QPointer: it reads null again once the box, deleted on close, is gone.
    GLastBox = box;
}
} // namespace

bool GuardUi(const QString& AName, const std::function<void()>& AHandler, QWidget* AParent)
{
    QString message;
    try {
        // An empty handler counts as a success.
        if (AHandler)
            AHandler();
        return true;
    } catch (const std::exception& E) {
        // The operator reads a sentence; the technical text goes to the log.
        message = TexteOperateur(E);
        // A failing log must neither keep the box from showing nor let an exception reach the
        // event loop.
        try {
            ZandrelLog()->SendException(AName, E);
        } catch (...) {
        }
    } catch (...) {
        message = QStringLiteral("Une erreur inattendue est survenue ; le détail est dans le journal.");
        try {
            ZandrelLog()->SendError(AName + QStringLiteral(" ") + message, logReduit);
        } catch (...) {
        }
    }
    try {
        ShowFailure(message, AParent);
    } catch (...) {
    }
    return false;
}

void MontreErreurUi(const QString& AMessage, QWidget* AParent)
{
    try {
        ShowFailure(AMessage, AParent);
    } catch (...) {
    }
}

QMessageBox* LastGuardUiMessageBox() { return GLastBox.data(); }
