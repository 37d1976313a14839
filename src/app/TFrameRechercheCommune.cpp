/*
 * Commune search overlay. RechercheCommunes creates it, binds a connection and the callback, and
 * shows it with the focus in the edit. Committing the edit's text runs a server query on the
 * thread pool, and the result comes back to the UI thread through a weak token, so a destroyed
 * overlay receives nothing. FinRecherche loads the rows into adsCommunes and rebuilds the grid.
 * Only one query runs at a time: a commit made meanwhile sets FRelance, and the search then reruns
 * with the current text. The button, a double-click or Return call Choisit, which answers only for
 * a row that has a position.
 */
#include "TFrameRechercheCommune.h"

#include "Exception.h"
#include "TDravoConnexion.h"
#include "TRunThreadPool.h"
#include "TZandrelLogger.h"
#include "UiGuard.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using uDravoServeurEntities::Tcommunes;

namespace {

// A commune the server gave without a latitude or a longitude has no place
// to show: its row is listed, greyed, and cannot be chosen.
bool APosition(const Tcommunes& ACommune) { return ACommune.latitude() && ACommune.longitude(); }

} // namespace

TFrameRechercheCommune* TFrameRechercheCommune::RechercheCommunes(QWidget* AOwner, TProcResult AProcResult)
{
    auto* f = new TFrameRechercheCommune(AOwner);
    // The connection is kept by the overlay and shared with each worker task.
    f->FCnx = GetConnexion(TInstanceOwnership::Entities, true);
    f->FProcResult = std::move(AProcResult);
    // The overlay is shown before it is returned, with the focus in the search edit.
    f->Montre(f->Edit1);
    return f;
}

TFrameRechercheCommune::TFrameRechercheCommune(QWidget* AOwner)
    : TFrameRecherche(AOwner, QStringLiteral("btValidePhoto")), FJeton(std::make_shared<TJeton>(this))
{
    setObjectName(QStringLiteral("FrameRechercheCommune"));
    Text1->setText(QStringLiteral("Recherche commune"));
    btValidePhoto = BoutonValidation();
    Button2 = BoutonAnnulation();
    // Both buttons show "Ok": a screen reader says what each one does.
    btValidePhoto->setAccessibleName(QStringLiteral("Choisir la commune"));
    Button2->setAccessibleName(QStringLiteral("Annuler la recherche"));

    Edit1 = new QLineEdit(LayoutRecherche);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(QStringLiteral("Recherche commune"));
    Contenu()->addWidget(Edit1);

    StringGrid1 = new QTableWidget(0, 2, LayoutRecherche);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setAccessibleName(QStringLiteral("Communes trouvées"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Code postal"), QStringLiteral("Nom")});
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setShowGrid(true);
    // Tab leaves the grid (arrows move among its rows).
    StringGrid1->setTabKeyNavigation(false);
    // Registering the grid makes Return on it choose the current row.
    SetResultats(StringGrid1);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->horizontalHeader()->setSectionsMovable(true);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Column widths for texts of 15 and 60 characters.
    const int car = QFontMetrics(StringGrid1->font()).averageCharWidth();
    StringGrid1->setColumnWidth(0, 15 * car);
    StringGrid1->setColumnWidth(1, 60 * car);
    Contenu()->addWidget(StringGrid1, 1);

    // The edit's change event fires when its text is committed.
    connect(Edit1, &QLineEdit::editingFinished, this,
            [this] { GuardUi(QStringLiteral("Edit1Change"), [this] { Edit1Change(); }, this); });
    // Moving the current cell keeps the dataset's record number in step with the grid.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int ARow, int, int, int) { adsCommunes.SetRecNo(ARow); });
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this](int ARow, int ACol) {
        // The handler takes the column first and the row second, the reverse of the signal's
        // order.
        GuardUi(QStringLiteral("StringGrid1CellDblClick"), [=, this] { StringGrid1CellDblClick(ACol, ARow); }, this);
    });
    connect(btValidePhoto, &QPushButton::clicked, this,
            [this] { GuardUi(QStringLiteral("btValidePhotoClick"), [this] { btValidePhotoClick(); }, this); });
}

QString TFrameRechercheCommune::RequeteCommunes(const QString& AText)
{
    QString litteral = AText;
    // Quotes are doubled for the filter literal: "L'Isle" becomes contains(nom_commune,'L''Isle').
    litteral.replace(QLatin1Char('\''), QStringLiteral("''"));
    // "orderby" without "$" as the server has always been asked: the rows
    // come in the server's order.
    return QStringLiteral("$filter=contains(nom_commune,'%1')&orderby=numero_departement").arg(litteral);
}

void TFrameRechercheCommune::Edit1Change()
{
    if (Repondu())
        return;
    // The old rows are cleared first, so they never stay beside a new text, even an empty one.
    adsCommunes.Close();
    RemplitGrille();
    const QString texte = Edit1->text();
    if (texte.isEmpty())
        return;
    // One search at a time on the overlay's connection.
    if (FRechercheEnCours) {
        // The commit is only recorded here. FinRecherche starts the search again when the running
        // one ends.
        FRelance = true;
        return;
    }
    FRechercheEnCours = true;
    StringGrid1->setEnabled(false);
    setCursor(Qt::BusyCursor);
    // The worker captures the weak token, the shared connection and a copy of the text, never
    // this.
    const std::weak_ptr<TJeton> jeton = FJeton;
    const std::shared_ptr<TDravoConnexion> cnx = FCnx;
    TaskRun(QStringLiteral("Recherche communes"), [jeton, cnx, texte] {
        // The rows sit behind a shared_ptr so the UI lambda can move them into FinRecherche.
        auto lignes = std::make_shared<std::vector<std::unique_ptr<Tcommunes>>>();
        QString erreur;
        try {
            *lignes = cnx->ClientDravoBase().List<Tcommunes>(RequeteCommunes(texte));
        } catch (const std::exception& E) {
            ZandrelLog()->SendException(QStringLiteral("Edit1Change"), E);
            // The operator's error text is built on the worker and shown later on the UI thread.
            erreur = TexteOperateur(E);
        }
        RemetUi(std::weak_ptr<TJetonUi>(jeton), QStringLiteral("Recherche communes"), [jeton, texte, lignes, erreur] {
            // The token is locked again on the UI thread, because the overlay may have been
            // destroyed after the query started.
            if (const auto j = jeton.lock())
                j->Frame->FinRecherche(texte, std::move(*lignes), erreur);
        });
    });
}

void TFrameRechercheCommune::FinRecherche(const QString& ATexte, std::vector<std::unique_ptr<Tcommunes>> ALignes,
                                          const QString& AErreur)
{
    // The busy state is cleared before any early return.
    FRechercheEnCours = false;
    StringGrid1->setEnabled(true);
    unsetCursor();
    if (FRelance) {
        // Another text was committed meanwhile: it is the one searched.
        FRelance = false;
        // Committing "Par" and then "Paris" during that search drops the "Par" rows and searches
        // "Paris".
        Edit1Change();
        return;
    }
    // Results for a text that no longer matches the edit, or arriving after an answer, are
    // dropped.
    if (Repondu() || ATexte != Edit1->text())
        return;
    if (!AErreur.isEmpty()) {
        MontreErreurUi(AErreur, this);
        return;
    }
    adsCommunes.Open(std::move(ALignes));
    // The first row that can be chosen is the current one.
    adsCommunes.Locate(APosition);
    RemplitGrille();
}

void TFrameRechercheCommune::RemplitGrille()
{
    // Blocking signals keeps currentCellChanged from moving the record while the grid is rebuilt.
    const QSignalBlocker b(StringGrid1);
    StringGrid1->setRowCount(0);
    StringGrid1->setRowCount(adsCommunes.RecordCount());
    for (int i = 0; i < adsCommunes.RecordCount(); ++i) {
        const Tcommunes* c = adsCommunes.Row(i);
        auto* code = new QTableWidgetItem(c->code_postaux());
        auto* nom = new QTableWidgetItem(c->nom_commune());
        if (!APosition(*c)) {
            // Without flags the cells can be neither selected nor enabled, so the row shows
            // greyed.
            code->setFlags(Qt::NoItemFlags);
            nom->setFlags(Qt::NoItemFlags);
        }
        StringGrid1->setItem(i, 0, code);
        StringGrid1->setItem(i, 1, nom);
    }
    // With no current record, the grid keeps no current cell.
    if (adsCommunes.RecNo() >= 0)
        StringGrid1->setCurrentCell(adsCommunes.RecNo(), 0);
}

void TFrameRechercheCommune::Choisit()
{
    const Tcommunes* c = adsCommunes.Current();
    // Without a usable row the overlay stays open and does not answer.
    if (!c || !APosition(*c))
        return;   // nothing to choose
    Repond(*c->latitude(), *c->longitude(), true);
}

void TFrameRechercheCommune::btValidePhotoClick() { Choisit(); }

void TFrameRechercheCommune::Button2Click() { Annule(); }

void TFrameRechercheCommune::StringGrid1CellDblClick(int, int ARow)
{
    // A double-click after the answer is ignored.
    if (Repondu())
        return;
    adsCommunes.SetRecNo(ARow);
    Choisit();
}

void TFrameRechercheCommune::FigeChoix()
{
    // Both inputs are disabled so neither a new search nor a new choice can start after the
    // answer.
    Edit1->setEnabled(false);
    StringGrid1->setEnabled(false);
}
