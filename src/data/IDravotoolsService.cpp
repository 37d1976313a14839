#include "IDravotoolsService.h"

#include "TXDataClient.h"

namespace {

const QString KContract = QStringLiteral("DravotoolsService");

using namespace uDravotoolsService;

class TDravotoolsServiceProxy final : public IDravotoolsService {
public:
    explicit TDravotoolsServiceProxy(TXDataClient& AClient) : C(AClient) {}

    double Sum(double A, double B) override
    {
        return C.InvokeDouble(KContract, QStringLiteral("Sum"),
                              {{QStringLiteral("A"), XDataWire::Double(A, QStringLiteral("A"))},
                               {QStringLiteral("B"), XDataWire::Double(B, QStringLiteral("B"))}});
    }
    QString EchoString(const QString& Value) override
    {
        return C.InvokeText(KContract, QStringLiteral("EchoString"), {{QStringLiteral("Value"), Value}});
    }
    QString AppareilParId(qint32 id) override
    {
        return C.InvokeText(KContract, QStringLiteral("AppareilParId"), {{QStringLiteral("id"), QString::number(id)}});
    }
    std::unique_ptr<Tcarres2x2_dfci> GetDFCI(double Lat, double Long) override
    {
        return C.InvokeObjectAs<Tcarres2x2_dfci>(KContract, QStringLiteral("GetDFCI"),
                                                 {{QStringLiteral("Lat"), XDataWire::Double(Lat, QStringLiteral("Lat"))},
                                                  {QStringLiteral("Long"), XDataWire::Double(Long, QStringLiteral("Long"))}});
    }
    std::unique_ptr<Tcommunes> GetCommune(double Lat, double Lng) override
    {
        return C.InvokeObjectAs<Tcommunes>(KContract, QStringLiteral("GetCommune"),
                                           {{QStringLiteral("Lat"), XDataWire::Double(Lat, QStringLiteral("Lat"))},
                                            {QStringLiteral("Lng"), XDataWire::Double(Lng, QStringLiteral("Lng"))}});
    }
    std::unique_ptr<TContourscommunes> GetContoursCommune(const QString& codeinsee) override
    {
        return C.InvokeObjectAs<TContourscommunes>(KContract, QStringLiteral("GetContoursCommune"),
                                                   {{QStringLiteral("codeinsee"), codeinsee}});
    }
    void EffacePosition(qint32 idPositions) override
    {
        C.InvokePut(KContract, QStringLiteral("EffacePosition"), {{QStringLiteral("idPositions"), QString::number(idPositions)}});
    }
    void EffaceRapport(qint32 idRapport) override
    {
        C.InvokePut(KContract, QStringLiteral("EffaceRapport"), {{QStringLiteral("idRapport"), QString::number(idRapport)}});
    }
    void EffacePoints(qint32 idappareil) override
    {
        C.InvokePut(KContract, QStringLiteral("EffacePoints"), {{QStringLiteral("idappareil"), QString::number(idappareil)}});
    }
    qint32 NbRecMaj(const QString& TableName, const QDateTime& LastMaj) override
    {
        return C.InvokeInt(KContract, QStringLiteral("NbRecMaj"),
                           {{QStringLiteral("TableName"), TableName},
                            {QStringLiteral("LastMaj"), XDataWire::DateTime(LastMaj)}});
    }

private:
    TXDataClient& C;
};

} // namespace

std::unique_ptr<IDravotoolsService> MakeDravotoolsServiceProxy(TXDataClient& AClient)
{
    return std::make_unique<TDravotoolsServiceProxy>(AClient);
}
