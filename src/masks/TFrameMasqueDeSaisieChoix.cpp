// The entry screen's multiple-choice picker: one row per element of the
// field's choice list (label, id, ticked state); validating it rebuilds the
// editor's chips and sets its value to the ticked ids joined by ",".
#include "TFrameMasqueDeSaisie.h"

#include "MasqueBarreTitre.h"
#include "MasqueImages.h"
#include "NomsAccessibles.h"
#include "TDelegueLigneDetail.h"
#include "TFrameChampsChoixMultiple.h"
#include "TListEditor.h"
#include "UiGuard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

void TFrameMasqueDeSaisie::ConstruitChoix()
{
    TabChoixMultiples = new QWidget();
    TabChoixMultiples->setObjectName(QStringLiteral("TabChoixMultiples"));
    TabControl1->addTab(TabChoixMultiples, QStringLiteral("TabChoixMultiples"));
    TabControl1->tabBar()->setAccessibleTabName(TabControl1->indexOf(TabChoixMultiples),
                                                QStringLiteral("Choix multiples"));
    auto* l = new QVBoxLayout(TabChoixMultiples);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    // The same bar as the fields' tab, with its own buttons and text.
    Layout16 = MasqueBarreTitre::Barre(TabChoixMultiples, QStringLiteral("Layout16"));
    btAnnulerSelection = MasqueBarreTitre::Bouton(Layout16, QStringLiteral("btAnnulerSelection"),
                                                  MasqueImages::FlecheGauche(), QStringLiteral("Retour"));
    btValiderSelection = MasqueBarreTitre::Bouton(Layout16, QStringLiteral("btValiderSelection"),
                                                  MasqueImages::Lecture(), QStringLiteral("Valider"));
    TextSelection = MasqueBarreTitre::Texte(Layout16, QStringLiteral("TextSelection"));
    TextSelection->setText(QStringLiteral("MASQUE"));
    auto* lb = static_cast<QHBoxLayout*>(Layout16->layout());   // the bar's own row
    lb->addWidget(btAnnulerSelection);
    lb->addWidget(TextSelection, 1);
    lb->addWidget(btValiderSelection);
    l->addWidget(Layout16);
    connect(btValiderSelection, &QToolButton::clicked, this, [this] {
        GuardUi(QStringLiteral("btValiderSelectionClick"), [this] { btValiderSelectionClick(); }, this);
    });
    connect(btAnnulerSelection, &QToolButton::clicked, this, [this] {
        GuardUi(QStringLiteral("btAnnulerSelectionClick"), [this] { btAnnulerSelectionClick(); }, this);
    });

    // The list, 341 wide and centred, with its own search box above it.
    auto* centre = new QWidget(TabChoixMultiples);
    auto* lh = new QHBoxLayout(centre);
    lh->setContentsMargins(0, 0, 0, 0);
    auto* colonne = new QWidget(centre);
    colonne->setFixedWidth(341);
    auto* lv = new QVBoxLayout(colonne);
    lv->setContentsMargins(0, 6, 0, 6);
    lvChoixRecherche = new QLineEdit(colonne);
    lvChoixRecherche->setObjectName(QStringLiteral("lvChoixRecherche"));
    lvChoixRecherche->setPlaceholderText(QStringLiteral("Rechercher"));
    lvChoixRecherche->setAccessibleName(QStringLiteral("Rechercher un élément"));
    lvChoixRecherche->setClearButtonEnabled(true);
    NommeBoutonEffacer(lvChoixRecherche);
    lvChoix = new QListWidget(colonne);
    lvChoix->setObjectName(QStringLiteral("lvChoix"));
    lvChoix->setFixedWidth(341);
    lvChoix->setSelectionMode(QAbstractItemView::NoSelection);
    lvChoix->setItemDelegate(new TDelegueLigneDetail(RoleDetail, lvChoix));
    lvChoix->setAccessibleName(QStringLiteral("Éléments"));
    lv->addWidget(lvChoixRecherche);
    lv->addWidget(lvChoix, 1);
    lh->addStretch(1);
    lh->addWidget(colonne);
    lh->addStretch(1);
    l->addWidget(centre, 1);
    connect(lvChoix, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        GuardUi(QStringLiteral("lvChoixItemClick"), [this, item] { lvChoixItemClick(item); }, this);
    });
    connect(lvChoixRecherche, &QLineEdit::textChanged, this, [this](const QString& t) { lvChoixFiltre(t); });

    // The two check-box pictures, never shown themselves.
    ImageChecked = new QLabel(TabChoixMultiples);
    ImageChecked->setObjectName(QStringLiteral("ImageChecked"));
    ImageChecked->setTextFormat(Qt::PlainText);
    ImageChecked->setFixedSize(32, 32);
    ImageChecked->setPixmap(MasqueImages::Case(true));
    ImageUnchecked = new QLabel(TabChoixMultiples);
    ImageUnchecked->setObjectName(QStringLiteral("ImageUnchecked"));
    ImageUnchecked->setTextFormat(Qt::PlainText);
    ImageUnchecked->setFixedSize(32, 32);
    ImageUnchecked->setPixmap(MasqueImages::Case(false));
}

void TFrameMasqueDeSaisie::OnSelection(QObject* Sender)
{
    auto* frame = qobject_cast<TFrameChampsChoixMultiple*>(Sender);
    if (!frame || !frame->Champ())
        return;
    FFrameChoix = frame;
    RemplitChoix();
    TabControl1->setCurrentWidget(TabChoixMultiples);
}

void TFrameMasqueDeSaisie::RemplitChoix()
{
    lvChoix->clear();
    lvChoixRecherche->clear();
    if (!FFrameChoix)
        return;
    int i = 0;
    for (const auto& e : FFrameChoix->Champ()->ListeElementsChoix()) {
        const bool coche = EstDansListEditor(*FFrameChoix->ListEditor, *e);
        auto* item = new QListWidgetItem(lvChoix);
        item->setData(RoleTag, i++);
        item->setData(RoleCoche, coche);
        item->setData(Qt::DisplayRole, e->libelle);
        item->setData(RoleDetail, e->idelementschoix);
        item->setData(Qt::DecorationRole, (coche ? ImageChecked : ImageUnchecked)->pixmap());
        item->setData(Qt::AccessibleTextRole, e->libelle);
        TDelegueLigneDetail::MarqueCoche(item, coche);
    }
}

void TFrameMasqueDeSaisie::lvChoixItemClick(QListWidgetItem* AItem)
{
    if (!AItem)
        return;
    const bool coche = !AItem->data(RoleCoche).toBool();
    AItem->setData(RoleCoche, coche);
    AItem->setData(Qt::DecorationRole, (coche ? ImageChecked : ImageUnchecked)->pixmap());
    TDelegueLigneDetail::MarqueCoche(AItem, coche);
    bool un = false;
    for (int r = 0; r < lvChoix->count() && !un; ++r)
        un = lvChoix->item(r)->data(RoleCoche).toBool();
    btValiderSelection->setEnabled(un);
}

void TFrameMasqueDeSaisie::lvChoixFiltre(const QString& ATexte)
{
    for (int r = 0; r < lvChoix->count(); ++r) {
        QListWidgetItem* item = lvChoix->item(r);
        item->setHidden(!ATexte.isEmpty() && !item->text().contains(ATexte, Qt::CaseInsensitive));
    }
}

void TFrameMasqueDeSaisie::btValiderSelectionClick()
{
    if (FFrameChoix) {
        TListEditor* liste = FFrameChoix->ListEditor;
        liste->Clear();
        QStringList ids;
        for (int r = 0; r < lvChoix->count(); ++r) {
            const QListWidgetItem* item = lvChoix->item(r);
            if (!item->data(RoleCoche).toBool())
                continue;
            const QString id = item->data(RoleDetail).toString();
            liste->AddItem(id, r);
            ids << id;
        }
        FFrameChoix->SetValue(ids.join(QLatin1Char(',')));
    }
    TabControl1->setCurrentWidget(TabListe);
}

void TFrameMasqueDeSaisie::btAnnulerSelectionClick()
{
    TabControl1->setCurrentWidget(TabListe);
}
