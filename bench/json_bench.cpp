// Cost of writing and reading a position-sized payload through the field
// declarations, against Qt's own JSON document doing the bare work; and of
// reading a server answer of 200 records (parsed once) into the records.
#include "TZandrelJSON.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

#include <vector>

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

// A server record: an integer key and a few members, named as on the wire.
class TRecord {
public:
    int id = 0;
    int idconversation = 0;
    int nbmessages = 0;
    QString titre;
    QDateTime dateheure;
    static const TClassDescriptor& ClassInfo()
    {
        static const TClassDescriptor d = TClassDescriptor::Make<TRecord>("TRecord", {
            Field("id", &TRecord::id), Field("idconversation", &TRecord::idconversation),
            Field("nbmessages", &TRecord::nbmessages), Field("titre", &TRecord::titre),
            Field("dateheure", &TRecord::dateheure)});
        return d;
    }
};

QJsonArray RecordRows()
{
    QJsonArray Rows;
    for (int i = 1; i <= 200; ++i)
        Rows.append(QJsonObject{{"id", i},
                                {"idconversation", i},
                                {"nbmessages", i % 7},
                                {"titre", QStringLiteral("Conversation %1").arg(i)},
                                {"dateheure", "2024-05-02T08:00:00.000"}});
    return Rows;
}

void BM_Read_200Records_Baseline_QJsonObject(benchmark::State& state)
{
    const QJsonArray Rows = RecordRows();
    for (auto _ : state) {
        std::vector<TRecord> Out(size_t(Rows.size()));
        for (qsizetype i = 0; i < Rows.size(); ++i) {
            const QJsonObject o = Rows.at(i).toObject();
            Out[size_t(i)].id = o.value(QLatin1String("id")).toInt();
            Out[size_t(i)].idconversation = o.value(QLatin1String("idconversation")).toInt();
            Out[size_t(i)].nbmessages = o.value(QLatin1String("nbmessages")).toInt();
            Out[size_t(i)].titre = o.value(QLatin1String("titre")).toString();
        }
        benchmark::DoNotOptimize(Out.data());
    }
}
BENCHMARK(BM_Read_200Records_Baseline_QJsonObject);

void BM_Read_200Records_ReadObject(benchmark::State& state)
{
    const QJsonArray Rows = RecordRows();
    for (auto _ : state) {
        std::vector<TRecord> Out(size_t(Rows.size()));
        for (qsizetype i = 0; i < Rows.size(); ++i)
            TZandrelJSON::ReadObject(Rows.at(i).toObject(), &Out[size_t(i)], TRecord::ClassInfo());
        benchmark::DoNotOptimize(Out.data());
    }
}
BENCHMARK(BM_Read_200Records_ReadObject);

} // namespace
