// Editor of an integer field ("i"), bounded by the field's min (always) and
// max (when above 0).
#pragma once

#include "TFrameChampsBase.h"

class TEditOnBoard;

class TFrameChampsInteger : public TFrameChampsBase {
    Q_OBJECT
public:
    explicit TFrameChampsInteger(QWidget* AOwner = nullptr);

    // Shows the stored value as a decimal integer; empty when it is none.
    void load(TChampsSaisie* P, const QString& ANomParametre, const QString& ANomAffiche, const QString& AValue,
              const QString& ACategorie, const QString& ATypeParam, const QString& ADefaut, const QString& AComment,
              bool ABase64, bool AVisible, bool EditVisibilite, float& RequiredHeight) override;
    // Stores the edit's integer (the empty value for an empty edit, refused
    // when mandatory; any other text is refused and stores the empty value),
    // then refuses a value below min, or above max when max > 0 (an empty
    // edit counting as 0).
    bool ValideValue() override;

    TEditOnBoard* Edit1 = nullptr;
};
