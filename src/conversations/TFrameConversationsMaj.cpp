// The reference-data update of the conversations screen: the server's update
// stamps, the list of tables to update, one loader task per table in list
// order, and the "Forcer MAJ" pop-up.
#include "TFrameConversations.h"

#include "Exception.h"
#include "RecordsServeur.h"
#include "TCacheConversations.h"
#include "TDravoConnexion.h"
#include "TJetonUi.h"
#include "TJournalEssais.h"
#include "TRunThreadPool.h"
#include "TStopSignal.h"
#include "TZandrelLogger.h"

#include <QFrame>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// A missing stamp counts as the zero date-time, so any real stamp is later.
QDateTime OuZero(const QDateTime& ADate)
{
    return ADate.isValid() ? ADate : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// Keeps a widget from repainting for a scope.
class TBlocMiseAJour {
public:
    explicit TBlocMiseAJour(QWidget* AWidget) : FWidget(AWidget) { FWidget->setUpdatesEnabled(false); }
    ~TBlocMiseAJour() { FWidget->setUpdatesEnabled(true); }
    TBlocMiseAJour(const TBlocMiseAJour&) = delete;
    TBlocMiseAJour& operator=(const TBlocMiseAJour&) = delete;

private:
    QWidget* FWidget;
};

// Runs AEssai, logging what it raises through AJournal (the first failure
// of a run in full, the next ones summarised) and giving the operator's text
// of the failure in AErreur; true when it ended without raising.
template <class F>
bool Essaie(TJournalEssais& AJournal, QString& AErreur, F&& AEssai)
{
    try {
        AEssai();
        AJournal.Reussite();
        return true;
    } catch (const std::exception& E) {
        AJournal.Echec(E);
        AErreur = TCacheConversations::TexteErreur(E);
    } catch (...) {
        AJournal.Echec(Exception(QStringLiteral("erreur inconnue")));
        AErreur = QStringLiteral("erreur inconnue");
    }
    return false;
}

// What the screen does with a failed step's text (UI thread).
using TMontreEchec = void (TFrameConversations::*)(const QString&);

// Shows a failed step of the start in the screen's error strip (through
// AMontre).
void MontreErreur(const TContexteTache& C, const QString& AErreur,
                  TMontreEchec AMontre = &TFrameConversations::AfficheErreur)
{
    RemetUi(
        C.Jeton, QString(),
        [Jeton = C.Jeton, AErreur, AMontre] {
            if (TFrameConversations* Ecran = TFrameConversations::EcranDe(Jeton))
                (Ecran->*AMontre)(AErreur);
        },
        C.Logger);
}

}  // namespace

namespace {

// A step of the start run as task ATache: AEtape is tried every 500 ms
// until it succeeds (its failures logged under AJournal, the first in full,
// and shown in the error strip through AMontre) or the screen stops; then
// AProc runs on the UI thread.
template <class F>
void EtapeDemarrage(const TContexteTache& C, const QString& ATache, const QString& AJournal, F AEtape,
                    std::function<void()> AProc, TMontreEchec AMontre = &TFrameConversations::AfficheErreur)
{
    TaskRun(ATache, [C, AJournal, AEtape, AProc, AMontre]() mutable {
        TJournalEssais Journal(C.Logger, AJournal);
        while (!C.Stop->Stopped()) {
            QString Erreur;
            if (Essaie(Journal, Erreur, AEtape)) {
                RemetUi(
                    C.Jeton, AJournal,
                    [Jeton = C.Jeton, AProc] {
                        if (TFrameConversations* Ecran = TFrameConversations::EcranDe(Jeton)) {
                            Ecran->MasqueErreur();
                            AProc();
                        }
                    },
                    C.Logger);
                return;
            }
            MontreErreur(C, Erreur, AMontre);
            if (C.Stop->WaitFor(500))
                return;
        }
    });
}

}  // namespace

void TFrameConversations::VerifieAppareil(TProc AProc)
{
    const TContexteTache C = Contexte();
    EtapeDemarrage(
        C, QStringLiteral("Go"), QStringLiteral("Go"),
        [C] { C.Cache->VerifieAppareil(C.MonIdAppareil, C.MonIdSdis); }, std::move(AProc));
}

void TFrameConversations::RechargeMAJ(TProc AProc)
{
    const TContexteTache C = Contexte();
    // The stamps are stored here, by this task: a failure to store them is
    // this step's failure, retried like a failed request.
    EtapeDemarrage(
        C, QStringLiteral("Maj"), QStringLiteral("RechargeMAJ"),
        [C, Cnx = std::shared_ptr<TDravoConnexion>()]() mutable {
            if (!Cnx)
                Cnx = C.Connexion();
            const TListeArray<Tmaj_conversations> Liste = Cnx->DravoBaseService().MajConversations(C.MonIdSdis);
            C.Cache->EnregistreMajDistant(Liste);
        },
        std::move(AProc), &TFrameConversations::AttenteTampons);
}

void TFrameConversations::AttenteTampons(const QString& AErreur)
{
    if (FTamponsRecus)
        return;
    // The screen runs meanwhile: the sentence says what waits, and what the
    // operator has in the meantime.
    FAttenteTampons =
        (FListesEnCache
             ? QStringLiteral("Les listes du serveur (appareils, masques de saisie, messages courts) n'ont pas pu "
                              "être vérifiées : celles déjà reçues servent en attendant ; nouvel essai en cours.")
             : QStringLiteral("En attente des listes du serveur (appareils, masques de saisie, messages courts) : "
                              "nouvel essai en cours. Les conversations s'affichent dès que le serveur les envoie.")) +
        QLatin1Char(' ') + AErreur;
    AfficheErreur(FAttenteTampons);
}

void TFrameConversations::ChargeInfos()
{
    ListeMajProc = std::make_unique<std::map<QString, TMajData>>();
    ++FGenerationMaj;
    IndexMaj = -1;
    const TContexteTache C = Contexte();
    {
        const std::vector<TLigneMaj> Lignes = FCache->Maj();
        const TBlocMiseAJour Bloc(CheckedListBox);
        CheckedListBox->clear();
        for (const TLigneMaj& Ligne : Lignes) {
            const QString& Id = Ligne.IdTable;
            if (!(OuZero(Ligne.HDist) > OuZero(Ligne.HLoc)))
                continue;
            if (const TTableMaj* Table = TrouveTableMaj(Id)) {
                auto Loader = Table->Loader;
                ListeMajProc->emplace(Id, TMajData([C, Loader](const QDateTime& D) { return Loader(C, D); },
                                                   Ligne.HDist));
            }
            if (Id == QLatin1String("choix"))
                continue;
            auto* Item = new QListWidgetItem(LibelleMaj(Id));
            Item->setData(Qt::UserRole, Id);
            Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
            Item->setCheckState(Qt::Unchecked);
            Item->setSizeHint(QSize(0, 25));
            CheckedListBox->addItem(Item);
        }
    }
    if (CheckedListBox->count() == 0) {
        Demarre();
        return;
    }
    // The screen may have started before the stamps came: a conversation,
    // a new conversation or a form the operator is in stays open, and the
    // update page comes when the operator is back on the list.
    QWidget* Page = TabControlMain->currentWidget();
    FMajDifferee = Page != TabListeConversations && Page != TabMaj;
    if (!FMajDifferee)
        TabControlMain->setCurrentWidget(TabMaj);
    IndexMaj = -1;
    btMaj->setEnabled(true);
}

void TFrameConversations::MajSuivante()
{
    // After "Plus tard" (or the last step) the list is gone: nothing more runs.
    if (!ListeMajProc)
        return;
    ++IndexMaj;
    if (IndexMaj >= CheckedListBox->count()) {
        Demarre();
        return;
    }
    const QString Id = CheckedListBox->item(IndexMaj)->data(Qt::UserRole).toString();
    CheckedListBox->setCurrentRow(IndexMaj);
    const auto Trouve = ListeMajProc->find(Id);
    if (Trouve == ListeMajProc->end()) {
        FLogger->SendError(QStringLiteral("Maj ") + Id + QStringLiteral(" inconnue !!!"), logReduit);
        MajSuivante();
        return;
    }
    FLogger->Send(QStringLiteral("maj ") + Id, logReduit);
    const TMajData Data = Trouve->second;
    const TContexteTache C = Contexte();
    const quint64 Generation = FGenerationMaj;
    TaskRun(QStringLiteral("Maj ") + Id, [Data, C, Generation, Id] {
        TJournalEssais Journal(C.Logger, Id);
        while (!C.Stop->Stopped()) {
            bool Range = false;
            QString Erreur;
            if (Essaie(Journal, Erreur, [&] { Range = Data.Proc()(Data.Dateheure()); })) {
                if (!Range)
                    return;   // the screen stopped before the rows were stored
                RemetUi(
                    C.Jeton, QStringLiteral("ok ") + Id,
                    [Jeton = C.Jeton, Id, Generation] {
                        if (TFrameConversations* Ecran = TFrameConversations::EcranDe(Jeton))
                            Ecran->FinEtapeMaj(Id, Generation);
                    },
                    C.Logger);
                return;
            }
            MontreErreur(C, Erreur);
            if (C.Stop->WaitFor(5000))
                return;
        }
    });
}

void TFrameConversations::FinEtapeMaj(const QString& AIdTable, quint64 AGeneration)
{
    FLogger->Send(QStringLiteral("ok ") + AIdTable, logReduit);
    MasqueErreur();
    // The quick messages offered are those of the table just reloaded.
    if (AIdTable == QLatin1String("messages_raccourcis") && OkDemarre)
        ChargeMessagesCourts();
    // "Plus tard" or "Forcer MAJ" dropped the list this step belonged to.
    if (!ListeMajProc || AGeneration != FGenerationMaj)
        return;
    if (QListWidgetItem* Item = CheckedListBox->item(IndexMaj))
        Item->setCheckState(Qt::Checked);
    MajSuivante();
}

bool TFrameConversations::RechargeAppareils(const QDateTime& ADateheure)
{
    return MajLoaders::RechargeAppareils(Contexte(), ADateheure);
}

bool TFrameConversations::RechargeMasqueDeSaisie(const QDateTime& ADateheure)
{
    return MajLoaders::RechargeMasqueDeSaisie(Contexte(), ADateheure);
}

bool TFrameConversations::RechargeChampsSaisie(const QDateTime& ADateheure)
{
    return MajLoaders::RechargeChampsSaisie(Contexte(), ADateheure);
}

bool TFrameConversations::RechargeElementsChoix(const QDateTime& ADateheure)
{
    return MajLoaders::RechargeElementsChoix(Contexte(), ADateheure);
}

bool TFrameConversations::RechargePelicans(const QDateTime& ADateheure)
{
    return MajLoaders::RechargePelicans(Contexte(), ADateheure);
}

bool TFrameConversations::RechargeMessages_Raccourcis(const QDateTime& ADateheure)
{
    return MajLoaders::RechargeMessages_Raccourcis(Contexte(), ADateheure);
}

void TFrameConversations::btMajClick()
{
    btMaj->setEnabled(false);
    MajSuivante();
}

void TFrameConversations::btPlustardClick()
{
    Demarre();
}

void TFrameConversations::Button3Click()
{
    Popup1->adjustSize();
    const QPoint Bas = Button3->mapToGlobal(QPoint(Button3->width(), Button3->height()));
    Popup1->move(Bas.x() - Popup1->width(), Bas.y());
    Popup1->show();
}

void TFrameConversations::btForcerMajClick()
{
    FCache->EffaceMajLocal();
    Popup1->hide();
    ChargeInfos();
    btMaj->setEnabled(false);
    MajSuivante();
}
