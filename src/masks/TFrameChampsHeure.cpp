/*
 * Time-of-day editor: a time edit showing hours and minutes with the locale's separator. Every
 * time change runs ValideValue, which writes the value. load shows the stored time with signals
 * blocked, so loading writes nothing.
 */
#include "TFrameChampsHeure.h"

#include "Exception.h"
#include "FormatSettingsCommon.h"
#include "MoletteAuFocus.h"

#include <QHBoxLayout>
#include <QTimeEdit>

TFrameChampsHeure::TFrameChampsHeure(QWidget* AOwner) : TFrameChampsBase(AOwner)
{
    TimeEdit1 = new TMoletteAuFocus<QTimeEdit>(Layout1);
    TimeEdit1->setObjectName(QStringLiteral("TimeEdit1"));
    TimeEdit1->setMinimumWidth(90);
    AjouteControle(TimeEdit1, 0);
    // The stretch keeps the time edit at its own width on the left.
    LayoutControle()->addStretch(1);
    connect(TimeEdit1, &QTimeEdit::timeChanged, this, [this] { ValideValue(); });
}

void TFrameChampsHeure::load(TChampsSaisie* P, const QString& ANomParametre, const QString& ANomAffiche,
                             const QString& AValue, const QString& ACategorie, const QString& ATypeParam,
                             const QString& ADefaut, const QString& AComment, bool ABase64, bool AVisible,
                             bool EditVisibilite, float& RequiredHeight)
{
    TFrameChampsBase::load(P, ANomParametre, ANomAffiche, AValue, ACategorie, ATypeParam, ADefaut, AComment, ABase64,
                           AVisible, EditVisibilite, RequiredHeight);
    QTime t(0, 0);
    // An empty value is not parsed and shows 00:00.
    if (!FValue.isEmpty()) {
        const auto lu = LitHeure(FValue);
        // The error leaves load and goes to its caller.
        if (!lu)
            throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(FValue));
        t = *lu;
    }
    // Set on each load, so the format uses the separator current at that time.
    TimeEdit1->setDisplayFormat(QStringLiteral("HH%1mm").arg(SeparateurHeure()));
    {
        // Showing the stored time is not an operator's change.
        const QSignalBlocker bloque(TimeEdit1);
        TimeEdit1->setTime(t);
    }
    TimeEdit1->setToolTip(AComment);
}

bool TFrameChampsHeure::ValideValue()
{
    const QTime t = TimeEdit1->time();
    // Midnight is stored as a time too; only the mandatory test treats it as missing.
    SetValue(EcritHeure(t));
    if (Obligatoire())
        return t > QTime(0, 0);
    return true;
}
