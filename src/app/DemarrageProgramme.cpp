#include "DemarrageProgramme.h"

#include "DataPath.h"
#include "TZandrelLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLibraryInfo>
#include <QMessageBox>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

namespace {
// What a lock file's name holds when it is not a plain file, for the
// sentence that asks to remove it.
QString Nature(mode_t AMode)
{
    if (S_ISLNK(AMode))
        return QStringLiteral("un lien symbolique");
    if (S_ISDIR(AMode))
        return QStringLiteral("un dossier");
    if (S_ISFIFO(AMode))
        return QStringLiteral("un tube nommé");
    if (S_ISSOCK(AMode))
        return QStringLiteral("une prise réseau locale");
    return QStringLiteral("un fichier spécial");
}

// Opens APath with AFlags, never through a link, never waiting on a pipe.
int Ouvre(const QByteArray& APath, int AFlags)
{
    int fd;
    do
        fd = ::open(APath.constData(), AFlags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    while (fd < 0 && errno == EINTR);
    return fd;
}
} // namespace

TVerrouDossier::TVerrouDossier(const QString& ADossier)
    : FDossier(QDir::toNativeSeparators(DisplayPath(QDir(ADossier).absolutePath()))),
      FChemin(QDir(ADossier).filePath(NomFichier))
{
}

TVerrouDossier::~TVerrouDossier()
{
    if (FFichier < 0)
        return;
    // Nobody holds the folder any more: the content would only mislead.
    if (FInscrit && ::ftruncate(FFichier, 0) != 0) {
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
    // Whatever else bears the name (a link, a pipe, a folder) is neither
    // opened nor written: the operator is told to remove it.
    struct stat avant;
    if (::lstat(chemin.constData(), &avant) == 0 && !S_ISREG(avant.st_mode)) {
        RefuseNature(avant.st_mode);
        return false;
    }
    int fd = Ouvre(chemin, O_RDWR | O_CREAT);
    bool ecriture = fd >= 0;
    int erreurEcriture = errno;
    if (fd < 0 && erreurEcriture == EACCES && ::lstat(chemin.constData(), &avant) == 0 && S_ISREG(avant.st_mode)
        && avant.st_uid == ::geteuid() && (avant.st_mode & S_IRUSR) == 0) {
        // This account's own lock file that it cannot even read (mode 000):
        // its owner's rights are given back, on the file itself (reached
        // through a handle that follows no link).
        const int h = ::open(chemin.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat parHandle;
        if (h >= 0 && ::fstat(h, &parHandle) == 0 && S_ISREG(parHandle.st_mode)
            && parHandle.st_uid == ::geteuid()
            && ::chmod(QByteArray("/proc/self/fd/" + QByteArray::number(h)).constData(),
                       (parHandle.st_mode & 07777) | S_IRUSR | S_IWUSR)
                   == 0) {
            fd = Ouvre(chemin, O_RDWR);
            ecriture = fd >= 0;
            erreurEcriture = errno;
        }
        if (h >= 0)
            ::close(h);
    }
    // A lock file this account cannot write (another account's, a read-only
    // file system): flock needs only a descriptor, a read-only one will do.
    if (fd < 0 && erreurEcriture != ELOOP)
        fd = Ouvre(chemin, O_RDONLY);
    if (fd < 0) {
        const int erreur = errno;
        // A link put there between the look and the open.
        if (erreurEcriture == ELOOP || erreur == ELOOP) {
            RefuseNature(S_IFLNK);
            return false;
        }
        // A file there that this account cannot even read (another
        // account's, or one whose rights could not be given back).
        if (erreur == EACCES && ::lstat(chemin.constData(), &avant) == 0) {
            FMessage = (avant.st_uid != ::geteuid()
                            ? QStringLiteral("Le fichier de verrou %1 appartient à un autre compte et ne peut pas être "
                                             "lu : le client ne démarre pas. Supprimez ce fichier, puis relancez le "
                                             "client.")
                            : QStringLiteral("Le fichier de verrou %1 ne peut pas être lu : le client ne démarre pas. "
                                             "Supprimez ce fichier, puis relancez le client."))
                           .arg(QDir::toNativeSeparators(DisplayPath(FChemin)));
            return false;
        }
        Refuse(erreurEcriture, 0);
        return false;
    }
    // What was opened is what is locked: it must be a plain file.
    struct stat ouvert {};
    if (::fstat(fd, &ouvert) != 0 || !S_ISREG(ouvert.st_mode)) {
        ::close(fd);
        RefuseNature(ouvert.st_mode);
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
    if (::access(QFile::encodeName(QFileInfo(FChemin).absolutePath()).constData(), W_OK) != 0) {
        const int erreur = errno;
        ::close(fd);
        Refuse(erreur, 0);
        return false;
    }
    FFichier = fd;
    // Who holds the folder, for a person who looks; only in a file that has
    // no other name elsewhere (a hard link's other names are not ours).
    FInscrit = ecriture && ouvert.st_nlink == 1;
    if (!FInscrit) {
        ZandrelLog()->Send(QStringLiteral("Verrou du dossier : tenu sans écrire dans le fichier %1")
                               .arg(QDir::toNativeSeparators(DisplayPath(FChemin))),
                           logReduit);
        return true;
    }
    const QByteArray info = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
                            + QFile::encodeName(QCoreApplication::applicationName()) + '\n'
                            + QSysInfo::machineHostName().toLocal8Bit() + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, info.constData(), size_t(info.size()), 0) != info.size())
        ZandrelLog()->SendWarning(QStringLiteral("Verrou du dossier : le fichier %1 n'a pas pu être renseigné")
                                      .arg(QDir::toNativeSeparators(DisplayPath(FChemin))),
                                  logReduit);
    return true;
}

void TVerrouDossier::RefuseNature(unsigned AMode)
{
    FMessage = QStringLiteral("Le fichier de verrou %1 est %2 et non un fichier ordinaire : le client ne démarre pas. "
                              "Supprimez-le, puis relancez le client.")
                   .arg(QDir::toNativeSeparators(DisplayPath(FChemin)), Nature(mode_t(AMode)));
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
                       .arg(QDir::toNativeSeparators(DisplayPath(FChemin)));
        ZandrelLog()->SendError(QStringLiteral("Verrou du dossier : %1").arg(QString::fromLocal8Bit(std::strerror(AErreur))),
                                logReduit);
    }
}

qint64 TVerrouDossier::ProcessusInscrit(const QString& AChemin)
{
    // Read only from a plain file: a link is not followed, a pipe is not
    // waited on.
    const int fd = Ouvre(QFile::encodeName(AChemin), O_RDONLY);
    if (fd < 0)
        return 0;
    struct stat etat {};
    char ligne[32];
    ssize_t lu = -1;
    if (::fstat(fd, &etat) == 0 && S_ISREG(etat.st_mode)) {
        do
            lu = ::pread(fd, ligne, sizeof ligne, 0);
        while (lu < 0 && errno == EINTR);
    }
    ::close(fd);
    if (lu <= 0)
        return 0;
    bool ok = false;
    const qint64 pid = QByteArray(ligne, qsizetype(lu)).split('\n').front().trimmed().toLongLong(&ok);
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
