// The commune search overlay of the map page: the operator types part of a
// commune's name, commits it (Enter or leaving the edit), and chooses a row
// of the result grid; the overlay hands the commune's position to its
// callback and removes itself one second later. A commune the server gives
// without a latitude or a longitude is listed greyed and cannot be chosen.
//
// The search runs as a pool task through the overlay's own private
// connection, one at a time (a text committed meanwhile is searched next);
// the grid is disabled until the rows come back, a failure is shown to the
// operator and the overlay stays usable. Rows of a text no longer the one
// typed are dropped.
#pragma once

#include "TFrameRecherche.h"
#include "TJetonUi.h"
#include "TObjectDataSet.h"
#include "uDravoServeurEntities.h"

#include <memory>

class QLineEdit;
class QTableWidget;
class TDravoConnexion;

class TFrameRechercheCommune : public TFrameRecherche {
    Q_OBJECT
public:
    // Makes and shows the overlay over AOwner; it answers AProcResult once.
    static TFrameRechercheCommune* RechercheCommunes(QWidget* AOwner, TProcResult AProcResult);

    // The query of a search for AText: the text goes between quotes with
    // its quotes doubled, so it stays one literal of the filter.
    static QString RequeteCommunes(const QString& AText);

    QLineEdit* Edit1 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* btValidePhoto = nullptr;
    QPushButton* Button2 = nullptr;
    TObjectDataSet<uDravoServeurEntities::Tcommunes> adsCommunes;
    std::shared_ptr<TDravoConnexion> FCnx;

    void Edit1Change();
    void btValidePhotoClick();
    void Button2Click();
    void StringGrid1CellDblClick(int ACol, int ARow);

protected:
    void FigeChoix() override;
    void ChoisitCourant() override { Choisit(); }

private:
    explicit TFrameRechercheCommune(QWidget* AOwner);
    void RemplitGrille();
    void Choisit();
    // The rows of a search for ATexte, or its failure (AErreur), on the UI thread.
    void FinRecherche(const QString& ATexte, std::vector<std::unique_ptr<uDravoServeurEntities::Tcommunes>> ALignes,
                      const QString& AErreur);

    // Held weakly by the search task: the rows reach the overlay only while
    // it exists.
    struct TJeton : TJetonUi {
        explicit TJeton(TFrameRechercheCommune* AFrame) : TJetonUi(AFrame), Frame(AFrame) {}
        TFrameRechercheCommune* Frame;
    };
    std::shared_ptr<TJeton> FJeton;
    bool FRechercheEnCours = false;
    bool FRelance = false;   // a text was committed during the search
};
