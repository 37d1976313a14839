// The provider whose texts are its own collection of named requests
// (Requetes); the dictionaries are filled from it by Rafraichir.
#pragma once
#include "TListRqParams.h"
#include "TRqProvider.h"

class TRqProviderList : public TRqProvider {
    Q_OBJECT
public:
    explicit TRqProviderList(QObject* AOwner = nullptr);
    ~TRqProviderList() override;

    TListRqParams& Requetes() { return FRequetes; }
    const TListRqParams& Requetes() const { return FRequetes; }
    const QString& Version() const { return FVersion; }
    // Ignores every value: the version is fixed.
    void SetVersion(const QString&) {}

    // Empties the dictionaries, then adds every item in collection order.
    // Two items with the same Name raise EArgumentException, the items
    // before the second one being added.
    void Rafraichir() override;

private:
    TListRqParams FRequetes;
    QString FVersion;
};
