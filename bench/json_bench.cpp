// Cost of writing and reading a position-sized payload through the field
// declarations, against Qt's own JSON document doing the bare work (reading
// the same members into the same object); of reading a server answer of 200
// records (parsed once) into the records; and of reading the text of such an
// answer into the records. Every bare side reads the same members, dates
// included. "Lenient" is how text was read before the strict parser: Qt's
// document (which lets through numbers like .5 and escapes like \q) and then
// the members.
#include "TZandrelJSON.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Seven members of a position message, declared for the JSON layer by ClassInfo below; every
// payload benchmark writes or reads these members.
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
        // A function-local static, so the descriptor is built once, on the first call, and later
        // calls inside the measured loops only return it.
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
    // Every text but Fdfci carries accented characters, so each write and read also pays for UTF-8
    // conversion of non-ASCII text.
    p.Fmt = QString::fromUtf8("Départ de feu en lisière, accès par la piste DFCI");
    p.Flat = 43.5283456;
    p.Fld = QString::fromUtf8("Les Éguilles");
    p.Fcom = QString::fromUtf8("Aix-en-Provence (13001)");
    p.Flong = 5.4474021;
    // Finsee stays empty, so one string member goes through the write and read paths as an empty
    // value.
    p.Fdfci = "KE84G7.3";
    return p;
}

QJsonObject MakeBareObject(const TPayload& p)
{
    // The same seven values under short keys, built by hand so the baseline writer skips the field
    // declarations.
    return QJsonObject{{"mt", p.Fmt}, {"lat", p.Flat}, {"ld", p.Fld}, {"com", p.Fcom},
                       {"long", p.Flong}, {"insee", p.Finsee}, {"dfci", p.Fdfci}};
}

void BM_Write_Baseline_QJsonDocument(benchmark::State& state)
{
    const TPayload p = MakePayload();
    // The object is rebuilt inside the loop, so the baseline pays for assembling its members, as
    // ObjectToString must gather them from the payload.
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

// The payload's text as callers have it (a QString) into a new object.
void BM_Read_Baseline_QJsonDocument(benchmark::State& state)
{
    // The text is made once, outside the measure; the toUtf8 conversion below stays inside it,
    // since a QString is what callers hand over.
    const QString text = TZandrelJSON::ObjectToString(MakePayload());
    for (auto _ : state) {
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        // Allocated on each pass so the baseline pays for a fresh object, as a read into a new
        // object does.
        auto p = std::make_unique<TPayload>();
        p->Fmt = o.value(QLatin1String("mt")).toString();
        p->Flat = o.value(QLatin1String("lat")).toDouble();
        p->Fld = o.value(QLatin1String("ld")).toString();
        p->Fcom = o.value(QLatin1String("com")).toString();
        p->Flong = o.value(QLatin1String("long")).toDouble();
        p->Finsee = o.value(QLatin1String("insee")).toString();
        p->Fdfci = o.value(QLatin1String("dfci")).toString();
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_Read_Baseline_QJsonDocument);

void BM_Read_Lenient_QtParseReadObject(benchmark::State& state)
{
    const QString text = TZandrelJSON::ObjectToString(MakePayload());
    for (auto _ : state) {
        auto p = std::make_unique<TPayload>();
        // Qt parses the whole text into a document first; ReadObject then copies members into the
        // payload by walking the descriptor.
        TZandrelJSON::ReadObject(QJsonDocument::fromJson(text.toUtf8()).object(), p.get(), TPayload::ClassInfo());
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_Read_Lenient_QtParseReadObject);

void BM_Read_JsonToObject(benchmark::State& state)
{
    const QString text = TZandrelJSON::ObjectToString(MakePayload());
    // The whole path from the QString to a new TPayload in one call, to set against the two reads
    // above.
    for (auto _ : state)
        benchmark::DoNotOptimize(TZandrelJSON::JsonToObject<TPayload>(text));
}
BENCHMARK(BM_Read_JsonToObject);

// A server record: an integer key and a few members, named as on the wire.
class TRecord {
public:
    // Members carry the wire names so the descriptor can map each JSON key to a member without
    // renaming.
    int id = 0;
    int idconversation = 0;
    int nbmessages = 0;
    QString titre;
    // Kept as a QDateTime, so every read parses the ISO text with milliseconds; the bare readers
    // do the same so the comparison stays even.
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

// A server answer: its records under "value".
class TAnswer {
public:
    // The answer's records, filled from the array under the "value" key.
    std::vector<TRecord> value;
    static const TClassDescriptor& ClassInfo()
    {
        static const TClassDescriptor d = TClassDescriptor::Make<TAnswer>("TAnswer", {Field("value", &TAnswer::value)});
        return d;
    }
};

QJsonArray RecordRows()
{
    QJsonArray Rows;
    // Ids run 1 to 200; nbmessages cycles 0 to 6, for example i = 9 gives 2; every record holds
    // the same date text.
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
        // Sized once before the loop over rows, so each record is default-built and then assigned
        // member by member, with no reallocation on the way.
        std::vector<TRecord> Out(size_t(Rows.size()));
        for (qsizetype i = 0; i < Rows.size(); ++i) {
            const QJsonObject o = Rows.at(i).toObject();
            Out[size_t(i)].id = o.value(QLatin1String("id")).toInt();
            Out[size_t(i)].idconversation = o.value(QLatin1String("idconversation")).toInt();
            Out[size_t(i)].nbmessages = o.value(QLatin1String("nbmessages")).toInt();
            Out[size_t(i)].titre = o.value(QLatin1String("titre")).toString();
            // Qt::ISODateWithMs reads the ".000" milliseconds part of the stored text.
            Out[size_t(i)].dateheure =
                QDateTime::fromString(o.value(QLatin1String("dateheure")).toString(), Qt::ISODateWithMs);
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
        // The rows are already parsed, so this measures only the copy into records through the
        // descriptor, one ReadObject call per record.
        for (qsizetype i = 0; i < Rows.size(); ++i)
            TZandrelJSON::ReadObject(Rows.at(i).toObject(), &Out[size_t(i)], TRecord::ClassInfo());
        benchmark::DoNotOptimize(Out.data());
    }
}
BENCHMARK(BM_Read_200Records_ReadObject);

QString AnswerText()
{
    // The compact text of {"value": [...200 records...]}, made once and shared by the three text
    // readers below.
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"value", RecordRows()}}).toJson(QJsonDocument::Compact));
}

void BM_Read_200RecordsText_Baseline_QJsonDocument(benchmark::State& state)
{
    const QString text = AnswerText();
    for (auto _ : state) {
        // A full parse of the text, then the one array pulled out by key.
        const QJsonArray Rows = QJsonDocument::fromJson(text.toUtf8()).object().value(QLatin1String("value")).toArray();
        auto Answer = std::make_unique<TAnswer>();
        // Resized to the array's length so each record is addressed by index without appending.
        Answer->value.resize(size_t(Rows.size()));
        for (qsizetype i = 0; i < Rows.size(); ++i) {
            const QJsonObject o = Rows.at(i).toObject();
            TRecord& r = Answer->value[size_t(i)];
            r.id = o.value(QLatin1String("id")).toInt();
            r.idconversation = o.value(QLatin1String("idconversation")).toInt();
            r.nbmessages = o.value(QLatin1String("nbmessages")).toInt();
            r.titre = o.value(QLatin1String("titre")).toString();
            r.dateheure = QDateTime::fromString(o.value(QLatin1String("dateheure")).toString(), Qt::ISODateWithMs);
        }
        benchmark::DoNotOptimize(Answer);
    }
}
BENCHMARK(BM_Read_200RecordsText_Baseline_QJsonDocument);

void BM_Read_200RecordsText_Lenient_QtParseReadObject(benchmark::State& state)
{
    const QString text = AnswerText();
    for (auto _ : state) {
        auto Answer = std::make_unique<TAnswer>();
        // A single ReadObject call on the top object fills the whole value vector through the
        // answer's descriptor.
        TZandrelJSON::ReadObject(QJsonDocument::fromJson(text.toUtf8()).object(), Answer.get(), TAnswer::ClassInfo());
        benchmark::DoNotOptimize(Answer);
    }
}
BENCHMARK(BM_Read_200RecordsText_Lenient_QtParseReadObject);

void BM_Read_200RecordsText_JsonToObject(benchmark::State& state)
{
    const QString text = AnswerText();
    // Text to a new TAnswer, with all 200 records and their dates, in one call.
    for (auto _ : state)
        benchmark::DoNotOptimize(TZandrelJSON::JsonToObject<TAnswer>(text));
}
BENCHMARK(BM_Read_200RecordsText_JsonToObject);

} // namespace
