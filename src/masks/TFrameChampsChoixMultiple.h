// Editor of a multiple-choice field ("cm"): the chosen elements as chips (by
// id). A click on them fires onsaisie: the entry screen opens its picker,
// then rebuilds the chips and sets the value (the ids joined by ",").
#pragma once

#include "TFrameChampsBase.h"

class TListEditor;
class Tsqlite_elementschoix;

class TFrameChampsChoixMultiple : public TFrameChampsBase {
    Q_OBJECT
public:
    explicit TFrameChampsChoixMultiple(QWidget* AOwner = nullptr);

    // One chip per piece of the stored value (cut at ",") that names an
    // element of the choice list: its id as text, its position as tag.
    void load(TChampsSaisie* P, const QString& ANomParametre, const QString& ANomAffiche, const QString& AValue,
              const QString& ACategorie, const QString& ATypeParam, const QString& ADefaut, const QString& AComment,
              bool ABase64, bool AVisible, bool EditVisibilite, float& RequiredHeight) override;
    // With n chips: refused when min > 0 and n < min, when max > 0 and
    // n > max, and when mandatory with n = 0. The value is not touched.
    bool ValideValue() override;

    const TNotifyEvent& onsaisie() const { return Fonsaisie; }
    void Setonsaisie(TNotifyEvent AEvent) { Fonsaisie = std::move(AEvent); }

    TListEditor* ListEditor = nullptr;

private:
    TNotifyEvent Fonsaisie;
};

// Whether an item of AListEditor has AElement's idelementschoix as its text.
bool EstDansListEditor(const TListEditor& AListEditor, const Tsqlite_elementschoix& AElement);
