#include "TFrameChampsFloat.h"

#include "FormatSettingsCommon.h"
#include "TEditOnBoard.h"

TFrameChampsFloat::TFrameChampsFloat(QWidget* AOwner) : TFrameChampsBase(AOwner)
{
    Edit1 = new TEditOnBoard(Layout1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    AjouteControle(Edit1);
    connect(Edit1, &QLineEdit::editingFinished, this, [this] { ValideValue(); });
}

void TFrameChampsFloat::load(TChampsSaisie* P, const QString& ANomParametre, const QString& ANomAffiche,
                             const QString& AValue, const QString& ACategorie, const QString& ATypeParam,
                             const QString& ADefaut, const QString& AComment, bool ABase64, bool AVisible,
                             bool EditVisibilite, float& RequiredHeight)
{
    TFrameChampsBase::load(P, ANomParametre, ANomAffiche, AValue, ACategorie, ATypeParam, ADefaut, AComment, ABase64,
                           AVisible, EditVisibilite, RequiredHeight);
    Edit1->setText(EcritDecimal(LitDecimal(StringToDoubleString(FValue)).value_or(0.0)));
    Edit1->setToolTip(AComment);
}

bool TFrameChampsFloat::ValideValue()
{
    bool reponse = true;
    const QString texte = Edit1->text();
    if (!texte.isEmpty()) {
        if (const auto v = LitDecimal(StringToDoubleString(texte)))
            SetValue(EcritDecimal(*v));
        else {
            SetValue(QString());
            reponse = false;
        }
    } else
        SetValue(QString());
    if (FValue.isEmpty() && Obligatoire())
        reponse = false;
    return reponse;
}
