#include "DemarrageProgramme.h"

#include "TZandrelLogger.h"

#include <QDir>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLibraryInfo>
#include <QMessageBox>

namespace {
const QByteArray KModuleClavier = QByteArrayLiteral("qtvirtualkeyboard");
} // namespace

// ---------------------------------------------------------------- keyboard

bool TChoixClavier::Demande(const QStringList& AArguments, const QString& AModuleSaisie)
{
    if (AModuleSaisie == QString::fromLatin1(KModuleClavier))
        return true;
    for (const QString& a : AArguments)
        if (a.size() > 1 && (a.at(0) == QLatin1Char('-') || a.at(0) == QLatin1Char('/'))
            && a.mid(1).compare(QLatin1String("clavier"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TChoixClavier::Installe()
{
    return !QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforminputcontexts"))
                .entryList({QStringLiteral("*qtvirtualkeyboard*")}, QDir::Files)
                .isEmpty();
}

void TChoixClavier::AvantApplication(const QStringList& AArguments)
{
    FDemande = Demande(AArguments, qEnvironmentVariable("QT_IM_MODULE"));
    FActif = FDemande && Installe();
    if (!FActif)
        return;
    qputenv("QT_IM_MODULE", KModuleClavier);
    // The keyboard's input context keeps the default locale it is made with
    // and shows that language's layout.
    FLocaleAvant = QLocale();
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
}

void TChoixClavier::ApresApplication()
{
    if (FActif) {
        QLocale::setDefault(FLocaleAvant);
        ZandrelLog()->Send(QStringLiteral("Clavier virtuel : ") + QGuiApplication::inputMethod()->locale().name(),
                           logReduit);
    } else if (FDemande) {
        ZandrelLog()->SendWarning(
            QStringLiteral("Clavier virtuel demandé mais non installé (paquet qt6-virtualkeyboard-plugin)"), logReduit);
    } else {
        ZandrelLog()->Send(QStringLiteral("Clavier virtuel : non demandé"), logReduit);
    }
}

// ---------------------------------------------------------------- folder lock

TVerrouDossier::TVerrouDossier(const QString& ADossier)
    : FDossier(QDir::toNativeSeparators(QDir(ADossier).absolutePath())),
      FChemin(QDir(ADossier).filePath(NomFichier)),
      FVerrou(FChemin)
{
    // A copy holds the folder for as long as it runs, however long that is;
    // only a lock whose process is gone is stale.
    FVerrou.setStaleLockTime(0);
}

bool TVerrouDossier::Prend()
{
    if (FVerrou.tryLock(0)) {
        FMessage.clear();
        return true;
    }
    switch (FVerrou.error()) {
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString hote, application;
        FVerrou.getLockInfo(&pid, &hote, &application);
        FMessage = QStringLiteral("Le client Conversations DRAVO est déjà lancé dans le dossier %1 (processus %2). "
                                  "Cette copie s'arrête sans toucher au cache ; utilisez la copie déjà ouverte.")
                       .arg(FDossier, QString::number(pid));
        break;
    }
    case QLockFile::PermissionError:
        FMessage = QStringLiteral("Le dossier %1 n'accepte pas le fichier de verrou %2 : le client ne démarre pas, "
                                  "pour ne pas risquer son cache.")
                       .arg(FDossier, NomFichier);
        break;
    default:
        FMessage = QStringLiteral("Le fichier de verrou %1 ne peut pas être pris : le client ne démarre pas, pour ne "
                                  "pas risquer son cache.")
                       .arg(QDir::toNativeSeparators(FChemin));
        break;
    }
    return false;
}

QMessageBox* TVerrouDossier::BoiteRefus(const QString& AMessage)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Conversations DRAVO"), AMessage, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("MessageDejaLance"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}
