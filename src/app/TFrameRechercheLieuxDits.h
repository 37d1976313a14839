// The lieu-dit search overlay of the map page: one second after it opens it
// loads the lieux-dits of one commune in the background (an activity
// indicator turns meanwhile), lists them with their kind, and hands the one
// the operator chooses to its callback; it removes itself one second after
// the answer. A lieu-dit without a position is listed greyed and cannot be
// chosen.
//
// The background task only reads the server; its rows reach the overlay on
// the UI thread, and are dropped when the overlay is gone by then.
#pragma once

#include "TJetonUi.h"
#include "TFrameRecherche.h"

#include <memory>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTimer;
class TDbMemTable;
class TDravoConnexion;
class Tlieux_dits;
template <class T> class TListeArray;

// A small turning activity indicator.
class TAniIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TAniIndicator(QWidget* AParent = nullptr);
    bool Enabled() const { return FEnabled; }
    // Turning or not.
    void SetEnabled(bool AValue);
    QSize sizeHint() const override { return QSize(40, 40); }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QTimer* FTimer;
    int FAngle = 0;
    bool FEnabled = false;
};

class TFrameRechercheLieuxDits : public TFrameRecherche {
    Q_OBJECT
public:
    // Makes and shows the overlay over AOwner for the commune ACodeInsee
    // (ANomcommune in the title); it loads the list one second later and
    // answers AProcResult once.
    static TFrameRechercheLieuxDits* RechercheLieuxDits(QWidget* AOwner, const QString& ACodeInsee,
                                                        TProcResult AProcResult, const QString& ANomcommune);

    static inline const QString Titre = QStringLiteral("Recherche lieux dits commune ");
    static constexpr int DelaiChargementMs = 1000;

    TDbMemTable* TableLieuxDits = nullptr;
    QListWidget* ListView1 = nullptr;
    QLineEdit* ListView1Recherche = nullptr;   // the list's search box
    TAniIndicator* AniIndicator1 = nullptr;
    QTimer* Timer2 = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* Button2 = nullptr;
    std::shared_ptr<TDravoConnexion> Cnx;
    QString CodeInsee;

    void Timer2Timer();
    void btOkClick();
    void ListView1ItemClick(QListWidgetItem* AItem);
    void Button2Click();

protected:
    void FigeChoix() override;
    void ChoisitCourant() override { Choisit(); }
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    explicit TFrameRechercheLieuxDits(QWidget* AOwner);
    // On the UI thread: the loaded rows into the table, in the list's order,
    // then the list view follows the table again.
    void ChargeLieuxDits(const TListeArray<Tlieux_dits>& AListe);
    void RemplitListe();
    void FiltreListe(const QString& AText);
    // Makes row ARow (from 0) the table's current row.
    void VaALaLigne(int ARow);
    // The table's current row has a position.
    bool LigneAPosition() const;
    void Choisit();

    // Held weakly by the loading task: the rows reach the overlay only
    // while it exists.
    struct TJeton : TJetonUi {
        explicit TJeton(TFrameRechercheLieuxDits* AFrame) : TJetonUi(AFrame), Frame(AFrame) {}
        TFrameRechercheLieuxDits* Frame;
    };
    std::shared_ptr<TJeton> FJeton;
};
