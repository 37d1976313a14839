// A list that owns its items: removing an item or clearing the list frees
// them, and so does the list's destruction. Items keep their insertion order.
#pragma once

#include "Exception.h"

#include <memory>
#include <vector>

template <class T>
class TListeObjets {
public:
    TListeObjets() = default;
    TListeObjets(const TListeObjets&) = delete;
    TListeObjets& operator=(const TListeObjets&) = delete;
    virtual ~TListeObjets() = default;

    // Appends the item and returns it (the list owns it from now on).
    T* Add(std::unique_ptr<T> AItem)
    {
        if (!AItem)
            throw EArgumentException(QStringLiteral("%1: cannot add an empty item").arg(ListName()));
        FItems.push_back(std::move(AItem));
        return FItems.back().get();
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    // Raises ERangeError outside 0..Count-1.
    T& Items(int AIndex) const
    {
        CheckIndex(AIndex);
        return *FItems[static_cast<size_t>(AIndex)];
    }
    // Frees the item at AIndex; raises ERangeError outside 0..Count-1.
    void Delete(int AIndex)
    {
        CheckIndex(AIndex);
        FItems.erase(FItems.begin() + AIndex);
    }
    void Clear() { FItems.clear(); }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

protected:
    virtual QString ListName() const { return QStringLiteral("list"); }

private:
    void CheckIndex(int AIndex) const
    {
        if (AIndex < 0 || AIndex >= Count())
            throw ERangeError(QStringLiteral("%1: index %2 out of bounds (count %3)")
                                  .arg(ListName(), QString::number(AIndex), QString::number(Count())));
    }

    std::vector<std::unique_ptr<T>> FItems;
};
