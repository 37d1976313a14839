// Qt's network types, registered once on the UI thread before any other
// thread starts.
//
// Qt registers a type in its process-wide type registry on its first use,
// under a lock of its own. Left to first use, the network thread registers
// the access manager's types and each worker the request's, and each of them
// then reads the names the others wrote, ordered only by that lock, which
// ThreadSanitizer cannot see (Debian's Qt is not built with it). Registered
// here, before the pool, the network thread and the refresh thread exist,
// those threads only read the registry's entries, which their own start
// orders after this call.
#pragma once

// Call on the UI thread once the application object exists, before any
// thread of the program's own starts.
void EnregistreTypesReseau();
