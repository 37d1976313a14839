// The reference-data update of the conversations screen: the pending table
// (TMajData), the tables the client knows (caption, loader, local stamp id),
// and the six loaders.
//
// A loader downloads its table's records first, on a private server
// connection and outside the store lock; only then the cache replaces the
// table's local rows and records its local stamp in one transaction. A
// failed or slow download therefore changes nothing in the cache (the table
// keeps its rows and its stamp, and stays listed at the next start) and
// never makes the other users of the store wait for the server.
#pragma once

#include "TEtatTaches.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <vector>


// A loader: reloads one table and records ADateheure as its local stamp.
// Returns false when it stored nothing because the screen has stopped;
// raises when the download or the store fails (the cache is then unchanged).
using TMajProc = std::function<bool(const QDateTime& ADateheure)>;

// One table to update: its loader and the server stamp to record once loaded.
class TMajData {
public:
    TMajData(TMajProc AProc, QDateTime ADateheure) : FDateheure(std::move(ADateheure)), FProc(std::move(AProc)) {}

    const QDateTime& Dateheure() const { return FDateheure; }
    void SetDateheure(const QDateTime& AValue) { FDateheure = AValue; }
    const TMajProc& Proc() const { return FProc; }
    void SetProc(TMajProc AValue) { FProc = std::move(AValue); }

private:
    QDateTime FDateheure;
    TMajProc FProc;
};

// A table of the update the client knows (ids compared exactly, case kept).
struct TTableMaj {
    QString IdTable;   // the server's id, also the id of the local stamp
    QString Libelle;   // the caption in the update list
    bool (*Loader)(const TContexteTache&, const QDateTime&);
};

// The six known tables, in this order: appareils, masquedesaisie,
// champssaisie, elementschoix, pelicans, messages_raccourcis.
const std::vector<TTableMaj>& TablesMaj();
// The known table AIdTable; null for any other id.
const TTableMaj* TrouveTableMaj(const QString& AIdTable);
// The caption of AIdTable in the update list: the known caption, or the id
// followed by " ????".
QString LibelleMaj(const QString& AIdTable);

// The loaders; each may run on any thread.
namespace MajLoaders {
bool RechargeAppareils(const TContexteTache& C, const QDateTime& ADateheure);
bool RechargeMasqueDeSaisie(const TContexteTache& C, const QDateTime& ADateheure);
bool RechargeChampsSaisie(const TContexteTache& C, const QDateTime& ADateheure);
bool RechargeElementsChoix(const TContexteTache& C, const QDateTime& ADateheure);
bool RechargePelicans(const TContexteTache& C, const QDateTime& ADateheure);
bool RechargeMessages_Raccourcis(const TContexteTache& C, const QDateTime& ADateheure);
}  // namespace MajLoaders
