// Editor of a single-choice field ("c"): a combo box of the field's choice
// elements (by label; the value is the chosen element's id) and, for an
// element flagged extra, an edit for the extra text that it asks for.
#pragma once

#include "TFrameChampsBase.h"

class QComboBox;
class QLineEdit;
class Tsqlite_elementschoix;

class TFrameChampsChoix : public TFrameChampsBase {
    Q_OBJECT
public:
    explicit TFrameChampsChoix(QWidget* AOwner = nullptr);

    // Lists the elements and selects the one whose id is the stored value
    // (none when no element has it). The extra edit shows when that element
    // asks for an extra text; the extra text itself is not restored.
    void load(TChampsSaisie* P, const QString& ANomParametre, const QString& ANomAffiche, const QString& AValue,
              const QString& ACategorie, const QString& ATypeParam, const QString& ADefaut, const QString& AComment,
              bool ABase64, bool AVisible, bool EditVisibilite, float& RequiredHeight) override;
    // Nothing selected: refused when mandatory (value unchanged). Otherwise
    // the element's id is stored; an element flagged extra needs its text.
    bool ValideValue() override;

    QComboBox* ComboBox1 = nullptr;
    QLineEdit* EditExtra = nullptr;

private:
    // The element of the selected combo item, or null.
    const Tsqlite_elementschoix* ElementChoisi() const;
    void ComboBox1Change();
};
