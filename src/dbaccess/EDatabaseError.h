// The error of the database-access layer: engine failures (with the engine's
// message and the start of the failing SQL), missing fields or parameters,
// operations a dataset cannot do in its current state.
#pragma once
#include "Exception.h"

DRAVO_EXCEPTION_CLASS(EDatabaseError, Exception)
