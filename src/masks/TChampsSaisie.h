// One typed field of an input mask, with the value the operator entered, and
// the owning list of a mask's fields.
//
// Type codes (idtypesaisie, compared exactly): "s" text, "s4" masked text,
// "b" yes/no ("1"/"0", empty when untouched), "h" and "t" time of day,
// "i" integer, "f" decimal number, "c" one choice element (its
// idelementschoix), "cm" several choice elements (their ids joined by ",");
// a code beginning with "h_" is a field that is not shown. Any other code is
// unknown and the entry screen refuses the mask.
#pragma once

#include "RecordsLocaux.h"
#include "TListeElementschoix.h"
#include "TListeObjets.h"

#include <QString>

class TChampsSaisie : public Tsqlite_champssaisie {
public:
    TChampsSaisie() = default;
    TChampsSaisie(const TChampsSaisie&) = delete;
    TChampsSaisie& operator=(const TChampsSaisie&) = delete;

    // The elements of the field's choice list; empty for a field without one.
    TListeElementschoix& ListeElementsChoix() { return FListeElementsChoix; }
    const TListeElementschoix& ListeElementsChoix() const { return FListeElementsChoix; }

    // The entered value, in the text form of the field's type.
    const QString& valeur() const { return Fvaleur; }
    void Setvaleur(const QString& AValue) { Fvaleur = AValue; }
    // The free text entered with a choice element flagged extra.
    const QString& extra() const { return Fextra; }
    void Setextra(const QString& AValue) { Fextra = AValue; }

    // The display text of value V of this field as message markup, each
    // shown value wrapped in DecoAvant and DecoApres. What V carries (typed
    // text, unknown choice ids) is escaped ("&", "<", ">", '"' as
    // references); so are the unit and the choice labels, which come from the
    // server's form definitions and read as text, as on the entry page.
    //  - Without choice elements: for type "b", "Oui" when V is exactly "1",
    //    else "Non"; for any other type V followed directly by the unit (an
    //    empty V stays empty, without unit). The result is always
    //    DecoAvant + shown value + DecoApres.
    //  - With choice elements (whatever the type): V is cut at every ","
    //    (empty pieces kept; an empty V has no piece). Each piece found by
    //    FindId gives prefix + DecoAvant + libelle + DecoApres, any other
    //    "???" + piece. The prefix is " - " with two or more pieces (and the
    //    text then starts with an empty line), " " otherwise. Lines are
    //    joined by CR LF, none after the last; no piece gives "".
    QString ValeurAsString(const QString& V, const QString& DecoAvant, const QString& DecoApres) const;

    // Whether ACode is one of the codes above (including the "h_" family).
    static bool TypeSaisieConnu(const QString& ACode);
    // Whether ACode marks a field that is not shown (begins with "h_").
    static bool TypeSaisieCache(const QString& ACode);

private:
    TListeElementschoix FListeElementsChoix;
    QString Fvaleur;
    QString Fextra;
};

// The fields of a mask in load order; the list owns them.
class TListeChampsSaisie : public TListeObjets<TChampsSaisie> {
public:
    // The first field whose nomduchamp equals nom exactly (case-sensitive),
    // or nullptr.
    TChampsSaisie* ChampsParNom(const QString& nom) const;

protected:
    QString ListName() const override { return QStringLiteral("TListeChampsSaisie"); }
};
