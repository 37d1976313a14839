// Another program holding the cache file's write lock, as the screen meets
// it on the UI thread: how to tell such a failure from others, and what the
// operator is told when an act of theirs could not be stored then.
#pragma once
#include "EDatabaseError.h"

#include <QString>

#include <exception>

// Whether AErreur is the cache's write lock held by another connection.
inline bool CacheOccupe(const std::exception& AErreur)
{
    const auto* Base = dynamic_cast<const EDatabaseError*>(&AErreur);
    return Base && (Base->Message().contains(QLatin1String("database is locked"), Qt::CaseInsensitive) ||
                    Base->Message().contains(QLatin1String("database is busy"), Qt::CaseInsensitive));
}

inline const QString KCacheOccupe = QStringLiteral("Le cache local est occupé par un autre programme : rien n'a été "
                                                   "changé. Réessayez dans un instant.");
