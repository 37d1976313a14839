// The map page of the main frame against the test server: picks, look-ups,
// outlines, the send and back buttons, failures and overlapping picks. The
// send button hands over one place: the position shown with the texts found
// for it.
#include "DravoSunrise.h"
#include "FrameMainFixture.h"
#include "TCoordonnees.h"
#include "TDravoConnexion.h"
#include "TFrameCarteDravo.h"
#include "TFrameMain.h"
#include "TFrameRechercheCommune.h"
#include "TFrameRechercheLieuxDits.h"
#include "TMapButton.h"
#include "TModStyleDravo.h"
#include "TTileMap.h"
#include "TestServer.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QRegularExpression>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

using dravo::testserver::Fault;
using dravo::testserver::FaultKind;

namespace {

// Places of the demo data.
constexpr double AlesLat = 44.125, AlesLng = 4.081;              // Alès, 30007
constexpr double PrivatLat = 44.148, PrivatLng = 4.135;          // Saint-Privat-des-Vieux, 30294
constexpr double HorsCommuneLat = 44.37, HorsCommuneLng = 4.23;  // in no commune, no DFCI square

struct TEnvoi {
    double Lat;
    double Lng;
    QString Dfci, Commune, LieuxDit;
};

class FrameMainCarteTest : public FrameMainFixture {
protected:
    void SetUp() override
    {
        FrameMainFixture::SetUp();
        if (HasFatalFailure())
            return;
        Make();
        Frame->OnEnvoiCoordonnees = [this](double ALat, double ALng, const QString& ADfci, const QString& ACommune,
                                           const QString& ALieuxDit) {
            Envois.push_back({ALat, ALng, ADfci, ACommune, ALieuxDit});
        };
        Frame->OnCoordonneesDemandees(nullptr);   // the conversations screen asks for a position
    }
    void TearDown() override
    {
        if (Frame) {
            EXPECT_TRUE(Attend());
        }
        FrameMainFixture::TearDown();
    }

    // Every look-up started has handed its answer over.
    bool Attend()
    {
        return WaitUntil([this] { return Frame->RecherchesCarteEnCours() == 0; }, 10000 * KLenteurSanitizer);
    }

    // A click on the map at a position, then the look-ups' answers.
    void Clique(double ALat, double ALng)
    {
        Frame->Map()->OnMapClick(ALat, ALng);
        ASSERT_TRUE(Attend());
    }

    void Faute(const QString& AOperation, FaultKind AKind = FaultKind::Status)
    {
        Fault f;
        f.Operation = AOperation;
        f.Kind = AKind;
        Server->AddFault(f);
    }

    QString Texte(const char* AName) const
    {
        auto* l = Frame->findChild<QLabel*>(QString::fromLatin1(AName));
        EXPECT_NE(l, nullptr) << AName;
        return l ? l->text() : QString();
    }

    QString Page() const { return Frame->TabControlMain->currentWidget()->objectName(); }
    TMapShapeGroup* Groupe(const char* AName) const { return Frame->Map()->Group(QString::fromLatin1(AName)); }

    std::vector<TEnvoi> Envois;
};

} // namespace

TEST_F(FrameMainCarteTest, BeforeAnyPickNothingIsShownOrSent)
{
    EXPECT_EQ(Page(), "TabCarte");
    // No value in the bottom bar: no place, no coordinates, no sunset time.
    for (const char* Nom : {"TextDFCI", "TextCommune", "TextLieuxDits", "TextLatitude", "TextLongitude", "TextCS"})
        EXPECT_EQ(Texte(Nom), QString()) << Nom;
    EXPECT_EQ(Frame->BitmapPointSelectionne.size(), QSize(32, 32));
    // No commune yet: the lieu-dit search is off.
    EXPECT_FALSE(Frame->FrameCarteDravo->btLieuxDits->isEnabled());
    EXPECT_FALSE(Frame->AniIndicatorCarte->Enabled());

    // Nothing to send: the button is off, and the handler does nothing.
    auto* envoi = Frame->findChild<QPushButton*>("btEnvoyerCoordonnees");
    EXPECT_FALSE(envoi->isEnabled());
    QTest::mouseClick(envoi, Qt::LeftButton);
    Frame->btEnvoyerCoordonneesClick(envoi);
    EXPECT_TRUE(Envois.empty());
    EXPECT_EQ(Page(), "TabCarte");
}

TEST_F(FrameMainCarteTest, SendWaitsForBothLookUpsOfThePositionShown)
{
    Clique(AlesLat, AlesLng);
    ASSERT_TRUE(Frame->btEnvoyerCoordonnees->isEnabled());
    Clique(PrivatLat, PrivatLng);
    const QString carrePrivat = Texte("TextDFCI");

    // Back at Alès, with the commune's answer held back.
    Fault lent;
    lent.Operation = "GetCommune";
    lent.DelayMs = 600 * KLenteurSanitizer;
    lent.Count = 1;
    Server->AddFault(lent);
    Frame->Map()->OnMapClick(AlesLat, AlesLng);
    // Nothing of Saint-Privat is left beside the new coordinates.
    EXPECT_EQ(Texte("TextCommune"), QString());
    EXPECT_EQ(Texte("TextLieuxDits"), QString());
    EXPECT_EQ(Texte("TextDFCI"), QString());
    EXPECT_EQ(Groupe("COM")->PolygonCount(), 0);
    EXPECT_FALSE(Frame->FrameCarteDravo->btLieuxDits->isEnabled());
    EXPECT_FALSE(Frame->btEnvoyerCoordonnees->isEnabled());
    EXPECT_TRUE(Frame->AniIndicatorCarte->Enabled());

    // The square answers first: still waiting for the commune.
    ASSERT_TRUE(WaitUntil([this] { return !Frame->FDfci.isEmpty(); }, 5000));
    EXPECT_NE(Frame->FDfci, carrePrivat);
    EXPECT_FALSE(Frame->btEnvoyerCoordonnees->isEnabled());
    EXPECT_TRUE(Frame->AniIndicatorCarte->Enabled());
    QTest::mouseClick(Frame->btEnvoyerCoordonnees, Qt::LeftButton);
    EXPECT_TRUE(Envois.empty());
    EXPECT_EQ(Page(), "TabCarte");

    ASSERT_TRUE(Attend());
    EXPECT_TRUE(Frame->btEnvoyerCoordonnees->isEnabled());
    EXPECT_FALSE(Frame->AniIndicatorCarte->Enabled());
    QTest::mouseClick(Frame->btEnvoyerCoordonnees, Qt::LeftButton);
    ASSERT_EQ(Envois.size(), 1u);
    EXPECT_EQ(Envois[0].Lat, AlesLat);
    EXPECT_EQ(Envois[0].Lng, AlesLng);
    EXPECT_EQ(Envois[0].Commune, "30100 Alès");
    EXPECT_EQ(Envois[0].Dfci, Frame->FDfci);
}

TEST_F(FrameMainCarteTest, APickShowsItsCommuneLieuDitSquareAndOutline)
{
    // A lieu-dit 350 m north of the pick, nearer than every other one; its
    // name is shown as the server wrote it ("%1" is not a place for the
    // distance, "<b>" is no markup).
    const double nord = 350.0 / 6371008.8 * 180.0 / M_PI;
    QJsonArray lieux = Server->Store().Table("lieux_dits");
    lieux.append(QJsonObject{{"idtoponymie", 99}, {"codeinsee", "30007"}, {"graphie", "Mas %1 <b>Moulin</b> & %2"},
                             {"lat", AlesLat + nord}, {"lng", AlesLng}, {"idnaturetopo", 2},
                             {"naturetopo", "Lieu-dit habité"}});
    Server->Store().SetTable("lieux_dits", lieux);

    Clique(AlesLat, AlesLng);
    EXPECT_EQ(Texte("TextLieuxDits"), "Mas %1 <b>Moulin</b> & %2 ~350 m");
    EXPECT_EQ(Texte("TextCommune"), "30100 Alès");
    EXPECT_TRUE(QRegularExpression("^[A-Z]{2}\\d\\d[A-Z]\\d\\.[1-5]$").match(Texte("TextDFCI")).hasMatch())
        << Texte("TextDFCI").toStdString();
    EXPECT_EQ(Frame->FDfci, Texte("TextDFCI"));
    EXPECT_TRUE(Frame->FrameCarteDravo->btLieuxDits->isEnabled());

    // The marker.
    ASSERT_EQ(Groupe("POS")->MarkerCount(), 1);
    const TMapMarker* m = Groupe("POS")->Marker(0);
    EXPECT_EQ(m, Frame->MarkerPointSelectionne);
    EXPECT_DOUBLE_EQ(m->Latitude(), AlesLat);
    EXPECT_DOUBLE_EQ(m->Longitude(), AlesLng);
    EXPECT_EQ(m->ZIndex(), 1000);
    EXPECT_EQ(m->Description(), "O");
    EXPECT_EQ(m->Color(), QColor::fromRgba(0xFF0000FF));
    EXPECT_FALSE(m->Clickable());
    EXPECT_EQ(QSize(m->Width(), m->Height()), QSize(32, 32));

    // The outline: one ring, blue border 4 wide, no visible fill.
    ASSERT_EQ(Groupe("COM")->PolygonCount(), 1);
    const TMapPolygon* p = Groupe("COM")->Polygon(0);
    EXPECT_EQ(p->Name(), "30007");
    EXPECT_EQ(p->Hint(), "Alès");
    EXPECT_EQ(p->FillOpacity(), 0.0);
    EXPECT_EQ(p->BorderWidth(), 4.0);
    EXPECT_EQ(p->BorderColor(), QColor::fromRgba(0xFF0000FF));
    EXPECT_EQ(p->HoverColor(), QColor::fromRgba(0xFF0000FF));
    EXPECT_TRUE(p->Visible());
    EXPECT_FALSE(p->Clickable());
    EXPECT_FALSE(p->ShowHint());
    EXPECT_EQ(p->Points().size(), 9u);
    EXPECT_EQ(Groupe("DFCI")->PolygonCount() + Groupe("DFCI")->MarkerCount(), 0);

    // A click leaves the map's centre alone and becomes the picked position.
    EXPECT_DOUBLE_EQ(Frame->Map()->Latitude(), TFrameCarteDravo::StartLatitude);
    EXPECT_DOUBLE_EQ(Frame->PositionCourante->Latitude(), AlesLat);
    QTest::mouseClick(Frame->btEnvoyerCoordonnees, Qt::LeftButton);
    ASSERT_EQ(Envois.size(), 1u);
    EXPECT_EQ(Envois[0].Lat, AlesLat);
    EXPECT_EQ(Envois[0].Lng, AlesLng);
    EXPECT_EQ(Envois[0].Commune, "30100 Alès");
    EXPECT_EQ(Envois[0].LieuxDit, "Mas %1 <b>Moulin</b> & %2 ~350 m");
    EXPECT_EQ(Envois[0].Dfci, Texte("TextDFCI"));
}

// The server's lieu-dit names on the map page: a right-to-left name sits in
// its own direction isolate, so the program's " ~350 m" stays after it; a
// huge name is cut short; names without direction show as written. What
// is sent keeps the name as the server wrote it.
TEST_F(FrameMainCarteTest, HostileLieuDitNamesKeepTheProgramsOwnLineReadable)
{
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069));
    const QString arabe = QStringLiteral("\u0645\u0632\u0631\u0639\u0629");
    const QString enorme(1 << 20, QLatin1Char('L'));
    const struct {
        const char* Nom;
        QString Graphie;
        QString Affiche;
    } cas[] = {
        {"right-to-left name", arabe, fsi + arabe + pdi + QStringLiteral(" ~350 m")},
        {"right-to-left override", QStringLiteral("\u202Eabc"),
         fsi + QStringLiteral("\u202Eabc") + pdi + QStringLiteral(" ~350 m")},
        {"a megabyte", enorme, QString(99, QLatin1Char('L')) + QChar(0x2026) + QStringLiteral(" ~350 m")},
        {"plain", QStringLiteral("Mas Neuf"), QStringLiteral("Mas Neuf ~350 m")},
    };
    const double nord = 350.0 / 6371008.8 * 180.0 / M_PI;
    const QJsonArray origine = Server->Store().Table("lieux_dits");
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        QJsonArray lieux = origine;
        lieux.append(QJsonObject{{"idtoponymie", 99}, {"codeinsee", "30007"}, {"graphie", c.Graphie},
                                 {"lat", AlesLat + nord}, {"lng", AlesLng}, {"idnaturetopo", 2},
                                 {"naturetopo", "Lieu-dit habité"}});
        Server->Store().SetTable("lieux_dits", lieux);
        Clique(AlesLat, AlesLng);
        EXPECT_EQ(Texte("TextLieuxDits").remove(QChar(0x200B)), c.Affiche);
        Envois.clear();
        QTest::mouseClick(Frame->btEnvoyerCoordonnees, Qt::LeftButton);
        ASSERT_EQ(Envois.size(), 1u);
        EXPECT_EQ(Envois[0].LieuxDit, c.Graphie + QStringLiteral(" ~350 m"));
        Frame->OnCoordonneesDemandees(nullptr);
    }
}

TEST_F(FrameMainCarteTest, CoordinatesInDegreesMinutesSecondsAndTheSunset)
{
    const struct {
        double Lat, Lng;
        const char* Latitude;
        const char* Longitude;
    } Cas[] = {
        {44.37, 4.23, "44°22'12'' N", " 4°13'48'' E"},
        {-12.5, -0.25, "12°30' 0'' S", " 0°15' 0'' O"},
        {-33.75, 151.5, "33°45' 0'' S", "151°30' 0'' E"},
        // Near the pole the sun may not set today: no time, the pick goes on.
        {89.9, 10.0, "89°54' 0'' N", "10° 0' 0'' E"},
    };
    for (const auto& c : Cas) {
        SCOPED_TRACE(c.Latitude);
        Clique(c.Lat, c.Lng);
        EXPECT_EQ(Texte("TextLatitude"), QString::fromUtf8(c.Latitude));
        EXPECT_EQ(Texte("TextLongitude"), QString::fromUtf8(c.Longitude));
        EXPECT_DOUBLE_EQ(Frame->FLatitude, c.Lat);
        EXPECT_DOUBLE_EQ(Frame->FLongitude, c.Lng);
        // Sunset of today there, in whole hours of the local offset, plus 30 minutes.
        const QDateTime maintenant = QDateTime::currentDateTime();
        QString attendu = QStringLiteral("CS: --:--");
        try {
            attendu = "CS: " + sunRiseSet(TSunMode::smSet, maintenant.date(), c.Lat, c.Lng,
                                          TZenithMode::zenithOfficial, maintenant.offsetFromUtc() / 3600)
                                   .addSecs(1800)
                                   .toString("hh:mm");
        } catch (const ESunRiseSetError&) {
        }
        EXPECT_EQ(Texte("TextCS"), attendu);
        EXPECT_EQ(Groupe("POS")->MarkerCount(), 1);
    }
}

TEST_F(FrameMainCarteTest, ThreeRingsThreePolygonsAndNoCommuneEmptiesThem)
{
    QJsonArray contours = Server->Store().Table("contours");
    for (int i = 0; i < contours.size(); ++i) {
        QJsonObject o = contours[i].toObject();
        if (o["codeinsee"].toString() != "30007")
            continue;
        QJsonArray rings = o["rings"].toArray();
        rings.append(QJsonArray{44.20, 4.20, 44.21, 4.20, 44.21, 4.21, 44.20, 4.20});
        rings.append(QJsonArray{44.22, 4.22, 44.23, 4.22, 44.23, 4.23, 44.22, 4.22});
        o["rings"] = rings;
        contours[i] = o;
    }
    Server->Store().SetTable("contours", contours);

    Clique(AlesLat, AlesLng);
    ASSERT_EQ(Groupe("COM")->PolygonCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Groupe("COM")->Polygon(i)->Name(), "30007");
    EXPECT_EQ(Groupe("COM")->Polygon(1)->Points().front(), QPointF(4.20, 44.20));

    Clique(HorsCommuneLat, HorsCommuneLng);
    EXPECT_EQ(Groupe("COM")->PolygonCount(), 0);
    EXPECT_EQ(Texte("TextCommune"), QString());
    EXPECT_EQ(Texte("TextLieuxDits"), QString());
    EXPECT_EQ(Texte("TextDFCI"), QString());
    EXPECT_EQ(Frame->CommuneCourante, nullptr);
    EXPECT_FALSE(Frame->FrameCarteDravo->btLieuxDits->isEnabled());
    // The lieu-dit search does nothing outside a commune.
    Frame->RechercheLieuxDits();
    EXPECT_EQ(Frame->findChild<TFrameRechercheLieuxDits*>(), nullptr);
}

TEST_F(FrameMainCarteTest, VoirPositionShowsWithoutChangingThePickOrTheCentre)
{
    Clique(AlesLat, AlesLng);
    Frame->Button1Click(nullptr);
    EXPECT_EQ(Page(), "TabConversations");
    EXPECT_TRUE(Envois.empty());   // back hands nothing over

    Frame->VoirPosition(PrivatLat, PrivatLng);
    EXPECT_EQ(Page(), "TabCarte");
    ASSERT_TRUE(Attend());
    EXPECT_EQ(Texte("TextCommune"), "30340 Saint-Privat-des-Vieux");
    EXPECT_DOUBLE_EQ(Groupe("POS")->Marker(0)->Latitude(), PrivatLat);
    EXPECT_DOUBLE_EQ(Frame->Map()->Latitude(), TFrameCarteDravo::StartLatitude);

    EXPECT_DOUBLE_EQ(Frame->PositionCourante->Latitude(), AlesLat);

    // The place shown goes out, with its own texts.
    QTest::mouseClick(Frame->btEnvoyerCoordonnees, Qt::LeftButton);
    ASSERT_EQ(Envois.size(), 1u);
    EXPECT_EQ(Envois[0].Lat, PrivatLat);
    EXPECT_EQ(Envois[0].Lng, PrivatLng);
    EXPECT_EQ(Envois[0].Commune, "30340 Saint-Privat-des-Vieux");
    EXPECT_EQ(Envois[0].Dfci, Texte("TextDFCI"));
    EXPECT_EQ(Page(), "TabConversations");

    // Back never sends.
    Frame->OnCoordonneesDemandees(nullptr);
    QTest::mouseClick(Frame->Button1, Qt::LeftButton);
    EXPECT_EQ(Envois.size(), 1u);
    EXPECT_EQ(Page(), "TabConversations");
}

TEST_F(FrameMainCarteTest, AFailedLookUpLeavesItsTextEmptyNeverAnotherPlaces)
{
    // What Saint-Privat shows when every look-up answers.
    Clique(PrivatLat, PrivatLng);
    const TEnvoi privat{PrivatLat, PrivatLng, Texte("TextDFCI"), Texte("TextCommune"), Texte("TextLieuxDits")};
    ASSERT_FALSE(privat.Dfci.isEmpty());
    ASSERT_EQ(privat.Commune, "30340 Saint-Privat-des-Vieux");

    const struct {
        const char* Operation;
        FaultKind Kind;
        bool Commune;     // the commune and lieu-dit texts are shown
        bool Outline;     // the outline is drawn
        bool Dfci;        // the square is shown
    } Cas[] = {
        // The commune request fails: logged, no commune, lieu-dit or outline.
        {"GetCommune", FaultKind::Status, false, false, true},
        // The outline fails: the commune and lieu-dit are shown, without outline.
        {"GetContoursCommune", FaultKind::Drop, true, false, true},
        // The DFCI request fails: no square.
        {"GetDFCI", FaultKind::Malformed, true, true, false},
    };
    for (const auto& c : Cas) {
        SCOPED_TRACE(c.Operation);
        Server->ClearFaults();
        Clique(AlesLat, AlesLng);
        ASSERT_EQ(Texte("TextCommune"), "30100 Alès");
        Faute(QString::fromLatin1(c.Operation), c.Kind);
        Clique(PrivatLat, PrivatLng);

        const TEnvoi attendu{PrivatLat, PrivatLng, c.Dfci ? privat.Dfci : QString(),
                             c.Commune ? privat.Commune : QString(), c.Commune ? privat.LieuxDit : QString()};
        EXPECT_EQ(Texte("TextCommune"), attendu.Commune);
        EXPECT_EQ(Texte("TextLieuxDits"), attendu.LieuxDit);
        EXPECT_EQ(Texte("TextDFCI"), attendu.Dfci);
        EXPECT_EQ(Groupe("COM")->PolygonCount(), c.Outline ? 1 : 0);
        if (c.Outline) {
            EXPECT_EQ(Groupe("COM")->Polygon(0)->Name(), "30294");
        }
        EXPECT_EQ(Groupe("POS")->Marker(0)->Latitude(), PrivatLat);

        // The failure ended the wait: Saint-Privat goes out with what was found for it.
        Envois.clear();
        ASSERT_TRUE(Frame->btEnvoyerCoordonnees->isEnabled());
        QTest::mouseClick(Frame->btEnvoyerCoordonnees, Qt::LeftButton);
        ASSERT_EQ(Envois.size(), 1u);
        EXPECT_EQ(Envois[0].Lat, attendu.Lat);
        EXPECT_EQ(Envois[0].Lng, attendu.Lng);
        EXPECT_EQ(Envois[0].Commune, attendu.Commune);
        EXPECT_EQ(Envois[0].LieuxDit, attendu.LieuxDit);
        EXPECT_EQ(Envois[0].Dfci, attendu.Dfci);
        Frame->OnCoordonneesDemandees(nullptr);
    }
}

TEST_F(FrameMainCarteTest, OverlappingPicksEndOnTheLastOne)
{
    Clique(PrivatLat, PrivatLng);
    const QString carrePrivat = Texte("TextDFCI");
    Clique(AlesLat, AlesLng);
    const QString carreAles = Texte("TextDFCI");
    ASSERT_NE(carrePrivat, carreAles);

    for (int i = 0; i < 200; ++i) {
        Frame->Map()->OnMapClick(AlesLat, AlesLng);
        QTest::qWait(10);
        Frame->Map()->OnMapClick(PrivatLat, PrivatLng);
        if (i % 20 == 19) {
            ASSERT_TRUE(Attend());
        }
    }
    ASSERT_TRUE(Attend());
    EXPECT_EQ(Texte("TextCommune"), "30340 Saint-Privat-des-Vieux");
    EXPECT_EQ(Texte("TextDFCI"), carrePrivat);
    ASSERT_EQ(Groupe("COM")->PolygonCount(), 1);
    EXPECT_EQ(Groupe("COM")->Polygon(0)->Name(), "30294");
    EXPECT_EQ(Groupe("POS")->MarkerCount(), 1);
}

TEST_F(FrameMainCarteTest, AnEarlierPicksAnswersArrivingLastAreDropped)
{
    Clique(PrivatLat, PrivatLng);
    const QString carrePrivat = Texte("TextDFCI");
    const QString lieuPrivat = Texte("TextLieuxDits");
    ASSERT_FALSE(carrePrivat.isEmpty());

    // Alès is picked first, and the server holds both its answers back
    // (within the client's time-out) until Saint-Privat's have been shown.
    const int retard = 2000 * KLenteurSanitizer;
    for (const char* Operation : {"GetCommune", "GetDFCI"}) {
        Fault lent;
        lent.Operation = QString::fromLatin1(Operation);
        lent.DelayMs = retard;
        lent.Count = 1;
        Server->AddFault(lent);
    }
    Frame->Map()->OnMapClick(AlesLat, AlesLng);
    ASSERT_TRUE(WaitUntil([this] { return Server->Delayed() == 2; }, 5000 * KLenteurSanitizer));
    Frame->Map()->OnMapClick(PrivatLat, PrivatLng);
    ASSERT_TRUE(WaitUntil([&] { return Texte("TextCommune") == "30340 Saint-Privat-des-Vieux" &&
                                          Texte("TextDFCI") == carrePrivat && Groupe("COM")->PolygonCount() == 1; },
                          retard));
    // Alès's answers are still to come: they arrive last.
    ASSERT_EQ(Server->Delayed(), 2);
    ASSERT_TRUE(Attend());
    ASSERT_TRUE(WaitUntil([this] { return Server->Delayed() == 0; }, 1000));

    // They found the page on a later pick and changed nothing.
    EXPECT_EQ(Texte("TextCommune"), "30340 Saint-Privat-des-Vieux");
    EXPECT_EQ(Texte("TextLieuxDits"), lieuPrivat);
    EXPECT_EQ(Texte("TextDFCI"), carrePrivat);
    ASSERT_EQ(Groupe("COM")->PolygonCount(), 1);
    EXPECT_EQ(Groupe("COM")->Polygon(0)->Name(), "30294");
    ASSERT_TRUE(Frame->btEnvoyerCoordonnees->isEnabled());
    QTest::mouseClick(Frame->btEnvoyerCoordonnees, Qt::LeftButton);
    ASSERT_EQ(Envois.size(), 1u);
    EXPECT_EQ(Envois[0].Lat, PrivatLat);
    EXPECT_EQ(Envois[0].Lng, PrivatLng);
    EXPECT_EQ(Envois[0].Commune, "30340 Saint-Privat-des-Vieux");
    EXPECT_EQ(Envois[0].LieuxDit, lieuPrivat);
    EXPECT_EQ(Envois[0].Dfci, carrePrivat);
}

TEST_F(FrameMainCarteTest, AFrameDestroyedDuringItsLookUpsIsLeftAlone)
{
    Fault f;
    f.Operation = "*";
    f.DelayMs = 300;
    Server->AddFault(f);
    Frame->Map()->OnMapClick(AlesLat, AlesLng);
    Frame->Map()->OnMapClick(PrivatLat, PrivatLng);
    // The four look-ups are under way when the frame goes.
    ASSERT_TRUE(WaitUntil([this] { return Server->Delayed() == 4; }, 5000 * KLenteurSanitizer));
    Frame.reset();
    // The tasks end and their answers find no frame.
    ASSERT_TRUE(AttendPoolLibre(10000 * KLenteurSanitizer));
    QCoreApplication::processEvents();
    int communes = 0, carres = 0;
    for (const auto& e : Server->Log()) {
        communes += e.Target.contains("/GetCommune") && e.Status == 200;
        carres += e.Target.contains("/GetDFCI") && e.Status == 200;
    }
    EXPECT_EQ(communes, 2);
    EXPECT_EQ(carres, 2);
}

TEST_F(FrameMainCarteTest, ShapesAreMadeOnTheUiThreadOnly)
{
    QString messages[2];
    std::thread t([&] {
        const std::function<void()> appels[2] = {
            [&] { Frame->CreePolygone({44.0, 4.0, 44.1, 4.0, 44.1, 4.1}, "COM", "x", "y", Qt::red); },
            [&] { Frame->AjouteImageAt(QImage(), 44.0, 4.0, false, nullptr, Frame->GroupePositionDFCI(), "O"); },
        };
        for (int i = 0; i < 2; ++i) {
            try {
                appels[i]();
            } catch (const EAssertionFailed& E) {
                messages[i] = E.Message();
            }
        }
    });
    t.join();
    EXPECT_EQ(messages[0], "Erreur de thread");
    EXPECT_EQ(messages[1], "Erreur de thread");
    EXPECT_EQ(Groupe("COM")->PolygonCount(), 0);
    EXPECT_EQ(Groupe("POS")->MarkerCount(), 0);
}

TEST_F(FrameMainCarteTest, SearchesMoveTheMapAndPickTheirResult)
{
    // Commune search: "Alès", Enter, Ok.
    QTest::mouseClick(Frame->FrameCarteDravo->btRecherche, Qt::LeftButton);
    auto* commune = Frame->findChild<TFrameRechercheCommune*>();
    ASSERT_NE(commune, nullptr);
    EXPECT_EQ(commune->geometry(), Frame->rect());
    commune->Edit1->insert("Alès");
    QTest::keyClick(commune->Edit1, Qt::Key_Return);
    // Alès first, then Saint-Christol-lez-Alès.
    ASSERT_TRUE(WaitUntil([&] { return commune->StringGrid1->isEnabled() && commune->StringGrid1->rowCount() == 2; },
                          10000))
        << commune->StringGrid1->rowCount();
    QTest::mouseClick(commune->btValidePhoto, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(Frame->Map()->Latitude(), 44.125);
    EXPECT_DOUBLE_EQ(Frame->Map()->Longitude(), 4.081);
    EXPECT_DOUBLE_EQ(Frame->PositionCourante->Latitude(), 44.125);
    ASSERT_TRUE(Attend());
    EXPECT_EQ(Texte("TextCommune"), "30100 Alès");

    // Lieu-dit search of that commune: choose "Tamaris".
    QTest::mouseClick(Frame->FrameCarteDravo->btLieuxDits, Qt::LeftButton);
    auto* lieux = Frame->findChild<TFrameRechercheLieuxDits*>();
    ASSERT_NE(lieux, nullptr);
    EXPECT_EQ(lieux->Text1->text(), "Recherche lieux dits commune 30100 Alès");
    ASSERT_TRUE(WaitUntil([&] { return lieux->ListView1->count() > 0; }, 10000));
    const auto trouves = lieux->ListView1->findItems("Tamaris", Qt::MatchExactly);
    ASSERT_EQ(trouves.size(), 1);
    QTest::mouseClick(lieux->ListView1->viewport(), Qt::LeftButton, {},
                      lieux->ListView1->visualItemRect(trouves[0]).center());
    EXPECT_DOUBLE_EQ(Frame->PositionCourante->Latitude(), 44.123);
    EXPECT_DOUBLE_EQ(Frame->PositionCourante->Longitude(), 4.075);
    EXPECT_DOUBLE_EQ(Frame->Map()->Longitude(), 4.075);
    ASSERT_TRUE(Attend());
    EXPECT_TRUE(Texte("TextLieuxDits").startsWith("Tamaris ~"));

    // Both overlays go one second after their answer.
    const QPointer<TFrameRechercheLieuxDits> p(lieux);
    ASSERT_TRUE(WaitUntil([&] { return p.isNull(); }, 3000));
    EXPECT_EQ(Frame->findChild<TFrameRechercheCommune*>(), nullptr);
}

TEST_F(FrameMainCarteTest, GrabBeforeAndAfterAPick)
{
    // Beside the test program unless told otherwise.
    const QString dossier = qEnvironmentVariable("DRAVO_GRAB_DIR", QCoreApplication::applicationDirPath());
    Frame->Map()->SetCenter(44.128, 4.085);
    Frame->Map()->SetZoom(13);
    QTest::qWait(1500);   // tiles
    EXPECT_EQ(Texte("TextLatitude"), QString());
    EXPECT_FALSE(Frame->btEnvoyerCoordonnees->isEnabled());
    ASSERT_TRUE(Frame->grab().save(dossier + "/carte_avant.png"));
    // While the commune is looked up: the send button waits, the indicator turns.
    Fault lent;
    lent.Operation = "GetCommune";
    lent.DelayMs = 800 * KLenteurSanitizer;
    lent.Count = 1;
    Server->AddFault(lent);
    Frame->Map()->OnMapClick(44.1322 - 350.0 / 6371008.8 * 180.0 / M_PI, 4.0683);
    ASSERT_TRUE(WaitUntil([this] { return Server->Delayed() == 1; }, 5000));
    EXPECT_FALSE(Frame->btEnvoyerCoordonnees->isEnabled());
    EXPECT_TRUE(Frame->AniIndicatorCarte->Enabled());
    EXPECT_EQ(Texte("TextCommune"), QString());
    ASSERT_TRUE(Frame->grab().save(dossier + "/carte_attente.png"));
    ASSERT_TRUE(Attend());
    EXPECT_TRUE(Frame->btEnvoyerCoordonnees->isEnabled());
    EXPECT_FALSE(Frame->AniIndicatorCarte->Enabled());
    EXPECT_EQ(Texte("TextCommune"), "30100 Alès");
    EXPECT_TRUE(Texte("TextLieuxDits").endsWith(" m"));
    ASSERT_TRUE(Frame->grab().save(dossier + "/carte_pick.png"));
}
