// Walks the program as an operator would, against a running application
// server, and saves a picture of each page: login, device choice, the
// reference-data update (when offered) and the conversation list.
//
// usage: dravo-screenshots OUTPUT_FOLDER [client switches, e.g. -ip 127.0.0.1]
#include "TFormMain.h"
#include "TFrameConversations.h"
#include "TFrameMain.h"
#include "TModStyleDravo.h"
#include "DravoModelRegistration.h"
#include "TListBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

namespace {

bool WaitFor(const std::function<bool()>& ACondition, int AMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!ACondition()) {
        if (t.elapsed() > AMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

void Save(QWidget& AWindow, const QString& AFolder, const QString& AName)
{
    QTest::qWait(300);
    const QString path = QDir(AFolder).filePath(AName);
    if (!AWindow.grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    RegisterDravoModel();
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: dravo-screenshots OUTPUT_FOLDER [client switches]\n");
        return 2;
    }
    const QString out = args.takeFirst();
    QDir().mkpath(out);
    CreateModStyleDravo();
    QTemporaryDir cache;

    TFormMain form(args, cache.path());
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    TFrameMain* frame = form.FrameMain;
    Save(form, out, QStringLiteral("01-connexion.png"));

    QTest::mouseClick(frame->btOk, Qt::LeftButton);
    if (frame->TabControlMain->currentWidget() != frame->TabSelectionExpediteur) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }
    // A device of the demo data that takes part in today's conversations.
    frame->cbSdis->setCurrentIndex(frame->cbSdis->findText(QStringLiteral("SDIS du Gard")));
    const int device = frame->ComboBox1->findText(QStringLiteral("104"), Qt::MatchStartsWith);
    if (device >= 0)
        frame->ComboBox1->setCurrentIndex(device);
    Save(form, out, QStringLiteral("02-appareil.png"));

    QTest::mouseClick(frame->btChargerInfos, Qt::LeftButton);
    TFrameConversations* screen = frame->FrameConversation;
    if (!screen)
        return 1;
    // The update page, when the server has newer reference data.
    WaitFor([&] { return screen->TabControlMain->currentWidget() == screen->TabMaj || screen->OkDemarre; });
    if (screen->TabControlMain->currentWidget() == screen->TabMaj) {
        Save(form, out, QStringLiteral("03-mise-a-jour.png"));
        QTest::mouseClick(screen->btMaj, Qt::LeftButton);
    }
    WaitFor([&] { return screen->TabControlMain->currentWidget() == screen->TabListeConversations
                         && screen->lbConversations->Count() > 0; });
    Save(form, out, QStringLiteral("04-conversations.png"));
    return 0;
}
