/*
 * A yes/no editor built with both a check box and a drawn switch. load picks one from the entry
 * screen's setting and hides the other. Each control's handler acts only while its control is the
 * active one, and passes the state to ControleChange, which stores "1" or "0" through SetValue.
 */
#include "TFrameChampsBoolean.h"

#include "InterfaceMasque.h"

#include <QCheckBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QPainter>

TSwitch::TSwitch(QWidget* AOwner) : QAbstractButton(AOwner)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An 18-pixel track centred vertically with 2 pixels at each side; for height 44 it runs from
    // y 13 to 31, giving r 9 and a 14-pixel knob.
    const QRectF piste = QRectF(rect()).adjusted(2, height() / 2.0 - 9, -2, -(height() / 2.0 - 9));
    const double r = piste.height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? QColor(52, 152, 219) : QColor(170, 170, 170));
    p.drawRoundedRect(piste, r, r);
    const double d = piste.height() - 4;
    // The knob sits 2 pixels inside the right end when checked and inside the left end otherwise.
    const double x = isChecked() ? piste.right() - 2 - d : piste.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, piste.top() + 2, d, d));
    // This dotted outline is the only focus mark, since the switch draws no native frame.
    if (hasFocus()) {
        p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(piste.adjusted(-1, -1, 1, 1), r, r);
    }
}

TFrameChampsBoolean::TFrameChampsBoolean(QWidget* AOwner) : TFrameChampsBase(AOwner)
{
    CheckBox1 = new QCheckBox(Layout1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setFixedWidth(41);
    Switch1 = new TSwitch(Layout1);
    Switch1->setObjectName(QStringLiteral("Switch1"));
    Switch1->setFixedWidth(55);
    // The check box becomes the buddy and is named. The switch is added without a buddy and named
    // on the next line, so both carry the field's name.
    AjouteControle(CheckBox1, 0);
    AjouteControle(Switch1, 0, false);
    NommeParLeLibelle(Switch1);
    // The trailing stretch keeps both controls at the left.
    LayoutControle()->addStretch(1);
    Switch1->hide();
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        if (!FEstSwitch)
            ControleChange(on);
    });
    // clicked fires on activation by mouse or keyboard, not on setChecked, so load's programmatic
    // state never reaches ControleChange.
    connect(Switch1, &TSwitch::clicked, this, [this] {
        if (FEstSwitch)
            ControleChange(Switch1->isChecked());
    });
}

void TFrameChampsBoolean::load(TChampsSaisie* P, const QString& ANomParametre, const QString& ANomAffiche,
                               const QString& AValue, const QString& ACategorie, const QString& ATypeParam,
                               const QString& ADefaut, const QString& AComment, bool ABase64, bool AVisible,
                               bool EditVisibilite, float& RequiredHeight)
{
    TFrameChampsBase::load(P, ANomParametre, ANomAffiche, AValue, ACategorie, ATypeParam, ADefaut, AComment, ABase64,
                           AVisible, EditVisibilite, RequiredHeight);
    // Only exactly "1" is true; empty, "0" and any other text are false.
    FVal = (FValue == QStringLiteral("1"));
    // Without a registered entry screen the check box is used, as with the
    // screen's own default.
    FEstSwitch = Interface_parametres && Interface_parametres->GetBoolIsSwitch();
    FParamHint = AComment;
    {
        const QSignalBlocker b1(CheckBox1);
        const QSignalBlocker b2(Switch1);
        // The inactive control is always left unchecked.
        CheckBox1->setChecked(!FEstSwitch && FVal);
        Switch1->setChecked(FEstSwitch && FVal);
    }
    (FEstSwitch ? static_cast<QWidget*>(Switch1) : CheckBox1)->setToolTip(FParamHint);
    Switch1->setVisible(FEstSwitch);
    CheckBox1->setVisible(!FEstSwitch);
    // The buddy moves to the shown control, replacing the one AjouteControle set, so the label's
    // shortcut and focus point at it.
    xTextNomParametre->setBuddy(FEstSwitch ? static_cast<QWidget*>(Switch1) : CheckBox1);
}

void TFrameChampsBoolean::ControleChange(bool AOn)
{
    FVal = AOn;
    // OnChange fires only on a real change: for example, an untouched value "" becomes "0" when
    // the box is unticked, and that fires.
    SetValue(AOn ? QStringLiteral("1") : QStringLiteral("0"));
}
