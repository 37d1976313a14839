// Cutting a text at a separator, piece by piece or into a whole list.
#pragma once
#include <QString>
#include <QStringList>

// The part of Text before the first occurrence of Separator, or the whole text
// when the separator does not occur (an empty separator never occurs). When
// EffaceChaineExtraite is true, that part and the separator are also removed
// from Text.
QString GetNextStr(QString& Text, const QString& Separator, bool EffaceChaineExtraite);

// Helpers for string lists.
class TStringListhelper {
public:
    // Clears List, then cuts Text with GetNextStr (removing each piece) until
    // nothing is left and adds the pieces in order. Returns the number of
    // pieces. A trailing separator gives no empty last piece; an empty text
    // gives an empty list.
    static int StringAsListe(QStringList& List, const QString& Text, const QString& Separator);
};
