/*
 * Builds the main frame's pages in a stacked widget and takes the operator from login to
 * conversations: the login asks the server for the user, the next page lists that user's SDIS and
 * then the devices of the picked one, and the load button opens the conversations screen for the
 * current device. A map frame, pointed at the application server's host, fills the map page.
 * LitListe reads the server lists on the thread pool and hands them back to the UI through a
 * token, and a generation counter per list kind drops answers that a later request has made stale.
 * MontreAttente derives the controls' enabled and visible state from FConnexionEnCours,
 * FListesEnCours, FChargeAppareilsEnCours and FListeEchouee, and the code follows changes to them
 * with a call to it.
 */
#include "TFrameMain.h"

#include "InfoBulles.h"
#include "Exception.h"
#include "FocusPage.h"
#include "TCoordonnees.h"
#include "TDravoConnexion.h"
#include "TFrameCarteDravo.h"
#include "TFrameConversations.h"
#include "TImageList.h"
#include "TJetonUi.h"
#include "TModStyleDravo.h"
#include "TRunThreadPool.h"
#include "TStopSignal.h"
#include "TZandrelLogger.h"
#include "UiGuard.h"
#include "XDataExceptions.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace uDravoServeurEntities;

namespace {

// The server could not be reached at all (refused, lost, no answer): not a
// time-out, nor an answer that came but could not be used.
bool EchecDuLien(const std::exception& E)
{
    // Only an EXDataHttpException counts, and not its time-out, too-large or unreadable kinds; any
    // other exception is not a link failure, so the operator gets its text.
    return dynamic_cast<const EXDataHttpException*>(&E) && !dynamic_cast<const EXDataTimeoutException*>(&E)
           && !dynamic_cast<const EXDataAnswerTooLargeException*>(&E)
           && !dynamic_cast<const EXDataAnswerUnreadableException*>(&E);
}

// A text inside a quoted literal of a query filter: quotes are doubled, so
// the text can neither end the literal nor change the filter.
QString Litteral(const QString& AText)
{
    QString r = AText;
    // Example: "l'eau" becomes "l''eau", which the filter reads as one literal.
    return r.replace(QLatin1Char('\''), QStringLiteral("''"));
}

// A page holding one group box centred in it.
QGroupBox* CentredGroup(QWidget* APage, const QString& ATitle, const QString& AName)
{
    // Stretches above, below and on both sides centre the group in the page both ways.
    auto* outer = new QVBoxLayout(APage);
    auto* row = new QHBoxLayout;
    auto* group = new QGroupBox(ATitle, APage);
    group->setObjectName(AName);
    group->setMinimumWidth(360);
    row->addStretch();
    row->addWidget(group);
    row->addStretch();
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();
    return group;
}

// A label for AField that screen readers announce with it.
QLabel* Label(const QString& AText, QWidget* AField, QWidget* AParent)
{
    auto* l = new QLabel(AText, AParent);
    l->setTextFormat(Qt::PlainText);
    // The buddy link lets the label's shortcut move the focus to the field.
    l->setBuddy(AField);
    return l;
}

// Calls AQuandFermee whenever the watched popup hides.
class TSurFermeture : public QObject {
public:
    TSurFermeture(QObject* AParent, std::function<void()> AQuandFermee)
        : QObject(AParent), FQuandFermee(std::move(AQuandFermee))
    {
    }
    bool eventFilter(QObject* AObjet, QEvent* AEvent) override
    {
        // The event is never consumed: the base call returns false, so the popup still hides as
        // usual.
        if (AEvent->type() == QEvent::Hide)
            FQuandFermee();
        return QObject::eventFilter(AObjet, AEvent);
    }

private:
    std::function<void()> FQuandFermee;
};

// A label for the state of a page's server requests.
QLabel* Etat(const QString& AName, QWidget* AParent)
{
    auto* l = new QLabel(AParent);
    l->setObjectName(AName);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    // Hidden until a state text is set.
    l->hide();
    return l;
}

} // namespace

TFrameMain::TFrameMain(QWidget* AOwner, const QStringList& AArguments, const QString& ADossierDonnees)
    : QWidget(AOwner), FJetonListes(std::make_shared<TJetonUi>(this)), FStopListes(std::make_shared<TStopSignal>()),
      FArguments(AArguments), FDossierDonnees(ADossierDonnees)
{
    setObjectName(QStringLiteral("FrameMain"));
    InstalleInfoBullesBrutes();
    BuildPages();

    // Both fields hold CompteDeTest and are disabled, so the operator cannot edit them.
    EditIdentifiant->setText(CompteDeTest);
    EditMotdepasse->setText(CompteDeTest);
    EditIdentifiant->setEnabled(false);
    EditMotdepasse->setEnabled(false);

    FrameCarteDravo = new TFrameCarteDravo(LayoutCarte);
    LayoutCarte->layout()->addWidget(FrameCarteDravo);
    // The own tiles come from the application server's host.
    try {
        // An imposed address wins over the command line. url.port falls back to KPort when the
        // address carries no port; a host or port the map refuses is only logged, and the map
        // keeps its default server.
        QString base = TDravoConnexion::AdresseImposee();
        if (base.isEmpty())
            base = TDravoConnexion::AdresseDeBase(FArguments);
        const QUrl url(base);
        FrameCarteDravo->SetTileServer(url.host(), url.port(TDravoConnexion::KPort));
    } catch (const std::exception& E) {
        ZandrelLog()->SendException(QStringLiteral("Serveur de tuiles"), E);
    }
    // With no data folder, the map keeps its own default cache base.
    if (!FDossierDonnees.isEmpty())
        FrameCarteDravo->SetCacheBaseFolder(FDossierDonnees);
    FrameCarteDravo->SetActive(true);

    ShowPage(TabSelectionUtilisateur);
    // The current position starts at zero until one is known.
    PositionCourante = std::make_unique<TCoordonnees>(0, 0.0, 0.0);
    InitPageCarte();
    UpdateChargerInfos();
}

TFrameMain::~TFrameMain()
{
    // Lists still on their way are dropped; their server waits end now.
    FJetonListes.reset();
    FStopListes->Stop();
}

void TFrameMain::BuildPages()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    TabControlMain = new QStackedWidget(this);
    TabControlMain->setObjectName(QStringLiteral("TabControlMain"));
    layout->addWidget(TabControlMain);

    auto page = [this](const QString& AName) {
        auto* w = new QWidget(TabControlMain);
        w->setObjectName(AName);
        TabControlMain->addWidget(w);
        return w;
    };

    // Login.
    TabSelectionUtilisateur = page(QStringLiteral("TabSelectionUtilisateur"));
    GroupBoxUtilisateur = CentredGroup(TabSelectionUtilisateur, QStringLiteral("Utilisateur"), QStringLiteral("GroupBox1"));
    EditIdentifiant = new QLineEdit(GroupBoxUtilisateur);
    EditIdentifiant->setObjectName(QStringLiteral("EditIdentifiant"));
    EditMotdepasse = new QLineEdit(GroupBoxUtilisateur);
    EditMotdepasse->setObjectName(QStringLiteral("EditMotdepasse"));
    EditMotdepasse->setEchoMode(QLineEdit::Password);
    btOk = new QPushButton(QStringLiteral("Ok"), GroupBoxUtilisateur);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    auto* fl = new QFormLayout(GroupBoxUtilisateur);
    fl->addRow(Label(QStringLiteral("Identifiant"), EditIdentifiant, GroupBoxUtilisateur), EditIdentifiant);
    fl->addRow(Label(QStringLiteral("Mot de passe"), EditMotdepasse, GroupBoxUtilisateur), EditMotdepasse);
    fl->addRow(btOk);
    TextEtatConnexion = Etat(QStringLiteral("TextEtatConnexion"), GroupBoxUtilisateur);
    fl->addRow(TextEtatConnexion);
    // Each handler runs inside GuardUi, named after it, so an exception is handled there instead
    // of escaping the slot.
    connect(btOk, &QPushButton::clicked, this, [this] { GuardUi(QStringLiteral("btOkClick"), [this] { btOkClick(); }, this); });

    // SDIS and device.
    TabSelectionExpediteur = page(QStringLiteral("TabSelectionExpediteur"));
    GroupBoxAppareil = CentredGroup(TabSelectionExpediteur, QStringLiteral("Appareil"), QStringLiteral("GroupBox2"));
    cbSdis = new QComboBox(GroupBoxAppareil);
    cbSdis->setObjectName(QStringLiteral("cbSdis"));
    ComboBox1 = new QComboBox(GroupBoxAppareil);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    btChargerInfos = new QPushButton(QStringLiteral("Charger les infos"), GroupBoxAppareil);
    btChargerInfos->setObjectName(QStringLiteral("btChargerInfos"));
    // The icon is set only when the style module and its image list exist.
    if (ModStyleDravo && ModStyleDravo->ImageList2)
        btChargerInfos->setIcon(ModStyleDravo->ImageList2->Icon(48));
    auto* fa = new QFormLayout(GroupBoxAppareil);
    fa->addRow(Label(QStringLiteral("SDIS"), cbSdis, GroupBoxAppareil), cbSdis);
    fa->addRow(Label(QStringLiteral("Appareil"), ComboBox1, GroupBoxAppareil), ComboBox1);
    fa->addRow(btChargerInfos);
    TextEtatListes = Etat(QStringLiteral("TextEtatListes"), GroupBoxAppareil);
    btReessayer = new QPushButton(QStringLiteral("Réessayer"), GroupBoxAppareil);
    btReessayer->setObjectName(QStringLiteral("btReessayer"));
    btReessayer->hide();
    fa->addRow(TextEtatListes);
    fa->addRow(btReessayer);
    connect(btReessayer, &QPushButton::clicked, this,
            [this] { GuardUi(QStringLiteral("btReessayerClick"), [this] { btReessayerClick(); }, this); });
    // Picking the SDIS again asks for its devices again when they failed.
    connect(cbSdis, &QComboBox::activated, this, [this](int AIndex) {
        GuardUi(
            QStringLiteral("cbSdisActivated"),
            [this, AIndex] {
                if (AIndex == adsSDIS.RecNo() && FListeEchouee == TListe::Appareils)
                    adsSDISAfterScroll();
            },
            this);
    });
    // However the same SDIS is picked again from its list (a screen reader
    // selects an item without activating the combo): once the list has
    // closed, devices that failed are asked again (a pick that asked for
    // them already has cleared the failure).
    cbSdis->view()->window()->installEventFilter(new TSurFermeture(cbSdis, [this] {
        QTimer::singleShot(0, this, [this] {
            GuardUi(
                QStringLiteral("cbSdisFermee"),
                [this] {
                    // With no current SDIS there is nothing to ask.
                    if (FListeEchouee == TListe::Appareils && adsSDIS.Current())
                        adsSDISAfterScroll();
                },
                this);
        });
    }));
    connect(cbSdis, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
        // The combo's rows were filled in the dataset's order by FillSdis, so the combo index is
        // the record number.
        GuardUi(QStringLiteral("adsSDISAfterScroll"), [this, AIndex] { adsSDIS.SetRecNo(AIndex); }, this);
    });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
        // Not guarded: it only moves the record and refreshes the load button.
        adsAppareils.SetRecNo(AIndex);
        UpdateChargerInfos();
    });
    connect(btChargerInfos, &QPushButton::clicked, this,
            [this] { GuardUi(QStringLiteral("btChargerInfosClick"), [this] { btChargerInfosClick(); }, this); });

    // Conversations: the screen is placed here by btChargerInfosClick.
    TabConversations = page(QStringLiteral("TabConversations"));
    auto* lc = new QVBoxLayout(TabConversations);
    // No margins, so the conversations screen fills its page.
    lc->setContentsMargins(0, 0, 0, 0);

    // Map page: its bars and texts are built with the page's code.
    TabCarte = page(QStringLiteral("TabCarte"));
    BuildPageCarte(TabCarte);
}

void TFrameMain::ShowPage(QWidget* APage)
{
    // The focus moves into the page shown, so the keyboard keeps working after a page change.
    TabControlMain->setCurrentWidget(APage);
    DonneFocusALaPage(APage);
}

QString TFrameMain::RequeteUtilisateur(const QString& AIdentifiant, const QString& AMotDePasse)
{
    // Example: the name "o'neil" gives "(identifiant eq 'o''neil')".
    return QStringLiteral("$filter=(identifiant eq '%1') and (motdepasse eq '%2')")
        .arg(Litteral(AIdentifiant), Litteral(AMotDePasse));
}

QString TFrameMain::RequeteSdis(const QString& ListeSdis)
{
    // Example: "3,12" gives "$filter=(idsdis eq 3) or (idsdis eq 12)&$orderby=nomsdis asc"; an
    // empty list gives only "$orderby=nomsdis asc". A part that is not a number, such as the empty
    // one in "3,,4", throws EConvertError.
    QString q;
    if (!ListeSdis.isEmpty()) {
        QString s;
        q = QStringLiteral("$filter=");
        for (const QString& part : ListeSdis.split(QLatin1Char(','))) {
            bool ok = false;
            const int id = part.toInt(&ok);
            if (!ok)
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(part));
            q += s + QStringLiteral("(idsdis eq %1)").arg(id);
            s = QStringLiteral(" or ");
        }
        q += QLatin1Char('&');
    }
    return q + QStringLiteral("$orderby=nomsdis asc");
}

// Example: 7 gives "$filter=(idsdis eq '7')".
QString TFrameMain::RequeteAppareils(int AIdSdis) { return QStringLiteral("$filter=(idsdis eq '%1')").arg(AIdSdis); }

QString TFrameMain::ValeurSwitchId(const QStringList& AArguments)
{
    // A switch begins with "-" or "/".
    const auto EstSwitch = [](const QString& A) {
        return !A.isEmpty() && (A.at(0) == QLatin1Char('-') || A.at(0) == QLatin1Char('/'));
    };
    for (qsizetype i = 0; i < AArguments.size(); ++i) {
        const QString& a = AArguments.at(i);
        // The two letters after the sign are compared without case, so "-ID" and "/id" both match.
        if (!EstSwitch(a) || a.mid(1, 2).compare(QLatin1String("id"), Qt::CaseInsensitive) != 0)
            continue;
        // Examples: "-id" "202" and "-id:202" and "/id202" give "202"; "-id" "-x" gives an empty
        // text; "-idx" is skipped. The first matching switch decides.
        const QString suite = a.mid(3);
        if (suite.isEmpty()) {
            // "-id <value>": the next argument, unless it is another switch.
            if (i + 1 < AArguments.size() && !EstSwitch(AArguments.at(i + 1)))
                return AArguments.at(i + 1);
            return QString();
        }
        // "-id:<value>", or a device id written right after the switch
        // ("-id202"); any other word that begins with "id" ("-idx") is
        // another switch.
        if (suite.startsWith(QLatin1Char(':')))
            return suite.mid(1);
        // suite is not empty here, so at(0) is in range.
        if (suite.at(0).isDigit())
            return suite;
    }
    // No "id" switch: an empty text, which ApresChargeAppareils ignores.
    return QString();
}

template <class T>
void TFrameMain::LitListe(const QString& ANom, const QString& AQuery, quint64& AGeneration,
                          std::function<void(std::unique_ptr<std::vector<std::unique_ptr<T>>>, const QString&)> AFin)
{
    // Each call takes a new generation for its list kind; the answer compares it with the counter
    // when it arrives, so only the latest request of a kind reaches AFin.
    const quint64 Generation = ++AGeneration;
    // The pointer aims into the frame; it is read only after the token has shown that the frame
    // still exists.
    quint64* Courante = &AGeneration;
    // Counts requests in flight; each answer lowers it, stale or not.
    ++FListesEnCours;
    MontreAttente();
    const std::weak_ptr<TJetonUi> Jeton = FJetonListes;
    const std::shared_ptr<TStopSignal> Stop = FStopListes;
    // The task captures values and the weak token, never this; it reaches the frame again only
    // through the token.
    TaskRun(ANom, [ANom, AQuery, Jeton, Stop, Generation, Courante, AFin] {
        // A null inner pointer after a failure tells AFin that the read failed.
        auto Liste = std::make_shared<std::unique_ptr<std::vector<std::unique_ptr<T>>>>();
        QString Erreur;
        try {
            const std::shared_ptr<TDravoConnexion> Cnx = GetConnexion(TInstanceOwnership::Entities, true);
            // The shared stop signal lets the destructor end this request's wait.
            Cnx->SetStopSignal(Stop);
            *Liste = std::make_unique<std::vector<std::unique_ptr<T>>>(Cnx->ClientDravoBase().List<T>(AQuery));
        } catch (const std::exception& E) {
            // The detail for the log; the operator gets a sentence. None
            // (empty) when the server could not be reached at all: the page
            // says so in its own words.
            ZandrelLog()->SendException(ANom, E);
            // A link failure leaves Erreur empty; each caller then writes its own sentence.
            if (!EchecDuLien(E))
                Erreur = TexteOperateur(E);
        }
        RemetUi(Jeton, ANom, [Jeton, Generation, Courante, AFin, Liste, Erreur] {
            const std::shared_ptr<TJetonUi> J = Jeton.lock();
            // No frame means the token has gone or its owner is not a TFrameMain: the answer is
            // dropped and the counters are left alone.
            auto* Frame = J ? qobject_cast<TFrameMain*>(J->Proprietaire()) : nullptr;
            if (!Frame)
                return;
            --Frame->FListesEnCours;
            // A later request of the same kind came: this answer is stale.
            if (*Courante == Generation)
                AFin(std::move(*Liste), Erreur);
            // Called after each answer, stale or not, so the wait state follows FListesEnCours.
            Frame->MontreAttente();
        });
    });
}

void TFrameMain::MontreAttente()
{
    // Ok stays disabled while a login is in progress.
    btOk->setEnabled(!FConnexionEnCours);
    TextEtatConnexion->setVisible(FConnexionEnCours || !TextEtatConnexion->text().isEmpty());
    if (FConnexionEnCours)
        TextEtatConnexion->setText(QStringLiteral("Connexion en cours..."));
    // While a login is in progress its own request does not show the lists' "Chargement..." text.
    const bool Attente = FListesEnCours > 0 && !FConnexionEnCours;
    cbSdis->setEnabled(!Attente);
    ComboBox1->setEnabled(!FChargeAppareilsEnCours);
    if (Attente) {
        TextEtatListes->setText(QStringLiteral("Chargement..."));
        TextEtatListes->show();
    } else if (FListeEchouee == TListe::Aucune) {
        TextEtatListes->clear();
        TextEtatListes->hide();
    }
    // Réessayer shows only after a failure, and not while something is loading.
    btReessayer->setVisible(FListeEchouee != TListe::Aucune && !Attente);
    UpdateChargerInfos();
    // A control disabled or hidden while it had the focus handed it on.
    DonneFocusALaPage(TabControlMain->currentWidget());
}

void TFrameMain::ListeEchouee(TListe AListe, const QString& ATexte)
{
    Q_UNUSED(ATexte);
    FListeEchouee = AListe;
    TextEtatListes->setText(AListe == TListe::Sdis
                                ? QStringLiteral("La liste des SDIS n'a pas pu être lue sur le serveur. Vérifiez la "
                                                 "connexion puis appuyez sur « Réessayer ».")
                                : QStringLiteral("La liste des appareils de ce SDIS n'a pas pu être lue sur le serveur. "
                                                 "Vérifiez la connexion puis appuyez sur « Réessayer » ou choisissez "
                                                 "de nouveau le SDIS."));
    TextEtatListes->show();
    MontreAttente();
}

void TFrameMain::btOkClick()
{
    // A second press during a login does nothing.
    if (FConnexionEnCours)
        return;
    const QString q = RequeteUtilisateur(EditIdentifiant->text(), EditMotdepasse->text());
    FConnexionEnCours = true;
    TextEtatConnexion->clear();
    LitListe<Tutilisateurs>(
        QStringLiteral("Utilisateurs"), q, FGenerationUtilisateurs,
        [this](std::unique_ptr<std::vector<std::unique_ptr<Tutilisateurs>>> AListe, const QString& AErreur) {
            FConnexionEnCours = false;
            // A null list is a failure; an empty AErreur means the link failed, otherwise the
            // server's sentence is shown.
            if (!AListe) {
                // What failed: the link, or the server and its answer.
                TextEtatConnexion->setText(
                    AErreur.isEmpty() ? QStringLiteral("La connexion au serveur a échoué. Vérifiez la connexion "
                                                       "puis appuyez de nouveau sur « Ok ».")
                                      : AErreur + QStringLiteral(" Appuyez de nouveau sur « Ok » pour réessayer."));
                return;
            }
            // Closing first replaces any user from an earlier login.
            adsUtilisateur.Close();
            adsUtilisateur.Open(std::move(*AListe));
            // An empty answer means no user matched both the name and the password.
            if (adsUtilisateur.IsEmpty()) {
                TextEtatConnexion->setText(QStringLiteral("Identifiant ou mot de passe inconnu."));
                return;
            }
            TextEtatConnexion->clear();
            ShowPage(TabSelectionExpediteur);
            // Reset so that the "id" switch applies to the first devices list after this login.
            FSwitchIdAApplique = false;
            // A user with no SDIS list gets an empty text, which asks for every SDIS.
            ChargeSdis(adsUtilisateur.Current()->sdis().value_or(QString()));
        });
}

void TFrameMain::ChargeSdis(const QString& ListeSdis)
{
    const QString q = RequeteSdis(ListeSdis);
    // Kept so that Réessayer asks again for the same SDIS.
    FListeSdisDemandee = ListeSdis;
    FListeEchouee = TListe::Aucune;
    // Both lists and their combos empty at once, so no stale rows show while loading.
    adsSDIS.Close();
    adsAppareils.Close();
    FillSdis();
    FillAppareils();
    LitListe<Tsdis>(QStringLiteral("SDIS"), q, FGenerationSdis,
                    [this](std::unique_ptr<std::vector<std::unique_ptr<Tsdis>>> AListe, const QString& AErreur) {
                        if (!AListe) {
                            ListeEchouee(TListe::Sdis, AErreur);
                            return;
                        }
                        adsSDIS.Open(std::move(*AListe));
                        FinChargeSdis();
                    });
}

void TFrameMain::FinChargeSdis()
{
    FillSdis();
    // AfterScroll is hooked only once the list is open; the direct call then asks for the first
    // SDIS's devices.
    adsSDIS.AfterScroll = [this] { adsSDISAfterScroll(); };
    adsSDISAfterScroll();
}

void TFrameMain::adsSDISAfterScroll()
{
    // The devices are emptied at once, so the combo never shows another SDIS's devices.
    adsAppareils.Close();
    FillAppareils();
    Tsdis* sdis = adsSDIS.Current();
    // With no SDIS, nothing is asked and any failure state stays.
    if (!sdis)
        return;
    // Clearing the failure hides Réessayer for this new request.
    FListeEchouee = TListe::Aucune;
    // Disables the device combo and the load button until the answer arrives.
    FChargeAppareilsEnCours = true;
    LitListe<Tappareils>(
        QStringLiteral("Appareils"), RequeteAppareils(sdis->idsdis()), FGenerationAppareils,
        [this](std::unique_ptr<std::vector<std::unique_ptr<Tappareils>>> AListe, const QString& AErreur) {
            FChargeAppareilsEnCours = false;
            if (!AListe) {
                ListeEchouee(TListe::Appareils, AErreur);
                return;
            }
            adsAppareils.Open(std::move(*AListe));
            FillAppareils();
            ApresChargeAppareils();
        });
}

void TFrameMain::ApresChargeAppareils()
{
    // The switch "id" picks its device in the first list after the login.
    if (FSwitchIdAApplique)
        return;
    // Set before the value is read, so a bad value is reported only once.
    FSwitchIdAApplique = true;
    const QString id = ValeurSwitchId(FArguments);
    if (id.isEmpty())
        return;
    bool ok = false;
    const int idAppareil = id.toInt(&ok);
    if (!ok) {
        // A value that is not a number is logged and shown, and no device is picked.
        ZandrelLog()->SendError(QStringLiteral("Switch id: '") + id + QStringLiteral("' is not a valid integer value"));
        MontreErreurUi(QStringLiteral("Le paramètre -id « ") + id +
                           QStringLiteral(" » n'est pas un numéro d'appareil : il est ignoré."),
                       this);
        return;
    }
    // Locate moves the current device when found; the blocked signals keep the combo from setting
    // the dataset's record again. No match leaves the selection as it was.
    if (adsAppareils.Locate([idAppareil](const Tappareils& a) { return a.idappareils() == idAppareil; })) {
        const QSignalBlocker b(ComboBox1);
        ComboBox1->setCurrentIndex(adsAppareils.RecNo());
    }
}

void TFrameMain::btReessayerClick()
{
    // Repeats the failed request with the same input.
    if (FListeEchouee == TListe::Sdis)
        ChargeSdis(FListeSdisDemandee);
    else if (FListeEchouee == TListe::Appareils)
        adsSDISAfterScroll();
}

QString TFrameMain::adsAppareilsCalcFields(Tappareils& AAppareil)
{
    // Example: id 202 and name "Fourgon" give "202 Fourgon"; longer texts are cut to 20
    // characters, and a missing name gives "202 ".
    return (QString::number(AAppareil.idappareils()) + QLatin1Char(' ') + AAppareil.nom().value_or(QString())).left(20);
}

void TFrameMain::FillSdis()
{
    // The blocker keeps the rebuild from firing currentIndexChanged, which would move the
    // dataset's record.
    const QSignalBlocker b(cbSdis);
    cbSdis->clear();
    for (int i = 0; i < adsSDIS.RecordCount(); ++i)
        cbSdis->addItem(adsSDIS.Row(i)->nomsdis().value_or(QString()));
    cbSdis->setCurrentIndex(adsSDIS.RecNo());
}

void TFrameMain::FillAppareils()
{
    {
        const QSignalBlocker b(ComboBox1);
        ComboBox1->clear();
        for (int i = 0; i < adsAppareils.RecordCount(); ++i)
            ComboBox1->addItem(adsAppareilsCalcFields(*adsAppareils.Row(i)));
        ComboBox1->setCurrentIndex(adsAppareils.RecNo());
    }
    // Outside the blocker's scope, so the button follows the refilled list.
    UpdateChargerInfos();
}

void TFrameMain::UpdateChargerInfos()
{
    // Without a current device there is nothing to hand over.
    btChargerInfos->setEnabled(adsAppareils.Current() != nullptr && !FrameConversation && !FChargeAppareilsEnCours);
}

void TFrameMain::btChargerInfosClick()
{
    Tappareils* appareil = adsAppareils.Current();
    // Once the conversations screen exists, further clicks do nothing.
    if (!appareil || FrameConversation)
        return;
    // A device with no SDIS hands over 0 as the SDIS id.
    Tsdis* sdis = appareil->idsdis();
    ShowPage(TabConversations);
    FrameConversation = new TFrameConversations(TabConversations, FDossierDonnees);
    TabConversations->layout()->addWidget(FrameConversation);
    FrameConversation->SetMonIdSdis(sdis ? sdis->idsdis() : 0);
    FrameConversation->SetMonIdAppareil(appareil->idappareils());
    FrameConversation->SetNomAppareil(appareil->nom().value_or(QString()));
    FrameConversation->SetOnCoordonneesDemandees([this](QObject* Sender) { OnCoordonneesDemandees(Sender); });
    FrameConversation->SetOnVoirPosition([this](double Latitude, double Longitude) { VoirPosition(Latitude, Longitude); });
    // A position sent from the map page goes into the screen's next message.
    OnEnvoiCoordonnees = [this](double ALat, double ALng, const QString& ADFCI, const QString& ACommune,
                                const QString& AlieuxDits) {
        if (FrameConversation)
            FrameConversation->SetCoordonnees(ALat, ALng, ADFCI, ACommune, AlieuxDits);
    };
    // Disables the button now that FrameConversation is set.
    UpdateChargerInfos();
    // Go runs only after every id, name and callback has been set.
    FrameConversation->Go();
}

// The map page is shown so that the operator can pick the position there.
void TFrameMain::OnCoordonneesDemandees(QObject*) { ShowPage(TabCarte); }

void TFrameMain::VoirPosition(double Latitude, double Longitude)
{
    // Shows the position without moving the map's centre or the picked one.
    ShowPage(TabCarte);
    // HighLight marks the position on the map.
    HighLight(Latitude, Longitude);
}
