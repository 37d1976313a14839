// The reference-data update of the conversations screen: the server's update
// stamps, the list of tables to update, one loader task per table in list
// order, and the "Forcer MAJ" pop-up.
#include "TFrameConversations.h"

#include "Exception.h"
#include "TCacheConversations.h"
#include "TDBMapper.h"
#include "TDbField.h"
#include "TDravoConnexion.h"
#include "TRqAuto.h"
#include "TRqConversation.h"
#include "TRunThreadPool.h"
#include "TStopSignal.h"
#include "TZandrelLogger.h"

#include <QFrame>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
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

// Runs AEssai, logging what it raises under AContexte; true when it ended
// without raising.
template <class F>
bool Essaie(const std::shared_ptr<TZandrelLogger>& ALogger, const QString& AContexte, F&& AEssai)
{
    try {
        AEssai();
        return true;
    } catch (const std::exception& E) {
        ALogger->SendException(AContexte, E);
    } catch (...) {
        ALogger->SendException(AContexte, Exception(QStringLiteral("erreur inconnue")));
    }
    return false;
}

}  // namespace

void TFrameConversations::RechargeMAJ(TProc AProc)
{
    const TContexteTache C = Contexte();
    const QPointer<TFrameConversations> Ecran(this);
    TaskRun(QStringLiteral("Maj"), [C, Ecran, AProc] {
        std::shared_ptr<TDravoConnexion> Cnx;
        while (!C.Stop->Stopped()) {
            const bool Ok = Essaie(C.Logger, QStringLiteral("RechargeMAJ"), [&] {
                if (!Cnx)
                    Cnx = C.FabriqueConnexion();
                const TListeArray<Tmaj_conversations> Liste = Cnx->DravoBaseService().MajConversations(C.MonIdSdis);
                ThreadSynchronize(
                    QString(),
                    [&] {
                        if (C.Stop->Stopped() || !Ecran)
                            return;
                        {
                            std::lock_guard<std::recursive_mutex> Guard(C.Cache->ProtectionBaseSqlite);
                            TRqConversation& Db = *C.Cache->DBConversation();
                            TTransactionCache Transaction(*C.Cache->SqliteConnexion());
                            Db.rq_delete_majdistant();
                            const std::unique_ptr<TRqAuto> Q = Db.rq_majdistant();
                            for (const Tmaj_conversations& Stamp : Liste) {
                                Q->Insert();
                                TDBmaj_conversations::SauveEnBase(Stamp, *Q);
                                Q->Post();
                            }
                            Transaction.Commit();
                        }
                        AProc();
                    },
                    C.Logger.get());
            });
            if (Ok)
                return;
            if (C.Stop->WaitFor(500))
                return;
        }
    });
}

void TFrameConversations::ChargeInfos()
{
    ListeMajProc = std::make_unique<std::map<QString, TMajData>>();
    ++FGenerationMaj;
    IndexMaj = -1;
    const TContexteTache C = Contexte();
    {
        std::lock_guard<std::recursive_mutex> Guard(FCache->ProtectionBaseSqlite);
        TRqAuto& Q = *FCache->rqMaj();
        FCache->DBConversation()->maj(Q);
        const TBlocMiseAJour Bloc(CheckedListBox);
        CheckedListBox->clear();
        for (Q.First(); !Q.Eof(); Q.Next()) {
            const QString Id = Q.FieldByName(QStringLiteral("idtable")).AsString();
            const QDateTime HDist = Q.FieldByName(QStringLiteral("hdist")).AsDateTime();
            const QDateTime HLoc = Q.FieldByName(QStringLiteral("hloc")).AsDateTime();
            if (!(OuZero(HDist) > OuZero(HLoc)))
                continue;
            if (const TTableMaj* Table = TrouveTableMaj(Id)) {
                auto Loader = Table->Loader;
                ListeMajProc->emplace(Id, TMajData([C, Loader](const QDateTime& D) { return Loader(C, D); }, HDist));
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
    const std::shared_ptr<TStopSignal> Stop = FStop;
    const std::shared_ptr<TZandrelLogger> Logger = FLogger;
    const quint64 Generation = FGenerationMaj;
    const QPointer<TFrameConversations> Ecran(this);
    TaskRun(QStringLiteral("Maj ") + Id, [Data, Stop, Logger, Generation, Ecran, Id] {
        while (!Stop->Stopped()) {
            bool Range = false;
            if (Essaie(Logger, Id, [&] { Range = Data.Proc()(Data.Dateheure()); })) {
                if (!Range)
                    return;   // the screen stopped before the rows were stored
                ThreadSynchronize(
                    QStringLiteral("ok ") + Id,
                    [&] {
                        if (!Stop->Stopped() && Ecran)
                            Ecran->FinEtapeMaj(Id, Generation);
                    },
                    Logger.get());
                return;
            }
            if (Stop->WaitFor(5000))
                return;
        }
    });
}

void TFrameConversations::FinEtapeMaj(const QString& AIdTable, quint64 AGeneration)
{
    FLogger->Send(QStringLiteral("ok ") + AIdTable, logReduit);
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
    {
        std::lock_guard<std::recursive_mutex> Guard(FCache->ProtectionBaseSqlite);
        FCache->DBConversation()->rq_delete_majlocal(std::make_unique<TPs_idtable>(QString()));
    }
    Popup1->hide();
    ChargeInfos();
    btMaj->setEnabled(false);
    MajSuivante();
}
