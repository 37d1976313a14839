#include "TRqManagerBase.h"

TRqManagerBase::TRqManagerBase(QObject* AOwner) : QObject(AOwner), Fversion(RqVersion) {}

TRqManagerBase::~TRqManagerBase() = default;
