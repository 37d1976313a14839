// The main frame: the whole navigation of the program, in four pages whose
// tabs are never shown — login, SDIS and device choice, the conversations
// screen (made here, once) and the map page.
//
// The server lists (users, SDIS, devices) are read by pool tasks, each on a
// private connection, and handed back through the frame's token: the window
// never waits for the server. While a list loads, its controls wait (off,
// "Chargement..."); an answer that comes after the operator has moved on is
// dropped. A failure is logged in full and told in one plain sentence, and
// the page stays usable: "Réessayer" (or picking the SDIS again) asks for the
// failed list again.
#pragma once

#include "Exception.h"
#include "TJetonUi.h"
#include "TMapShapes.h"
#include "TObjectDataSet.h"
#include "ToolsDataClasses.h"
#include "uDravoServeurEntities.h"

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class TAniIndicator;
class TCoordonnees;
class TFrameCarteDravo;
class TFrameConversations;
class TImageList;
class TStopSignal;
class TTileMap;

// A map-page drawing call made outside the UI thread.
DRAVO_EXCEPTION_CLASS(EAssertionFailed, Exception)

// Hands a picked position and its look-up texts to the conversations screen.
using TEnvoiCoordonnees = std::function<void(double ALat, double ALng, const QString& ADFCI,
                                             const QString& ACommune, const QString& AlieuxDits)>;

class TFrameMain : public QWidget {
    Q_OBJECT
public:
    // The one account the login uses, as user name and password.
    static inline const QString CompteDeTest = QStringLiteral("demo");

    // AArguments: the command line without the program name (the switch
    // "id"); ADossierDonnees: where the conversations screen keeps its cache
    // (empty: the executable's directory).
    explicit TFrameMain(QWidget* AOwner = nullptr, const QStringList& AArguments = {},
                        const QString& ADossierDonnees = QString());
    ~TFrameMain() override;

    // ---- Components, by their designer names ----
    QStackedWidget* TabControlMain = nullptr;
    QWidget* TabSelectionUtilisateur = nullptr;
    QGroupBox* GroupBoxUtilisateur = nullptr;
    QLineEdit* EditIdentifiant = nullptr;
    QLineEdit* EditMotdepasse = nullptr;
    QPushButton* btOk = nullptr;
    QWidget* TabSelectionExpediteur = nullptr;
    QGroupBox* GroupBoxAppareil = nullptr;
    QComboBox* cbSdis = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* btChargerInfos = nullptr;
    // What the login and device pages are waiting for, or what failed.
    QLabel* TextEtatConnexion = nullptr;
    QLabel* TextEtatListes = nullptr;
    // Asks again for the list that failed.
    QPushButton* btReessayer = nullptr;
    QWidget* TabConversations = nullptr;
    QWidget* TabCarte = nullptr;
    QWidget* LayoutCarte = nullptr;
    QPushButton* Button1 = nullptr;
    // Map page (TFrameMainCarte.cpp).
    QPushButton* btEnvoyerCoordonnees = nullptr;
    QLabel* TextDFCI = nullptr;
    QLabel* TextCommune = nullptr;
    QLabel* TextLieuxDits = nullptr;
    QLabel* TextLatitude = nullptr;
    QLabel* TextLongitude = nullptr;
    QLabel* TextCS = nullptr;
    // Turns while the look-ups of the position shown run.
    TAniIndicator* AniIndicatorCarte = nullptr;
    TImageList* ImageListPointSelectionne = nullptr;

    TObjectDataSet<uDravoServeurEntities::Tutilisateurs> adsUtilisateur;
    TObjectDataSet<uDravoServeurEntities::Tsdis> adsSDIS;
    TObjectDataSet<uDravoServeurEntities::Tappareils> adsAppareils;

    TFrameCarteDravo* FrameCarteDravo = nullptr;
    TFrameConversations* FrameConversation = nullptr;
    // The last position picked by a click or a search result ("Voir la
    // position" shows a position without changing it).
    std::unique_ptr<TCoordonnees> PositionCourante;

    // ---- Map page state (UI thread only) ----
    // The position last shown by HighLight: what the send button hands over.
    double FLatitude = 0.0;
    double FLongitude = 0.0;
    // The look-up texts of that position, empty until its look-ups answer
    // and when one fails: what the send button hands over with it.
    QString FCommune;
    QString FLieuxDit;
    QString FDfci;
    // The look-up results of the position shown, or none.
    std::unique_ptr<uDravotoolsService::Tcommunes> CommuneCourante;
    std::unique_ptr<uDravotoolsService::TContourscommunes> Contourscommunes;
    std::unique_ptr<uDravotoolsService::Tcarres2x2_dfci> CurrentDFCI;
    // "target_icon4" of ImageListPointSelectionne, at scale 1.
    QImage BitmapPointSelectionne;
    // The marker last drawn (owned by its group).
    TMapMarker* MarkerPointSelectionne = nullptr;
    // Called by the send button; the owner points it at the conversations
    // screen's SetCoordonnees.
    TEnvoiCoordonnees OnEnvoiCoordonnees;

    // ---- Operations ----
    void btOkClick();
    void ChargeSdis(const QString& ListeSdis);
    void adsSDISAfterScroll();
    void btReessayerClick();
    // Lists being read from the server (users, SDIS, devices).
    int ListesEnCours() const { return FListesEnCours; }
    // nomcombine of a device: its id, a blank and its name, cut to 20 characters.
    static QString adsAppareilsCalcFields(uDravoServeurEntities::Tappareils& AAppareil);
    void btChargerInfosClick();
    void OnCoordonneesDemandees(QObject* Sender);
    void VoirPosition(double Latitude, double Longitude);

    // ---- Map page ----
    void OnMapClick(QObject* Sender, double Lat, double Lng);
    // Shows a position (texts, marker, sunset) and starts its two look-ups.
    void HighLight(double Lat, double Lng);
    void MarquePosition(double Lat, double Lng);
    void SetLatitude(double Value);
    void SetLongitude(double Value);
    void SetCommune(const QString& Value);
    void SetLieuxDit(const QString& Value);
    void SetDfci(const QString& Value);
    // Look-up bodies, run on a worker with a private connection of their own.
    // GetCommune: the commune at the point (none outside every commune; a
    // failed request is logged and taken as none) and, for a commune, its
    // outline (a failed outline request is logged and leaves it without).
    struct TReponseCommune {
        std::unique_ptr<uDravotoolsService::Tcommunes> Commune;
        std::unique_ptr<uDravotoolsService::TContourscommunes> Contours;
    };
    static TReponseCommune GetCommune(double Lat, double Lng);
    // The DFCI square at the point, or none; a failed request raises (the
    // page then shows no square).
    static std::unique_ptr<uDravotoolsService::Tcarres2x2_dfci> GetDFCI(double Lat, double Lng);
    // Shows a commune look-up (texts and outlines); the frame keeps it.
    void AfficheCommune(TReponseCommune AReponse);
    // Shows a DFCI look-up; the frame keeps it.
    void AfficheDFCI(std::unique_ptr<uDravotoolsService::Tcarres2x2_dfci> ACarre);
    TMapPolygon* CreePolygone(const std::vector<double>& ARing, const QString& AGroupe, const QString& ANom,
                              const QString& AHint, const QColor& ACouleur);
    void CreePolygoneCommune();
    TMapMarker* AjouteImageAt(const QImage& APicture, const TCoordonnees& APosition, bool AOwnsPicture,
                              TOnMarkerClick AOnClick, const QString& AGroupe, const QString& ADescription);
    TMapMarker* AjouteImageAt(const QImage& APicture, const TCoordonnees& APosition, bool AOwnsPicture,
                              TOnMarkerClick AOnClick, TMapShapeGroup* AGroupe, const QString& ADescription);
    TMapMarker* AjouteImageAt(const QImage& APicture, double ALat, double ALng, bool AOwnsPicture,
                              TOnMarkerClick AOnClick, TMapShapeGroup* AGroupe, const QString& ADescription);
    // The named picture at scale 1, or a null image when there is none.
    static QImage ImageList_GetImage(const TImageList* AList, const QString& AName);
    TTileMap* Map() const;
    TMapShapeGroup* GroupePositionDFCI() const;   // "POS"
    TMapShapeGroup* GroupeDFCI() const;           // "DFCI"
    void RechercheCommune();
    void RechercheLieuxDits();
    // Hands the position shown and its look-up texts to OnEnvoiCoordonnees,
    // once they have all answered; before that it does nothing.
    void btEnvoyerCoordonneesClick(QObject* Sender);
    void Button1Click(QObject* Sender);
    // A position is shown and its look-ups have all answered.
    bool PositionPrete() const { return FPositionMontree && !FAttendCommune && !FAttendDfci; }
    // Look-up tasks started and not yet ended (for tests and shutdown).
    int RecherchesCarteEnCours() const { return FRecherchesEnCours->load(); }

    // The query texts the lists are read with (for the log and tests).
    static QString RequeteUtilisateur(const QString& AIdentifiant, const QString& AMotDePasse);
    static QString RequeteSdis(const QString& ListeSdis);
    static QString RequeteAppareils(int AIdSdis);
    // The value of the switch "id" in AArguments: "-id 104", "-id:104" or
    // "-id104" ("/" as well, any case). Empty when the switch is absent, when
    // it is followed by another switch or nothing, and for other switches
    // that begin with "id" ("-idx").
    static QString ValeurSwitchId(const QStringList& AArguments);

private:
    // What a list request may be, for "Réessayer".
    enum class TListe { Aucune, Sdis, Appareils };
    // Reads a list of entities T with AQuery on a pool task and hands it to
    // AFin on the UI thread (null list and the failure's text when it
    // failed), unless a later request of the same kind came meanwhile.
    template <class T>
    void LitListe(const QString& ANom, const QString& AQuery, quint64& AGeneration,
                  std::function<void(std::unique_ptr<std::vector<std::unique_ptr<T>>>, const QString&)> AFin);
    void FinChargeSdis();
    void ApresChargeAppareils();
    void ListeEchouee(TListe AListe, const QString& ATexte);
    void MontreAttente();
    std::shared_ptr<TJetonUi> FJetonListes;
    std::shared_ptr<TStopSignal> FStopListes;
    quint64 FGenerationUtilisateurs = 0;
    quint64 FGenerationSdis = 0;
    quint64 FGenerationAppareils = 0;
    int FListesEnCours = 0;
    bool FConnexionEnCours = false;
    bool FChargeAppareilsEnCours = false;
    TListe FListeEchouee = TListe::Aucune;
    QString FListeSdisDemandee;
    // The switch "id" is applied to the first device list after the login.
    bool FSwitchIdAApplique = false;
    void BuildPages();
    void FillSdis();
    void FillAppareils();
    void UpdateChargerInfos();
    void ShowPage(QWidget* APage);
    void BuildPageCarte(QWidget* APage);
    void InitPageCarte();
    // The result handler of both search overlays.
    void ResultatRecherche(double ALatitude, double ALongitude, bool AChoisi);
    // Drops what was found for the previous position: results, texts, outline.
    void OublieRecherches();
    // The send button and the busy indicator follow the look-ups.
    void MetAJourEnvoi();
    // Runs ACalcul on the worker pool for the position just shown and hands
    // its result to AAffiche on the UI thread; a failure is logged under ANom
    // and hands over an empty result.
    template <class TCalcul, class TAffiche>
    void Recherche(const QString& ANom, TCalcul ACalcul, TAffiche AAffiche);
    // Raises EAssertionFailed "Erreur de thread" outside the UI thread.
    static void VerifieThreadUi();

    QStringList FArguments;
    QString FDossierDonnees;

    // Held weakly by the look-up tasks: their results reach the frame only
    // while it exists and only for the pick that asked for them (Pick is the
    // number of the last pick; UI thread only).
    struct TJetonCarte : TJetonUi {
        explicit TJetonCarte(TFrameMain* AFrame) : TJetonUi(AFrame), Frame(AFrame) {}
        TFrameMain* Frame;
        quint64 Pick = 0;
    };
    std::shared_ptr<TJetonCarte> FJetonCarte = std::make_shared<TJetonCarte>(this);
    // A position is shown; its commune and DFCI look-ups have not answered.
    bool FPositionMontree = false;
    bool FAttendCommune = false;
    bool FAttendDfci = false;
    std::shared_ptr<std::atomic<int>> FRecherchesEnCours = std::make_shared<std::atomic<int>>(0);
};
