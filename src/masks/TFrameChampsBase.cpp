/*
 * Builds the editor frame as one horizontal row: a hidden visibility marker, the label, the
 * control area (which takes the spare width), a 10-pixel gap and the unit. load stores the field's
 * data and copies the label text into the visible label and into each hidden accessible label.
 * Subclasses add their controls with AjouteControle, so those controls are named when load runs.
 * SetValue is the only place that fires OnChange.
 */
#include "TFrameChampsBase.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

TFrameChampsBase::TFrameChampsBase(QWidget* AOwner) : QWidget(AOwner)
{
    auto* racine = new QHBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    // No margins or spacing, so the parts touch; the only gap is the explicit 10 before the unit.
    racine->setSpacing(0);

    RectangleVisibilite = new QWidget(this);
    RectangleVisibilite->setObjectName(QStringLiteral("RectangleVisibilite"));
    auto* lv = new QHBoxLayout(RectangleVisibilite);
    lv->setContentsMargins(0, 0, 0, 0);
    cbVisible = new QCheckBox(RectangleVisibilite);
    cbVisible->setObjectName(QStringLiteral("cbVisible"));
    cbVisible->setAccessibleName(QStringLiteral("Visible"));
    lv->addWidget(cbVisible);
    // Fires for every toggle the user makes; load sets the box under a signal blocker, so filling
    // it fires nothing.
    connect(cbVisible, &QCheckBox::toggled, this, [this] {
        if (FOnVisibiliteChange)
            FOnVisibiliteChange(this);
    });
    racine->addWidget(RectangleVisibilite);
    // Stays hidden until load receives EditVisibilite true.
    RectangleVisibilite->hide();

    LayoutGauche = new QWidget(this);
    LayoutGauche->setObjectName(QStringLiteral("LayoutGauche"));
    auto* lg = new QHBoxLayout(LayoutGauche);
    lg->setContentsMargins(0, 0, 0, 0);
    xTextNomParametre = new QLabel(LayoutGauche);
    xTextNomParametre->setObjectName(QStringLiteral("xTextNomParametre"));
    // Plain text, so a field name is never read as markup.
    xTextNomParametre->setTextFormat(Qt::PlainText);
    xTextNomParametre->setAlignment(Qt::AlignCenter);
    xTextNomParametre->setWordWrap(true);
    {
        QFont f = xTextNomParametre->font();
        f.setPixelSize(16);
        xTextNomParametre->setFont(f);
        QPalette p = xTextNomParametre->palette();
        // A light blue that reads on the screen's dark rows.
        p.setColor(QPalette::WindowText, CouleurLibelle);
        xTextNomParametre->setPalette(p);
        // Inside a list the label takes its background from the list (Base)
        // and so its text colour from Text.
        xTextNomParametre->setForegroundRole(QPalette::WindowText);
    }
    lg->addWidget(xTextNomParametre);
    racine->addWidget(LayoutGauche);

    Layout1 = new QWidget(this);
    Layout1->setObjectName(QStringLiteral("Layout1"));
    FLayoutControle = new QHBoxLayout(Layout1);
    // 10 pixels above and below the control, none at the sides.
    FLayoutControle->setContentsMargins(0, 10, 0, 10);
    FLayoutControle->setSpacing(0);
    // Stretch 1 gives Layout1 all the width the label and unit leave.
    racine->addWidget(Layout1, 1);

    racine->addSpacing(10);
    xtextCommentaire = new QLabel(this);
    xtextCommentaire->setObjectName(QStringLiteral("xtextCommentaire"));
    xtextCommentaire->setTextFormat(Qt::PlainText);
    xtextCommentaire->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    {
        QPalette p = xtextCommentaire->palette();
        p.setColor(QPalette::WindowText, CouleurUnite);
        xtextCommentaire->setPalette(p);
        xtextCommentaire->setForegroundRole(QPalette::WindowText);
    }
    racine->addWidget(xtextCommentaire);
}

void TFrameChampsBase::load(TChampsSaisie* P, const QString& ANomParametre, const QString& ANomAffiche,
                            const QString& AValue, const QString& ACategorie, const QString& ATypeParam,
                            const QString& ADefaut, const QString& AComment, bool ABase64, bool AVisible,
                            bool EditVisibilite, float& RequiredHeight)
{
    FChamp = P;
    FNomParametre = ANomParametre;
    FValue = AValue;
    FTypeParam = ATypeParam;
    FDefaut = ADefaut;
    FCategorie = ACategorie;
    FCommentaire = AComment;
    FBase64 = ABase64;
    FLibelleAffiche = ANomAffiche;
    // For example "Date_de_naissance" is shown as "Date de naissance".
    FLibelleAffiche.replace(QLatin1Char('_'), QLatin1Char(' '));
    // A label with a buddy reads "&" as the mark of a shortcut letter and
    // hides it: doubled, it shows (and is read) as typed.
    QString texte = FLibelleAffiche;
    texte.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The doubling is used only when a buddy exists: with a buddy, "A&B" is set as "A&&B" and
    // shows as "A&B"; without one, the text is set as it is.
    xTextNomParametre->setText(xTextNomParametre->buddy() ? texte : FLibelleAffiche);
    for (const TControleNomme& c : std::as_const(FControlesNommes)) {
        c.Controle->setAccessibleName(FLibelleAffiche);
        // Hidden labels always have their control as buddy, so they always take the doubled text.
        c.Libelle->setText(texte);
    }
    // Without a field the unit label is emptied.
    xtextCommentaire->setText(P ? P->unite : QString());
    RequiredHeight = 0;
    {
        const QSignalBlocker bloque(cbVisible);
        cbVisible->setChecked(AVisible);
    }
    RectangleVisibilite->setVisible(EditVisibilite);
}

void TFrameChampsBase::SetValue(const QString& AValue)
{
    // An equal value is a no-op, so OnChange handlers see only real changes, and an editor may
    // call SetValue on every validation.
    if (AValue == FValue)
        return;
    FValue = AValue;
    if (FOnChange)
        FOnChange(this);
}

void TFrameChampsBase::AjouteControle(QWidget* AControle, int AStretch, bool ABuddy)
{
    FLayoutControle->addWidget(AControle, AStretch);
    if (ABuddy) {
        // setBuddy replaces any earlier buddy, so the last control added with ABuddy is the one
        // the label points to.
        xTextNomParametre->setBuddy(AControle);
        NommeParLeLibelle(AControle);
    }
}

void TFrameChampsBase::NommeParLeLibelle(QWidget* AControle)
{
    // A control is named at most once, so repeated calls add no duplicate hidden labels.
    for (const TControleNomme& c : std::as_const(FControlesNommes))
        if (c.Controle == AControle)
            return;
    // Parented beside the control, where accessibility looks for the labelled-by relation. Its
    // text is set only by load, so a control named after load keeps an empty hidden label until
    // the next load.
    auto* libelle = new QLabel(AControle->parentWidget());
    libelle->setObjectName(QStringLiteral("LibelleAccessible"));
    libelle->setTextFormat(Qt::PlainText);
    libelle->hide();
    libelle->setBuddy(AControle);
    FControlesNommes.append({AControle, libelle});
    // The label as it stands now; before load this is empty, and load then overwrites it.
    AControle->setAccessibleName(FLibelleAffiche);
}
