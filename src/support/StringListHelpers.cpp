#include "StringListHelpers.h"

QString GetNextStr(QString& Text, const QString& Separator, bool EffaceChaineExtraite)
{
    // indexOf of an empty needle would answer 0: treat it as "not found" so
    // that a caller looping until the text is empty always progresses.
    const qsizetype pos = Separator.isEmpty() ? -1 : Text.indexOf(Separator);
    if (pos < 0) {
        QString piece = Text;
        if (EffaceChaineExtraite)
            Text.clear();
        return piece;
    }
    QString piece = Text.left(pos);
    if (EffaceChaineExtraite)
        Text.remove(0, pos + Separator.size());
    return piece;
}

int TStringListhelper::StringAsListe(QStringList& List, const QString& Text, const QString& Separator)
{
    List.clear();
    QString rest = Text;
    while (!rest.isEmpty())
        List.append(GetNextStr(rest, Separator, true));
    return int(List.size());
}
