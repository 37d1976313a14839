// Construction, cache opening, start and stop of the conversations screen,
// and its small display handlers.
#include "TFrameConversations.h"

#include "UiGuard.h"

#include "DataPath.h"
#include "Exception.h"
#include "TBoiteEnvoi.h"
#include "TCacheConversations.h"
#include "TConversationSteps.h"
#include "TDbConnection.h"
#include "TDbField.h"
#include "TDbTable.h"
#include "TDravoConnexion.h"
#include "TFonctionsGPS.h"
#include "TFrameListeChat.h"
#include "TListBox.h"
#include "TFrameMasqueDeSaisie.h"
#include "TMasqueDeSaisieDB.h"
#include "TNotificationCenter.h"
#include "TRequetesMasqueConversation.h"
#include "TRqAuto.h"
#include "TRqConversation.h"
#include "TStopSignal.h"
#include "TThreadRefresh.h"
#include "TZandrelLogger.h"
#include "ThreadHandOver.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>

namespace {

bool SurFilUI()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

const char* const TFrameConversations::DataSetStateSTr[13] = {
    "dsInactive", "dsBrowse", "dsEdit", "dsInsert", "dsSetKey", "dsCalcFields", "dsFilter",
    "dsNewValue", "dsOldValue", "dsCurValue", "dsBlockRead", "dsInternalCalc", "dsOpening"};

TFrameConversations::TFrameConversations(QWidget* AOwner, const QString& ADossierDonnees)
    : QWidget(AOwner),
      FCache(std::make_shared<TCacheConversations>()),
      FStop(std::make_shared<TStopSignal>()),
      FLogger(ZandrelLog(), [](TZandrelLogger*) {}),
      FFabriqueConnexion([] { return GetConnexion(TInstanceOwnership::Entities, true); }),
      FDossierDonnees(ADossierDonnees.isEmpty() ? DataPath() : ADossierDonnees)
{
    if (!FDossierDonnees.endsWith(QLatin1Char('/')))
        FDossierDonnees += QLatin1Char('/');

    CreeComposants();

    idReponseA = 0;
    MemoChat2->clear();
    btEnvoiMessage->setEnabled(false);
    EstDemarre = false;
    ToStop = false;
    OkDemarre = false;
    ModifieSaisie(false, false);

    InterfaceMain = this;
    MultiView1->hide();
    try {
        InitDatabase();
    } catch (...) {
        // The screen is not made: nothing may keep pointing at it.
        InterfaceMain = nullptr;
        FStop->Stop();
        throw;
    }

    {
        const QSignalBlocker Bloque(DateEdit1);
        DateEdit1->setDate(QDate::currentDate());
    }
    SetLieuxDit(QString());
    SetCommune(QString());
    SetcodeInsee(QString());
    ImageChecked->hide();
    ImageUnchecked->hide();
    SetIndicatorVisible(false);

    TabControlMain->setCurrentWidget(TabMaj);
    TabControlMain->tabBar()->hide();

    CreeListeChat();
    LieControles();
    LieChargement();
}

TFrameConversations::~TFrameConversations()
{
    // Retry loops and their sleeps end now; hand-overs still queued find the
    // signal set and leave the screen alone.
    FStop->Stop();
    // The components go after this body, moving the focus as they go: none
    // of their handlers may reach the half-destroyed screen.
    DetacheSaisie();
    // An entry frame still open refers to the form this screen owns: it goes first.
    delete FrameMasqueDeSaisie;
    FrameMasqueDeSaisie = nullptr;
    FrameListeChat->lbChat->SetOnExit(nullptr);
    FrameListeChat->SetOnMessageLu(nullptr);
    FrameListeChat->SetOnMessageClick(nullptr);
    ArreteRefresh();
    {
        // A task inside the store finishes first; any later one sees the stop.
        std::lock_guard<std::recursive_mutex> Guard(FCache->ProtectionBaseSqlite);
        for (const auto& [DataSet, Id] : FLiaisons)
            DataSet->RemoveDataChangeListener(Id);
        FLiaisons.clear();
    }
    if (InterfaceMain == this)
        InterfaceMain = nullptr;
}

// ---- Cache accessors ----------------------------------------------------------

std::recursive_mutex& TFrameConversations::ProtectionBaseSqlite() const { return FCache->ProtectionBaseSqlite; }
TDbConnection* TFrameConversations::SqliteConnexion() const { return FCache->SqliteConnexion(); }
TRqManager* TFrameConversations::RqManager1() const { return FCache->RqManager1(); }
TRqProviderList* TFrameConversations::RqProviderList1() const { return FCache->RqProviderList1(); }
TRqConversation* TFrameConversations::DBConversation() const { return FCache->DBConversation(); }
TRqAuto* TFrameConversations::rqConversations() const { return FCache->rqConversations(); }
TRqAuto* TFrameConversations::rqParticipants() const { return FCache->rqParticipants(); }
TRqAuto* TFrameConversations::rqConversation_messages() const { return FCache->rqConversation_messages(); }
TRqAuto* TFrameConversations::rqMessages_raccourcis() const { return FCache->rqMessages_raccourcis(); }
TRqAuto* TFrameConversations::rqMasquedesaisie() const { return FCache->rqMasquedesaisie(); }
TRqAuto* TFrameConversations::rqElementschoix() const { return FCache->rqElementschoix(); }
TRqAuto* TFrameConversations::rqChampssaisie() const { return FCache->rqChampssaisie(); }
TRqAuto* TFrameConversations::rqAppareils() const { return FCache->rqAppareils(); }
TRqAuto* TFrameConversations::rqMaj() const { return FCache->rqMaj(); }
TDbTable* TFrameConversations::TableInfos() const { return FCache->TableInfos(); }

TContexteTache TFrameConversations::Contexte() const
{
    return TContexteTache{FCache, FStop, FLogger, FFabriqueConnexion, FMonIdSdis, FMonIdAppareil};
}

void TFrameConversations::SetLogger(std::shared_ptr<TZandrelLogger> AValue)
{
    if (AValue)
        FLogger = std::move(AValue);
    else
        FLogger = std::shared_ptr<TZandrelLogger>(ZandrelLog(), [](TZandrelLogger*) {});
}

// ---- Cache opening --------------------------------------------------------------

void TFrameConversations::InitDatabase()
{
    const QString Chemin = FDossierDonnees + QStringLiteral("conversations.sdb");
    std::lock_guard<std::recursive_mutex> Guard(FCache->ProtectionBaseSqlite);
    TDbConnection& Connexion = *FCache->SqliteConnexion();
    // The page size is not a power of two: SQLite ignores it, and a new file
    // keeps the engine's default. The open mode is read as CreateUTF8.
    Connexion.Params().clear();
    Connexion.Params() << QStringLiteral("Database=") + Chemin << QStringLiteral("LockingMode=Normal")
                       << QStringLiteral("DriverID=SQLite")
                       << QStringLiteral("OpenMode=CreateUTF8 | CreateUTF16 | ReadWrite | ReadOnly")
                       << QStringLiteral("SQLiteAdvanced=page_size=10000") << QStringLiteral("UpdateOptions.LockWait=True");
    const bool Existe = QFileInfo::exists(Chemin);
    Connexion.Open();
    TConversationSteps::UpgradeDatabase(Connexion, Existe);
    // The outbox is no schema step: created when missing, version unchanged.
    TBoiteEnvoi::CreeTable(Connexion);
    FCache->CreeDBConversation();
}

int TFrameConversations::GetDatabaseVersion() const
{
    std::lock_guard<std::recursive_mutex> Guard(FCache->ProtectionBaseSqlite);
    return TConversationSteps::GetDatabaseVersion(*FCache->SqliteConnexion());
}

void TFrameConversations::SetDatabaseVersion(int AValue)
{
    std::lock_guard<std::recursive_mutex> Guard(FCache->ProtectionBaseSqlite);
    TConversationSteps::SetDatabaseVersion(*FCache->SqliteConnexion(), AValue);
}

// ---- Start ------------------------------------------------------------------------

void TFrameConversations::Go()
{
    TabControlMain->setCurrentWidget(TabListeConversations);
    {
        std::lock_guard<std::recursive_mutex> Guard(FCache->ProtectionBaseSqlite);
        TDbTable& Infos = *FCache->TableInfos();
        Infos.Close();
        Infos.Open();
        const int IdAppareil = Infos.IsEmpty() ? 0 : Infos.FieldByName(QStringLiteral("idappareils")).AsInteger();
        // Only the device counts: the same device under another SDIS keeps
        // its cache.
        if (IdAppareil != FMonIdAppareil) {
            TTransactionCache Transaction(*FCache->SqliteConnexion());
            FCache->DBConversation()->rq_delete_tout();
            Infos.Edit();
            Infos.FieldByName(QStringLiteral("idinfos")).SetAsInteger(1);
            Infos.FieldByName(QStringLiteral("idappareils")).SetAsInteger(FMonIdAppareil);
            Infos.FieldByName(QStringLiteral("idsdis")).SetAsInteger(FMonIdSdis);
            Infos.Post();
            Transaction.Commit();
        }
    }
    RechargeMAJ([this] { ChargeInfos(); });
}

void TFrameConversations::Demarre()
{
    ListeMajProc.reset();
    // A step still running belongs to a list that is gone.
    ++FGenerationMaj;
    if (!OkDemarre) {
        NotificationCenter1->OnPermissionRequestResult = [this](bool AGranted) {
            NotificationCenterPermissionRequestResult(AGranted);
        };
        if (NotificationCenter1->AuthorizationStatus() != TAuthorizationStatus::NotDetermined) {
            OkDemarre = true;
            SuiteDuDemarrage();
        } else if (!FPermissionDemandee) {
            FPermissionDemandee = true;
            NotificationCenter1->RequestPermission();
        }
    }
    TabControlMain->setCurrentWidget(TabListeConversations);
}

void TFrameConversations::NotificationCenterPermissionRequestResult(bool AGranted)
{
    Q_UNUSED(AGranted);
    SuiteDuDemarrage();
}

void TFrameConversations::SuiteDuDemarrage()
{
    OkDemarre = true;
    {
        std::lock_guard<std::recursive_mutex> Guard(FCache->ProtectionBaseSqlite);
        TRqConversation& Db = *FCache->DBConversation();
        Db.messages_raccourcis(*FCache->rqMessages_raccourcis(), std::make_unique<TPi_idsdis>(FMonIdSdis));
        Db.masquedesaisie(*FCache->rqMasquedesaisie());
        Db.appareils(*FCache->rqAppareils());
    }
    {
        const QSignalBlocker Bloque(DatePickerConversation);
        DatePickerConversation->setDate(QDate::currentDate());
    }
    DemarreRefresh();
    // Sends left pending by an earlier run of this device go first.
    ReprendEnvois();
}

// ---- Properties and small handlers ---------------------------------------------

void TFrameConversations::SetNomAppareil(const QString& AValue)
{
    FNomAppareil = AValue;
    TextNom->setText(AValue);
}

void TFrameConversations::SetCommune(const QString& AValue)
{
    FCommune = AValue;
    TextCommune2->setText(AValue);
}

void TFrameConversations::SetLieuxDit(const QString& AValue)
{
    FLieuxDit = AValue;
    TextLieuxDits2->setText(AValue);
}

void TFrameConversations::SetIndicatorVisible(bool AValue)
{
    FIndicatorVisible = AValue;
    RectangleIndicator->setVisible(AValue);
    if (AValue)
        RectangleIndicator->raise();
    AniIndicator2->setEnabled(AValue);
    AniIndicator2->setVisible(AValue);
}

void TFrameConversations::resizeEvent(QResizeEvent* AEvent)
{
    QWidget::resizeEvent(AEvent);
    RectangleIndicator->setGeometry(rect());
    FrameResize();
}

void TFrameConversations::FrameResize()
{
    auto* L = static_cast<QHBoxLayout*>(TabListeConversations->layout());
    if (width() <= 500) {
        LayoutListeConversations->setMinimumWidth(0);
        LayoutListeConversations->setMaximumWidth(QWIDGETSIZE_MAX);
        L->setAlignment(LayoutListeConversations, Qt::Alignment());
    } else {
        LayoutListeConversations->setFixedWidth(500);
        L->setAlignment(LayoutListeConversations, Qt::AlignHCenter);
    }
}

void TFrameConversations::AjouteAppareils(int Id, const QString& Nom, bool ACoche)
{
    auto* Item = new QListWidgetItem(Nom);
    Item->setData(RoleTag, Id);
    Item->setData(RoleCoche, ACoche);
    Item->setData(RoleDetail, QString::number(Id));
    Item->setToolTip(QString::number(Id));
    lvAppareils->addItem(Item);
    AffecteImage(Item);
}

void TFrameConversations::AffecteImage(QListWidgetItem* AItem)
{
    const QLabel* Image = AItem->data(RoleCoche).toBool() ? ImageChecked : ImageUnchecked;
    AItem->setIcon(QIcon(Image->pixmap()));
}

void TFrameConversations::adsAlerteslatitudeGetText(const TDbField& Sender, QString& Text, bool DisplayText)
{
    Q_UNUSED(DisplayText);
    Text = TFonctionsGPS::DegresDecimaux(true, true, QStringLiteral(" S, N, E, O"), Sender.AsFloat());
}

void TFrameConversations::adsAlerteslongitudeGetText(const TDbField& Sender, QString& Text, bool DisplayText)
{
    Q_UNUSED(DisplayText);
    Text = TFonctionsGPS::DegresDecimaux(false, true, QStringLiteral(" S, N, E, O"), Sender.AsFloat());
}

namespace {
QString SurUneLigne(const QString& AText)
{
    QString R = AText;
    R.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    R.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return R;
}
}  // namespace

void TFrameConversations::adsDravoMessagesmessageGetText(const TDbField& Sender, QString& Text, bool DisplayText)
{
    Q_UNUSED(DisplayText);
    Text = SurUneLigne(Sender.AsString());
}

void TFrameConversations::AureliusDataset1reponseGetText(const TDbField& Sender, QString& Text, bool DisplayText)
{
    Q_UNUSED(DisplayText);
    Text = SurUneLigne(Sender.AsString());
}

void TFrameConversations::BindSourceDB3SubDataSourceStateChange(const TDbDataSet* Sender)
{
    const int Etat = Sender ? static_cast<int>(Sender->State()) : 0;
    if (Etat >= 0 && Etat < 13)
        FLogger->Send(QString::fromLatin1(DataSetStateSTr[Etat]), logReduit);
}

void TFrameConversations::ModifieSaisie(bool InfosCoordonnees, bool reponsea)
{
    LayoutInfosCoordonnees->setVisible(InfosCoordonnees);
    LayoutReponseA->setVisible(reponsea);
    ResizeSaisie();
}

void TFrameConversations::ResizeSaisie()
{
    int Hauteur = MemoChat2->height() + LineTopSaisie->height();
    if (!LayoutInfosCoordonnees->isHidden())
        Hauteur += LayoutInfosCoordonnees->height();
    if (!LayoutReponseA->isHidden())
        Hauteur += LayoutReponseA->height();
    if (TextEnAttente && !TextEnAttente->isHidden())
        Hauteur += TextEnAttente->height();
    LayoutSaisie->setFixedHeight(Hauteur);
}

void TFrameConversations::Timer1Timer()
{
    TextData->setText(QString::asprintf("RX: %d TX:%d", TotalRecu(), TotalEnvoye()));
}

void TFrameConversations::InterpreteMasque(const TMasqueJSON& AMasque, QString& texte, QString& data, bool FormatCourt)
{
    std::lock_guard<std::recursive_mutex> Guard(FCache->ProtectionBaseSqlite);
    TRequetesMasqueConversation Requetes(*FCache->DBConversation());
    const TMasqueDeSaisieDB Masque(AMasque.idmasquedesaisie(), &Requetes);
    Masque.Interprete(AMasque, texte, data, FormatCourt);
}

void TFrameConversations::CreeListeChat()
{
    FrameListeChat = new TFrameListeChat(LayoutChat);
    FrameListeChat->setObjectName(QStringLiteral("FrameListeChat"));
    LayoutChat->layout()->addWidget(FrameListeChat);
    FrameListeChat->SetOnMessageLu([this](TFrameChat* AFrameChat) { OnMessageLu(AFrameChat); });
    FrameListeChat->SetOnMessageClick([this](TFrameChat* AFrameChat) { OnMessageClick(AFrameChat); });
    FrameListeChat->lbChat->SetOnExit([this] { OnMessageExit(); });
}

// ---- Bindings and wiring ------------------------------------------------------------

void TFrameConversations::LieControles()
{
    // The header of the messages page follows the current conversation.
    TRqAuto* Conversations = FCache->rqConversations();
    QPointer<TFrameConversations> Ecran(this);
    auto Montre = [Ecran, Cache = FCache]() {
        if (!Ecran)
            return;
        std::lock_guard<std::recursive_mutex> Guard(Cache->ProtectionBaseSqlite);
        TRqAuto& Q = *Cache->rqConversations();
        const bool Ligne = Q.Active() && !Q.IsEmpty();
        Ecran->Text2->setText(Ligne ? Q.FieldByName(QStringLiteral("titre")).AsString() : QString());
        Ecran->TextParticipants->setText(Ligne ? Q.FieldByName(QStringLiteral("participants")).AsString()
                                               : QString());
    };
    const int Id = Conversations->AddDataChangeListener([this, Montre](TDbDataSet*) {
        if (SurFilUI())
            Montre();
        else {
            HandOverPost(this);
            QMetaObject::invokeMethod(
                this,
                [this, Montre] {
                    HandOverTake(this);
                    Montre();
                },
                Qt::QueuedConnection);
        }
    });
    FLiaisons.emplace_back(Conversations, Id);

    // A failing button handler is logged and shown to the operator; it never
    // reaches the event loop.
    auto Protege = [this](const char* AName, auto AHandler) {
        return [this, AName, AHandler] { GuardUi(QString::fromLatin1(AName), AHandler, this); };
    };
    connect(btMaj, &QPushButton::clicked, this, Protege("btMajClick", [this] { btMajClick(); }));
    connect(btPlustard, &QPushButton::clicked, this, Protege("btPlustardClick", [this] { btPlustardClick(); }));
    connect(Button3, &QToolButton::clicked, this, Protege("Button3Click", [this] { Button3Click(); }));
    connect(btForcerMaj, &QPushButton::clicked, this, Protege("btForcerMajClick", [this] { btForcerMajClick(); }));
    LieEnvoi();
    LieNavigation();
}
