// The conditional blocks ("ifdef name ... [elseif ...] endif") found in a
// request text, in the order of their "ifdef". Positions count from 1.
#pragma once
#include <QString>

#include <memory>
#include <cstddef>
#include <vector>

class TDefinesInfo {
public:
    TDefinesInfo(const QString& AName, int AIfPos, bool AValeur) : Valeur(AValeur), Name(AName), IfPos(AIfPos) {}

    bool Valeur = false;   // which body rendering keeps: True the first, False the second
    QString Name;          // lower case
    int IfPos = 0;         // position of "ifdef"
    int ElseIfPos = 0;     // position of the block's "elseif", 0 when none
    int EndifPos = 0;      // position of the block's "endif", 0 when none
};

class TDefinesInfos {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TDefinesInfo& operator[](int AIndex) const { return *FItems[size_t(AIndex)]; }
    TDefinesInfo& Add(const QString& AName, int AIfPos, bool AValeur);
    // Frees the block; nothing when it is not in the list.
    void Remove(const TDefinesInfo* AInfo);
    // The first block whose name equals ANom exactly; nullptr when none.
    TDefinesInfo* DefinesParNom(const QString& ANom) const;

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::unique_ptr<TDefinesInfo>> FItems;
};
