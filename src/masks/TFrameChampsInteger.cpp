/*
 * Integer field editor: an edit hinted for digits whose committed text is parsed as a base-10 int,
 * stored in canonical form and checked against the field's min and max.
 */
#include "TFrameChampsInteger.h"

#include "TEditOnBoard.h"

#include <optional>

namespace {
std::optional<int> LitEntier(const QString& S)
{
    bool ok = false;
    // Surrounding spaces are ignored; toInt fails on any other text and on values beyond int, so "
    // 42 " gives 42 and "2.5" gives none.
    const int n = S.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return n;
}
} // namespace

TFrameChampsInteger::TFrameChampsInteger(QWidget* AOwner) : TFrameChampsBase(AOwner)
{
    Edit1 = new TEditOnBoard(Layout1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setInputMethodHints(Qt::ImhDigitsOnly);
    AjouteControle(Edit1);
    connect(Edit1, &QLineEdit::editingFinished, this, [this] { ValideValue(); });
}

void TFrameChampsInteger::load(TChampsSaisie* P, const QString& ANomParametre, const QString& ANomAffiche,
                               const QString& AValue, const QString& ACategorie, const QString& ATypeParam,
                               const QString& ADefaut, const QString& AComment, bool ABase64, bool AVisible,
                               bool EditVisibilite, float& RequiredHeight)
{
    TFrameChampsBase::load(P, ANomParametre, ANomAffiche, AValue, ACategorie, ATypeParam, ADefaut, AComment, ABase64,
                           AVisible, EditVisibilite, RequiredHeight);
    const auto n = LitEntier(FValue);
    // Writing back through QString::number turns "007" into "7"; an unreadable stored text shows
    // empty.
    Edit1->setText(n ? QString::number(*n) : QString());
    Edit1->setToolTip(AComment);
}

bool TFrameChampsInteger::ValideValue()
{
    bool reponse = true;
    const QString texte = Edit1->text();
    const auto n = LitEntier(texte);
    if (n)
        SetValue(QString::number(*n));
    else {
        // No value is made up: an empty edit sends nothing (refused when
        // mandatory), and a text that is not a whole number ("2.5", "1O")
        // is refused rather than sent as 0.
        SetValue(QString());
        if (!texte.trimmed().isEmpty() || Obligatoire())
            reponse = false;
    }
    // Example: with min 5 and max 10, the text "12" stores "12" but is refused.
    const int v = n.value_or(0);
    if (FChamp) {
        if (v < FChamp->min)
            reponse = false;
        if (FChamp->max > 0 && v > FChamp->max)
            reponse = false;
    }
    return reponse;
}
