/*
 * Text field editor: the edit's text is the value, loaded as given and stored back on commit and
 * on validation.
 */
#include "TFrameChampsString.h"

#include "TEditOnBoard.h"

TFrameChampsString::TFrameChampsString(QWidget* AOwner) : TFrameChampsBase(AOwner)
{
    Edit1 = new TEditOnBoard(Layout1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    AjouteControle(Edit1);
    // The edit's change event: the text was committed (Return or focus left).
    connect(Edit1, &QLineEdit::editingFinished, this, [this] {
        // Committing text that equals the value does not call SetValue.
        if (Edit1->text() != FValue)
            SetValue(Edit1->text());
    });
}

void TFrameChampsString::load(TChampsSaisie* P, const QString& ANomParametre, const QString& ANomAffiche,
                              const QString& AValue, const QString& ACategorie, const QString& ATypeParam,
                              const QString& ADefaut, const QString& AComment, bool ABase64, bool AVisible,
                              bool EditVisibilite, float& RequiredHeight)
{
    TFrameChampsBase::load(P, ANomParametre, ANomAffiche, AValue, ACategorie, ATypeParam, ADefaut, AComment, ABase64,
                           AVisible, EditVisibilite, RequiredHeight);
    // The value as passed in is shown, with no parsing.
    Edit1->setText(AValue);
    Edit1->setToolTip(AComment);
    // ABase64 only hides the typed characters; the text shown and stored is the same.
    Edit1->setEchoMode(ABase64 ? QLineEdit::Password : QLineEdit::Normal);
}

bool TFrameChampsString::ValideValue()
{
    // Stored even when refused, so the value always matches the edit.
    SetValue(Edit1->text());
    return !(Obligatoire() && Edit1->text().isEmpty());
}
