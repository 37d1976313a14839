// The live queries declared under one request id. The list does not own them.
#pragma once
#include <cstddef>
#include <vector>

class TRqAuto;

class TListeDeRequetes {
public:
    // Adds AQuery unless it is already listed; returns its index.
    int Add(TRqAuto* AQuery);
    // Removes AQuery when it is listed; returns its former index, -1 when absent.
    int Remove(TRqAuto* AQuery);
    int IndexOf(const TRqAuto* AQuery) const;
    int Count() const { return static_cast<int>(FItems.size()); }
    TRqAuto* operator[](int AIndex) const { return FItems[std::size_t(AIndex)]; }
    const std::vector<TRqAuto*>& Items() const { return FItems; }

private:
    std::vector<TRqAuto*> FItems;
};
