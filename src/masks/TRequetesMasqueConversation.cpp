#include "TRequetesMasqueConversation.h"

#include "TRqAuto.h"
#include "TRqConversation.h"
#include "TRqConversationParams.h"

std::unique_ptr<TDbDataSet> TRequetesMasqueConversation::rq_masquedesaisie_parid(int AIdMasqueDeSaisie)
{
    return FRequetes.rq_masquedesaisie_parid(std::make_unique<TPi_idmasquedesaisie>(AIdMasqueDeSaisie));
}

std::unique_ptr<TDbDataSet> TRequetesMasqueConversation::rq_champssaisie(int AIdMasqueDeSaisie)
{
    return FRequetes.rq_champssaisie(std::make_unique<TPi_idmasquedesaisie>(AIdMasqueDeSaisie));
}

std::unique_ptr<TDbDataSet> TRequetesMasqueConversation::rq_elementschoix(const QString& AIdChoix)
{
    return FRequetes.rq_elementschoix(std::make_unique<TPs_idchoix>(AIdChoix));
}
