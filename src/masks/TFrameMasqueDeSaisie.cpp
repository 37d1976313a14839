// The entry screen: construction, the editor rows and their widths, search,
// validation and cancel. The multiple-choice picker is in
// TFrameMasqueDeSaisieChoix.cpp.
#include "TFrameMasqueDeSaisie.h"

#include "InfoBulles.h"
#include "Exception.h"
#include "MasqueBarreTitre.h"
#include "MasqueImages.h"
#include "TEditOnBoard.h"
#include "TFrameChampsBoolean.h"
#include "TFrameChampsChoix.h"
#include "TFrameChampsChoixMultiple.h"
#include "TFrameChampsFloat.h"
#include "TFrameChampsHeure.h"
#include "TFrameChampsInteger.h"
#include "TFrameChampsString.h"
#include "TListeChamps.h"
#include "TZandrelLogger.h"
#include "UiGuard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int HauteurLigne = 60;
constexpr int LignesVides = 20;

// Keeps a widget's repaints off for a block, whatever way it is left.
class TBlocMiseAJour {
public:
    explicit TBlocMiseAJour(QWidget* AWidget) : FWidget(AWidget), FAvant(AWidget->updatesEnabled())
    {
        FWidget->setUpdatesEnabled(false);
    }
    ~TBlocMiseAJour() { FWidget->setUpdatesEnabled(FAvant); }
    TBlocMiseAJour(const TBlocMiseAJour&) = delete;
    TBlocMiseAJour& operator=(const TBlocMiseAJour&) = delete;

private:
    QWidget* FWidget;
    bool FAvant;
};
} // namespace

TFrameMasqueDeSaisie::TFrameMasqueDeSaisie(QWidget* AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("FrameMasqueDeSaisie"));
    InstalleInfoBullesBrutes();
    auto* racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    TabControl1 = new QTabWidget(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    // The screen switches its pages itself: Tab goes to the form's controls.
    TabControl1->tabBar()->setFocusPolicy(Qt::NoFocus);
    racine->addWidget(TabControl1);
    ConstruitListe();
    ConstruitChoix();

    try {
        TabControl1->setCurrentWidget(TabListe);
        ImageChecked->hide();
        ImageUnchecked->hide();
        connect(EditRechercheParam, &QLineEdit::textChanged, this, [this] {
            GuardUi(QStringLiteral("EditRechercheParamChangeTracking"), [this] { EditRechercheParamChangeTracking(); },
                    this);
        });
        FListFrames.clear();
        Interface_parametres = this;
        btVisibilite->setVisible(true);
    } catch (const std::exception& E) {
        ZandrelLog()->SendException(QStringLiteral("TFrameChamps"), E);
    }
}

TFrameMasqueDeSaisie::~TFrameMasqueDeSaisie()
{
    // Another screen that registered itself since stays registered.
    if (Interface_parametres == static_cast<IMasqueDeSaisie*>(this))
        Interface_parametres = nullptr;
    FListFrames.clear();
}

void TFrameMasqueDeSaisie::ConstruitListe()
{
    TabListe = new QWidget();
    TabListe->setObjectName(QStringLiteral("TabListe"));
    TabControl1->addTab(TabListe, QStringLiteral("TabListe"));
    // A screen reader reads what the page is, not its internal name.
    TabControl1->tabBar()->setAccessibleTabName(TabControl1->indexOf(TabListe), QStringLiteral("Champs du formulaire"));
    auto* l = new QVBoxLayout(TabListe);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    Layout2 = MasqueBarreTitre::Barre(TabListe, QStringLiteral("Layout2"));
    btAnnulerSaisieMasque = MasqueBarreTitre::Bouton(Layout2, QStringLiteral("btAnnulerSaisieMasque"),
                                                     MasqueImages::FlecheGauche(), QStringLiteral("Retour"));
    TextMasque = MasqueBarreTitre::Texte(Layout2, QStringLiteral("TextMasque"));
    btValiderSaisieMasque = MasqueBarreTitre::Bouton(Layout2, QStringLiteral("btValiderSaisieMasque"),
                                                     MasqueImages::Lecture(), QStringLiteral("Valider"));
    Layout2->layout()->addWidget(btAnnulerSaisieMasque);
    Layout2->layout()->addWidget(TextMasque);
    Layout2->layout()->addWidget(btValiderSaisieMasque);
    l->addWidget(Layout2);
    // The screen may be released by the events' handlers: nothing of it is
    // touched after them, and a failure is shown over the active window.
    connect(btValiderSaisieMasque, &QToolButton::clicked, this, [this] {
        GuardUi(QStringLiteral("btValiderSaisieMasqueClick"), [this] { btValiderSaisieMasqueClick(); });
    });
    connect(btAnnulerSaisieMasque, &QToolButton::clicked, this, [this] {
        GuardUi(QStringLiteral("btAnnulerSaisieMasqueClick"), [this] { btAnnulerSaisieMasqueClick(); });
    });

    Layout1 = new QWidget(TabListe);
    Layout1->setObjectName(QStringLiteral("Layout1"));
    Layout1->setFixedHeight(50);
    auto* l1 = new QHBoxLayout(Layout1);
    l1->setContentsMargins(20, 20, 10, 0);
    l1->setSpacing(20);
    EditRechercheParam = new TEditOnBoard(Layout1);
    EditRechercheParam->setObjectName(QStringLiteral("EditRechercheParam"));
    EditRechercheParam->setPlaceholderText(QStringLiteral("entrez le nom du paramétre"));
    EditRechercheParam->setAccessibleName(QStringLiteral("Rechercher un paramètre"));
    EditRechercheParam->setClearButtonEnabled(false);
    btVisibilite = new QToolButton(Layout1);
    btVisibilite->setObjectName(QStringLiteral("btVisibilite"));
    btVisibilite->setFixedWidth(40);
    btVisibilite->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    btVisibilite->setAutoRaise(true);
    btVisibilite->setAccessibleName(QStringLiteral("Visibilité"));
    btVisibilite->setIconSize(QSize(24, 24));
    ImageList1 = {MasqueImages::Oeil(true), MasqueImages::Oeil(false)};
    btVisibilite->setIcon(QIcon(ImageList1.at(0)));
    l1->addWidget(EditRechercheParam, 1);
    l1->addWidget(btVisibilite);
    l->addWidget(Layout1);
    connect(btVisibilite, &QToolButton::clicked, this, [this] { btVisibiliteClick(); });

    auto* cadre = new QWidget(TabListe);
    auto* lc = new QVBoxLayout(cadre);
    lc->setContentsMargins(20, 10, 20, 20);
    lbChamps = new TListeChamps(cadre);
    lbChamps->setObjectName(QStringLiteral("lbChamps"));
    // The editors are the Tab stops, not the list around them.
    lbChamps->setFocusPolicy(Qt::NoFocus);
    lbChamps->setAccessibleName(QStringLiteral("Champs"));
    lbChamps->installEventFilter(this);
    lc->addWidget(lbChamps);
    l->addWidget(cadre, 1);
}

void TFrameMasqueDeSaisie::SetMasqueSaisie(TMasqueDeSaisie* AMasque)
{
    FMasqueSaisie = AMasque;
    TextMasque->setText(AMasque ? AMasque->nom : QString());
}

const TImageListeMasque* TFrameMasqueDeSaisie::GetImageList(const QString& NomListe)
{
    return FOnGetImageList ? FOnGetImageList(NomListe) : nullptr;
}

void TFrameMasqueDeSaisie::OnInternalChampsChange(QObject*) {}

float TFrameMasqueDeSaisie::TailleBorne(float Width, float TailleMaximum, float TailleMinimum)
{
    if (Width < TailleMinimum)
        Width = TailleMinimum;
    if (Width > TailleMaximum)
        Width = TailleMaximum;
    return Width;
}

template <class TFrame>
TFrameChampsBase* TFrameMasqueDeSaisie::CreateFrameChamps(TChampsSaisie& P, bool Base64)
{
    auto* frame = new TFrame();
    frame->setObjectName(QStringLiteral("Champ_%1").arg(P.nomduchamp));
    // The row keeps the stored value as it is: a masked field's value is the
    // operator's clear text, never Base64.
    float hauteur = 0;
    frame->load(&P, P.nomduchamp, P.libelle, P.valeur(), QString(), P.idtypesaisie, QString(), QString(), Base64, true,
                false, hauteur);
    lbChamps->Ajoute(frame, hauteur != 0 ? static_cast<int>(std::lround(hauteur)) : HauteurLigne);
    frame->SetOnChange([this](QObject* Sender) { OnInternalChampsChange(Sender); });
    frame->SetOnVisibiliteChange([](QObject*) {});
    FListFrames.append(frame);
    return frame;
}

void TFrameMasqueDeSaisie::ChargeChamps(const QString& Nom)
{
    FListFrames.clear();
    FFrameChoix.clear();
    lbChamps->Vide();
    const TBlocMiseAJour bloc(lbChamps);
    if (FMasqueSaisie) {
        for (const auto& champ : FMasqueSaisie->ListeChampsSaisie()) {
            TChampsSaisie& P = *champ;
            if (!Nom.isEmpty() && !P.libelle.contains(Nom, Qt::CaseSensitive))
                continue;
            ZandrelLog()->Send(P.nomduchamp, logReduit);
            const QString& code = P.idtypesaisie;
            if (TChampsSaisie::TypeSaisieCache(code))
                continue;
            if (code == QStringLiteral("s"))
                CreateFrameChamps<TFrameChampsString>(P, false);
            else if (code == QStringLiteral("s4"))
                CreateFrameChamps<TFrameChampsString>(P, true);
            else if (code == QStringLiteral("b"))
                CreateFrameChamps<TFrameChampsBoolean>(P, false);
            else if (code == QStringLiteral("h") || code == QStringLiteral("t"))
                CreateFrameChamps<TFrameChampsHeure>(P, false);
            else if (code == QStringLiteral("i"))
                CreateFrameChamps<TFrameChampsInteger>(P, false);
            else if (code == QStringLiteral("f"))
                CreateFrameChamps<TFrameChampsFloat>(P, false);
            else if (code == QStringLiteral("c"))
                CreateFrameChamps<TFrameChampsChoix>(P, false);
            else if (code == QStringLiteral("cm")) {
                auto* f = static_cast<TFrameChampsChoixMultiple*>(CreateFrameChamps<TFrameChampsChoixMultiple>(P, false));
                f->Setonsaisie([this](QObject* Sender) {
                    GuardUi(QStringLiteral("OnSelection"), [this, Sender] { OnSelection(Sender); }, this);
                });
            } else {
                FErreurChamps = code + QStringLiteral(" Inconnu champ") + P.nomduchamp;
                throw EChampInconnu(FErreurChamps);
            }
        }
    }
    // Room for 20 more rows below the last one, so that it can be scrolled
    // up; blank space, not rows a screen reader would read.
    lbChamps->AjouteEspace(LignesVides * HauteurLigne);
    lbChampsResized(this);
}

bool TFrameMasqueDeSaisie::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == lbChamps && AEvent->type() == QEvent::Resize)
        lbChampsResized(lbChamps);
    return QWidget::eventFilter(AWatched, AEvent);
}

void TFrameMasqueDeSaisie::lbChampsResized(QObject*)
{
    const float W = static_cast<float>(width());
    const float E = TailleBorne(W * 80 / 100, 600, 250);
    const float R = W - E;
    const float gauche = TailleBorne(R * 30 / 100, 300, 80);
    // A narrow screen leaves no room for the unit: its width stays at 0.
    const float unite = std::max(0.0f, R - gauche);
    for (TFrameChampsBase* f : FListFrames) {
        f->LayoutGauche->setFixedWidth(static_cast<int>(std::lround(gauche)));
        f->xtextCommentaire->setFixedWidth(static_cast<int>(std::lround(unite)));
    }
}

void TFrameMasqueDeSaisie::EditRechercheParamChangeTracking()
{
    // The operator was told once that the form holds a field it cannot
    // show (when it opened, or at an earlier keystroke): the same failure
    // again is only logged, not one more box per letter typed.
    const QString dejaSignalee = FErreurChamps;
    try {
        OuvreChamps(EditRechercheParam->text());
    } catch (const Exception& E) {
        if (dejaSignalee.isEmpty() || E.Message() != dejaSignalee)
            throw;
        ZandrelLog()->SendException(QStringLiteral("EditRechercheParamChangeTracking"), E);
    }
}

void TFrameMasqueDeSaisie::btValiderSaisieMasqueClick()
{
    for (TFrameChampsBase* f : FListFrames) {
        if (!f->ValideValue()) {
            FChampRefuse = f;
            MontreMessage(QStringLiteral("Le champ %1 n'est pas renseigné ou non valide").arg(f->Champ()->libelle));
            return;
        }
        f->Champ()->Setvaleur(f->Value());
        f->Champ()->Setextra(f->Extra());
    }
    // The handler may release the screen: nothing of it is touched after.
    if (FOnValidationSaisie)
        FOnValidationSaisie(this);
}

void TFrameMasqueDeSaisie::btAnnulerSaisieMasqueClick()
{
    if (FOnAnnulationSaisie)
        FOnAnnulationSaisie(this);
}

void TFrameMasqueDeSaisie::btVisibiliteClick()
{
    FTousVisibles = !FTousVisibles;
    btVisibilite->setIcon(QIcon(ImageList1.at(FTousVisibles ? 1 : 0)));
}

void TFrameMasqueDeSaisie::DonneFocusAuChampRefuse()
{
    TFrameChampsBase* Champ = FChampRefuse;
    FChampRefuse = nullptr;
    if (!Champ || !Champ->isVisible())
        return;
    lbChamps->ensureWidgetVisible(Champ);
    // Its first control Tab stops at, in the focus order.
    for (QWidget* W = Champ->nextInFocusChain(); W && W != Champ && Champ->isAncestorOf(W); W = W->nextInFocusChain())
        if ((W->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && W->isVisible() && W->isEnabled()) {
            activateWindow();
            W->setFocus(Qt::OtherFocusReason);
            return;
        }
}

void TFrameMasqueDeSaisie::MontreMessage(const QString& AMessage)
{
    // A box that does not block: the screen stays usable behind it, and a
    // second refusal reuses the box that is still open.
    if (!FMessageValidation) {
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Conversations DRAVO"), QString(),
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("MessageValidation"));
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        // Read, the box hands the operator over to the field to mend.
        connect(box, &QMessageBox::finished, this, [this] { DonneFocusAuChampRefuse(); });
        FMessageValidation = box;
    }
    FMessageValidation->setText(AMessage);
    FMessageValidation->show();
    FMessageValidation->raise();
}
