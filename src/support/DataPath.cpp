#include "DataPath.h"
#include <QFileInfo>
#include <unistd.h>
#include <climits>

QString ExecutableFileName()
{
    char buf[PATH_MAX + 1];
    ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0)
        return QString();
    buf[n] = '\0';
    return QString::fromLocal8Bit(buf, int(n));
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
