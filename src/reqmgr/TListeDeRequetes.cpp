#include "TListeDeRequetes.h"

int TListeDeRequetes::IndexOf(const TRqAuto* AQuery) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == AQuery)
            return static_cast<int>(i);
    return -1;
}

int TListeDeRequetes::Add(TRqAuto* AQuery)
{
    const int index = IndexOf(AQuery);
    if (index >= 0)
        return index;
    FItems.push_back(AQuery);
    return Count() - 1;
}

int TListeDeRequetes::Remove(TRqAuto* AQuery)
{
    const int index = IndexOf(AQuery);
    if (index >= 0)
        FItems.erase(FItems.begin() + index);
    return index;
}
