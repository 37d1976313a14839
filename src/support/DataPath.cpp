#include "DataPath.h"
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>
#include <climits>

namespace {
// The executable's folder when its name does not survive a trip through a
// text: a descriptor on it and the path that reaches it through /proc.
struct TDossierTenu {
    int Descripteur = -1;
    QString Chemin;      // "/proc/self/fd/<n>"
    QString Affichage;   // the folder's own name, as far as a text shows it
};

QByteArray ExecutableBytes()
{
    char buf[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0)
        return QByteArray();
    return QByteArray(buf, qsizetype(n));
}

// Made once, on the first call; the descriptor stays open until the end.
const TDossierTenu& DossierTenu(const QByteArray& ADossier)
{
    static const TDossierTenu Tenu = [&] {
        TDossierTenu t;
        t.Affichage = QFile::decodeName(ADossier);
        // O_PATH: only a handle on the place, no access to its content.
        t.Descripteur = ::open(ADossier.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (t.Descripteur >= 0)
            t.Chemin = QStringLiteral("/proc/self/fd/%1").arg(t.Descripteur);
        return t;
    }();
    return Tenu;
}
} // namespace

QString ExecutableFileName()
{
    const QByteArray exe = ExecutableBytes();
    if (exe.isEmpty())
        return QString();
    const QString texte = QFile::decodeName(exe);
    if (QFile::encodeName(texte) == exe)
        return texte;
    // A byte of the path that a text cannot carry: where it sits in the
    // folder part, the folder is reached through the held descriptor.
    const qsizetype barre = exe.lastIndexOf('/');
    const QByteArray dossier = barre > 0 ? exe.left(barre) : QByteArray("/");
    const QString nom = QFile::decodeName(exe.mid(barre + 1));
    if (QFile::encodeName(QFile::decodeName(dossier)) == dossier)
        return QFile::decodeName(dossier) + QLatin1Char('/') + nom;
    const TDossierTenu& tenu = DossierTenu(dossier);
    if (tenu.Chemin.isEmpty())
        return texte;
    return tenu.Chemin + QLatin1Char('/') + nom;
}

QString DataPathOf(const QString& AExecutableFileName)
{
    QString dir = QFileInfo(AExecutableFileName).absolutePath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString DataPath()
{
    return DataPathOf(ExecutableFileName());
}

QString DisplayPath(const QString& APath)
{
    const QByteArray exe = ExecutableBytes();
    const qsizetype barre = exe.lastIndexOf('/');
    if (barre <= 0)
        return APath;
    const QByteArray dossier = exe.left(barre);
    if (QFile::encodeName(QFile::decodeName(dossier)) == dossier)
        return APath;
    const TDossierTenu& tenu = DossierTenu(dossier);
    if (tenu.Chemin.isEmpty()
        || !(APath == tenu.Chemin || APath.startsWith(tenu.Chemin + QLatin1Char('/'))))
        return APath;
    return tenu.Affichage + APath.mid(tenu.Chemin.size());
}
