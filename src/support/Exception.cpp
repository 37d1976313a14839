#include "Exception.h"

QString ExceptionMessage(const std::exception& E)
{
    if (auto* own = dynamic_cast<const Exception*>(&E))
        return own->Message();
    return QString::fromUtf8(E.what());
}
