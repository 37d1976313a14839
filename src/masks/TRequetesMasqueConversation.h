// The mask reads of the local cache answered by the cache's named requests:
// masquedesaisie_parid, champssaisie and elementschoix through TRqConversation.
// The conversations screen hands one to TMasqueDeSaisieDB while it holds its
// store lock.
#pragma once

#include "IRequetesMasque.h"

class TRqConversation;

class TRequetesMasqueConversation : public IRequetesMasque {
public:
    // ARequetes must outlive this object.
    explicit TRequetesMasqueConversation(TRqConversation& ARequetes) : FRequetes(ARequetes) {}

    std::unique_ptr<TDbDataSet> rq_masquedesaisie_parid(int AIdMasqueDeSaisie) override;
    std::unique_ptr<TDbDataSet> rq_champssaisie(int AIdMasqueDeSaisie) override;
    std::unique_ptr<TDbDataSet> rq_elementschoix(const QString& AIdChoix) override;

private:
    TRqConversation& FRequetes;
};
