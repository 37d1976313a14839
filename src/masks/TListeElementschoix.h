// The choice elements of one field of an input mask, in load order; the list
// owns them.
#pragma once

#include "RecordsLocaux.h"
#include "TListeObjets.h"

#include <QString>

class TListeElementschoix : public TListeObjets<Tsqlite_elementschoix> {
public:
    // Scans from the first element; at the first whose idelementschoix equals
    // Id exactly (case-sensitive) sets Index to its position and answers true.
    // Answers false and leaves Index untouched when none matches.
    bool FindId(const QString& Id, int& Index) const;

protected:
    QString ListName() const override { return QStringLiteral("TListeElementschoix"); }
};
