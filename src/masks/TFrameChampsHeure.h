// Editor of a time-of-day field ("h", "t"). The value is "hh<sep>nn" with the
// locale's time separator; a mandatory field needs a time after midnight.
#pragma once

#include "TFrameChampsBase.h"

class QTimeEdit;

class TFrameChampsHeure : public TFrameChampsBase {
    Q_OBJECT
public:
    explicit TFrameChampsHeure(QWidget* AOwner = nullptr);

    // Shows the stored time (midnight when there is none). A stored time that
    // the locale cannot read raises EConvertError.
    void load(TChampsSaisie* P, const QString& ANomParametre, const QString& ANomAffiche, const QString& AValue,
              const QString& ACategorie, const QString& ATypeParam, const QString& ADefaut, const QString& AComment,
              bool ABase64, bool AVisible, bool EditVisibilite, float& RequiredHeight) override;
    bool ValideValue() override;

    QTimeEdit* TimeEdit1 = nullptr;
};
