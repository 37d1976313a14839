// The program's start around the application object: the on-screen keyboard,
// used only when the operator asks for it, and one copy of the program per
// data folder.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

class QMessageBox;

// The on-screen keyboard (Qt Virtual Keyboard). It is for touch screens: on a
// desktop with a physical keyboard it would pop up at every focus and cover
// the compose area. The operator asks for it with the switch "clavier"
// ("-clavier" or "/clavier", any case), or by selecting it for the desktop
// session (QT_IM_MODULE=qtvirtualkeyboard); it then comes with its French
// layout. Otherwise the desktop's own input method is left as it is.
class TChoixClavier {
public:
    // Whether the keyboard is asked for, by AArguments (program name left
    // out) or by the input method AModuleSaisie named in QT_IM_MODULE.
    static bool Demande(const QStringList& AArguments, const QString& AModuleSaisie);
    // Whether Qt Virtual Keyboard is installed.
    static bool Installe();

    // Before the application object: selects the keyboard when asked, and
    // makes French the default locale for as long as the application object
    // creates its input method (which takes its layout from it).
    void AvantApplication(const QStringList& AArguments);
    // Right after the application object: the default locale goes back to
    // what it was (the main window makes it French for the whole program),
    // and the choice goes to the log.
    void ApresApplication();

    bool Actif() const { return FActif; }

private:
    bool FDemande = false;
    bool FActif = false;
    QLocale FLocaleAvant;
};

// One copy of the program per data folder. Two copies on the same folder
// share the local cache: a second copy's start for another device would
// empty it under the first one. A copy holds the folder by an advisory lock
// (flock) on the lock file beside the cache, kept open while it runs: the
// system releases it when the process ends, however it ends, so a lock file
// left behind (by a crash, a full disk, a copy killed) never blocks a start,
// whatever it holds. The file's content (the holder's process id, program
// and host) is only there to be read by a person. Only a plain file of that
// name is ever opened, locked or written: a link, a pipe or a folder there is
// left as it is and named to the operator, and a file this account cannot
// write is locked through a read-only descriptor.
class TVerrouDossier {
public:
    static inline const QString NomFichier = QStringLiteral("conversations.sdb.lock");

    // ADossier: the data folder (where "conversations.sdb" lives).
    explicit TVerrouDossier(const QString& ADossier);
    ~TVerrouDossier();
    TVerrouDossier(const TVerrouDossier&) = delete;
    TVerrouDossier& operator=(const TVerrouDossier&) = delete;

    // True when this copy now holds the folder. False when another copy
    // holds it, when the folder is read-only, or when the lock cannot be
    // taken (Message says which).
    bool Prend();
    // Why Prend failed, in a sentence for the operator.
    QString Message() const { return FMessage; }
    QString Chemin() const { return FChemin; }

    // The process id written in the lock file AChemin (0 when there is none
    // to read). Informative: it is not what holds the folder.
    static qint64 ProcessusInscrit(const QString& AChemin);

    // The box that tells the operator why the program stops (not shown).
    static QMessageBox* BoiteRefus(const QString& AMessage);

private:
    void Refuse(int AErreur, qint64 APid);
    // The name is held by something else than a plain file (AMode: its
    // st_mode).
    void RefuseNature(unsigned AMode);

    QString FDossier;
    QString FChemin;
    int FFichier = -1;
    bool FInscrit = false;   // the holder's line was written (emptied at the end)
    QString FMessage;
};
