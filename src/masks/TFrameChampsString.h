// Editor of a text field ("s"), masked for "s4" (typed characters hidden; the
// value stays clear text).
#pragma once

#include "TFrameChampsBase.h"

class TEditOnBoard;

class TFrameChampsString : public TFrameChampsBase {
    Q_OBJECT
public:
    explicit TFrameChampsString(QWidget* AOwner = nullptr);

    void load(TChampsSaisie* P, const QString& ANomParametre, const QString& ANomAffiche, const QString& AValue,
              const QString& ACategorie, const QString& ATypeParam, const QString& ADefaut, const QString& AComment,
              bool ABase64, bool AVisible, bool EditVisibilite, float& RequiredHeight) override;
    // The edit's text becomes the value; a mandatory field needs a text.
    bool ValideValue() override;

    TEditOnBoard* Edit1 = nullptr;
};
