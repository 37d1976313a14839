// The program: start-up registrations and settings, the style and image
// module, the main window, then the event loop until the window closes.
#include "ComputerName.h"
#include "DataPath.h"
#include "DemarrageProgramme.h"
#include "DravoModelRegistration.h"
#include "TDravoConnexion.h"
#include "TEditOnBoard.h"
#include "TFormMain.h"
#include "TListOfCoordonnees.h"
#include "TModStyleDravo.h"
#include "TRqManager.h"
#include "TStopSignal.h"
#include "TZandrelLogger.h"
#include "TypesReseau.h"

#include <QApplication>
#include <QMessageBox>

namespace {
// The command line without the program name, before the application object
// exists.
QStringList Arguments(int argc, char** argv)
{
    QStringList l;
    for (int i = 1; i < argc; ++i)
        l << QString::fromLocal8Bit(argv[i]);
    return l;
}

// A platform that shows no window to anybody (tests, measurements).
bool SansEcran()
{
    const QString p = QGuiApplication::platformName();
    return p == QStringLiteral("offscreen") || p == QStringLiteral("minimal");
}
} // namespace

int main(int argc, char** argv)
{
    // Registrations and settings, before anything runs.
    RegisterDravoModel();
    ZandrelLog();   // live stream on standard error, files beside the executable
    (void)L;   // the program's position list exists from start-up
    InitComputerName();
    RemetTotauxAZero();
    InMajRequete = false;

    // The on-screen keyboard only when the operator asks for it.
    TChoixClavier clavier;
    clavier.AvantApplication(Arguments(argc, argv));

    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Conversations DRAVO"));
    app.setDesktopFileName(QStringLiteral("dravo-conversations"));
    clavier.ApresApplication();
    EnregistreTypesReseau();
    // The editors' keyboard button only when there is a keyboard to show.
    ClavierVirtuelAutorise = clavier.Actif();

    // One copy per data folder; a second one stops before it touches the
    // cache, the tile caches or the map.
    TVerrouDossier verrou(DataPath());
    if (!verrou.Prend()) {
        ZandrelLog()->SendError(verrou.Message(), logReduit);
        ZandrelLog()->Flush(2000);
        if (!SansEcran())
            TVerrouDossier::BoiteRefus(verrou.Message())->exec();
        return 2;
    }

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
