// The conversations screen of one device.
//
// The main frame creates it in its conversations tab, sets MonIdSdis,
// MonIdAppareil, NomAppareil and the events, and calls Go. From then on the
// screen runs by itself: it owns the local cache "conversations.sdb" (opened
// and upgraded at creation), the reference-data update that runs at start,
// the start sequence (notification permission, quick messages, masks,
// devices, refresh), and the pages of the conversation list, the messages,
// the new conversation, the mask entry and the update.
//
// The implementation is split by concern:
//   TFrameConversations.cpp      construction, cache opening, start and stop
//   TFrameConversationsForm.cpp  the component tree
//   TFrameConversationsMaj.cpp   the reference-data update
//   TFrameConversationsEnvoi.cpp composing and sending (outbox: TBoiteEnvoi)
//   TFrameConversationsNavigation.cpp  page navigation, new conversations
//   TFrameConversationsRefresh.cpp    the refresh thread's hooks and counters
//   TFrameConversationsChargement.cpp loading, notifications, read state
//
// Screen state. What the screen shows is what the operator chose, held in
// plain fields set only by the operator's acts on the UI thread: the open
// conversation (IdConversationCourante), the day shown (JourAffiche) and the
// answer being prepared (idReponseA and its preview). The rows and bubbles on
// screen are built from plain values read from the cache; no dataset cursor
// is shared with anything else.
//
// Threads. Everything here runs on the UI thread except the pool tasks
// (loads, counters' rebuild, sending, reference update) and the refresh
// thread (TThreadRefresh). None of them holds the screen: they take a
// TContexteTache (the cache, the shared counters and load marks, the stop
// signal, the logger, the connection factory, a weak reference to the
// screen's token) and hand plain values back through RemetUi; each hand-over
// checks on arrival that it still concerns the conversation and day shown.
// One task of each kind runs at a time; a request while it runs makes it go
// round once more. No lock is held across a server call, and the UI thread
// waits for the cache at most one short store step. The destructor drops the
// token (hand-overs still on their way are dropped), raises the stop signal
// (retry loops, sleeps and server waits end at once) and joins the refresh
// thread. Lock order: ProtectionBaseSqlite (the cache's), then
// ProtectionRefresh (the counters').
#pragma once

#include "IInterfaceMain.h"
#include "TCacheConversations.h"
#include "TEtatTaches.h"
#include "TMajData.h"
#include "TStat.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class QDateEdit;
class QMessageBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

class TDravoConnexion;
struct TEnvoi;
class TDbDataSet;
class TDbField;
class TFrameChat;
class TJetonUi;
class TFrameListeChat;
class TFrameMasqueDeSaisie;
class TMasqueDeSaisieDB;
class TLbiChat;
class TListBox;
class TNotificationCenter;
class TStopSignal;
class TThreadRefresh;
class Tmessages_conversation;
struct TNotification;
class TLbiConversation;
class TZandrelLogger;

class TFrameConversations : public QWidget, public IInterfaceMain {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TMajTotConversations = std::function<void(int NbN)>;
    using TVoirPosition = std::function<void(double Latitude, double Longitude)>;
    using TProc = std::function<void()>;

    // Creates the screen, opens and upgrades the cache file
    // "conversations.sdb" of ADossierDonnees (empty: DataPath(), the
    // executable's directory). A cache that cannot be opened or upgraded
    // raises (the screen is not made).
    explicit TFrameConversations(QWidget* AOwner = nullptr, const QString& ADossierDonnees = QString());
    // Stops the screen: pool tasks give up, the refresh thread is waited for.
    ~TFrameConversations() override;

    // ---- Components, by their designer names -------------------------------
    QWidget* RectangleIndicator = nullptr;
    QProgressBar* AniIndicator2 = nullptr;
    QLabel* TextNom = nullptr;
    QFrame* Line1 = nullptr;
    QToolButton* btRetourListe = nullptr;
    QFrame* CircleQTOT = nullptr;
    QLabel* TextQTOT = nullptr;
    QFrame* CircleQC = nullptr;
    QLabel* TextQC = nullptr;
    // Pages switched in code only: no tab list for the operator to reach
    // or for a screen reader to read.
    QStackedWidget* TabControlMain = nullptr;
    // Messages page.
    QWidget* TabMessages = nullptr;
    QWidget* LayoutEnteteMessages = nullptr;
    QDateEdit* DateEdit1 = nullptr;
    QLabel* Text2 = nullptr;
    QLabel* TextParticipants = nullptr;
    QWidget* LayoutChat = nullptr;
    QWidget* LayoutMenu = nullptr;
    QPushButton* btReponseA = nullptr;
    QPushButton* btVoirPosition = nullptr;
    QWidget* LayoutSaisie = nullptr;
    QFrame* LineTopSaisie = nullptr;
    QWidget* LayoutReponseA = nullptr;
    QToolButton* btEffaceReponseA = nullptr;
    QWidget* LayoutInfosCoordonnees = nullptr;
    QLabel* TextDFCI2 = nullptr;
    QToolButton* btEffaceCoordonnees = nullptr;
    QLabel* TextCommune2 = nullptr;
    QLabel* TextLieuxDits2 = nullptr;
    QLabel* TextLatitude2 = nullptr;
    QLabel* TextLongitude2 = nullptr;
    QPlainTextEdit* MemoChat2 = nullptr;
    QToolButton* btEnvoiMessage = nullptr;
    QWidget* MultiView1 = nullptr;
    // New-conversation page.
    QWidget* TabDestinataires = nullptr;
    QToolButton* btDemarrerConversation = nullptr;
    QLineEdit* EditTitre = nullptr;
    QListWidget* lvAppareils = nullptr;
    QLabel* ImageChecked = nullptr;
    QLabel* ImageUnchecked = nullptr;
    // Mask entry page.
    QWidget* TabMasque = nullptr;
    // Conversation list page.
    QWidget* TabListeConversations = nullptr;
    QWidget* LayoutListeConversations = nullptr;
    QToolButton* btNouvelleConversation = nullptr;
    QDateEdit* DatePickerConversation = nullptr;
    QToolButton* Button3 = nullptr;
    QFrame* Popup1 = nullptr;
    QPushButton* btForcerMaj = nullptr;
    TListBox* lbConversations = nullptr;
    // Update page.
    QWidget* TabMaj = nullptr;
    QLabel* CheckedListBoxEntete = nullptr;
    QListWidget* CheckedListBox = nullptr;
    QPushButton* btPlustard = nullptr;
    QPushButton* btMaj = nullptr;
    // Status strip.
    QWidget* LayoutData = nullptr;
    QLabel* TextData = nullptr;
    QLabel* TextAlive = nullptr;
    QLabel* TextErreur = nullptr;
    // Non-visual components.
    QTimer* Timer1 = nullptr;
    QTimer* TimerScroll = nullptr;
    TNotificationCenter* NotificationCenter1 = nullptr;

    // The local cache: every read and write of the store goes through it.
    TCacheConversations& Cache() const { return *FCache; }

    // ---- Properties set by the main frame ---------------------------------
    int MonIdSdis() const { return FMonIdSdis; }
    void SetMonIdSdis(int AValue) { FMonIdSdis = AValue; }
    int MonIdAppareil() const { return FMonIdAppareil; }
    void SetMonIdAppareil(int AValue) { FMonIdAppareil = AValue; }
    const QString& NomAppareil() const { return FNomAppareil; }
    // Also shows the name in TextNom.
    void SetNomAppareil(const QString& AValue);
    const TNotifyEvent& OnFin() const { return FOnFin; }
    void SetOnFin(TNotifyEvent AValue) { FOnFin = std::move(AValue); }
    const TMajTotConversations& OnMajTotConversations() const { return FOnMajTotConversations; }
    void SetOnMajTotConversations(TMajTotConversations AValue) { FOnMajTotConversations = std::move(AValue); }
    const TNotifyEvent& OnCoordonneesDemandees() const { return FOnCoordonneesDemandees; }
    void SetOnCoordonneesDemandees(TNotifyEvent AValue) { FOnCoordonneesDemandees = std::move(AValue); }
    const TVoirPosition& OnVoirPosition() const { return FOnVoirPosition; }
    void SetOnVoirPosition(TVoirPosition AValue) { FOnVoirPosition = std::move(AValue); }

    // The position attached to the next message.
    const QString& codeInsee() const { return FcodeInsee; }
    void SetcodeInsee(const QString& AValue) { FcodeInsee = AValue; }
    const QString& Commune() const { return FCommune; }
    void SetCommune(const QString& AValue);
    const QString& LieuxDit() const { return FLieuxDit; }
    void SetLieuxDit(const QString& AValue);
    double Latitude() const { return FLatitude; }
    double Longitude() const { return FLongitude; }
    const QString& Dfci() const { return FDfci; }

    // ---- Start and stop ----------------------------------------------------
    // Starts the screen: wipes the cache when it served another device, then
    // starts the screen on what the cache holds (conversations shown, polls
    // and sends running) while the server's update stamps are fetched
    // (retried until they come); the update goes on from them.
    void Go();
    // End of the reference-data update: frees the pending list, starts the
    // screen once (notification permission), shows the conversation list
    // when the update page was shown.
    void Demarre();
    // The server's update stamps have arrived and the update list was made
    // from them.
    bool TamponsRecus() const { return FTamponsRecus; }
    void NotificationCenterPermissionRequestResult(bool AGranted);
    // Opens the quick messages, masks and devices; starts the refresh.
    void SuiteDuDemarrage();
    // Starts the refresh of the conversations once. Until the refresh thread
    // exists this only counts the start and calls OnDemarreRefresh.
    void DemarreRefresh();
    // Opens the cache file (creating it when missing) and brings it up to
    // date; a damaged file is moved aside and the operator told
    // (CacheReconstruit).
    void InitDatabase();
    // What the operator was told when the cache was damaged (empty when it
    // was not).
    const QString& CacheReconstruit() const { return FCacheReconstruit; }
    int GetDatabaseVersion() const;
    void SetDatabaseVersion(int AValue);
    int DatabaseVersion() const { return GetDatabaseVersion(); }

    bool IndicatorVisible() const { return FIndicatorVisible; }
    void SetIndicatorVisible(bool AValue);

    // Width at most 500: the conversation list takes the whole width; wider,
    // a centred column 500 wide.
    void FrameResize();
    void FormResize() {}
    void DateEdit1Change() {}

    // A device row of lvAppareils: tag Id, tick state, name, id as detail.
    void AjouteAppareils(int Id, const QString& Nom, bool ACoche);
    // The row's picture follows its tick state.
    void AffecteImage(QListWidgetItem* AItem);

    // Field display handlers (OnGetText signature).
    void adsAlerteslatitudeGetText(const TDbField& Sender, QString& Text, bool DisplayText);
    void adsAlerteslongitudeGetText(const TDbField& Sender, QString& Text, bool DisplayText);
    void adsDravoMessagesmessageGetText(const TDbField& Sender, QString& Text, bool DisplayText);
    void AureliusDataset1reponseGetText(const TDbField& Sender, QString& Text, bool DisplayText);
    // Logs the dataset's state by name.
    void BindSourceDB3SubDataSourceStateChange(const TDbDataSet* Sender);
    // Names of the dataset states, by TDbDataSetState.
    static const char* const DataSetStateSTr[13];

    // Shows or hides the position block and the answer block.
    void ModifieSaisie(bool InfosCoordonnees, bool reponsea);
    void ResizeSaisie();

    // ---- Composing and sending (TFrameConversationsEnvoi.cpp) ----------------
    // The drawer of the messages page: its master button at the right of the
    // title bar, its inner pages (entry page TabSelection, 300 wide; the
    // others 80 % of the screen's width).
    QToolButton* btMultiView1 = nullptr;
    QStackedWidget* TabControlMultiView1 = nullptr;
    QWidget* TabSelection = nullptr;
    QPushButton* btMessages_raccourcis = nullptr;
    QPushButton* btEnvoyerCoordonnees = nullptr;
    QWidget* TabMessagesCourts = nullptr;
    QListWidget* lvMessagesCourts = nullptr;

    // ---- Form messages (TFrameConversationsMasque.cpp) -----------------------
    // "Masques de saisie " in the drawer and its page listing the cached forms.
    QPushButton* btMasques = nullptr;
    QWidget* TabMasquedeSaisie = nullptr;
    QListWidget* lvMasqueDeSaisie = nullptr;
    void btMasquesClick();
    void lvMasqueDeSaisieItemClick(QListWidgetItem* AItem);
    // Opens the entry screen of form AIdMasque in TabMasque.
    void Saisie(int AIdMasque);
    // The filled form goes out as "jsonms:" + its JSON; the memo's text is replaced.
    void OnValidationSaisie(QObject* Sender);
    // Back to the messages, nothing sent, the memo left as it was.
    void OnAnnulationSaisie(QObject* Sender);
    // The answer preview's place in LayoutReponseA.
    QWidget* LayoutApercuReponseA = nullptr;
    // "n message(s) en attente" under the memo while the outbox holds sends.
    QLabel* TextEnAttente = nullptr;

    // A position picked on the map: stored, shown, the position block shown.
    void SetCoordonnees(double ALat, double ALng, const QString& ADFCI, const QString& ACommune,
                        const QString& AlieuxDits);
    void SetLatitude(double AValue);
    void SetLongitude(double AValue);
    void SetDfci(const QString& AValue);
    // Escape: closes the open bubble menu, else the quick messages' panel;
    // false when neither is open (the key then goes on).
    bool FermePanneau();
    // Shows or hides the bubble menu.
    void AfficheMenuMessage(bool AVisible);
    // Memo height (its lines' heights, at least 50), compose-area height, send button.
    void MemoChat2ChangeTracking();
    void btReponseAClick();
    void btVoirPositionClick();
    void btEffaceCoordonneesClick();
    void btEffaceReponseAClick();
    // "jsonmc:" + the position when the position block shows, then EnvoiMessage.
    void btEnvoiMessageClick();
    // Writes the send to the outbox, clears the memo, starts the send lane.
    void EnvoiMessage();
    // The drawer: open/close, its inner pages, its buttons and list.
    void MontreMultiView1(bool AVisible);
    void TabControlMultiView1Change();
    void btMessages_raccourcisClick();
    void btEnvoyerCoordonneesClick();
    void lvMessagesCourtsItemClick(QListWidgetItem* AItem);
    // Pending sends of this device in the outbox.
    int EnvoisEnAttente() const;
    // Starts the send lane when the outbox holds sends of this device (after
    // SuiteDuDemarrage; never before the screen is started).
    void ReprendEnvois();
    // The completion of a send, on the UI thread: pending text, own bubble.
    void FinEnvoi(const TEnvoi& AEnvoi, qint32 AIdMessage, const QString& ATexteReponseA, const QString& ANomReponseA);
    // A send the server refused for good (UI thread): the counts, and its
    // bubble marked "Non envoyé" when its conversation is open.
    void FinRefus(const TEnvoi& AEnvoi);
    // The outbox as the open conversation shows it (UI thread): the strip's
    // counts and why messages wait, and the bubbles of its refused sends
    // ("Non envoyé") and of the sends that have waited longer than
    // KAttenteMontree or got an unusable answer ("En attente"), each under
    // the id -idenvoi; a tap shows why, with "Supprimer" (and "Renvoyer"
    // when the server refused it or its answer could not be used).
    void RafraichitEnvois();
    // How long a send waits before its bubble says "En attente" and offers
    // its actions (tests shorten it). A send whose post has failed, or that
    // waits for the cache, shows at once as a grey bubble with the reason.
    static constexpr int KAttenteMontree = 60000;
    int AttenteMontree() const { return FAttenteMontree; }
    void SetAttenteMontree(int AMs) { FAttenteMontree = AMs; }
    // The longest the UI thread waits for the cache at "Envoyer"; past it
    // the send waits in memory for the send lane to write it.
    static constexpr int KAttenteEcritureUi = 10;
    // The sender text of a bubble: for this device's messages its id and
    // name, whoever stored the message; for another device's, its name.
    QString TexteExpediteur(qint32 AIdAppareil, const QString& ANom) const;
    // The last notice about an act on the outbox that could not be done
    // (null when none).
    QMessageBox* AvisEnvoi() const;
    // Refused sends show as own bubbles (grey, "Non envoyé") under the id
    // -idenvoi; a tap shows why, with "Renvoyer" and "Supprimer" in the menu.
    QLabel* TextRefus = nullptr;
    QPushButton* btRenvoyer = nullptr;
    QPushButton* btSupprimer = nullptr;
    // Sends the refused message of the bubble tapped last again (pending, at
    // the end of the lane).
    void btRenvoyerClick();
    // Asks (without blocking) whether to delete the refused message of the
    // bubble tapped last, and deletes it from the outbox when confirmed.
    void btSupprimerClick();
    // The confirmation box of the last deletion asked for (null when none).
    QMessageBox* ConfirmationSuppression() const;
    // Refused sends of this device.
    int EnvoisRefuses() const;

    // ---- New conversations and page navigation (TFrameConversationsNavigation.cpp)
    QLineEdit* EditRechercheAppareils = nullptr;   // search box of lvAppareils
    void ChargeDestinataires();
    // Checked device ids in list order, joined by "," (empty when none).
    QString Destinataires() const;
    void TesteOkNouvelleConversation();
    void btNouvelleConversationClick();
    void lvAppareilsItemClick(QListWidgetItem* AItem);
    void EditTitreChangeTracking();
    // Asks the server for the new conversation off the UI thread; the button
    // stays off until the answer. After an answer that was lost, the same
    // conversation asked for again is first looked for on the server, so it
    // is never made twice.
    void btDemarrerConversationClick();
    // A creation is under way.
    bool CreationEnCours() const { return FCreationEnCours; }
    void TabControlMainChange();
    void btRetourListeClick();
    // Roles of a device row of lvAppareils.
    static constexpr int RoleTag = Qt::UserRole;
    static constexpr int RoleCoche = Qt::UserRole + 1;
    static constexpr int RoleDetail = Qt::UserRole + 2;

    // The byte counters in the status strip ("RX: %d TX:%d").
    void Timer1Timer();

    // ---- Refresh and counters (TFrameConversationsRefresh.cpp) ---------------
    // Rebuilds ListeStat from the cache (pool task "RechargeStats").
    void RechargeStats();
    // Shows the total of unread and not yet loaded messages (badge, event,
    // application badge).
    void MajTotConversations(int NbN);
    // Copies every conversation's count into its row.
    void RefreshIndicateurConversations();
    // Pause of the refresh thread after each pass, in milliseconds (2000 by
    // default); tests shorten it.
    int PauseRefresh() const { return FEtat->PauseRefresh.load(); }
    void SetPauseRefresh(int AValue) { FEtat->PauseRefresh = AValue; }
    // The day whose conversations the refresh thread polls: the day shown.
    QDate JourRefresh() const { return QDate::fromJulianDay(FEtat->Jour.load()); }

    // ---- Loading, notifications, read state (TFrameConversationsChargement.cpp)
    // Loads the conversations of the day shown that the cache lacks (task
    // "Charge conversations") and rebuilds the conversation list.
    void RechargeConversations();
    // Loads the messages that the cache lacks (task "Charge Reponses"),
    // announces other devices' messages, adds the open conversation's bubbles.
    void RechargeReponse();
    // Rebuilds the conversation list from ALignes (the day shown).
    void AfficheConversations(const std::vector<TLigneConversation>& ALignes);
    // Appends the row of conversation ALigne to lbConversations.
    void AjouteLbiConversations(const TLigneConversation& ALigne);
    // Opens the conversation of ALbi: it becomes the open conversation (a
    // date picked just before that has not settled is dropped: the row is
    // one of the day shown, which the polls keep following).
    void LbiConversationsClick(TLbiConversation* ALbi);
    // Opens conversation AIdConversation on the messages page.
    void OuvreConversation(int AIdConversation, const QString& ATitre, const QString& ADestinataires,
                           int ANbNonLus);
    // Adds the bubbles of the open conversation that are not shown yet: the
    // rows of a long conversation in slices between events (AjouteTranche);
    // the view goes to the end once all are added when it was there.
    void ChargeChat();
    void AjouteTranche();
    // Frees the bubbles of the open conversation and drops the rows still to
    // add.
    void VideBulles();
    void TimerScrollTimer();
    void RechargeIndicateurNonLus(int AIdConversation);
    // A day picked by the operator (once the picker has settled): the list
    // shows that day's conversations from the cache at once, then loads.
    void DatePickerConversationDateSelected();
    // The day shown (set by the operator's pick, once settled).
    const QDate& JourAffiche() const { return FJour; }
    // How long the date picker must rest on a date before it is taken, in
    // milliseconds (keyboard and wheel steps in between are not loaded).
    static constexpr int KDelaiDate = 350;

    // Stores one message in the cache (Cache().AjouteMessage with this device).
    bool AjouteMessage(int AIdMessage, int ASenderDevice, int AIdConversation, const QDateTime& ADateheure,
                       const QString& AMessage, double ALatitude, double ALongitude, const QString& ANom,
                       int AReponseA, const std::function<void()>& ADansLaTransaction = {});

    // Handlers of the bubble list; the loading code fills them in.
    void OnMessageClick(TFrameChat* AFrameChat);
    void OnMessageLu(TFrameChat* AFrameChat);
    void OnMessageExit();

    // IInterfaceMain: renders a filled form from the masks of the cache.
    void InterpreteMasque(const TMasqueJSON& AMasque, QString& texte, QString& data, bool FormatCourt) override;

    // ---- Reference-data update -----------------------------------------------
    // Makes the cache this device's (task "Go": only the device counts, the
    // same device under another SDIS keeps its cache), retried every 500 ms
    // while it cannot (the error strip says why), then runs AProc on the UI
    // thread.
    void VerifieAppareil(TProc AProc);
    // Fetches the server's stamps into majdistant (task "Maj", retried every
    // 500 ms, each failure shown by AttenteTampons), then runs AProc on the
    // UI thread.
    void RechargeMAJ(TProc AProc);
    // A failed attempt at the stamps (UI thread): the strip says what the
    // screen waits for, and keeps saying it until the stamps arrive.
    void AttenteTampons(const QString& AErreur);
    // Lists the tables whose server stamp is newer than the local one, and
    // shows the update page when some are (once the operator is back on the
    // conversation list when another page is open).
    void ChargeInfos();
    // Runs the next step of the list (or Demarre after the last one).
    void MajSuivante();
    bool RechargeAppareils(const QDateTime& ADateheure);
    bool RechargeMasqueDeSaisie(const QDateTime& ADateheure);
    bool RechargeChampsSaisie(const QDateTime& ADateheure);
    bool RechargeElementsChoix(const QDateTime& ADateheure);
    bool RechargePelicans(const QDateTime& ADateheure);
    bool RechargeMessages_Raccourcis(const QDateTime& ADateheure);
    void btMajClick();
    void btPlustardClick();
    void Button3Click();
    void btForcerMajClick();

    // ---- Fields --------------------------------------------------------------
    // The refresh thread: made once by DemarreRefresh, ended and waited for
    // by the destructor.
    std::unique_ptr<TThreadRefresh> ThreadRefresh;
    // The counters per conversation and their lock, shared with the tasks
    // and the refresh thread (they live in TEtatTaches).
    std::map<int, std::unique_ptr<TStat>>& ListeStat() const { return FEtat->ListeStat; }
    std::recursive_mutex& ProtectionRefresh() const { return FEtat->ProtectionRefresh; }
    bool Loaded = false;
    bool ToStop = false;
    std::atomic<bool> EstDemarre{false};
    int IndexMaj = -1;
    int PosScenario = 0;
    TFrameListeChat* FrameListeChat = nullptr;
    TLbiChat* LastItem = nullptr;
    std::shared_ptr<TDravoConnexion> Cnx;
    TFrameMasqueDeSaisie* FrameMasqueDeSaisie = nullptr;
    // The open conversation, set only when the operator opens one (0: none).
    int IdConversationCourante = 0;
    int IdMessageCourant = 0;
    // The message the next message answers (0: none); cleared when another
    // conversation is opened or another day is picked.
    int idReponseA = 0;
    bool OkDemarre = false;
    std::unique_ptr<std::map<QString, TMajData>> ListeMajProc;
    TFrameChat* FrameChatReponseA = nullptr;
    TFrameChat* FrameChatCourant = nullptr;

    // ---- Environment (defaults for the program; tests replace them) ----------
    // The folder of "conversations.sdb", with its trailing separator.
    const QString& DossierDonnees() const { return FDossierDonnees; }
    // Makes the private connection of each server call (default: a new
    // instance of the program's connection).
    const TFabriqueConnexion& FabriqueConnexion() const { return FFabriqueConnexion; }
    void SetFabriqueConnexion(TFabriqueConnexion AValue) { FFabriqueConnexion = std::move(AValue); }
    // The logger of the screen and its tasks (default: the program's).
    const std::shared_ptr<TZandrelLogger>& Logger() const { return FLogger; }
    void SetLogger(std::shared_ptr<TZandrelLogger> AValue);
    // Called by DemarreRefresh when it starts the refresh.
    const TProc& OnDemarreRefresh() const { return FOnDemarreRefresh; }
    void SetOnDemarreRefresh(TProc AValue) { FOnDemarreRefresh = std::move(AValue); }
    // The screen's stop signal (stopped by the destructor).
    const std::shared_ptr<TStopSignal>& StopSignal() const { return FStop; }
    // What a pool task of the screen takes with it.
    TContexteTache Contexte() const;
    // The state shared with the tasks and the refresh thread.
    const std::shared_ptr<TEtatTaches>& Etat() const { return FEtat; }
    // The screen's hand-over token (dropped first by the destructor).
    std::weak_ptr<TJetonUi> Jeton() const { return FJeton; }
    // The screen a token stands for, null once it has gone (UI thread only).
    static TFrameConversations* EcranDe(const std::weak_ptr<TJetonUi>& AJeton);

    // Final steps of the loads (UI thread): the rows of day AJour (dropped
    // when another day is shown), the notifications of a message load (or
    // its summary for ANombre messages) and the bubbles of the open
    // conversation when AConversations holds it. AReussi false: no rows
    // could be read (neither from the server nor from the cache).
    void FinChargeConversations(const QDate& AJour, const std::vector<TLigneConversation>& ALignes, bool AReussi);
    void FinChargeMessages(const std::vector<TNotification>& ANotifications, int ANombre,
                           const std::set<int>& AConversations);
    // The counters' rebuild has ended (UI thread).
    void FinRechargeStats();
    // The cache's history was set aside (UI thread): APhrase tells the
    // operator once; nothing of that history stays on screen, and the loads
    // fill the cache again from the server.
    void HistoriqueRemplace(const QString& APhrase);
    // ---- Status strip --------------------------------------------------------------
    // Shows AMessage in the red error text (strip 80 high) until a step
    // succeeds; MasqueErreur hides it (strip 20 high), or shows what the
    // screen still waits for (AttenteTampons) while it waits.
    void AfficheErreur(const QString& AMessage);
    void MasqueErreur();

protected:
    void resizeEvent(QResizeEvent* AEvent) override;
    // Escape that no control of the screen used closes the open drawer.
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    void CreeComposants();
    void CreePageMessages();
    void CreePageDestinataires();
    void CreePageListeConversations();
    void CreePageMaj();
    void CreeBandeauNom();
    void CreeBandeauData();
    void LieControles();
    void CreeListeChat();
    void ArreteRefresh();
    void FinEtapeMaj(const QString& AIdTable, quint64 AGeneration);
    // Forgets the answer being prepared (its id, its block, its preview).
    void EffaceReponse();
    // Reads the quick messages of the SDIS from the cache.
    void ChargeMessagesCourts();
    void CreeComposantsEnvoi();
    void CreeComposantsMasques();
    // Releases the entry frame (once its event has returned) and its form.
    void LibereSaisie();
    std::unique_ptr<TMasqueDeSaisieDB> FMasqueEnSaisie;
    void DetacheSaisie();
    void LieEnvoi();
    void LieNavigation();
    void PlaceMultiView1();
    void MajEnAttente();
    void LanceEnvois();
    // An outbox bubble: the send, what state it shows, and why.
    // EnCours: waiting less than AttenteMontree (no actions yet); Attente:
    // longer ("En attente", "Supprimer").
    struct TBulleEnvoi {
        enum TSorte { Refuse, Attente, Incertain, EnCours };
        TEnvoi Envoi;
        TSorte Sorte = Attente;
        QString Pourquoi;
    };
    // The bubble of ABulle in the list under id AId (when not there yet).
    void AjouteBulleEnvoi(const TBulleEnvoi& ABulle, qint32 AId);
    // Takes bubble AIdMessage out of the list.
    void RetireBulle(qint32 AIdMessage);
    // Deletes the send the operator confirmed, unless it is being posted or
    // the server has it (the operator is told).
    void SupprimeEnvoiConfirme(const TEnvoi& ACle);
    // A notice that does not block the screen.
    void AvertitOperateur(const QString& ATexte);
    // The outbox bubbles shown, by bubble id (-idenvoi; for a send not yet
    // written to the outbox, an id of FClesProvisoires).
    std::map<qint32, TBulleEnvoi> FBullesEnvoi;
    // Bubble ids of the sends not yet in the outbox, by their press
    // (milliseconds since the epoch): counted up from the lowest qint32,
    // far below any -idenvoi.
    std::map<qint64, qint32> FClesProvisoires;
    qint32 FProchaineCle = std::numeric_limits<qint32>::min();
    // Sends still waiting in memory for the outbox, of this device.
    int EnvoisAEcrire() const;
    // Writes the sends still in memory to the outbox when the screen goes
    // (one bounded attempt; those it cannot write are logged as lost).
    void EcritEnvoisRestants();
    int FAttenteMontree = KAttenteMontree;
    // Runs RafraichitEnvois when the first early bubble reaches AttenteMontree.
    QTimer* FTimerAttente = nullptr;
    QPointer<QMessageBox> FConfirmation;
    QPointer<QMessageBox> FAvis;

    std::shared_ptr<TCacheConversations> FCache;
    std::shared_ptr<TEtatTaches> FEtat;
    std::shared_ptr<TJetonUi> FJeton;
    std::shared_ptr<TStopSignal> FStop;
    std::shared_ptr<TZandrelLogger> FLogger;
    TFabriqueConnexion FFabriqueConnexion;
    TProc FOnDemarreRefresh;
    QString FDossierDonnees;
    // Counts the update lists made; a step whose list is gone finds another
    // number and stops quietly.
    quint64 FGenerationMaj = 0;
    bool FRefreshDemarre = false;
    // The stamps have arrived (TamponsRecus); until then, what the strip
    // says the screen waits for (empty before the first failed attempt).
    bool FTamponsRecus = false;
    QString FAttenteTampons;
    // The cache held reference lists of this device when the screen started.
    bool FListesEnCache = false;
    // An update page to show once the operator is back on the conversation list.
    bool FMajDifferee = false;
    // Go has made the cache this device's: its pending sends may go.
    bool FEnvoisPermis = false;
    QString FCacheReconstruit;
    bool FCreationEnCours = false;
    // A creation whose answer was lost: what was asked, and the highest
    // conversation id known before it (the one made, if any, lies above).
    struct TCreationIncertaine {
        QString Titre;
        QString Destinataires;
        int MaxIdAvant = 0;
    };
    std::optional<TCreationIncertaine> FCreationIncertaine;
    void FinCreation(bool AReussie, bool AIncertaine, const QString& AMessage, const TCreationIncertaine& ADemande);
    // The day shown (UI thread); FEtat->Jour holds it for the threads.
    QDate FJour;
    // Restarted at each change of the date picker; the date is taken when it
    // runs out (KDelaiDate).
    QTimer* FTimerDate = nullptr;
    // The messages ChargeChat still has to add (from FAjoutSuivant on), the
    // next slice when FTimerAjouts runs out, and whether the view then goes
    // to the end.
    std::vector<TLigneMessage> FAjouts;
    size_t FAjoutSuivant = 0;
    QTimer* FTimerAjouts = nullptr;
    bool FAjoutsSuivent = false;
    // The quick messages of the SDIS, read at the start and after their
    // table is reloaded.
    QStringList FMessagesCourts;
    void LieChargement();
    bool FPermissionDemandee = false;
    // Seconds counted by Timer1.
    int FSecondes = 0;

    bool FIndicatorVisible = false;
    QString FcodeInsee;
    double FLatitude = 0;
    QString FCommune;
    double FLongitude = 0;
    QString FLieuxDit;
    QString FDfci;
    int FIdPosition = 0;
    int FMonIdAppareil = 0;
    int FMonIdSdis = 0;
    QString FNomAppareil;
    TNotifyEvent FOnFin;
    TMajTotConversations FOnMajTotConversations;
    TNotifyEvent FOnCoordonneesDemandees;
    TVoirPosition FOnVoirPosition;
};
