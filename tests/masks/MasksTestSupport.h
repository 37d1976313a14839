// Small builders of input-mask objects for the mask tests.
#pragma once

#include "TChampsSaisie.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

struct ElementDef {
    QString Id;
    QString Libelle;
};

inline std::unique_ptr<Tsqlite_elementschoix> Element(const QString& AId, const QString& ALibelle)
{
    auto e = std::make_unique<Tsqlite_elementschoix>();
    e->idelementschoix = AId;
    e->libelle = ALibelle;
    return e;
}

inline std::unique_ptr<TChampsSaisie> Champ(const QString& ANom, const QString& AType, const QString& AUnite = {},
                                            const std::vector<ElementDef>& AElements = {},
                                            const QString& ALibelle = {})
{
    auto c = std::make_unique<TChampsSaisie>();
    c->nomduchamp = ANom;
    c->idtypesaisie = AType;
    c->unite = AUnite;
    c->libelle = ALibelle.isEmpty() ? ANom : ALibelle;
    for (const auto& e : AElements)
        c->ListeElementsChoix().Add(Element(e.Id, e.Libelle));
    return c;
}
