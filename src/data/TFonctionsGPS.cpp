#include "TFonctionsGPS.h"

#include "Exception.h"
#include "StringListHelpers.h"

#include <QStringList>
#include <cmath>

namespace {

// Rounds to the nearest integer, halves to the even neighbour.
double RoundHalfEven(double Value)
{
    const double Floor = std::floor(Value);
    const double Diff = Value - Floor;
    if (Diff > 0.5)
        return Floor + 1;
    if (Diff < 0.5)
        return Floor;
    return std::fmod(Floor, 2.0) == 0 ? Floor : Floor + 1;
}

// A whole number written with at least two characters, blank-padded.
QString Padded2(double WholeNumber)
{
    return QString::asprintf("%2.0f", WholeNumber);
}

} // namespace

QString TFonctionsGPS::DegresDecimaux(bool Latitude, bool SecondesAZero, const QString& Pc, double DD)
{
    if (!std::isfinite(DD))
        throw EArgumentException(QStringLiteral("Coordinate is not a finite number (%1)").arg(DD));

    const bool Negatif = DD < 0;
    // The magnitude also turns -0.0 into 0, which would otherwise be written "-0".
    const double Valeur = std::fabs(DD);

    const double Degres = std::trunc(Valeur);
    const double MinutesDecimales = (Valeur - Degres) * 60;
    const double Minutes = std::trunc(MinutesDecimales);
    const double Secondes = (MinutesDecimales - Minutes) * 60;

    QString Texte = Padded2(Degres) + QChar(0x00B0) + Padded2(Minutes) + QLatin1Char('\'');
    if (SecondesAZero || Secondes > 0)
        Texte += Padded2(RoundHalfEven(Secondes)) + QStringLiteral("''");
    Texte.replace(QLatin1Char(','), QLatin1Char('.'));

    QStringList Points;
    TStringListhelper::StringAsListe(Points, Pc, QStringLiteral(","));
    const int Item = Latitude ? (Negatif ? 0 : 1) : (Negatif ? 3 : 2);
    if (Item >= Points.size())
        throw ERangeError(QStringLiteral("Cardinal points \"%1\" have %2 item(s); item %3 is needed")
                              .arg(Pc, QString::number(Points.size()), QString::number(Item)));
    return Texte + Points.at(Item);
}

QString TFonctionsGPS::Coordonnees(double Lat, double Lng)
{
    const QString Pc = QStringLiteral(" S, N, E, O");
    return DegresDecimaux(true, true, Pc, Lat) + QLatin1Char(' ') + DegresDecimaux(false, true, Pc, Lng);
}
