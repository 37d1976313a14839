/*
 * Shows the chosen elements of a multiple-choice field as chips and checks how many there are; it
 * picks nothing itself. A click on the chips calls the onsaisie handler when one is set. load
 * rebuilds the chips from the stored value, and ValideValue only counts them.
 */
#include "TFrameChampsChoixMultiple.h"

#include "TListEditor.h"

TFrameChampsChoixMultiple::TFrameChampsChoixMultiple(QWidget* AOwner) : TFrameChampsBase(AOwner)
{
    ListEditor = new TListEditor(Layout1);
    ListEditor->setObjectName(QStringLiteral("ListEditor"));
    AjouteControle(ListEditor);
    connect(ListEditor, &TListEditor::clicked, this, [this] {
        if (Fonsaisie)
            Fonsaisie(this);
    });
}

void TFrameChampsChoixMultiple::load(TChampsSaisie* P, const QString& ANomParametre, const QString& ANomAffiche,
                                     const QString& AValue, const QString& ACategorie, const QString& ATypeParam,
                                     const QString& ADefaut, const QString& AComment, bool ABase64, bool AVisible,
                                     bool EditVisibilite, float& RequiredHeight)
{
    TFrameChampsBase::load(P, ANomParametre, ANomAffiche, AValue, ACategorie, ATypeParam, ADefaut, AComment, ABase64,
                           AVisible, EditVisibilite, RequiredHeight);
    ListEditor->Clear();
    ListEditor->setToolTip(AComment);
    if (!P)
        return;
    // Example: "a,,b" with only "a" in the list gives one chip; empty pieces are skipped and
    // unknown ids dropped.
    for (const QString& piece : FValue.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        int index = -1;
        if (P->ListeElementsChoix().FindId(piece, index))
            ListEditor->AddItem(P->ListeElementsChoix().Items(index).idelementschoix, index);
    }
}

bool TFrameChampsChoixMultiple::ValideValue()
{
    const int n = ListEditor->Count();
    bool reponse = true;
    if (FChamp) {
        // A bound of 0 or below means no bound; with min 2 and max 3, four chips are refused.
        if (FChamp->min > 0 && n < FChamp->min)
            reponse = false;
        if (FChamp->max > 0 && n > FChamp->max)
            reponse = false;
    }
    if (Obligatoire() && n == 0)
        reponse = false;
    return reponse;
}

bool EstDansListEditor(const TListEditor& AListEditor, const Tsqlite_elementschoix& AElement)
{
    // The chip text is compared with the id because load uses the id as each chip's text.
    for (const auto& item : AListEditor.Items())
        if (item.Text == AElement.idelementschoix)
            return true;
    return false;
}
