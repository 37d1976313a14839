// The data classes that the tools contract (IDravotoolsService) returns, in
// the namespace uDravotoolsService (the entity model has classes of the same
// names). On the wire each field is the member named as the field without
// its leading "F".
#pragma once
#include "DataClassProperty.h"
#include "TClassDescriptor.h"

#include <QString>

#include <vector>

namespace uDravotoolsService {

// A flat array of doubles: latitude then longitude of each point of an
// outline, in decimal degrees. On the wire a JSON array of numbers.
class TArrayOfDouble : public std::vector<double> {
public:
    using std::vector<double>::vector;
};

// The DFCI square around a point. Coordinates are decimal degrees of points
// of the square's outline; coordonneesDFCI is the square's DFCI reference.
class Tcarres2x2_dfci {
public:
    DRAVO_FIELD_PROPERTY(QString, coordonnees)
    DRAVO_FIELD_PROPERTY(QString, coordonneesDFCI)
    DRAVO_FIELD_PROPERTY(qint32, Division)
    DRAVO_FIELD_PROPERTY(double, latEHD)
    DRAVO_FIELD_PROPERTY(double, latEHG)
    DRAVO_FIELD_PROPERTY(double, latEBG)
    DRAVO_FIELD_PROPERTY(double, latEBD)
    DRAVO_FIELD_PROPERTY(double, lngEHD)
    DRAVO_FIELD_PROPERTY(double, lngEHG)
    DRAVO_FIELD_PROPERTY(double, lngEBG)
    DRAVO_FIELD_PROPERTY(double, lngEBD)
    // The central square: fields without properties.
    double FlngCarreCentralSE = 0;
    double FlatCarreCentralNE = 0;
    double FlatCarreCentralSW = 0;
    double FlngCarreCentralNE = 0;
    double FlngCarreCentralSW = 0;
    double FlatCarreCentralNW = 0;
    double FlatCarreCentralSE = 0;
    double FlngCarreCentralNW = 0;
    DRAVO_FIELD_PROPERTY(QString, Exception)
    DRAVO_FIELD_PROPERTY(double, lngESB)
    DRAVO_FIELD_PROPERTY(double, latIBG)
    DRAVO_FIELD_PROPERTY(double, latIBD)
    DRAVO_FIELD_PROPERTY(double, lngIHG)
    DRAVO_FIELD_PROPERTY(double, lngIHD)
    DRAVO_FIELD_PROPERTY(double, lngESG)
    DRAVO_FIELD_PROPERTY(double, lngESD)
    DRAVO_FIELD_PROPERTY(double, latISH)
    DRAVO_FIELD_PROPERTY(double, lngIBG)
    DRAVO_FIELD_PROPERTY(double, lngIBD)
    DRAVO_FIELD_PROPERTY(double, lngISH)
    DRAVO_FIELD_PROPERTY(double, latISG)
    DRAVO_FIELD_PROPERTY(double, latISD)
    DRAVO_FIELD_PROPERTY(double, latESH)
    DRAVO_FIELD_PROPERTY(double, latESB)
    DRAVO_FIELD_PROPERTY(double, lngISG)
    DRAVO_FIELD_PROPERTY(double, lngISD)
    DRAVO_FIELD_PROPERTY(double, latIHG)
    DRAVO_FIELD_PROPERTY(double, lngESH)
    DRAVO_FIELD_PROPERTY(double, latIHD)
    DRAVO_FIELD_PROPERTY(double, latESG)
    DRAVO_FIELD_PROPERTY(double, latESD)
    DRAVO_FIELD_PROPERTY(double, latISB)
    DRAVO_FIELD_PROPERTY(double, lngISB)

    static const TClassDescriptor& ClassInfo();
};

// The commune at a point, with its nearest lieu-dit (name, distance in
// metres, kind).
class Tcommunes {
public:
    DRAVO_FIELD_PROPERTY(QString, codeinsee)
    DRAVO_FIELD_PROPERTY(QString, nom_commune)
    DRAVO_FIELD_PROPERTY(QString, code_postaux)
    DRAVO_FIELD_PROPERTY(qint32, numero_departement)
    DRAVO_FIELD_PROPERTY(QString, LieuxDit)
    DRAVO_FIELD_PROPERTY(qint32, DistanceLieuxDit)
    DRAVO_FIELD_PROPERTY(QString, NatureTopo)

    static const TClassDescriptor& ClassInfo();
};

// The outlines of a commune.
class TContourscommunes {
public:
    DRAVO_FIELD_PROPERTY(QString, codeinsee)
    DRAVO_FIELD_PROPERTY(std::vector<TArrayOfDouble>, Contours)

    static const TClassDescriptor& ClassInfo();
};

} // namespace uDravotoolsService
