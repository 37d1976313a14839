// An input mask loaded from the local cache, with its fields and their choice
// elements, through the cache's requests (IRequetesMasque) and the record
// mappers. Nothing is cached: every construction reads the store again (one
// read for the mask, one for its fields, one per field with a choice list).
#pragma once

#include "IRequetesMasque.h"
#include "TChampsSaisie.h"
#include "TMasqueDeSaisie.h"

class TDbDataSet;

// One field built from the current row of a champssaisie read.
class TChampsSaisieDB : public TChampsSaisie {
public:
    // Copies the current row of Q (every column of the record), then, when
    // idchoix is not empty, loads the elements of that choice list in the
    // order the store returns them. Store errors propagate; ADBConversation
    // must not be null (EArgumentException).
    TChampsSaisieDB(const TDbDataSet& Q, IRequetesMasque* ADBConversation);

    IRequetesMasque* DBConversation() const { return FDBConversation; }

private:
    IRequetesMasque* FDBConversation = nullptr;  // not owned
};

class TMasqueDeSaisieDB : public TMasqueDeSaisie {
public:
    // Loads mask id: its row (an id the store does not hold leaves
    // idmasquedesaisie 0 and nom and identifiant empty), then one
    // TChampsSaisieDB per field row in the order the store returns them.
    // Store errors propagate; the datasets read so far are freed.
    // ADBConversation must not be null (EArgumentException).
    TMasqueDeSaisieDB(int id, IRequetesMasque* ADBConversation);

    IRequetesMasque* DBConversation() const { return FDBConversation; }

private:
    IRequetesMasque* FDBConversation = nullptr;  // not owned
};
