// What a field editor may ask of the entry screen it lives in (display
// options), and the one registered screen that the editors ask.
#pragma once

#include <QList>
#include <QPixmap>
#include <QString>

// How combo boxes drop down: their own list (the default) or the platform's.
enum class TDropDownKind { Custom, Native };

// A named list of pictures; an entry screen may serve some by name.
using TImageListeMasque = QList<QPixmap>;

class IMasqueDeSaisie {
public:
    virtual ~IMasqueDeSaisie() = default;
    // The picture list named NomListe, or null when none is served.
    virtual const TImageListeMasque* GetImageList(const QString& NomListe) = 0;
    virtual TDropDownKind GetDropDownKind() = 0;
    // True when yes/no fields are to be shown as switches.
    virtual bool GetBoolIsSwitch() = 0;
};

// The entry screen created last, or null; it is not owned. The UI thread
// alone reads and writes it.
extern IMasqueDeSaisie* Interface_parametres;
