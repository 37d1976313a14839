#include "InterfaceMasque.h"

IMasqueDeSaisie* Interface_parametres = nullptr;
