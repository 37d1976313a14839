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
    MyComputerName = QString::fromLocal8Bit(buf).left(MaxComputerNameLength);
}

void ClearComputerName()
{
    MyComputerName.clear();
}
