// The common frame of the field editors: the field's label on the left, the
// editor's own control in the middle (Layout1), the field's unit on the right,
// and a visibility marker that the entry screen keeps hidden.
//
// An editor holds the field's value in the text form of its type (FValue) and,
// for a choice element that asks for one, an extra text (FExtra). Neither
// reaches the field until the entry screen validates: it calls ValideValue,
// and copies Value() and Extra() into the field when the answer is true.
#pragma once

#include "TChampsSaisie.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;

class TFrameChampsBase : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TFrameChampsBase(QWidget* AOwner = nullptr);

    // Fills the editor from field P, right after its creation. The base
    // version stores the arguments (no event fires), shows ANomAffiche with
    // every "_" as a blank, shows the field's unit, sets RequiredHeight to 0
    // (the screen's default row height) and gives the visibility marker
    // AVisible as its ticked state, shown only when EditVisibilite is true.
    // Each editor then fills its control from Value().
    virtual void load(TChampsSaisie* P, const QString& ANomParametre, const QString& ANomAffiche,
                      const QString& AValue, const QString& ACategorie, const QString& ATypeParam,
                      const QString& ADefaut, const QString& AComment, bool ABase64, bool AVisible,
                      bool EditVisibilite, float& RequiredHeight);
    // Reads the control, stores the value with SetValue and answers whether
    // the field may be sent. Never raises.
    virtual bool ValideValue() = 0;

    TChampsSaisie* Champ() const { return FChamp; }
    const QString& Value() const { return FValue; }
    // Stores AValue and fires OnChange when it differs from the value held.
    void SetValue(const QString& AValue);
    const QString& Extra() const { return FExtra; }
    // Stores AValue without an event.
    void SetExtra(const QString& AValue) { FExtra = AValue; }

    const QString& NomParametre() const { return FNomParametre; }
    const QString& TypeParam() const { return FTypeParam; }
    const QString& Commentaire() const { return FCommentaire; }
    const QString& Defaut() const { return FDefaut; }
    const QString& Categorie() const { return FCategorie; }
    bool Base64() const { return FBase64; }

    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent AEvent) { FOnChange = std::move(AEvent); }
    const TNotifyEvent& OnVisibiliteChange() const { return FOnVisibiliteChange; }
    void SetOnVisibiliteChange(TNotifyEvent AEvent) { FOnVisibiliteChange = std::move(AEvent); }

    // The label's blue and the unit's green, light enough to read (contrast
    // 4.5:1 at least) on the dark rows of the conversations screen.
    static inline const QColor CouleurLibelle = QColor(0x8a, 0xb4, 0xff);
    static inline const QColor CouleurUnite = QColor(0x5f, 0xd3, 0x5f);

    // ---- Components, by their designer names -------------------------------
    QWidget* RectangleVisibilite = nullptr;
    QCheckBox* cbVisible = nullptr;
    QWidget* LayoutGauche = nullptr;
    QLabel* xTextNomParametre = nullptr;
    QWidget* Layout1 = nullptr;
    QLabel* xtextCommentaire = nullptr;

protected:
    // Places the editor's control in Layout1 (and makes it the label's buddy
    // when ABuddy, and named after the field as NommeParLeLibelle does).
    void AjouteControle(QWidget* AControle, int AStretch = 1, bool ABuddy = true);
    // AControle carries the field's label from load on, as its accessible
    // name and as the label it is "labelled by". The visible label sits in
    // another layout than the control, where accessibility does not look for
    // it; and on Linux a combo box's accessible name is its current text, so
    // screen readers take its label from that relation only (made by a
    // hidden label beside the control).
    void NommeParLeLibelle(QWidget* AControle);
    // The field's label as shown ("_" as blanks), once load has run.
    const QString& LibelleAffiche() const { return FLibelleAffiche; }
    bool Obligatoire() const { return FChamp && FChamp->obligatoire; }
    QHBoxLayout* LayoutControle() const { return FLayoutControle; }

    TChampsSaisie* FChamp = nullptr;  // not owned
    QString FValue;
    QString FExtra;
    QString FNomParametre;
    QString FTypeParam;
    QString FCommentaire;
    QString FDefaut;
    QString FCategorie;
    bool FBase64 = false;

private:
    TNotifyEvent FOnChange;
    // The controls named after the field, each with its hidden label.
    struct TControleNomme {
        QWidget* Controle;
        QLabel* Libelle;
    };
    QList<TControleNomme> FControlesNommes;   // children of the editor
    QString FLibelleAffiche;
    TNotifyEvent FOnVisibiliteChange;
    QHBoxLayout* FLayoutControle = nullptr;
};
