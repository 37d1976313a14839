// The map page of the main frame against the test server: picks, look-ups,
// outlines, the send and back buttons, failures and overlapping picks.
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
        if (Frame)
            EXPECT_TRUE(Attend());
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

TEST_F(FrameMainCarteTest, StartsWithTheDesignTextsAndNoPick)
{
    EXPECT_EQ(Page(), "TabCarte");
    EXPECT_EQ(Texte("TextLieuxDits"), "lieudit");
    EXPECT_EQ(Texte("TextLatitude"), "latitude");
    EXPECT_EQ(Texte("TextLongitude"), "Longitude");
    EXPECT_EQ(Texte("TextCS"), "CS: 19:30");
    EXPECT_EQ(Frame->BitmapPointSelectionne.size(), QSize(32, 32));
    // No commune yet: the lieu-dit search is off.
    EXPECT_FALSE(Frame->FrameCarteDravo->btLieuxDits->isEnabled());

    // Sending before any pick hands over 0, 0 and empty texts, not the
    // screen's initial texts.
    QTest::mouseClick(Frame->findChild<QPushButton*>("btEnvoyerCoordonnees"), Qt::LeftButton);
    ASSERT_EQ(Envois.size(), 1u);
    EXPECT_EQ(Envois[0].Lat, 0.0);
    EXPECT_EQ(Envois[0].Lng, 0.0);
    EXPECT_EQ(Envois[0].Dfci, QString());
    EXPECT_EQ(Envois[0].Commune, QString());
    EXPECT_EQ(Envois[0].LieuxDit, QString());
    EXPECT_EQ(Page(), "TabConversations");
}

TEST_F(FrameMainCarteTest, APickShowsItsCommuneLieuDitSquareAndOutline)
{
    // A lieu-dit 350 m north of the pick, nearer than every other one.
    const double nord = 350.0 / 6371008.8 * 180.0 / M_PI;
    QJsonArray lieux = Server->Store().Table("lieux_dits");
    lieux.append(QJsonObject{{"idtoponymie", 99}, {"codeinsee", "30007"}, {"graphie", "Le Moulin"},
                             {"lat", AlesLat + nord}, {"lng", AlesLng}, {"idnaturetopo", 2},
                             {"naturetopo", "Lieu-dit habité"}});
    Server->Store().SetTable("lieux_dits", lieux);

    Clique(AlesLat, AlesLng);
    EXPECT_EQ(Texte("TextLieuxDits"), "Le Moulin ~350 m");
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
    EXPECT_EQ(Envois[0].LieuxDit, "Le Moulin ~350 m");
    EXPECT_EQ(Envois[0].Dfci, Texte("TextDFCI"));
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

    QTest::mouseClick(Frame->btEnvoyerCoordonnees, Qt::LeftButton);
    ASSERT_EQ(Envois.size(), 1u);
    EXPECT_EQ(Envois[0].Lat, AlesLat);   // the picked position, not the one shown
    EXPECT_EQ(Envois[0].Lng, AlesLng);
    EXPECT_EQ(Envois[0].Commune, "30340 Saint-Privat-des-Vieux");   // the texts shown
    EXPECT_EQ(Page(), "TabConversations");

    // Back never sends.
    Frame->OnCoordonneesDemandees(nullptr);
    QTest::mouseClick(Frame->Button1, Qt::LeftButton);
    EXPECT_EQ(Envois.size(), 1u);
    EXPECT_EQ(Page(), "TabConversations");
}

TEST_F(FrameMainCarteTest, FailedLookUpsKeepOrEmptyWhatTheyShould)
{
    const struct {
        const char* Operation;
        const char* Commune;     // after the failing pick at Saint-Privat
        const char* Outline;     // the name of the outline then shown
        bool DfciGarde;          // the previous square stays
    } Cas[] = {
        // The commune request fails: logged, no commune shown.
        {"GetCommune", "", nullptr, false},
        // The outline fails: the previous commune, lieu-dit and outline stay.
        {"GetContoursCommune", "30100 Alès", "30007", false},
        // The DFCI request fails: the previous square stays.
        {"GetDFCI", "30340 Saint-Privat-des-Vieux", "30294", true},
    };
    for (const auto& c : Cas) {
        SCOPED_TRACE(c.Operation);
        Server->ClearFaults();
        Clique(AlesLat, AlesLng);
        const QString carreAles = Texte("TextDFCI");
        const QString lieuAles = Texte("TextLieuxDits");
        ASSERT_FALSE(carreAles.isEmpty());
        Faute(QString::fromLatin1(c.Operation));
        Clique(PrivatLat, PrivatLng);
        EXPECT_EQ(Texte("TextCommune"), QString::fromUtf8(c.Commune));
        EXPECT_EQ(Frame->FCommune, QString::fromUtf8(c.Commune));
        if (c.Outline) {
            ASSERT_EQ(Groupe("COM")->PolygonCount(), 1);
            EXPECT_EQ(Groupe("COM")->Polygon(0)->Name(), c.Outline);
        } else {
            EXPECT_EQ(Groupe("COM")->PolygonCount(), 0);
        }
        if (QByteArray(c.Operation) == "GetContoursCommune")
            EXPECT_EQ(Texte("TextLieuxDits"), lieuAles);
        EXPECT_EQ(Texte("TextDFCI") == carreAles, c.DfciGarde);
        EXPECT_EQ(Frame->FDfci, Texte("TextDFCI"));
        // The new coordinates are shown whatever failed.
        EXPECT_EQ(Groupe("POS")->Marker(0)->Latitude(), PrivatLat);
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
        if (i % 20 == 19)
            ASSERT_TRUE(Attend());
    }
    ASSERT_TRUE(Attend());
    EXPECT_EQ(Texte("TextCommune"), "30340 Saint-Privat-des-Vieux");
    EXPECT_EQ(Texte("TextDFCI"), carrePrivat);
    ASSERT_EQ(Groupe("COM")->PolygonCount(), 1);
    EXPECT_EQ(Groupe("COM")->Polygon(0)->Name(), "30294");
    EXPECT_EQ(Groupe("POS")->MarkerCount(), 1);
}

TEST_F(FrameMainCarteTest, AFrameDestroyedDuringItsLookUpsIsLeftAlone)
{
    Fault f;
    f.Operation = "*";
    f.DelayMs = 300;
    Server->AddFault(f);
    Frame->Map()->OnMapClick(AlesLat, AlesLng);
    Frame->Map()->OnMapClick(PrivatLat, PrivatLng);
    Frame.reset();
    // The tasks end and their answers find no frame.
    QTest::qWait(1200);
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
    ASSERT_EQ(commune->StringGrid1->rowCount(), 2);   // Alès first, then Saint-Christol-lez-Alès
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

TEST_F(FrameMainCarteTest, GrabOfAPickedPosition)
{
    Frame->Map()->SetCenter(44.128, 4.085);
    Frame->Map()->SetZoom(13);
    Clique(44.1322 - 350.0 / 6371008.8 * 180.0 / M_PI, 4.0683);
    QTest::qWait(1500);   // tiles
    // Beside the test program unless told otherwise.
    const QString chemin = qEnvironmentVariable("DRAVO_GRAB_DIR", QCoreApplication::applicationDirPath())
                           + "/carte_pick.png";
    ASSERT_TRUE(Frame->grab().save(chemin));
}
