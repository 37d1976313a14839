// The payload of a filled input mask, as it travels after "jsonms:" in a
// message text, and one field of it.
//
// Both classes declare their fields once (ClassInfo) and are written and read
// only through TZandrelJSON. A filled mask reads, on one line:
//   {"champs":[{"valeur":..,"nom":..,"extra":..},...],"dateHeure":"yyyy-mm-ddThh:nn:ss.zzzZ",
//    "idappareils":n,"idmasquedesaisie":n,"identifiant":".."}
#pragma once

#include "TClassDescriptor.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

class TMasqueChampsJSON {
public:
    const QString& valeur() const { return Fvaleur; }
    void Setvaleur(const QString& AValue) { Fvaleur = AValue; }
    const QString& nom() const { return Fnom; }
    void Setnom(const QString& AValue) { Fnom = AValue; }
    const QString& extra() const { return Fextra; }
    void Setextra(const QString& AValue) { Fextra = AValue; }

    static const TClassDescriptor& ClassInfo();

private:
    QString Fvaleur;  // the field's valeur
    QString Fnom;     // the field's nomduchamp
    QString Fextra;   // the field's extra
};

class TMasqueJSON {
public:
    using TChamps = std::vector<std::unique_ptr<TMasqueChampsJSON>>;

    TMasqueJSON() = default;
    TMasqueJSON(const TMasqueJSON&) = delete;
    TMasqueJSON& operator=(const TMasqueJSON&) = delete;

    // One entry per field of the mask, in the mask's field order; owned.
    const TChamps& champs() const { return Fchamps; }
    // The moment the payload was built (local clock).
    const QDateTime& DateHeure() const { return FDateHeure; }
    void SetDateHeure(const QDateTime& AValue) { FDateHeure = AValue; }
    int idappareils() const { return Fidappareils; }
    void Setidappareils(int AValue) { Fidappareils = AValue; }
    int idmasquedesaisie() const { return Fidmasquedesaisie; }
    void Setidmasquedesaisie(int AValue) { Fidmasquedesaisie = AValue; }
    const QString& identifiant() const { return Fidentifiant; }
    void Setidentifiant(const QString& AValue) { Fidentifiant = AValue; }

    // Appends a new empty entry to champs and returns it (the payload owns it).
    TMasqueChampsJSON* AjouteChamp();

    // Plain text: "--identifiant--(date-time)" then one "nom = valeur" line
    // per entry, every line ended by CR LF. The date-time is written in the
    // locale's short form.
    QString AsText() const;

    static const TClassDescriptor& ClassInfo();

private:
    TChamps Fchamps;
    QDateTime FDateHeure;
    int Fidappareils = 0;
    int Fidmasquedesaisie = 0;
    QString Fidentifiant;
};
