/*
 * Builds the single-choice editor: a combo whose items each carry, as data, their position in the
 * field's choice list, beside an extra edit that starts hidden. load fills the combo and selects
 * an item without firing the change handler. A pick by the operator goes through ComboBox1Change,
 * which stores the element's id and shows or hides the extra edit. ValideValue repeats that from
 * the current item and also checks the extra text. ElementChoisi is the one path from a combo item
 * back to its element, shared by all three.
 */
#include "TFrameChampsChoix.h"

#include "MoletteAuFocus.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>

TFrameChampsChoix::TFrameChampsChoix(QWidget* AOwner) : TFrameChampsBase(AOwner)
{
    ComboBox1 = new TMoletteAuFocus<QComboBox>(Layout1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With this policy the combo sizes to six characters rather than to its longest label, so a
    // long label does not widen the row.
    ComboBox1->setMinimumContentsLength(6);
    EditExtra = new QLineEdit(Layout1);
    EditExtra->setObjectName(QStringLiteral("EditExtra"));
    EditExtra->setFixedWidth(100);
    EditExtra->hide();
    AjouteControle(ComboBox1, 1);
    LayoutControle()->addSpacing(10);
    AjouteControle(EditExtra, 0, false);
    // The combo keeps 5 above and below within the editor's place.
    LayoutControle()->setContentsMargins(0, 15, 0, 15);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    // FExtra follows each keystroke in the extra edit, not only validation.
    connect(EditExtra, &QLineEdit::textChanged, this, [this](const QString& t) { FExtra = t; });
}

void TFrameChampsChoix::load(TChampsSaisie* P, const QString& ANomParametre, const QString& ANomAffiche,
                             const QString& AValue, const QString& ACategorie, const QString& ATypeParam,
                             const QString& ADefaut, const QString& AComment, bool ABase64, bool AVisible,
                             bool EditVisibilite, float& RequiredHeight)
{
    TFrameChampsBase::load(P, ANomParametre, ANomAffiche, AValue, ACategorie, ATypeParam, ADefaut, AComment, ABase64,
                           AVisible, EditVisibilite, RequiredHeight);
    // Held to the end of load, so clearing, refilling and selecting never run ComboBox1Change and
    // no id is stored as if the operator had picked it.
    const QSignalBlocker bloque(ComboBox1);
    ComboBox1->clear();
    if (P) {
        int i = 0;
        for (const auto& e : P->ListeElementsChoix())
            ComboBox1->addItem(e->libelle, i++);
    }
    ComboBox1->setToolTip(AComment);
    EditExtra->setAccessibleName(QStringLiteral("Précision : %1").arg(LibelleAffiche()));
    int index = -1;
    // FindId gives the element's position, which is also its combo index since items were added in
    // list order; on failure -1 selects nothing.
    if (P && !AValue.isEmpty() && !P->ListeElementsChoix().FindId(AValue, index))
        index = -1;
    ComboBox1->setCurrentIndex(index);
    // An element that asks for an extra text shows its edit, so that the
    // operator can give the text that validation asks for.
    const auto* e = ElementChoisi();
    EditExtra->setVisible(e && e->extra);
}

const Tsqlite_elementschoix* TFrameChampsChoix::ElementChoisi() const
{
    if (!FChamp || ComboBox1->currentIndex() < 0)
        return nullptr;
    const int i = ComboBox1->currentData().toInt();
    const auto& liste = FChamp->ListeElementsChoix();
    // Data outside the list yields null rather than an element.
    if (i < 0 || i >= liste.Count())
        return nullptr;
    return &liste.Items(i);
}

void TFrameChampsChoix::ComboBox1Change()
{
    const auto* e = ElementChoisi();
    // No selection, such as index -1 after clear, leaves the value as it was.
    if (!e)
        return;
    SetValue(e->idelementschoix);
    EditExtra->setVisible(e->extra);
}

bool TFrameChampsChoix::ValideValue()
{
    const auto* e = ElementChoisi();
    if (!e)
        return !Obligatoire();
    // Stored again here because a selection made during load never reached ComboBox1Change.
    SetValue(e->idelementschoix);
    if (e->extra) {
        FExtra = EditExtra->text();
        return !FExtra.isEmpty();
    }
    return true;
}
