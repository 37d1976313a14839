// The list in which the base contract's operations return their records.
//
// The list holds its records by value: whoever holds the list holds the
// records, and they go with it.
#pragma once
#include <vector>

template <class T>
class TListeArray : public std::vector<T> {
public:
    // AOffset is accepted and ignored: a new list is always empty.
    explicit TListeArray(int AOffset = 0) { (void)AOffset; }

    // Appends V at the end.
    void Ajoute(T V) { this->push_back(std::move(V)); }
    int Count() const { return static_cast<int>(this->size()); }
};
