#include "TListeElementschoix.h"

bool TListeElementschoix::FindId(const QString& Id, int& Index) const
{
    int i = 0;
    for (const auto& e : *this) {
        if (e->idelementschoix == Id) {
            Index = i;
            return true;
        }
        ++i;
    }
    return false;
}
