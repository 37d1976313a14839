// Construction, cache opening, start and stop of the conversations screen,
// and its small display handlers.
#include "TFrameConversations.h"

#include "TDelegueLigneDetail.h"

#include "UiGuard.h"

#include "DataPath.h"
#include "Exception.h"
#include "TCacheConversations.h"
#include "TDbField.h"
#include "TDravoConnexion.h"
#include "TFonctionsGPS.h"
#include "TFrameListeChat.h"
#include "TListBox.h"
#include "TFrameMasqueDeSaisie.h"
#include "TMasqueDeSaisieDB.h"
#include "TNotificationCenter.h"
#include "TJetonUi.h"
#include "TStopSignal.h"
#include "TThreadRefresh.h"
#include "TZandrelLogger.h"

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
#include <QSignalBlocker>
#include <QTabBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

const char* const TFrameConversations::DataSetStateSTr[13] = {
    "dsInactive", "dsBrowse", "dsEdit", "dsInsert", "dsSetKey", "dsCalcFields", "dsFilter",
    "dsNewValue", "dsOldValue", "dsCurValue", "dsBlockRead", "dsInternalCalc", "dsOpening"};

TFrameConversations::TFrameConversations(QWidget* AOwner, const QString& ADossierDonnees)
    : QWidget(AOwner),
      FCache(std::make_shared<TCacheConversations>()),
      FEtat(std::make_shared<TEtatTaches>()),
      FJeton(std::make_shared<TJetonUi>(this)),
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
    {
        // Today until the start: never a date that is no day of the operator's.
        const QSignalBlocker Bloque(DatePickerConversation);
        DatePickerConversation->setDate(QDate::currentDate());
    }
    FJour = QDate::currentDate();
    FEtat->Jour = FJour.toJulianDay();
    SetLieuxDit(QString());
    SetCommune(QString());
    SetcodeInsee(QString());
    ImageChecked->hide();
    ImageUnchecked->hide();
    SetIndicatorVisible(false);

    TabControlMain->setCurrentWidget(TabMaj);

    CreeListeChat();
    LieControles();
    LieChargement();
}

TFrameConversations::~TFrameConversations()
{
    // Hand-overs still on their way find the token gone and leave the screen
    // alone; retry loops, their sleeps and their server waits end now.
    FJeton.reset();
    FStop->Stop();
    // Messages typed while another program held the cache, not yet in the
    // outbox: one last bounded attempt, so that the next start sends them.
    EcritEnvoisRestants();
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
    if (InterfaceMain == this)
        InterfaceMain = nullptr;
}

TContexteTache TFrameConversations::Contexte() const
{
    return TContexteTache{FCache, FEtat,          FStop,          FLogger,     FFabriqueConnexion,
                          FJeton, FMonIdSdis,     FMonIdAppareil, FNomAppareil};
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
    const TCacheConversations::TOuverture Ouverture = FCache->Ouvre(FDossierDonnees + QStringLiteral("conversations.sdb"));
    if (Ouverture.MisDeCote.isEmpty())
        return;
    // The cache was damaged: the operator learns it once, in words.
    FCacheReconstruit = QStringLiteral("Le cache local était endommagé : il a été mis de côté (") +
                        QFileInfo(Ouverture.MisDeCote).fileName() +
                        QStringLiteral(") et un nouveau cache va être rempli depuis le serveur.");
    if (Ouverture.EnvoisRepris > 0)
        FCacheReconstruit += QStringLiteral(" Les messages de la boîte d'envoi ont été gardés.");
    else if (Ouverture.EnvoisPerdus)
        FCacheReconstruit += QStringLiteral(" Sa boîte d'envoi n'a pas pu être relue : les messages qui n'étaient pas "
                                            "encore partis n'ont pas pu être gardés. Vérifiez dans vos conversations "
                                            "que vos derniers messages sont bien envoyés.");
    FLogger->SendWarning(FCacheReconstruit);
    MontreErreurUi(FCacheReconstruit, this);
}

int TFrameConversations::GetDatabaseVersion() const
{
    return FCache->GetDatabaseVersion();
}

void TFrameConversations::SetDatabaseVersion(int AValue)
{
    FCache->SetDatabaseVersion(AValue);
}

// ---- Start ------------------------------------------------------------------------

void TFrameConversations::Go()
{
    TabControlMain->setCurrentWidget(TabListeConversations);
    // The device check writes the cache: a task, retried while another
    // program holds the cache, so the window never waits for it.
    VerifieAppareil([this] {
        // Sends left pending by an earlier run go now, while the update runs.
        FEnvoisPermis = true;
        ReprendEnvois();
        // The screen starts on what the cache holds: its conversations show,
        // the polls and the sends run, and nothing waits for the reference
        // data, which is fetched meanwhile (retried while the server does not
        // give it). Its update page comes when the stamps arrive.
        FListesEnCache = false;
        try {
            for (const TLigneMaj& Ligne : FCache->Maj())
                FListesEnCache = FListesEnCache || Ligne.HLoc.isValid();
        } catch (const std::exception& E) {
            FLogger->SendException(QStringLiteral("Go"), E);
        }
        Demarre();
        RechargeMAJ([this] {
            FTamponsRecus = true;
            FAttenteTampons.clear();
            MasqueErreur();
            ChargeInfos();
        });
    });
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
    // The update page gives way to the list; any other page the operator
    // is on stays.
    FMajDifferee = false;
    if (TabControlMain->currentWidget() == TabMaj)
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
    ChargeMessagesCourts();
    {
        const QSignalBlocker Bloque(DatePickerConversation);
        DatePickerConversation->setDate(QDate::currentDate());
    }
    FJour = DatePickerConversation->date();
    FEtat->Jour = FJour.toJulianDay();
    DemarreRefresh();
    // What the cache holds of the day shows whether or not the server
    // answers (a failed load shows the cache's rows); the polls bring the rest.
    RechargeConversations();
    ReprendEnvois();
}

void TFrameConversations::ChargeMessagesCourts()
{
    // The screen starts even when the cache cannot be read now: the list
    // stays as it was and the strip says why.
    try {
        FMessagesCourts = FCache->MessagesRaccourcis(FMonIdSdis);
    } catch (const std::exception& E) {
        FLogger->SendException(QStringLiteral("messages_raccourcis"), E);
        AfficheErreur(TCacheConversations::TexteErreur(E));
    }
}

void TFrameConversations::AfficheErreur(const QString& AMessage)
{
    LayoutData->setFixedHeight(80);
    TextErreur->setText(AMessage);
    TextErreur->show();
}

void TFrameConversations::MasqueErreur()
{
    // A step that succeeds does not end the wait for the reference data.
    if (!FAttenteTampons.isEmpty()) {
        AfficheErreur(FAttenteTampons);
        return;
    }
    LayoutData->setFixedHeight(20);
    TextErreur->hide();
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
    // The list's column: at most 500 wide, centred by the stretches beside
    // it (a fixed width would hold the window at 500 once it was wider).
    LayoutListeConversations->setMinimumWidth(0);
    LayoutListeConversations->setMaximumWidth(500);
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
    TDelegueLigneDetail::MarqueCoche(AItem, AItem->data(RoleCoche).toBool());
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
    // Every few seconds while messages wait: those waiting long enough show
    // in their conversation.
    if (++FSecondes % 5 == 0 && !TextEnAttente->isHidden() && TabControlMain->currentWidget() == TabMessages)
        RafraichitEnvois();
}

void TFrameConversations::InterpreteMasque(const TMasqueJSON& AMasque, QString& texte, QString& data, bool FormatCourt)
{
    FCache->InterpreteMasque(AMasque, texte, data, FormatCourt);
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
