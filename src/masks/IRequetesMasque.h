// The three reads of the local cache that loading an input mask needs. The
// conversations screen answers them with its request object over the cache
// file (requests masquedesaisie_parid, champssaisie and elementschoix); the
// mask model only sees the rows.
//
// Each method runs its request and returns the opened dataset, positioned on
// its first row, owned by the caller. Errors of the store propagate.
// Callers hold the store's lock around the calls when the store is shared
// between threads.
#pragma once

#include "TDbDataSet.h"

#include <QString>

#include <memory>

class IRequetesMasque {
public:
    virtual ~IRequetesMasque() = default;

    // The row of mask AIdMasqueDeSaisie (none when the store does not hold it).
    virtual std::unique_ptr<TDbDataSet> rq_masquedesaisie_parid(int AIdMasqueDeSaisie) = 0;
    // The fields of mask AIdMasqueDeSaisie, in the order the mask lists them.
    virtual std::unique_ptr<TDbDataSet> rq_champssaisie(int AIdMasqueDeSaisie) = 0;
    // The elements of choice list AIdChoix, in the order they are offered.
    virtual std::unique_ptr<TDbDataSet> rq_elementschoix(const QString& AIdChoix) = 0;
};
