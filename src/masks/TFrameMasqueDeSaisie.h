// The screen on which the operator fills one input mask: a title bar (back
// button, the mask's name, validate button), a search box with an eye button,
// one editor row per shown field, and a second tab on which the operator
// picks the elements of a multiple-choice field.
//
// How the conversations screen uses it:
//     auto* f = new TFrameMasqueDeSaisie(TabMasque);        // fills the tab
//     TabMasque->layout()->addWidget(f);
//     f->SetMasqueSaisie(masque);                            // not owned
//     f->OuvreChamps(QString());                             // may raise
//     f->SetOnAnnulationSaisie(...); f->SetOnValidationSaisie(...);
// Both events fire from the screen's own buttons; their handler may release
// the screen (deleteLater) and the mask: the screen touches neither after the
// event. The mask must outlive the screen's last event.
#pragma once
#include "Exception.h"

#include "InterfaceMasque.h"
#include "TMasqueDeSaisie.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class TListeChamps;
class QListWidgetItem;

class QTabWidget;
class QToolButton;
class TEditOnBoard;
class TFrameChampsBase;
class TFrameChampsChoixMultiple;

// A field whose type code the entry screen does not know. Its message is the
// system's text (the code, " Inconnu champ", the field's name); the operator
// reads that the form cannot be shown, with that text.
class EChampInconnu : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EChampInconnu"); }
    QString PourOperateur() const override
    {
        return QStringLiteral("Ce masque de saisie ne peut pas être affiché : un de ses champs est d'un type inconnu (") +
               Message() + QStringLiteral(").");
    }
};

class TFrameMasqueDeSaisie : public QWidget, public IMasqueDeSaisie {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TOnGetImageList = std::function<const TImageListeMasque*(const QString& NomListe)>;

    // Data roles of the picker's rows (lvChoix).
    static constexpr int RoleTag = Qt::UserRole;          // position in the choice list
    static constexpr int RoleDetail = Qt::UserRole + 1;   // the element's id ("Detail")
    static constexpr int RoleCoche = Qt::UserRole + 2;    // ticked (bool)

    // Builds the screen and registers it as Interface_parametres. A failure of
    // the settings is logged ("TFrameChamps") and the screen still opens.
    explicit TFrameMasqueDeSaisie(QWidget* AOwner = nullptr);
    // Unregisters the screen (when it is the registered one).
    ~TFrameMasqueDeSaisie() override;

    TMasqueDeSaisie* MasqueSaisie() const { return FMasqueSaisie; }
    // Stores the mask (not owned) and shows its name.
    void SetMasqueSaisie(TMasqueDeSaisie* AMasque);

    // Rebuilds the editor rows with the fields whose libelle contains Nom
    // (case-sensitive; every field when Nom is empty), from the fields' stored
    // values. Fields of a type code beginning with "h_" get no row. An unknown
    // type code on a shown field raises Exception("<code> Inconnu
    // champ<nomduchamp>"): the rows made before it stay, the trailing empty
    // rows are not added.
    void OuvreChamps(const QString& Nom) { ChargeChamps(Nom); }

    const TNotifyEvent& OnValidationSaisie() const { return FOnValidationSaisie; }
    void SetOnValidationSaisie(TNotifyEvent AEvent) { FOnValidationSaisie = std::move(AEvent); }
    const TNotifyEvent& OnAnnulationSaisie() const { return FOnAnnulationSaisie; }
    void SetOnAnnulationSaisie(TNotifyEvent AEvent) { FOnAnnulationSaisie = std::move(AEvent); }
    void SetOnGetImageList(TOnGetImageList AEvent) { FOnGetImageList = std::move(AEvent); }

    // Opens the picker for the multiple-choice editor Sender.
    void OnSelection(QObject* Sender);

    // Width kept between TailleMinimum and TailleMaximum.
    static float TailleBorne(float Width, float TailleMaximum, float TailleMinimum);

    // The editors shown, in row order (owned by their rows).
    const QList<TFrameChampsBase*>& ListFrames() const { return FListFrames; }
    bool TousVisibles() const { return FTousVisibles; }
    // The validation message box last shown, while it is open.
    QMessageBox* MessageValidation() const { return FMessageValidation.data(); }

    // ---- IMasqueDeSaisie -----------------------------------------------------
    const TImageListeMasque* GetImageList(const QString& NomListe) override;
    TDropDownKind GetDropDownKind() override { return FDropDownKind; }
    bool GetBoolIsSwitch() override { return FBoolIsSwitch; }

    // ---- Components, by their designer names -------------------------------
    QTabWidget* TabControl1 = nullptr;
    QWidget* TabListe = nullptr;
    QWidget* Layout2 = nullptr;
    QToolButton* btAnnulerSaisieMasque = nullptr;
    QLabel* TextMasque = nullptr;
    QToolButton* btValiderSaisieMasque = nullptr;
    QWidget* Layout1 = nullptr;
    TEditOnBoard* EditRechercheParam = nullptr;
    QToolButton* btVisibilite = nullptr;
    TListeChamps* lbChamps = nullptr;
    QWidget* TabChoixMultiples = nullptr;
    QWidget* Layout16 = nullptr;
    QToolButton* btAnnulerSelection = nullptr;
    QLabel* TextSelection = nullptr;
    QToolButton* btValiderSelection = nullptr;
    QListWidget* lvChoix = nullptr;
    QLineEdit* lvChoixRecherche = nullptr;   // the picker list's own search box
    QLabel* ImageChecked = nullptr;
    QLabel* ImageUnchecked = nullptr;
    // The eye button's pictures: 0 "eye_forbidden", 1 "eye".
    TImageListeMasque ImageList1;

protected:
    // Given to every editor as its OnChange event; does nothing.
    virtual void OnInternalChampsChange(QObject* Sender);
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void ConstruitListe();
    void ConstruitChoix();
    void ChargeChamps(const QString& Nom);
    template <class TFrame>
    TFrameChampsBase* CreateFrameChamps(TChampsSaisie& P, bool Base64);
    void lbChampsResized(QObject* Sender);
    void EditRechercheParamChangeTracking();
    void btValiderSaisieMasqueClick();
    void btAnnulerSaisieMasqueClick();
    void btVisibiliteClick();
    void MontreMessage(const QString& AMessage);
    void DonneFocusAuChampRefuse();
    // Picker.
    void RemplitChoix();
    void lvChoixItemClick(QListWidgetItem* AItem);
    void lvChoixFiltre(const QString& ATexte);
    void btValiderSelectionClick();
    void btAnnulerSelectionClick();

    TMasqueDeSaisie* FMasqueSaisie = nullptr;  // not owned
    QList<TFrameChampsBase*> FListFrames;      // owned by their rows
    QPointer<TFrameChampsChoixMultiple> FFrameChoix;
    bool FTousVisibles = false;
    bool FBoolIsSwitch = false;
    TDropDownKind FDropDownKind = TDropDownKind::Custom;
    TOnGetImageList FOnGetImageList;
    TNotifyEvent FOnValidationSaisie;
    TNotifyEvent FOnAnnulationSaisie;
    QPointer<QMessageBox> FMessageValidation;
    // The field a validation refused: it takes the focus when the box closes.
    QPointer<TFrameChampsBase> FChampRefuse;
    // The unknown-field failure last raised by a rebuild (empty: none).
    QString FErreurChamps;
};
