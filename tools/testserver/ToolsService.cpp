#include "ToolsService.h"

#include "GeoTools.h"
#include "JsonText.h"
#include "ServiceError.h"

#include <cmath>
#include <limits>
#include <utility>

namespace dravo::testserver {

namespace {

void CheckPosition(double ALat, double ALng)
{
    if (ALat < -90 || ALat > 90 || ALng < -180 || ALng > 180)
        throw ServiceError::BadRequest(QStringLiteral("Position %1, %2 is not a latitude and longitude in degrees")
                                           .arg(ALat, 0, 'f', 6)
                                           .arg(ALng, 0, 'f', 6));
}

const QJsonObject* CommuneAt(const Tables& T, double ALat, double ALng)
{
    const auto It = T.Rows.find(QStringLiteral("contours"));
    if (It == T.Rows.end())
        return nullptr;
    for (const QJsonObject& Outline : It->second)
        if (PointInRings(ALat, ALng, Outline.value(QStringLiteral("rings")).toArray()))
            return T.Find(QStringLiteral("communes"), QStringLiteral("codeinsee"), Outline.value(QStringLiteral("codeinsee")));
    return nullptr;
}

// Whether the point lies within the bounding box of some seeded commune.
bool InSeededArea(const Tables& T, double ALat, double ALng)
{
    const auto It = T.Rows.find(QStringLiteral("communes"));
    if (It == T.Rows.end())
        return false;
    for (const QJsonObject& C : It->second) {
        const double North = C.value(QStringLiteral("latNW")).toDouble(), West = C.value(QStringLiteral("lngNW")).toDouble();
        const double South = C.value(QStringLiteral("latSE")).toDouble(), East = C.value(QStringLiteral("lngSE")).toDouble();
        if (ALat >= South && ALat <= North && ALng >= West && ALng <= East)
            return true;
    }
    return false;
}

QByteArray DfciBody(double ALat, double ALng)
{
    const DfciSquare S = DfciSquareAt(ALat, ALng);
    const double MidLat = (S.South + S.North) / 2, MidLng = (S.West + S.East) / 2;
    const double QLat = (S.North - S.South) / 4, QLng = (S.East - S.West) / 4;
    // Central square (the fifth division).
    const double CS = MidLat - QLat, CN = MidLat + QLat, CW = MidLng - QLng, CE = MidLng + QLng;
    JsonObjectText O;
    O.Add(QStringLiteral("coordonnees"), S.Code)
        .Add(QStringLiteral("coordonneesDFCI"), S.Code + QLatin1Char('.') + QString::number(S.Division))
        .Add(QStringLiteral("Division"), S.Division)
        // Outer square corners: H(aut)/B(as), G(auche)/D(roite).
        .Add(QStringLiteral("latEHD"), S.North).Add(QStringLiteral("latEHG"), S.North)
        .Add(QStringLiteral("latEBG"), S.South).Add(QStringLiteral("latEBD"), S.South)
        .Add(QStringLiteral("lngEHD"), S.East).Add(QStringLiteral("lngEHG"), S.West)
        .Add(QStringLiteral("lngEBG"), S.West).Add(QStringLiteral("lngEBD"), S.East)
        .Add(QStringLiteral("lngCarreCentralSE"), CE).Add(QStringLiteral("latCarreCentralNE"), CN)
        .Add(QStringLiteral("latCarreCentralSW"), CS).Add(QStringLiteral("lngCarreCentralNE"), CE)
        .Add(QStringLiteral("lngCarreCentralSW"), CW).Add(QStringLiteral("latCarreCentralNW"), CN)
        .Add(QStringLiteral("latCarreCentralSE"), CS).Add(QStringLiteral("lngCarreCentralNW"), CW)
        .Add(QStringLiteral("Exception"), QString())
        // ES*: middles of the outer sides; I*: corners of the central square;
        // IS*: middles of the central square's sides.
        .Add(QStringLiteral("lngESB"), MidLng).Add(QStringLiteral("latIBG"), CS)
        .Add(QStringLiteral("latIBD"), CS).Add(QStringLiteral("lngIHG"), CW)
        .Add(QStringLiteral("lngIHD"), CE).Add(QStringLiteral("lngESG"), S.West)
        .Add(QStringLiteral("lngESD"), S.East).Add(QStringLiteral("latISH"), CN)
        .Add(QStringLiteral("lngIBG"), CW).Add(QStringLiteral("lngIBD"), CE)
        .Add(QStringLiteral("lngISH"), MidLng).Add(QStringLiteral("latISG"), MidLat)
        .Add(QStringLiteral("latISD"), MidLat).Add(QStringLiteral("latESH"), S.North)
        .Add(QStringLiteral("latESB"), S.South).Add(QStringLiteral("lngISG"), CW)
        .Add(QStringLiteral("lngISD"), CE).Add(QStringLiteral("latIHG"), CN)
        .Add(QStringLiteral("lngESH"), MidLng).Add(QStringLiteral("latIHD"), CN)
        .Add(QStringLiteral("latESG"), MidLat).Add(QStringLiteral("latESD"), MidLat)
        .Add(QStringLiteral("latISB"), CS).Add(QStringLiteral("lngISB"), MidLng);
    return O.Text();
}

}  // namespace

const QStringList& ToolsService::Operations()
{
    static const QStringList Names{QStringLiteral("GetDFCI"), QStringLiteral("GetCommune"),
                                   QStringLiteral("GetContoursCommune")};
    return Names;
}

QByteArray ToolsService::Call(const QString& AOperation, const ParamMap& AParams)
{
    if (AOperation == QLatin1String("GetCommune")) {
        const double Lat = RequireDouble(AParams, QStringLiteral("Lat"));
        const double Lng = RequireDouble(AParams, QStringLiteral("Lng"));
        CheckPosition(Lat, Lng);
        return FStore.WithTables([&](const Tables& T) {
            const QJsonObject* Commune = CommuneAt(T, Lat, Lng);
            if (!Commune)
                throw ServiceError::NotFound(QStringLiteral("No commune at %1, %2").arg(Lat, 0, 'f', 6).arg(Lng, 0, 'f', 6));
            const QString Insee = Commune->value(QStringLiteral("codeinsee")).toString();
            const QJsonObject* Nearest = nullptr;
            double Best = std::numeric_limits<double>::max();
            const auto It = T.Rows.find(QStringLiteral("lieux_dits"));
            if (It != T.Rows.end())
                for (const QJsonObject& Place : It->second) {
                    if (Place.value(QStringLiteral("codeinsee")).toString() != Insee)
                        continue;
                    const double D = DistanceMetres(Lat, Lng, Place.value(QStringLiteral("lat")).toDouble(),
                                                    Place.value(QStringLiteral("lng")).toDouble());
                    if (D < Best) {
                        Best = D;
                        Nearest = &Place;
                    }
                }
            JsonObjectText O;
            O.Add(QStringLiteral("codeinsee"), Insee)
                .Add(QStringLiteral("nom_commune"), Commune->value(QStringLiteral("nom_commune")))
                .Add(QStringLiteral("code_postaux"), Commune->value(QStringLiteral("code_postaux")))
                .Add(QStringLiteral("numero_departement"), Commune->value(QStringLiteral("numero_departement")).toString().toInt())
                .Add(QStringLiteral("LieuxDit"), Nearest ? Nearest->value(QStringLiteral("graphie")).toString() : QString())
                .Add(QStringLiteral("DistanceLieuxDit"), Nearest ? static_cast<qint32>(std::lround(Best)) : 0)
                .Add(QStringLiteral("NatureTopo"), Nearest ? Nearest->value(QStringLiteral("naturetopo")).toString() : QString());
            return O.Text();
        });
    }
    if (AOperation == QLatin1String("GetContoursCommune")) {
        const QString Insee = RequireText(AParams, QStringLiteral("codeinsee"));
        return FStore.WithTables([&](const Tables& T) {
            const QJsonObject* Outline = T.Find(QStringLiteral("contours"), QStringLiteral("codeinsee"), Insee);
            if (!Outline)
                throw ServiceError::NotFound(QStringLiteral("No outline for commune '%1'").arg(Insee));
            return JsonObjectText()
                .Add(QStringLiteral("codeinsee"), Insee)
                .Add(QStringLiteral("Contours"), Outline->value(QStringLiteral("rings")))
                .Text();
        });
    }
    if (AOperation == QLatin1String("GetDFCI")) {
        const double Lat = RequireDouble(AParams, QStringLiteral("Lat"));
        const double Lng = RequireDouble(AParams, QStringLiteral("Long"));
        CheckPosition(Lat, Lng);
        const bool Inside = FStore.WithTables([&](const Tables& T) { return InSeededArea(T, Lat, Lng); });
        if (!Inside)
            throw ServiceError::NotFound(
                QStringLiteral("No DFCI square at %1, %2: outside the seeded area").arg(Lat, 0, 'f', 6).arg(Lng, 0, 'f', 6));
        return DfciBody(Lat, Lng);
    }
    throw ServiceError::NotFound(QStringLiteral("Operation 'DravotoolsService/%1' not found").arg(AOperation));
}

namespace {

// Each PUT operation and its one integer parameter.
const std::pair<QString, QString> KPutOperations[] = {
    {QStringLiteral("EffacePosition"), QStringLiteral("idPositions")},
    {QStringLiteral("EffaceRapport"), QStringLiteral("idRapport")},
    {QStringLiteral("EffacePoints"), QStringLiteral("idappareil")},
};

}  // namespace

bool ToolsService::IsPutOperation(const QString& AOperation)
{
    for (const auto& [Name, Parameter] : KPutOperations)
        if (Name == AOperation)
            return true;
    return false;
}

void ToolsService::Put(const QString& AOperation, const ParamMap& AParams)
{
    for (const auto& [Name, Parameter] : KPutOperations)
        if (Name == AOperation) {
            RequireInt(AParams, Parameter);
            return;
        }
    throw ServiceError::NotFound(QStringLiteral("Operation 'DravotoolsService/%1' not found").arg(AOperation));
}

}  // namespace dravo::testserver
