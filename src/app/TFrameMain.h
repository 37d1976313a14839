// The main frame: the whole navigation of the program, in four pages whose
// tabs are never shown — login, SDIS and device choice, the conversations
// screen (made here, once) and the map page.
//
// The server lists (users, SDIS, devices) are read through the shared
// connection on the UI thread; their failures are logged and shown to the
// operator, and the page stays usable.
#pragma once

#include "Exception.h"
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
class TCoordonnees;
class TFrameCarteDravo;
class TFrameConversations;
class TImageList;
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
    TImageList* ImageListPointSelectionne = nullptr;

    TObjectDataSet<uDravoServeurEntities::Tutilisateurs> adsUtilisateur;
    TObjectDataSet<uDravoServeurEntities::Tsdis> adsSDIS;
    TObjectDataSet<uDravoServeurEntities::Tappareils> adsAppareils;

    TFrameCarteDravo* FrameCarteDravo = nullptr;
    TFrameConversations* FrameConversation = nullptr;
    std::unique_ptr<TCoordonnees> PositionCourante;

    // ---- Map page state (UI thread only) ----
    // The position last shown by HighLight.
    double FLatitude = 0.0;
    double FLongitude = 0.0;
    // The look-up texts last shown: what the send button hands over.
    QString FCommune;
    QString FLieuxDit;
    QString FDfci;
    // The look-up results shown for the last position, or none.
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
    // outline (a failed outline request raises).
    struct TReponseCommune {
        std::unique_ptr<uDravotoolsService::Tcommunes> Commune;
        std::unique_ptr<uDravotoolsService::TContourscommunes> Contours;
    };
    static TReponseCommune GetCommune(double Lat, double Lng);
    // The DFCI square at the point, or none; a failed request raises.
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
    void btEnvoyerCoordonneesClick(QObject* Sender);
    void Button1Click(QObject* Sender);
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
    void BuildPages();
    void FillSdis();
    void FillAppareils();
    void UpdateChargerInfos();
    void ShowPage(QWidget* APage);
    void BuildPageCarte(QWidget* APage);
    void InitPageCarte();
    // The result handler of both search overlays.
    void ResultatRecherche(double ALatitude, double ALongitude, bool AChoisi);
    // Raises EAssertionFailed "Erreur de thread" outside the UI thread.
    static void VerifieThreadUi();

    QStringList FArguments;
    QString FDossierDonnees;

    // Held weakly by the look-up tasks: their results reach the frame only
    // while it exists and only for the pick that asked for them (Pick is the
    // number of the last pick; UI thread only).
    struct TJetonCarte {
        TFrameMain* Frame = nullptr;
        quint64 Pick = 0;
    };
    std::shared_ptr<TJetonCarte> FJetonCarte = std::make_shared<TJetonCarte>();
    std::shared_ptr<std::atomic<int>> FRecherchesEnCours = std::make_shared<std::atomic<int>>(0);
};
