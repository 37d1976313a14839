#include "DemarrageProgramme.h"

#include "TZandrelLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLibraryInfo>
#include <QMessageBox>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
      FChemin(QDir(ADossier).filePath(NomFichier))
{
}

TVerrouDossier::~TVerrouDossier()
{
    if (FFichier < 0)
        return;
    // Nobody holds the folder any more: the content would only mislead.
    if (::ftruncate(FFichier, 0) != 0) {
        // the lock goes with the descriptor whatever the content says
    }
    ::close(FFichier);
}

bool TVerrouDossier::Prend()
{
    if (FFichier >= 0)
        return true;
    FMessage.clear();
    const QByteArray chemin = QFile::encodeName(FChemin);
    int fd = ::open(chemin.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    const bool ecriture = fd >= 0;
    const int erreurEcriture = errno;
    // A folder or file this copy cannot write: a lock there may still be
    // held by a copy that runs, which is what the operator must hear first.
    if (fd < 0)
        fd = ::open(chemin.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Refuse(erreurEcriture, 0);
        return false;
    }
    int r;
    do
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int erreur = errno;
        ::close(fd);
        Refuse(erreur, ProcessusInscrit(FChemin));
        return false;
    }
    // No copy runs here. The cache needs the folder writable too (its
    // journal is made beside it).
    if (!ecriture || ::access(QFile::encodeName(QDir::fromNativeSeparators(FDossier)).constData(), W_OK) != 0) {
        const int erreur = ecriture ? errno : erreurEcriture;
        ::close(fd);
        Refuse(erreur, 0);
        return false;
    }
    FFichier = fd;
    // Who holds the folder, for a person who looks.
    const QByteArray info = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                            + QFile::encodeName(QCoreApplication::applicationName()) + '\n'
                            + QSysInfo::machineHostName().toLocal8Bit() + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, info.constData(), size_t(info.size()), 0) != info.size())
        ZandrelLog()->SendWarning(QStringLiteral("Verrou du dossier : le fichier %1 n'a pas pu être renseigné")
                                      .arg(QDir::toNativeSeparators(FChemin)),
                                  logReduit);
    return true;
}

void TVerrouDossier::Refuse(int AErreur, qint64 APid)
{
    if (AErreur == EWOULDBLOCK || AErreur == EAGAIN) {
        FMessage = QStringLiteral("Le client Conversations DRAVO est déjà lancé dans le dossier %1%2. "
                                  "Cette copie s'arrête sans toucher au cache ; utilisez la copie déjà ouverte.")
                       .arg(FDossier, APid > 0 ? QStringLiteral(" (processus %1)").arg(APid) : QString());
    } else if (AErreur == EACCES || AErreur == EPERM || AErreur == EROFS) {
        FMessage = QStringLiteral("Le dossier %1 est en lecture seule : le client ne peut pas y tenir son cache et "
                                  "ne démarre pas. Lancez-le depuis un dossier où il peut écrire.")
                       .arg(FDossier);
    } else {
        FMessage = QStringLiteral("Le fichier de verrou %1 ne peut pas être pris : le client ne démarre pas, pour ne "
                                  "pas risquer son cache.")
                       .arg(QDir::toNativeSeparators(FChemin));
        ZandrelLog()->SendError(QStringLiteral("Verrou du dossier : %1").arg(QString::fromLocal8Bit(std::strerror(AErreur))),
                                logReduit);
    }
}

qint64 TVerrouDossier::ProcessusInscrit(const QString& AChemin)
{
    QFile f(AChemin);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 pid = f.readLine(32).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

QMessageBox* TVerrouDossier::BoiteRefus(const QString& AMessage)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Conversations DRAVO"), AMessage, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("MessageDejaLance"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}
