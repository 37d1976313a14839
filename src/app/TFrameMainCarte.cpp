// The map page of the main frame: the operator picks a position (a click on
// the map, a commune or lieu-dit search); the page shows it in degrees,
// minutes and seconds with the aeronautical sunset of the day, draws its
// marker, and shows the commune (with its outline and nearest lieu-dit) and
// the DFCI square that two background look-ups find for it. The send button
// hands the conversations screen one place: the position shown with the
// texts found for that same position.
//
// Look-ups: each position shown gets a number; its two tasks run on the
// worker pool with private connections and hand their results to the UI
// thread by value. A result reaches the page only while the frame exists and
// only when no later position has been shown, so overlapping picks never
// share or free each other's results and the page ends showing the last
// pick's answers. What was found for the previous position is dropped as
// soon as a new one is shown, and the send button waits (disabled, with the
// busy indicator turning) until both look-ups of the new one have answered;
// a failed look-up answers with nothing, so its text stays empty.

#include "TFrameMain.h"

#include "DravoSunrise.h"
#include "IsolatDirection.h"
#include "TexteBorne.h"
#include "TCoordonnees.h"
#include "TDravoConnexion.h"
#include "TFonctionsGPS.h"
#include "TFrameCarteDravo.h"
#include "TFrameRechercheCommune.h"
#include "TFrameRechercheLieuxDits.h"
#include "TImageList.h"
#include "TMapButton.h"
#include "TJetonUi.h"
#include "TRunThreadPool.h"
#include "TTileMap.h"
#include "TZandrelLogger.h"
#include "UiGuard.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include <type_traits>

using namespace uDravotoolsService;

namespace {

const QString GroupePos = QStringLiteral("POS");
const QString GroupeCom = QStringLiteral("COM");
const QString GroupeDfci = QStringLiteral("DFCI");
const QString NomImagePoint = QStringLiteral("target_icon4");
// The hemisphere letters of the latitude and longitude texts.
const QString Hemispheres = QStringLiteral(" S, N, E, O");
const QColor Bleu = QColor::fromRgba(0xFF0000FFu);
const QColor Rouge = QColor::fromRgba(0xFFFF0000u);
constexpr int HauteurBarreHaut = 50;
constexpr int HauteurBarreBas = 94;
constexpr int ZMarqueur = 1000;

// Shape changes between the two are painted once, on every path.
class TMiseAJourCarte {
public:
    explicit TMiseAJourCarte(TTileMap* AMap) : FMap(AMap) { FMap->BeginUpdate(); }
    ~TMiseAJourCarte() { FMap->EndUpdate(); }
    TMiseAJourCarte(const TMiseAJourCarte&) = delete;
    TMiseAJourCarte& operator=(const TMiseAJourCarte&) = delete;

private:
    TTileMap* FMap;
};

// Counts a look-up task from its start to its end, whatever the end.
class TRechercheEnCours {
public:
    explicit TRechercheEnCours(std::shared_ptr<std::atomic<int>> ACompte) : FCompte(std::move(ACompte)) {}
    ~TRechercheEnCours() { FCompte->fetch_sub(1); }
    TRechercheEnCours(const TRechercheEnCours&) = delete;
    TRechercheEnCours& operator=(const TRechercheEnCours&) = delete;

private:
    std::shared_ptr<std::atomic<int>> FCompte;
};

// The picked-position marker: a red aiming circle with a cross.
void PeintCible(QPainter& P)
{
    P.setRenderHint(QPainter::Antialiasing);
    const QPointF c(16, 16);
    P.setBrush(Qt::NoBrush);
    P.setPen(QPen(Qt::white, 5));
    P.drawEllipse(c, 10, 10);
    P.setPen(QPen(QColor(0xE0, 0x10, 0x10), 2.5));
    P.drawEllipse(c, 10, 10);
    for (const QPointF& d : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)}) {
        P.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        P.drawLine(c + d * 5, c + d * 15);
        P.setPen(QPen(QColor(0xE0, 0x10, 0x10), 2, Qt::SolidLine, Qt::RoundCap));
        P.drawLine(c + d * 5, c + d * 15);
    }
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(0xE0, 0x10, 0x10));
    P.drawEllipse(c, 2, 2);
}

QLabel* Texte(const QString& AName, const QString& AText, const QColor& ACouleur, QWidget* AParent)
{
    auto* l = new QLabel(AText, AParent);
    l->setObjectName(AName);
    l->setTextFormat(Qt::PlainText);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, ACouleur);
    l->setPalette(p);
    return l;
}

} // namespace

// ---- construction ----

void TFrameMain::BuildPageCarte(QWidget* APage)
{
    auto* lm = new QVBoxLayout(APage);
    lm->setContentsMargins(0, 0, 0, 0);
    lm->setSpacing(0);

    // Top bar: back on the left, send on the right.
    auto* haut = new QWidget(APage);
    haut->setObjectName(QStringLiteral("ToolBarCarte"));
    haut->setFixedHeight(HauteurBarreHaut);
    auto* lh = new QHBoxLayout(haut);
    lh->setContentsMargins(4, 4, 4, 4);
    Button1 = new QPushButton(QStringLiteral("Retour"), haut);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setIcon(Button1->style()->standardIcon(QStyle::SP_ArrowBack));
    btEnvoyerCoordonnees = new QPushButton(QStringLiteral("Envoyer"), haut);
    btEnvoyerCoordonnees->setObjectName(QStringLiteral("btEnvoyerCoordonnees"));
    btEnvoyerCoordonnees->setAccessibleName(QStringLiteral("Envoyer les coordonnées"));
    AniIndicatorCarte = new TAniIndicator(haut);
    AniIndicatorCarte->setObjectName(QStringLiteral("AniIndicatorCarte"));
    AniIndicatorCarte->setAccessibleName(QStringLiteral("Recherche de la commune et du carré DFCI en cours"));
    AniIndicatorCarte->setFixedSize(AniIndicatorCarte->sizeHint());
    lh->addWidget(Button1);
    lh->addStretch();
    lh->addWidget(AniIndicatorCarte);
    lh->addWidget(btEnvoyerCoordonnees);
    lm->addWidget(haut);

    LayoutCarte = new QWidget(APage);
    LayoutCarte->setObjectName(QStringLiteral("LayoutCarte"));
    auto* lcarte = new QVBoxLayout(LayoutCarte);
    lcarte->setContentsMargins(0, 0, 0, 0);
    lm->addWidget(LayoutCarte, 1);

    // Bottom bar: DFCI, commune and lieu-dit, then latitude and longitude in
    // the centre and the sunset on the right; all empty until a position is
    // shown.
    auto* bas = new QWidget(APage);
    bas->setObjectName(QStringLiteral("BarreInfosCarte"));
    bas->setFixedHeight(HauteurBarreBas);
    bas->setAutoFillBackground(true);
    QPalette pb = bas->palette();
    pb.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    bas->setPalette(pb);
    auto* lb = new QVBoxLayout(bas);
    lb->setContentsMargins(8, 2, 8, 2);
    lb->setSpacing(0);
    TextDFCI = Texte(QStringLiteral("TextDFCI"), QString(), Qt::white, bas);
    QFont fd = TextDFCI->font();
    fd.setPixelSize(14);
    TextDFCI->setFont(fd);
    TextCommune = Texte(QStringLiteral("TextCommune"), QString(), Qt::white, bas);
    TextLieuxDits = Texte(QStringLiteral("TextLieuxDits"), QString(), Qt::yellow, bas);
    for (QLabel* l : {TextDFCI, TextCommune, TextLieuxDits}) {
        l->setAlignment(Qt::AlignCenter);
        lb->addWidget(l);
    }
    auto* ligne = new QGridLayout;
    TextLatitude = Texte(QStringLiteral("TextLatitude"), QString(), Qt::white, bas);
    TextLongitude = Texte(QStringLiteral("TextLongitude"), QString(), Qt::white, bas);
    TextCS = Texte(QStringLiteral("TextCS"), QString(), Qt::white, bas);
    auto* centre = new QHBoxLayout;
    centre->setSpacing(16);
    centre->addWidget(TextLatitude);
    centre->addWidget(TextLongitude);
    ligne->addLayout(centre, 0, 1, Qt::AlignCenter);
    ligne->addWidget(TextCS, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    ligne->setColumnStretch(0, 1);
    ligne->setColumnStretch(2, 1);
    lb->addLayout(ligne);
    lm->addWidget(bas);

    connect(Button1, &QPushButton::clicked, this,
            [this] { GuardUi(QStringLiteral("Button1Click"), [this] { Button1Click(Button1); }, this); });
    connect(btEnvoyerCoordonnees, &QPushButton::clicked, this, [this] {
        GuardUi(QStringLiteral("btEnvoyerCoordonneesClick"), [this] { btEnvoyerCoordonneesClick(btEnvoyerCoordonnees); },
                this);
    });
}

void TFrameMain::InitPageCarte()
{
    // The map's clicks come here; the map frame's own forwarding is not used.
    Map()->OnMapClick = [this](double Lat, double Lng) {
        GuardUi(QStringLiteral("OnMapClick"), [=, this] { OnMapClick(Map(), Lat, Lng); }, this);
    };
    FrameCarteDravo->SetOnRechercheCommune(
        [this] { GuardUi(QStringLiteral("RechercheCommune"), [this] { RechercheCommune(); }, this); });
    FrameCarteDravo->SetOnRechercheLieuxDits(
        [this] { GuardUi(QStringLiteral("RechercheLieuxDits"), [this] { RechercheLieuxDits(); }, this); });
    // The lieu-dit search needs a commune: off until one is shown.
    FrameCarteDravo->btLieuxDits->setEnabled(false);

    ImageListPointSelectionne = new TImageList(this);
    ImageListPointSelectionne->setObjectName(QStringLiteral("ImageListPointSelectionne"));
    ImageListPointSelectionne->Add(NomImagePoint, PeintCible);
    BitmapPointSelectionne = ImageList_GetImage(ImageListPointSelectionne, NomImagePoint);
    // Nothing to send before a position is shown.
    MetAJourEnvoi();
}

// ---- picking and showing ----

template <class TCalcul, class TAffiche>
void TFrameMain::Recherche(const QString& ANom, TCalcul ACalcul, TAffiche AAffiche)
{
    using TResultat = std::invoke_result_t<TCalcul>;
    const quint64 pick = FJetonCarte->Pick;
    const std::weak_ptr<TJetonCarte> jeton = FJetonCarte;
    const std::shared_ptr<std::atomic<int>> compte = FRecherchesEnCours;
    compte->fetch_add(1);
    TaskRun(ANom, [ANom, ACalcul, AAffiche, jeton, compte, pick] {
        // Counted until its answer is shown (or dropped) on the UI thread.
        auto fin = std::make_shared<TRechercheEnCours>(compte);
        // A failed look-up still answers, with nothing found: the page stops
        // waiting and shows no text for it rather than another place's.
        auto resultat = std::make_shared<TResultat>();
        try {
            *resultat = ACalcul();
        } catch (const std::exception& E) {
            ZandrelLog()->SendException(ANom, E);
        } catch (...) {
            ZandrelLog()->SendError(ANom + QStringLiteral(" unknown exception"));
        }
        RemetUi(std::weak_ptr<TJetonUi>(jeton), ANom, [AAffiche, jeton, pick, resultat, fin] {
            const auto j = jeton.lock();
            if (j && j->Pick == pick)
                AAffiche(*j->Frame, std::move(*resultat));
        });
    });
}

void TFrameMain::OnMapClick(QObject*, double Lat, double Lng)
{
    PositionCourante = std::make_unique<TCoordonnees>(0, Lat, Lng);
    HighLight(Lat, Lng);
}

void TFrameMain::HighLight(double Lat, double Lng)
{
    SetLatitude(Lat);
    SetLongitude(Lng);
    MarquePosition(Lat, Lng);

    // The aeronautical sunset of today at that place, in local time. Where
    // the sun does not set today there is no time to show; the look-ups
    // still start.
    try {
        QDateTime lever, coucher;
        HeuresAeronautiques(FLatitude, FLongitude, QDateTime::currentDateTime(), lever, coucher, false);
        TextCS->setText(QStringLiteral("CS: ") + coucher.toString(QStringLiteral("hh:mm")));
    } catch (const Exception& E) {
        ZandrelLog()->SendException(QStringLiteral("HighLight"), E);
        TextCS->setText(QStringLiteral("CS: --:--"));
    }

    // From here on the page describes this position only: the send button
    // waits for its two look-ups.
    ++FJetonCarte->Pick;
    OublieRecherches();
    FPositionMontree = true;
    FAttendCommune = true;
    FAttendDfci = true;
    MetAJourEnvoi();

    Recherche(QStringLiteral("GetCommune"), [Lat, Lng] { return GetCommune(Lat, Lng); },
              [](TFrameMain& AFrame, TReponseCommune AReponse) { AFrame.AfficheCommune(std::move(AReponse)); });
    Recherche(QStringLiteral("GetDFCI"), [Lat, Lng] { return GetDFCI(Lat, Lng); },
              [](TFrameMain& AFrame, std::unique_ptr<Tcarres2x2_dfci> ACarre) { AFrame.AfficheDFCI(std::move(ACarre)); });
}

void TFrameMain::OublieRecherches()
{
    CommuneCourante.reset();
    Contourscommunes.reset();
    CurrentDFCI.reset();
    SetCommune(QString());
    SetLieuxDit(QString());
    SetDfci(QString());
    FrameCarteDravo->btLieuxDits->setEnabled(false);
    const TMiseAJourCarte maj(Map());
    Map()->Group(GroupeCom)->Clear();
    GroupeDFCI()->Clear();
}

void TFrameMain::MetAJourEnvoi()
{
    const bool attente = FAttendCommune || FAttendDfci;
    btEnvoyerCoordonnees->setEnabled(PositionPrete());
    AniIndicatorCarte->SetEnabled(attente);
}

void TFrameMain::SetLatitude(double Value)
{
    FLatitude = Value;
    TextLatitude->setText(TFonctionsGPS::DegresDecimaux(true, true, Hemispheres, Value));
}

void TFrameMain::SetLongitude(double Value)
{
    FLongitude = Value;
    TextLongitude->setText(TFonctionsGPS::DegresDecimaux(false, true, Hemispheres, Value));
}

void TFrameMain::SetCommune(const QString& Value)
{
    FCommune = Value;
    TextCommune->setText(TexteBorne(Value));
}

void TFrameMain::SetLieuxDit(const QString& Value)
{
    FLieuxDit = Value;
    TextLieuxDits->setText(TexteBorne(Value));
}

void TFrameMain::SetDfci(const QString& Value)
{
    FDfci = Value;
    TextDFCI->setText(TexteBorne(Value));
}

void TFrameMain::MarquePosition(double Lat, double Lng)
{
    MarkerPointSelectionne = nullptr;
    GroupePositionDFCI()->Clear();
    MarkerPointSelectionne =
        AjouteImageAt(BitmapPointSelectionne, Lat, Lng, false, nullptr, GroupePositionDFCI(), QStringLiteral("O"));
    MarkerPointSelectionne->SetZIndex(ZMarqueur);
    MarkerPointSelectionne->SetVisible(true);
}

// ---- look-ups (worker threads) ----

TFrameMain::TReponseCommune TFrameMain::GetCommune(double Lat, double Lng)
{
    TReponseCommune r;
    const std::shared_ptr<TDravoConnexion> cnx = GetConnexion(TInstanceOwnership::None, true);
    try {
        r.Commune = cnx->DravoToolService().GetCommune(Lat, Lng);
    } catch (const std::exception& E) {
        ZandrelLog()->SendException(QStringLiteral("GetCommune"), E);
        r.Commune.reset();
    }
    // A failed outline request leaves the commune without outline: its
    // texts are still those of this position.
    if (r.Commune) {
        try {
            r.Contours = cnx->DravoToolService().GetContoursCommune(r.Commune->codeinsee());
        } catch (const std::exception& E) {
            ZandrelLog()->SendException(QStringLiteral("GetContoursCommune"), E);
        }
    }
    return r;
}

std::unique_ptr<Tcarres2x2_dfci> TFrameMain::GetDFCI(double Lat, double Lng)
{
    const std::shared_ptr<TDravoConnexion> cnx = GetConnexion(TInstanceOwnership::None, true);
    return cnx->DravoToolService().GetDFCI(Lat, Lng);
}

// ---- look-up answers (UI thread) ----

namespace {
// The longest name of a place the map page shows.
constexpr qsizetype LongueurNomLieu = 100;
} // namespace

void TFrameMain::AfficheCommune(TReponseCommune AReponse)
{
    CommuneCourante = std::move(AReponse.Commune);
    Contourscommunes = std::move(AReponse.Contours);
    if (CommuneCourante) {
        // A commune without a lieu-dit shows no lieu-dit (not " ~0 m").
        const QString ld = CommuneCourante->LieuxDit();
        const QString distance = QString::number(CommuneCourante->DistanceLieuxDit());
        SetLieuxDit(ld.isEmpty() ? QString() : QStringLiteral("%1 ~%2 m").arg(ld, distance));
        SetCommune(CommuneCourante->code_postaux() + QLatin1Char(' ') + CommuneCourante->nom_commune());
        // On screen the server's names are cut short and each kept in its
        // own direction isolate: a right-to-left name must not carry the
        // program's " ~0 m" along with it. What is sent stays as it was.
        if (!ld.isEmpty())
            TextLieuxDits->setText(
                QStringLiteral("%1 ~%2 m").arg(IsoleSiBesoin(TexteBorne(ld, LongueurNomLieu)), distance));
        TextCommune->setText(TexteBorne(CommuneCourante->code_postaux(), LongueurNomLieu) + QLatin1Char(' ') +
                             IsoleSiBesoin(TexteBorne(CommuneCourante->nom_commune(), LongueurNomLieu)));
    } else {
        SetLieuxDit(QString());
        SetCommune(QString());
    }
    FrameCarteDravo->btLieuxDits->setEnabled(CommuneCourante != nullptr);

    {
        const TMiseAJourCarte maj(Map());
        Map()->Group(GroupeCom)->Clear();
        if (Contourscommunes)
            CreePolygoneCommune();
    }
    FAttendCommune = false;
    MetAJourEnvoi();
}

void TFrameMain::AfficheDFCI(std::unique_ptr<Tcarres2x2_dfci> ACarre)
{
    CurrentDFCI = std::move(ACarre);
    {
        const TMiseAJourCarte maj(Map());
        GroupeDFCI()->Clear();
        SetDfci(CurrentDFCI ? CurrentDFCI->coordonneesDFCI() : QString());
    }
    FAttendDfci = false;
    MetAJourEnvoi();
}

// ---- shapes ----

void TFrameMain::VerifieThreadUi()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        throw EAssertionFailed(QStringLiteral("Erreur de thread"));
}

void TFrameMain::CreePolygoneCommune()
{
    VerifieThreadUi();
    if (!Contourscommunes)
        return;
    const QString nom = CommuneCourante ? CommuneCourante->codeinsee() : Contourscommunes->codeinsee();
    const QString hint = CommuneCourante ? CommuneCourante->nom_commune() : QString();
    for (const TArrayOfDouble& ring : Contourscommunes->Contours()) {
        TMapPolygon* p = CreePolygone(ring, GroupeCom, nom, hint, Rouge);
        p->SetVisible(true);
        p->SetClickable(false);
        p->SetBorderColor(Bleu);
        p->SetHoverColor(Bleu);
    }
}

TMapPolygon* TFrameMain::CreePolygone(const std::vector<double>& ARing, const QString& AGroupe, const QString& ANom,
                                      const QString& AHint, const QColor& ACouleur)
{
    VerifieThreadUi();
    TMapPolygon* p = Map()->Group(AGroupe)->AddPolygon(ARing);
    p->SetFillOpacity(0.0);
    p->SetFillColor(ACouleur);
    p->SetHoverColor(Rouge);
    p->SetBorderWidth(4);
    p->SetBorderColor(ACouleur);
    p->SetShowHint(false);
    p->SetClickable(true);
    p->SetHint(AHint);
    p->SetName(ANom);
    p->SetVisible(false);
    return p;
}

TMapMarker* TFrameMain::AjouteImageAt(const QImage& APicture, const TCoordonnees& APosition, bool AOwnsPicture,
                                      TOnMarkerClick AOnClick, const QString& AGroupe, const QString& ADescription)
{
    return AjouteImageAt(APicture, APosition, AOwnsPicture, std::move(AOnClick), Map()->Group(AGroupe), ADescription);
}

TMapMarker* TFrameMain::AjouteImageAt(const QImage& APicture, const TCoordonnees& APosition, bool AOwnsPicture,
                                      TOnMarkerClick AOnClick, TMapShapeGroup* AGroupe, const QString& ADescription)
{
    return AjouteImageAt(APicture, APosition.Latitude(), APosition.Longitude(), AOwnsPicture, std::move(AOnClick),
                         AGroupe, ADescription);
}

TMapMarker* TFrameMain::AjouteImageAt(const QImage& APicture, double ALat, double ALng, bool AOwnsPicture,
                                      TOnMarkerClick AOnClick, TMapShapeGroup* AGroupe, const QString& ADescription)
{
    // A picture is a shared value: the marker holds its own reference whether
    // or not it is said to own it, and the image list keeps its entry.
    Q_UNUSED(AOwnsPicture);
    VerifieThreadUi();
    const TMiseAJourCarte maj(AGroupe->Map());
    TMapMarker* m = AGroupe->AddMarker(ALat, ALng);
    m->SetPicture(APicture);
    m->SetColor(Bleu);
    m->SetHoverColor(Bleu);
    m->SetRotation(0);
    m->SetDescription(ADescription);
    m->SetZIndex(ZMarqueur);
    m->SetClickable(static_cast<bool>(AOnClick));
    m->OnClick = std::move(AOnClick);
    m->SetVisible(true);
    return m;
}

QImage TFrameMain::ImageList_GetImage(const TImageList* AList, const QString& AName)
{
    return AList ? AList->Bitmap(AName) : QImage();
}

TTileMap* TFrameMain::Map() const { return FrameCarteDravo->Map; }

TMapShapeGroup* TFrameMain::GroupePositionDFCI() const { return Map()->Group(GroupePos); }

TMapShapeGroup* TFrameMain::GroupeDFCI() const { return Map()->Group(GroupeDfci); }

// ---- searches, send and back ----

void TFrameMain::RechercheCommune()
{
    TFrameRechercheCommune::RechercheCommunes(
        this, [this](double ALatitude, double ALongitude, bool AChoisi) { ResultatRecherche(ALatitude, ALongitude, AChoisi); });
}

void TFrameMain::RechercheLieuxDits()
{
    // Lieux-dits are listed by commune: nothing to search outside one.
    if (!CommuneCourante)
        return;
    TFrameRechercheLieuxDits::RechercheLieuxDits(
        this, CommuneCourante->codeinsee(),
        [this](double ALatitude, double ALongitude, bool AChoisi) { ResultatRecherche(ALatitude, ALongitude, AChoisi); },
        CommuneCourante->code_postaux() + QLatin1Char(' ') + CommuneCourante->nom_commune());
}

void TFrameMain::ResultatRecherche(double ALatitude, double ALongitude, bool AChoisi)
{
    if (!AChoisi)
        return;
    Map()->SetLatitude(ALatitude);
    Map()->SetLongitude(ALongitude);
    PositionCourante = std::make_unique<TCoordonnees>(0, ALatitude, ALongitude);
    HighLight(ALatitude, ALongitude);
}

void TFrameMain::btEnvoyerCoordonneesClick(QObject*)
{
    // One place: the position shown (a pick or "Voir la position") with the
    // texts its own look-ups found; nothing while they run or before any.
    if (!PositionPrete())
        return;
    if (OnEnvoiCoordonnees)
        OnEnvoiCoordonnees(FLatitude, FLongitude, FDfci, FCommune, FLieuxDit);
    ShowPage(TabConversations);
}

void TFrameMain::Button1Click(QObject*) { ShowPage(TabConversations); }
