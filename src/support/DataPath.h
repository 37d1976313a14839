// Where the running executable lives: the local cache, the tile caches and the
// log files are kept beside it.
#pragma once
#include <QString>

// Full path of the running executable (from /proc/self/exe, so it works before
// any application object exists).
QString ExecutableFileName();

// The executable's directory with its trailing separator, so a file name can be
// appended directly.
QString DataPath();

// DataPath's rule on a given executable path: its directory with a trailing "/".
QString DataPathOf(const QString& AExecutableFileName);
