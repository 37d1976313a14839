// Walks the program as an operator would, against a running application
// server, and saves a picture of each page: login, device choice, the
// reference-data update (when offered) and the conversation list.
//
// usage: dravo-screenshots OUTPUT_FOLDER [client switches, e.g. -ip 127.0.0.1]
//
// Measurements (scripts/measure, scripts/bench): DRAVO_MESURE=plancher shows
// a bare window with one label and prints the time from process start to
// its first paint; otherwise the time to the login page's first paint is
// printed, and with DRAVO_MESURE_SECONDES=N the program then idles N seconds
// on the conversation list and prints its resident memory. Its CPU use is
// read from outside, as a system monitor reads it: when the idle time begins
// the walk writes its process id into the file DRAVO_MESURE_PRET names, and
// the caller reads the process's CPU time in /proc/<pid>/stat then and N
// seconds later. While it idles, nothing of the walk runs: only the
// program's window and Qt's event loop.
#include "TFormMain.h"
#include "TFrameConversations.h"
#include "TFrameMain.h"
#include "TModStyleDravo.h"
#include "DravoModelRegistration.h"
#include "TListBox.h"
#include "TLbiConversation.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QLabel>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

// Milliseconds since this process started (10 ms resolution).
double MsDepuisLeLancement()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = stat.readAll();
    // Fields after the command name (which may hold blanks), from field 3 on.
    const QList<QByteArray> f = s.mid(s.lastIndexOf(')') + 2).split(' ');
    const double start = f.value(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    const double now = uptime.readAll().split(' ').value(0).toDouble();
    return (now - start) * 1000.0;
}

double RssMo()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmRSS:"))
            return l.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Records the time of a widget's first paint.
class TPremierePeinture : public QObject {
public:
    double Ms = -1;
    bool eventFilter(QObject* AObjet, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Paint && Ms < 0)
            Ms = MsDepuisLeLancement();
        return QObject::eventFilter(AObjet, AEvent);
    }
};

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
    const QByteArray mesure = qgetenv("DRAVO_MESURE");
    if (mesure == "plancher") {
        QLabel label(QStringLiteral("Conversations DRAVO"));
        TPremierePeinture peinture;
        label.installEventFilter(&peinture);
        label.show();
        WaitFor([&] { return peinture.Ms >= 0; }, 10000);
        std::printf("plancher_ms %.0f\n", peinture.Ms);
        return 0;
    }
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
    TPremierePeinture peinture;
    form.FrameMain->TabSelectionUtilisateur->installEventFilter(&peinture);
    form.show();
    WaitFor([&] { return peinture.Ms >= 0; }, 10000);
    std::printf("demarrage_ms %.0f\n", peinture.Ms);
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    TFrameMain* frame = form.FrameMain;
    Save(form, out, QStringLiteral("01-connexion.png"));

    QTest::mouseClick(frame->btOk, Qt::LeftButton);
    WaitFor([&] { return frame->ListesEnCours() == 0; });
    if (frame->TabControlMain->currentWidget() != frame->TabSelectionExpediteur) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }
    // A device of the demo data that takes part in today's conversations.
    frame->cbSdis->setCurrentIndex(frame->cbSdis->findText(QStringLiteral("SDIS du Gard")));
    WaitFor([&] { return frame->ListesEnCours() == 0; });
    const int device = frame->ComboBox1->findText(QStringLiteral("104"), Qt::MatchStartsWith);
    if (device >= 0)
        frame->ComboBox1->setCurrentIndex(device);
    Save(form, out, QStringLiteral("02-appareil.png"));

    QTest::mouseClick(frame->btChargerInfos, Qt::LeftButton);
    TFrameConversations* screen = frame->FrameConversation;
    if (!screen)
        return 1;
    // The update page, when the server has newer reference data (it comes
    // with the server's stamps, once the screen has started).
    WaitFor([&] { return screen->TamponsRecus(); });
    if (screen->TabControlMain->currentWidget() == screen->TabMaj) {
        Save(form, out, QStringLiteral("03-mise-a-jour.png"));
        QTest::mouseClick(screen->btMaj, Qt::LeftButton);
    }
    WaitFor([&] { return screen->TabControlMain->currentWidget() == screen->TabListeConversations
                         && screen->lbConversations->Count() > 0; });
    Save(form, out, QStringLiteral("04-conversations.png"));

    if (const int secondes = qEnvironmentVariableIntValue("DRAVO_MESURE_SECONDES"); secondes > 0) {
        QTest::qWait(5000);   // the first polls and loads are over
        // The conversation with the most messages is opened, as a tap on its row does.
        if (qEnvironmentVariableIsSet("DRAVO_MESURE_OUVRE")) {
            const int rang = qEnvironmentVariableIntValue("DRAVO_MESURE_OUVRE");
            if (auto* lbi = dynamic_cast<TLbiConversation*>(screen->lbConversations->ListItems(rang)))
                screen->LbiConversationsClick(lbi);
            WaitFor([&] { return screen->TabControlMain->currentWidget() == screen->TabMessages; });
            QTest::qWait(10000);
            Save(form, out, QStringLiteral("05-messages.png"));
        }
        const double rss0 = RssMo();
        if (const QString pret = qEnvironmentVariable("DRAVO_MESURE_PRET"); !pret.isEmpty()) {
            QFile f(pret);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(QByteArray::number(qint64(getpid())) + '\n');
            else
                std::fprintf(stderr, "cannot write %s\n", qPrintable(pret));
        }
        // The program's own event loop, as app.exec() runs it.
        QTimer::singleShot(secondes * 1000, &app, &QCoreApplication::quit);
        app.exec();
        std::printf("rss_mo_debut %.1f\nrss_mo_fin %.1f\n", rss0, RssMo());
    }
    return 0;
}
