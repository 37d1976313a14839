// Where the running executable lives: the local cache, the tile caches and the
// log files are kept beside it.
#pragma once
#include <QString>

// Full path of the running executable (from /proc/self/exe, so it works before
// any application object exists). When the executable's folder has a name
// that a text cannot hold byte for byte (a byte that is not UTF-8), the folder
// part is a path that reaches the same folder through a descriptor held open
// for the process's life, so that every file put beside the executable lands
// in that folder and not in a look-alike one.
QString ExecutableFileName();

// The executable's directory with its trailing separator, so a file name can be
// appended directly.
QString DataPath();

// DataPath's rule on a given executable path: its directory with a trailing "/".
QString DataPathOf(const QString& AExecutableFileName);

// APath as a person should read it: a path through the held descriptor shows
// the folder's own name (its odd bytes as replacement characters). Other
// paths come back unchanged.
QString DisplayPath(const QString& APath);
