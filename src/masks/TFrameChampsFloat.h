// Editor of a decimal field ("f"), written with the locale's decimal
// separator; either separator may be typed.
#pragma once

#include "TFrameChampsBase.h"

class TEditOnBoard;

class TFrameChampsFloat : public TFrameChampsBase {
    Q_OBJECT
public:
    explicit TFrameChampsFloat(QWidget* AOwner = nullptr);

    // Shows the stored number in the locale's form; empty when it is none.
    void load(TChampsSaisie* P, const QString& ANomParametre, const QString& ANomAffiche, const QString& AValue,
              const QString& ACategorie, const QString& ATypeParam, const QString& ADefaut, const QString& AComment,
              bool ABase64, bool AVisible, bool EditVisibilite, float& RequiredHeight) override;
    // A number is stored in the locale's form; any other text stores the
    // empty value and is refused; an empty edit stores the empty value,
    // refused when mandatory.
    bool ValideValue() override;

    TEditOnBoard* Edit1 = nullptr;
};
