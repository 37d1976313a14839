// The program: start-up registrations and settings, the style and image
// module, the main window, then the event loop until the window closes.
#include "ComputerName.h"
#include "DravoModelRegistration.h"
#include "TDravoConnexion.h"
#include "TFormMain.h"
#include "TListOfCoordonnees.h"
#include "TModStyleDravo.h"
#include "TRqManager.h"
#include "TStopSignal.h"
#include "TZandrelLogger.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QDir>

int main(int argc, char** argv)
{
    // Registrations and settings, before anything runs.
    RegisterDravoModel();
    ZandrelLog();   // live stream on standard error, no log file
    (void)L;   // the program's position list exists from start-up
    InitComputerName();
    RemetTotauxAZero();
    InMajRequete = false;

    // The on-screen keyboard, where Qt Virtual Keyboard is installed.
    if (qEnvironmentVariableIsEmpty("QT_IM_MODULE")
        && QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforminputcontexts"))
               .entryList({QStringLiteral("*qtvirtualkeyboard*")})
               .size() > 0)
        qputenv("QT_IM_MODULE", "qtvirtualkeyboard");

    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Conversations DRAVO"));
    app.setDesktopFileName(QStringLiteral("dravo-conversations"));
    CreateModStyleDravo();

    QStringList arguments = app.arguments();
    arguments.removeFirst();
    int result = 0;
    {
        TFormMain form(arguments);
        form.show();
        result = app.exec();
        // Tasks still retrying learn that the program stops.
        ProgramStopSignal()->Stop();
    }
    return result;
}
