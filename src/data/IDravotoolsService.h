// The tools service contract of the application server: geographic
// look-ups. Parameters travel as query parameters named exactly as declared,
// for the GET and the PUT operations alike. An object result that the
// server does not find (404) comes back as nullptr.
//
// MakeDravotoolsServiceProxy gives the proxy that a TXDataClient hands out for
// this contract (Service<IDravotoolsService>()).
#pragma once
#include "ToolsDataClasses.h"

#include <QDateTime>
#include <QString>

#include <memory>

class TXDataClient;

class IDravotoolsService {
public:
    virtual ~IDravotoolsService() = default;

    virtual double Sum(double A, double B) = 0;
    virtual QString EchoString(const QString& Value) = 0;
    virtual QString AppareilParId(qint32 id) = 0;
    virtual std::unique_ptr<uDravotoolsService::Tcarres2x2_dfci> GetDFCI(double Lat, double Long) = 0;
    virtual std::unique_ptr<uDravotoolsService::Tcommunes> GetCommune(double Lat, double Lng) = 0;
    virtual std::unique_ptr<uDravotoolsService::TContourscommunes> GetContoursCommune(const QString& codeinsee) = 0;
    virtual void EffacePosition(qint32 idPositions) = 0;   // PUT
    virtual void EffaceRapport(qint32 idRapport) = 0;      // PUT
    virtual void EffacePoints(qint32 idappareil) = 0;      // PUT
    virtual qint32 NbRecMaj(const QString& TableName, const QDateTime& LastMaj) = 0;
};

std::unique_ptr<IDravotoolsService> MakeDravotoolsServiceProxy(TXDataClient& AClient);
