#include "ComputerName.h"
#include <unistd.h>

QString MyComputerName;

namespace {
constexpr int MaxComputerNameLength = 15;
}

void InitComputerName()
{
    // 16 bytes as the system's own call uses, plus room to detect truncation
    // without relying on gethostname's behaviour for short buffers.
    char buf[256] = {};
    if (::gethostname(buf, sizeof(buf) - 1) != 0) {
        MyComputerName.clear();
        return;
    }
    // The machine's own name is the first label: a fully qualified host name
    // cut at 15 characters would end in a piece of the domain.
    const QString host = QString::fromLocal8Bit(buf);
    MyComputerName = host.section(QLatin1Char('.'), 0, 0).left(MaxComputerNameLength);
}

void ClearComputerName()
{
    MyComputerName.clear();
}
