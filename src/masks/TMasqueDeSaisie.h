// One input mask: its record (idmasquedesaisie, nom, identifiant) and its
// fields in load order, with the filled-form payload it builds and the
// rendering of a received payload against it.
#pragma once

#include "RecordsLocaux.h"
#include "TChampsSaisie.h"
#include "TMasqueJSON.h"

#include <QString>

class TMasqueDeSaisie : public Tsqlite_masquedesaisie {
public:
    TMasqueDeSaisie() = default;
    TMasqueDeSaisie(const TMasqueDeSaisie&) = delete;
    TMasqueDeSaisie& operator=(const TMasqueDeSaisie&) = delete;

    TListeChampsSaisie& ListeChampsSaisie() { return FListeChampsSaisie; }
    const TListeChampsSaisie& ListeChampsSaisie() const { return FListeChampsSaisie; }

    // The one-line JSON text of the filled mask: a TMasqueJSON dated now
    // (local clock), with idappareils, this mask's id and identifiant, and one
    // entry (nom, valeur, extra) per field in list order, shown or not,
    // validated or not.
    QString toJSON(int idappareils) const;

    // Renders payload M against this mask: Texte gets the mask's nom
    // (escaped), data
    // one line per payload entry, each followed by CR LF:
    //   "<libelle> = <value>" for an entry whose nom names a field of the mask
    //   (value: ValeurAsString with "<b>" and "</b>", then a blank and the
    //   entry's extra when that is not empty);
    //   "??? <nom>=<valeur>" for any other entry.
    // The data part is message markup: what the payload carries (values,
    // extras, the nom and valeur of unknown entries: text typed by people)
    // goes in escaped ("&", "<", ">", '"' as references), so that a bubble
    // shows it as typed; the mask's name and labels, which come from the
    // server's form definitions, are escaped the same way.
    // With FormatCourt, data has every CR LF replaced by a blank, is cut to
    // its first 20 characters (markup counted; a "<b>", a "</b>" or a
    // character reference that the cut would split is left out whole) and
    // gets "..." appended in every case.
    void Interprete(const TMasqueJSON& M, QString& Texte, QString& data, bool FormatCourt) const;

private:
    TListeChampsSaisie FListeChampsSaisie;
};
