/*
 * Decimal field editor: load shows the stored number through the same parse-and-write round trip
 * that ValideValue uses when editing finishes, so the edit and the value share one format.
 */
#include "TFrameChampsFloat.h"

#include "FormatSettingsCommon.h"
#include "TEditOnBoard.h"

TFrameChampsFloat::TFrameChampsFloat(QWidget* AOwner) : TFrameChampsBase(AOwner)
{
    Edit1 = new TEditOnBoard(Layout1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    AjouteControle(Edit1);
    // Each commit validates at once so the value follows the text; the result is dropped here and
    // the entry screen asks again on validation.
    connect(Edit1, &QLineEdit::editingFinished, this, [this] { ValideValue(); });
}

void TFrameChampsFloat::load(TChampsSaisie* P, const QString& ANomParametre, const QString& ANomAffiche,
                             const QString& AValue, const QString& ACategorie, const QString& ATypeParam,
                             const QString& ADefaut, const QString& AComment, bool ABase64, bool AVisible,
                             bool EditVisibilite, float& RequiredHeight)
{
    TFrameChampsBase::load(P, ANomParametre, ANomAffiche, AValue, ACategorie, ATypeParam, ADefaut, AComment, ABase64,
                           AVisible, EditVisibilite, RequiredHeight);
    // A field without a number starts empty: an untouched mandatory field
    // is then refused, and an untouched optional one sends nothing, never a
    // 0 that the operator did not give.
    const auto v = LitDecimal(StringToDoubleString(FValue));
    Edit1->setText(v ? EcritDecimal(*v) : QString());
    Edit1->setToolTip(AComment);
}

bool TFrameChampsFloat::ValideValue()
{
    bool reponse = true;
    const QString texte = Edit1->text();
    if (!texte.isEmpty()) {
        // The text is normalised before parsing and written back by EcritDecimal, so the stored
        // value is the locale form, not the text as typed.
        if (const auto v = LitDecimal(StringToDoubleString(texte)))
            SetValue(EcritDecimal(*v));
        else {
            // An unreadable text clears the value, so no earlier number is kept.
            SetValue(QString());
            reponse = false;
        }
    } else
        SetValue(QString());
    // Testing FValue makes the mandatory rule catch both an empty edit and an unreadable text.
    if (FValue.isEmpty() && Obligatoire())
        reponse = false;
    return reponse;
}
