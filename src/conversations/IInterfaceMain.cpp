/*
 * The process-wide screen pointer, null until a screen sets itself.
 */
#include "IInterfaceMain.h"

IInterfaceMain* InterfaceMain = nullptr;
