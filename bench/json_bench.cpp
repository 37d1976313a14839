// Cost of writing and reading a position-sized payload through the field
// declarations, against Qt's own JSON document doing the bare work.
#include "TZandrelJSON.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

class TPayload {
public:
    QString Fmt;
    double Flat = 0;
    QString Fld;
    QString Fcom;
    double Flong = 0;
    QString Finsee;
    QString Fdfci;
    static const TClassDescriptor& ClassInfo()
    {
        static const TClassDescriptor d = TClassDescriptor::Make<TPayload>("TPayload", {
            Field("Fmt", &TPayload::Fmt), Field("Flat", &TPayload::Flat), Field("Fld", &TPayload::Fld),
            Field("Fcom", &TPayload::Fcom), Field("Flong", &TPayload::Flong), Field("Finsee", &TPayload::Finsee),
            Field("Fdfci", &TPayload::Fdfci)});
        return d;
    }
};

TPayload MakePayload()
{
    TPayload p;
    p.Fmt = QString::fromUtf8("Départ de feu en lisière, accès par la piste DFCI");
    p.Flat = 43.5283456;
    p.Fld = QString::fromUtf8("Les Éguilles");
    p.Fcom = QString::fromUtf8("Aix-en-Provence (13001)");
    p.Flong = 5.4474021;
    p.Fdfci = "KE84G7.3";
    return p;
}

QJsonObject MakeBareObject(const TPayload& p)
{
    return QJsonObject{{"mt", p.Fmt}, {"lat", p.Flat}, {"ld", p.Fld}, {"com", p.Fcom},
                       {"long", p.Flong}, {"insee", p.Finsee}, {"dfci", p.Fdfci}};
}

void BM_Write_Baseline_QJsonDocument(benchmark::State& state)
{
    const TPayload p = MakePayload();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument(MakeBareObject(p)).toJson(QJsonDocument::Compact));
}
BENCHMARK(BM_Write_Baseline_QJsonDocument);

void BM_Write_ObjectToString(benchmark::State& state)
{
    const TPayload p = MakePayload();
    for (auto _ : state)
        benchmark::DoNotOptimize(TZandrelJSON::ObjectToString(p));
}
BENCHMARK(BM_Write_ObjectToString);

void BM_Read_Baseline_QJsonDocument(benchmark::State& state)
{
    const QByteArray text = TZandrelJSON::ObjectToString(MakePayload()).toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(text).object());
}
BENCHMARK(BM_Read_Baseline_QJsonDocument);

void BM_Read_JsonToObject(benchmark::State& state)
{
    const QString text = TZandrelJSON::ObjectToString(MakePayload());
    for (auto _ : state)
        benchmark::DoNotOptimize(TZandrelJSON::JsonToObject<TPayload>(text));
}
BENCHMARK(BM_Read_JsonToObject);

} // namespace
