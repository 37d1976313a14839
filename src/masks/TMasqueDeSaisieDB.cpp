#include "TMasqueDeSaisieDB.h"

#include "TDBMapper.h"
#include "TDbDataSet.h"

namespace {

IRequetesMasque* CheckSource(IRequetesMasque* ASource, const char* AClassName)
{
    if (!ASource)
        throw EArgumentException(QStringLiteral("%1: no cache requests to load from").arg(QLatin1String(AClassName)));
    return ASource;
}

std::unique_ptr<TDbDataSet> CheckDataSet(std::unique_ptr<TDbDataSet> AData, const char* ARequest)
{
    if (!AData)
        throw EArgumentException(QStringLiteral("Request %1 returned no dataset").arg(QLatin1String(ARequest)));
    return AData;
}

} // namespace

TChampsSaisieDB::TChampsSaisieDB(const TDbDataSet& Q, IRequetesMasque* ADBConversation)
    : FDBConversation(CheckSource(ADBConversation, "TChampsSaisieDB"))
{
    TDBsqlite_champssaisie::ChargeDepuisBase(*this, Q);
    if (idchoix.isEmpty())
        return;
    auto elements = CheckDataSet(FDBConversation->rq_elementschoix(idchoix), "elementschoix");
    for (elements->First(); !elements->Eof(); elements->Next())
        ListeElementsChoix().Add(TDBsqlite_elementschoix::CreateDepuisBase(*elements));
}

TMasqueDeSaisieDB::TMasqueDeSaisieDB(int id, IRequetesMasque* ADBConversation)
    : FDBConversation(CheckSource(ADBConversation, "TMasqueDeSaisieDB"))
{
    {
        auto masque = CheckDataSet(FDBConversation->rq_masquedesaisie_parid(id), "masquedesaisie_parid");
        // On an empty result every column reads as null: 0 and empty texts.
        TDBsqlite_masquedesaisie::ChargeDepuisBase(*this, *masque);
    }
    auto champs = CheckDataSet(FDBConversation->rq_champssaisie(id), "champssaisie");
    for (champs->First(); !champs->Eof(); champs->Next())
        ListeChampsSaisie().Add(std::make_unique<TChampsSaisieDB>(*champs, FDBConversation));
}
