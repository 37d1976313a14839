// Editor of a yes/no field ("b"): a check box, or a switch when the entry
// screen asks for switches. The value is "1" or "0" once the operator touched
// the control, and stays as loaded (empty for a new form) until then.
#pragma once

#include "TFrameChampsBase.h"

#include <QAbstractButton>

class QCheckBox;

// A two-state switch (a sliding knob on a track).
class TSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit TSwitch(QWidget* AOwner = nullptr);
    QSize sizeHint() const override { return {55, 28}; }

protected:
    void paintEvent(QPaintEvent* AEvent) override;
};

class TFrameChampsBoolean : public TFrameChampsBase {
    Q_OBJECT
public:
    explicit TFrameChampsBoolean(QWidget* AOwner = nullptr);

    // Shows Value() == "1" on the switch when the registered entry screen asks
    // for switches, else on the check box (also when no screen is registered).
    void load(TChampsSaisie* P, const QString& ANomParametre, const QString& ANomAffiche, const QString& AValue,
              const QString& ACategorie, const QString& ATypeParam, const QString& ADefaut, const QString& AComment,
              bool ABase64, bool AVisible, bool EditVisibilite, float& RequiredHeight) override;
    // Always true; the value stays as the control left it.
    bool ValideValue() override { return true; }

    bool Val() const { return FVal; }
    const QString& ParamHint() const { return FParamHint; }
    // Whether the switch (rather than the check box) is in use.
    bool EstSwitch() const { return FEstSwitch; }

    QCheckBox* CheckBox1 = nullptr;
    TSwitch* Switch1 = nullptr;

private:
    void ControleChange(bool AOn);

    bool FVal = false;
    QString FParamHint;
    bool FEstSwitch = false;
};
