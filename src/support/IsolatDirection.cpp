#include "IsolatDirection.h"

QString IsoleDirection(QStringView ATexte)
{
    QString resultat;
    resultat.reserve(ATexte.size() + 2);
    resultat += QChar(0x2068);
    int ouverts = 0;
    for (const QChar c : ATexte) {
        const char16_t u = c.unicode();
        if (u >= 0x2066 && u <= 0x2068) {
            ++ouverts;
        } else if (u == 0x2069) {
            if (ouverts == 0)
                continue;  // would close the wrapping isolate
            --ouverts;
        }
        resultat += c;
    }
    for (; ouverts > 0; --ouverts)
        resultat += QChar(0x2069);
    resultat += QChar(0x2069);
    return resultat;
}

QString IsoleSiBesoin(QStringView ATexte)
{
    for (const QChar c : ATexte) {
        const char16_t u = c.unicode();
        const QChar::Direction d = c.direction();
        if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F ||
            u == 0x061C || d == QChar::DirR || d == QChar::DirAL)
            return IsoleDirection(ATexte);
    }
    return ATexte.toString();
}
