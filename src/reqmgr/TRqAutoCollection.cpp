#include "TRqAutoCollection.h"

#include "TRqAuto.h"

void RqCollectionModifiee(QObject* AOwner)
{
    try {
        if (auto* query = qobject_cast<TRqAuto*>(AOwner))
            query->ParamsModifies();
    } catch (...) {
    }
}
