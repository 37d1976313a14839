/*
 * Exercises the TZandrelJSON reflection-based serializer. Small classes publish a static
 * TClassDescriptor built from Field or FieldAccessor entries. The tests write them with
 * ObjectToString, ObjectToStream, ObjectToJsonStream and JsonToFile, then read them back with
 * JsonToObject, or with ParseObject followed by ReadObject when a descriptor is local. The
 * expected texts pin down member naming, pure-ASCII escaping, fifteen-digit number formatting,
 * date-times written as their clock value with a "Z", and case-insensitive field matching on read.
 * Failures are expected as EConvertError naming the quoted member path, except in JsonToFile,
 * which logs them; tests that depend on the process time zone or default locale change it and put
 * it back afterwards.
 */
#include "TZandrelJSON.h"
#include "TZandrelLogger.h"

#include <QBuffer>
#include <QFile>
#include <QJsonDocument>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <string_view>

namespace {
// The enum lives in the unnamed namespace, while its TEnumNames specialization below is declared
// outside it, at namespace scope, where a specialization of that template can be written.
enum class TGenre { gTexte, gFormulaire, gPosition };
}
// Supplies the strings used for TGenre in JSON: gPosition is written as "gPosition", and reading
// matches case-insensitively, so "gformulaire" gives gFormulaire; a string absent from the list,
// or a value such as 7 with no entry, raises EConvertError.
template <> struct TEnumNames<TGenre> {
    // The entries follow the declaration order of the enumerators.
    static QStringList Names() { return {"gTexte", "gFormulaire", "gPosition"}; }
};

namespace {

// Nested element type: used as the object behind TSample::Fitem and as the element of
// TSample::Fitems, written with the members "nom" and "valeur".
class TItem {
public:
    QString Fnom;
    int Fvaleur = 0;
    // The descriptor is a function-local static, built on the first call and returned by reference
    // on every later one.
    static const TClassDescriptor& ClassInfo()
    {
        static const TClassDescriptor d = TClassDescriptor::Make<TItem>(
            "TItem", {Field("Fnom", &TItem::Fnom), Field("Fvaleur", &TItem::Fvaleur)});
        return d;
    }
};

// The shape of a message payload: texts, coordinates, flags, a date, a nested
// object, arrays.
class TSample {
public:
    // Written as "mt"; a JSON null read into it leaves it empty.
    QString Fmt;
    double Flat = 0;
    QString Fld;
    // Holds values beyond 2^53, so it must travel as an exact integer and not through a double.
    qint64 FIdMessage = 0;
    bool Factif = false;
    TGenre Fgenre = TGenre::gTexte;
    // Left default (invalid) in a new object, which is what missing "dateHeure" members leave
    // behind.
    QDateTime FDateHeure;
    // Written as null while empty; a JSON null read into it clears it.
    std::optional<int> Fniveau;
    // A null pointer is written as null; reading an object allocates it, and reading null resets
    // it.
    std::unique_ptr<TItem> Fitem;
    std::vector<TItem> Fitems;
    std::vector<int> Fcodes;
    // Deliberately declared without the F prefix: its member name is the field name unchanged.
    int idappareils = 0;
    static const TClassDescriptor& ClassInfo()
    {
        // The members are written in the order of this list, which is why SampleCompact starts
        // with "mt" and ends with "idappareils".
        static const TClassDescriptor d = TClassDescriptor::Make<TSample>("TSample", {
            Field("Fmt", &TSample::Fmt),
            Field("Flat", &TSample::Flat),
            Field("Fld", &TSample::Fld),
            Field("FIdMessage", &TSample::FIdMessage),
            Field("Factif", &TSample::Factif),
            Field("Fgenre", &TSample::Fgenre),
            Field("FDateHeure", &TSample::FDateHeure),
            Field("Fniveau", &TSample::Fniveau),
            Field("Fitem", &TSample::Fitem),
            Field("Fitems", &TSample::Fitems),
            Field("Fcodes", &TSample::Fcodes),
            Field("idappareils", &TSample::idappareils),
        });
        return d;
    }
};

class TTexte {
public:
    QString Ftexte;
    static const TClassDescriptor& ClassInfo()
    {
        static const TClassDescriptor d = TClassDescriptor::Make<TTexte>("TTexte", {Field("Ftexte", &TTexte::Ftexte)});
        return d;
    }
};

class TNombres {
public:
    double Fx = 0;
    qint64 Fgrand = 0;
    static const TClassDescriptor& ClassInfo()
    {
        static const TClassDescriptor d = TClassDescriptor::Make<TNombres>(
            "TNombres", {Field("Fx", &TNombres::Fx), Field("Fgrand", &TNombres::Fgrand)});
        return d;
    }
};

class TDate {
public:
    QDateTime FDateHeure;
    static const TClassDescriptor& ClassInfo()
    {
        static const TClassDescriptor d = TClassDescriptor::Make<TDate>("TDate", {Field("FDateHeure", &TDate::FDateHeure)});
        return d;
    }
};

// Leaves Fld, Fniveau, Fitem and Fcodes at their defaults, so the written text shows "", null,
// null and [] for them.
TSample MakeSample()
{
    TSample s;
    s.Fmt = "Feu / urgent";
    s.Flat = 45.1234567;
    s.FIdMessage = 9007199254740993LL;  // 2^53 + 1: not representable as a double
    s.Factif = true;
    s.Fgenre = TGenre::gPosition;
    // A local-time value: the written form still carries its clock reading 14:07:09.123 followed
    // by "Z".
    s.FDateHeure = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123));
    s.Fitems.push_back(TItem{"a", 1});
    s.idappareils = 17;
    return s;
}

// The expected compact text: no spaces, "/" escaped as "\/", members in descriptor order, the
// 2^53+1 identifier written digit for digit, and milliseconds kept in the date-time.
const char* const SampleCompact =
    "{\"mt\":\"Feu \\/ urgent\",\"lat\":45.1234567,\"ld\":\"\",\"idMessage\":9007199254740993,\"actif\":true,"
    "\"genre\":\"gPosition\",\"dateHeure\":\"2024-03-05T14:07:09.123Z\",\"niveau\":null,\"item\":null,"
    "\"items\":[{\"nom\":\"a\",\"valeur\":1}],\"codes\":[],\"idappareils\":17}";

// Runs a test in a time zone other than UTC, and restores the previous one.
class InTimeZone {
public:
    // Records whether TZ was set, and its value, before overwriting it, so the destructor can tell
    // "was empty" from "was absent".
    explicit InTimeZone(const char* Zone) : FHad(qEnvironmentVariableIsSet("TZ")), FOld(qgetenv("TZ"))
    {
        qputenv("TZ", Zone);
        // tzset makes the C library reread TZ; without it, local-time conversions could keep using
        // the previous zone.
        tzset();
    }
    ~InTimeZone()
    {
        // Restoring an unset variable by unsetting it, rather than setting it empty, keeps the
        // process on its default zone.
        if (FHad)
            qputenv("TZ", FOld);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    // True when TZ existed at construction time.
    bool FHad;
    // The TZ value at construction time, meaningful only when FHad is true.
    QByteArray FOld;
};

} // namespace

TEST(TZandrelJSON, MemberNameDropsTheLeadingFAndLowersTheFirstLetter)
{
    // Each pair maps a field name to its JSON member: a leading "F" or "f" is dropped and the next
    // letter lowered ("FDateHeure" gives "dateHeure"), a name without it only has its first letter
    // lowered ("Nom" gives "nom"), and "F" alone gives the empty member.
    const std::pair<const char*, const char*> cases[] = {
        {"FDateHeure", "dateHeure"}, {"Fidappareils", "idappareils"}, {"Flat", "lat"},
        {"fNom", "nom"},             {"idappareils", "idappareils"},  {"Nom", "nom"},
        {"F", ""},
    };
    for (const auto& [field, member] : cases)
        EXPECT_EQ(TZandrelJSON::MemberName(field), member) << field;
}

TEST(TZandrelJSON, WritesTheCompactFormMemberByMember)
{
    const TSample s = MakeSample();
    EXPECT_EQ(TZandrelJSON::ObjectToString(s).toStdString(), SampleCompact);
    // The pointer-and-descriptor overload writes a null object as the JSON literal null.
    EXPECT_EQ(TZandrelJSON::ObjectToString(nullptr, TSample::ClassInfo()), "null");
}

TEST(TZandrelJSON, BeautifiedFormIndentsByFour)
{
    const TSample s = MakeSample();
    // The beautified layout: four spaces per level, ": " after each member name, one member per
    // line, and an empty array kept as "[]" on the member's own line.
    const QString expected = "{\n"
                             "    \"mt\": \"Feu \\/ urgent\",\n"
                             "    \"lat\": 45.1234567,\n"
                             "    \"ld\": \"\",\n"
                             "    \"idMessage\": 9007199254740993,\n"
                             "    \"actif\": true,\n"
                             "    \"genre\": \"gPosition\",\n"
                             "    \"dateHeure\": \"2024-03-05T14:07:09.123Z\",\n"
                             "    \"niveau\": null,\n"
                             "    \"item\": null,\n"
                             "    \"items\": [\n"
                             "        {\n"
                             "            \"nom\": \"a\",\n"
                             "            \"valeur\": 1\n"
                             "        }\n"
                             "    ],\n"
                             "    \"codes\": [],\n"
                             "    \"idappareils\": 17\n"
                             "}";
    EXPECT_EQ(TZandrelJSON::ObjectToString(s, true).toStdString(), expected.toStdString());

    // Brackets, commas and colons inside strings are not layout.
    TTexte t;
    // Holds braces, a colon, brackets, a comma, a quote and a backslash; the layout pass must
    // leave them inside the string, and only the escaped quote and backslash change.
    t.Ftexte = "{a:[b],\"c\\";
    EXPECT_EQ(TZandrelJSON::ObjectToString(t, true).toStdString(), "{\n    \"texte\": \"{a:[b],\\\"c\\\\\"\n}");
}

TEST(TZandrelJSON, ReadsBackWhatItWrites)
{
    const TSample s = MakeSample();
    // Both layouts must parse back to the same values.
    for (bool beautify : {false, true}) {
        const auto back = TZandrelJSON::JsonToObject<TSample>(TZandrelJSON::ObjectToString(s, beautify));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Fmt, s.Fmt);
        EXPECT_EQ(back->Flat, s.Flat);
        EXPECT_EQ(back->FIdMessage, s.FIdMessage);
        EXPECT_EQ(back->Fgenre, TGenre::gPosition);
        EXPECT_EQ(back->FDateHeure, s.FDateHeure);
        ASSERT_EQ(back->Fitems.size(), 1u);
        EXPECT_EQ(back->Fitems[0].Fnom, "a");
        // Rewriting the object read from the beautified text gives the compact text again: the
        // layout whitespace carries no data.
        EXPECT_EQ(TZandrelJSON::ObjectToString(*back).toStdString(), SampleCompact);
    }
}

TEST(TZandrelJSON, EscapesEveryStringToPureAscii)
{
    struct Case {
        QString Text;
        const char* Written;
    };
    const Case cases[] = {
        {QString::fromUtf8("é\"/"), "\\u00E9\\\"\\/"},
        {QString(QChar(0x0001)), "\\u0001"},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), "\\uD83D\\uDE00"},  // non-BMP: two UTF-16 units
        {"\b\t\n\f\r\\", "\\b\\t\\n\\f\\r\\\\"},
        {QString(QChar(0x001F)) + QChar(0x007F) + QChar(0x0080) + QChar(0x00FF), "\\u001F\x7F\\u0080\\u00FF"},
        {QString::fromUtf8("€ ʼ"), "\\u20AC \\u02BC"},
        {"", ""},
    };
    for (const auto& c : cases) {
        TTexte t;
        t.Ftexte = c.Text;
        const QString json = TZandrelJSON::ObjectToString(t);
        EXPECT_EQ(json.toStdString(), std::string("{\"texte\":\"") + c.Written + "\"}");
        const auto back = TZandrelJSON::JsonToObject<TTexte>(json);
        ASSERT_TRUE(back);
        // Each escaped form must decode back to exactly the original string, the empty one
        // included.
        EXPECT_EQ(back->Ftexte, c.Text);
    }
}

TEST(TZandrelJSON, EscapesMemberNames)
{
    struct TAccent {
        int Fv = 0;
    };
    // A descriptor built on the stack, with a field name containing non-ASCII letters and a slash:
    // the derived member name goes through the same escaping as string values.
    const TClassDescriptor d = TClassDescriptor::Make<TAccent>("TAccent", {Field(QString::fromUtf8("Fété/x"), &TAccent::Fv)});
    TAccent a;
    a.Fv = 3;
    EXPECT_EQ(TZandrelJSON::ObjectToString(&a, d).toStdString(), "{\"\\u00E9t\\u00E9\\/x\":3}");
    TAccent b;
    QJsonObject json;
    // TAccent has no ClassInfo, so reading goes through ParseObject and then ReadObject with the
    // local descriptor.
    ASSERT_TRUE(TZandrelJSON::ParseObject(TZandrelJSON::ObjectToString(&a, d), json));
    TZandrelJSON::ReadObject(json, &b, d);
    EXPECT_EQ(b.Fv, 3);
}

TEST(TZandrelJSON, DateTimeKeepsTheClockValueInAnyTimeZone)
{
    // On 2024-03-05 these zones are at +05:30, -05:00, +01:00 and +00:00, so three of the four
    // have a nonzero offset for the clock value used below.
    for (const char* zone : {"Asia/Kolkata", "America/New_York", "Europe/Paris", "UTC"}) {
        InTimeZone tz(zone);
        TDate d;
        d.FDateHeure = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123));
        if (qstrcmp(zone, "UTC") != 0) {
            // Guards against a zone the system does not know, which would quietly leave the offset
            // at zero and make the test prove nothing.
            ASSERT_NE(d.FDateHeure.offsetFromUtc(), 0) << zone << " is not in effect";
        }
        const QString json = TZandrelJSON::ObjectToString(d);
        // The written text is the same in every zone: the clock value 14:07:09.123 is not
        // converted to UTC before the "Z" is appended.
        EXPECT_EQ(json, "{\"dateHeure\":\"2024-03-05T14:07:09.123Z\"}") << zone;
        const auto back = TZandrelJSON::JsonToObject<TDate>(json);
        ASSERT_TRUE(back);
        // Reading back gives the same date and time of day in the current zone, not a value
        // shifted by the offset.
        EXPECT_EQ(back->FDateHeure, d.FDateHeure) << zone;
        EXPECT_EQ(back->FDateHeure.date(), QDate(2024, 3, 5)) << zone;
        EXPECT_EQ(back->FDateHeure.time(), QTime(14, 7, 9, 123)) << zone;
    }
}

TEST(TZandrelJSON, DateTimeReadingForms)
{
    InTimeZone tz("Europe/Paris");
    struct Case {
        const char* Text;
        QDate Date;
        QTime Time;
    };
    // Cases with and without "Z" read the same; a one-digit fraction is scaled (".5" gives 500
    // ms), and six digits are cut to milliseconds (".123456" gives 123 ms).
    const Case cases[] = {
        {"2024-03-05T14:07:09.123Z", QDate(2024, 3, 5), QTime(14, 7, 9, 123)},
        {"2024-03-05T14:07:09.123", QDate(2024, 3, 5), QTime(14, 7, 9, 123)},
        {"2024-03-05T14:07:09Z", QDate(2024, 3, 5), QTime(14, 7, 9)},
        {"2024-03-05T14:07:09", QDate(2024, 3, 5), QTime(14, 7, 9)},
        {"2024-03-05T14:07:09.5Z", QDate(2024, 3, 5), QTime(14, 7, 9, 500)},
        {"2024-03-05T14:07:09.123456Z", QDate(2024, 3, 5), QTime(14, 7, 9, 123)},
        // 02:30 does not exist in Paris that night; the written clock value survives.
        {"2024-03-31T02:30:00.000Z", QDate(2024, 3, 31), QTime(2, 30)},
    };
    for (const auto& c : cases) {
        const auto back = TZandrelJSON::JsonToObject<TDate>(QStringLiteral("{\"dateHeure\":\"%1\"}").arg(c.Text));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->FDateHeure.date(), c.Date) << c.Text;
        EXPECT_EQ(back->FDateHeure.time(), c.Time) << c.Text;
    }

    // The gap value is written back unchanged.
    const auto gap = TZandrelJSON::JsonToObject<TDate>("{\"dateHeure\":\"2024-03-31T02:30:00.000Z\"}");
    // The nonexistent local time is written back as 02:30, not moved across the gap.
    EXPECT_EQ(TZandrelJSON::ObjectToString(*gap), "{\"dateHeure\":\"2024-03-31T02:30:00.000Z\"}");

    // An empty date-time is the zero date, and the zero date reads back empty.
    TDate empty;
    // A default QDateTime is written as the zero date 1899-12-30 at midnight.
    EXPECT_EQ(TZandrelJSON::ObjectToString(empty), "{\"dateHeure\":\"1899-12-30T00:00:00.000Z\"}");
    const auto zero = TZandrelJSON::JsonToObject<TDate>(TZandrelJSON::ObjectToString(empty));
    ASSERT_TRUE(zero);
    // Reading the zero date back yields an invalid QDateTime, so an empty value survives a round
    // trip.
    EXPECT_FALSE(zero->FDateHeure.isValid());
}

TEST(TZandrelJSON, FloatsAndLargeIntegers)
{
    // The application's locale never changes the separator.
    const QLocale previous;
    // French formatting uses a decimal comma; the cases below show that numbers are still written
    // with a point under this default locale.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    struct Case {
        double Value;
        const char* Written;
    };
    // Numbers are written with at most 15 significant digits (1/3 gives fifteen 3s);
    // 123456789012345678 rounds at the fifteenth digit to 1.23456789012346E17; 999999999999999 has
    // 15 integer digits and stays plain while 1e15 turns to exponent form; 0.0001 stays plain
    // while 0.00001 becomes 1E-5.
    const Case cases[] = {
        {45.1234567, "45.1234567"}, {-1.5, "-1.5"},          {0, "0"},
        {0.1, "0.1"},               {1234567.25, "1234567.25"}, {1.0 / 3.0, "0.333333333333333"},
        // Exponent form below 0.0001 and beyond 15 integer digits: "E", no
        // "+", no leading zeros in the exponent.
        {2.5e-7, "2.5E-7"},         {1e20, "1E20"},             {1e21, "1E21"},
        {1e-7, "1E-7"},             {-1e-7, "-1E-7"},           {0.0001, "0.0001"},
        {0.00001, "1E-5"},          {1e-100, "1E-100"},         {1e100, "1E100"},
        {999999999999999.0, "999999999999999"},                 {1e15, "1E15"},
        {123456789012345678.0, "1.23456789012346E17"},          {0.000123456789, "0.000123456789"},
    };
    for (const auto& c : cases) {
        TNombres n;
        n.Fx = c.Value;
        const QString json = TZandrelJSON::ObjectToString(n);
        EXPECT_EQ(json.toStdString(), std::string("{\"x\":") + c.Written + ",\"grand\":0}");
        // Every form is valid JSON and reads back to the 15-digit value.
        const auto back = TZandrelJSON::JsonToObject<TNombres>(json);
        ASSERT_TRUE(back) << c.Written;
        // The read value is compared with strtod of the written text rather than with the
        // original, since 15 digits cannot hold every double (1/3 changes).
        EXPECT_EQ(back->Fx, std::strtod(c.Written, nullptr)) << c.Written;
    }
    // The 64-bit extremes and 2^53+1 must round-trip exactly, which only an integer path through
    // writing and reading gives.
    for (qint64 big : {LLONG_MAX, LLONG_MIN, 9007199254740993LL, -9007199254740993LL}) {
        TNombres n;
        n.Fgrand = big;
        const auto back = TZandrelJSON::JsonToObject<TNombres>(TZandrelJSON::ObjectToString(n));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Fgrand, big);
    }
    // Puts back the default locale captured before the French one was set.
    QLocale::setDefault(previous);
}

TEST(TZandrelJSON, ValuesJsonCannotHoldRaise)
{
    // NaN and infinity have no JSON form, so writing them must raise rather than produce invalid
    // text.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        TNombres n;
        n.Fx = bad;
        EXPECT_THROW(TZandrelJSON::ObjectToString(n), EConvertError);
    }
    TSample s;
    // An enum value with no name in TEnumNames also raises when written.
    s.Fgenre = static_cast<TGenre>(7);
    EXPECT_THROW(TZandrelJSON::ObjectToString(s), EConvertError);
}

TEST(TZandrelJSON, ReadingMatchesMembersToFields)
{
    // Member names read case-insensitively ("MT", "IDMESSAGE"); unknown members such as "inconnu",
    // and "autre" inside the nested object, are skipped; a null inside an int array reads as 0.
    const auto s = TZandrelJSON::JsonToObject<TSample>(
        "{\"MT\":\"texte\",\"Lat\":1.5,\"IDMESSAGE\":12,\"inconnu\":{\"x\":[1,2]},\"Idappareils\":4,"
        "\"item\":{\"nom\":\"b\",\"autre\":true},\"codes\":[3,null,5],\"niveau\":2,\"genre\":\"gformulaire\"}");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Fmt, "texte");       // case-insensitive, "F" + member
    EXPECT_EQ(s->Flat, 1.5);
    EXPECT_EQ(s->FIdMessage, 12);
    EXPECT_EQ(s->idappareils, 4);     // a field named as the member
    ASSERT_TRUE(s->Fitem);
    EXPECT_EQ(s->Fitem->Fnom, "b");
    // The null element of "codes" became 0, keeping the array at three elements.
    EXPECT_EQ(s->Fcodes, (std::vector<int>{3, 0, 5}));
    EXPECT_EQ(s->Fniveau, 2);
    EXPECT_EQ(s->Fgenre, TGenre::gFormulaire);
    // Missing members keep the values of a new object.
    EXPECT_EQ(s->Fld, "");
    EXPECT_FALSE(s->Factif);
    EXPECT_FALSE(s->FDateHeure.isValid());
    EXPECT_TRUE(s->Fitems.empty());

    // null empties an optional, a nested object and an array.
    TSample filled = MakeSample();
    filled.Fniveau = 3;
    filled.Fitem = std::make_unique<TItem>();
    QJsonObject json;
    // Reads into an already filled object, so the test can show that null clears each kind of
    // field while absent members keep their values.
    ASSERT_TRUE(TZandrelJSON::ParseObject("{\"niveau\":null,\"item\":null,\"items\":null,\"mt\":null}", json));
    TZandrelJSON::ReadObject(json, &filled, TSample::ClassInfo());
    EXPECT_FALSE(filled.Fniveau.has_value());
    EXPECT_FALSE(filled.Fitem);
    EXPECT_TRUE(filled.Fitems.empty());
    EXPECT_EQ(filled.Fmt, "");
    EXPECT_EQ(filled.Flat, 45.1234567);  // not named: unchanged
}

TEST(TZandrelJSON, ReadingPrefersTheFieldWithTheFPrefix)
{
    // Two fields that the member "id" could reach: "Fid" through the F prefix and "id" by its own
    // name.
    struct TDeux {
        int Fid = 0;
        int id = 0;
    };
    // "id" is listed before "Fid" to show that the list order does not decide the match.
    const TClassDescriptor d =
        TClassDescriptor::Make<TDeux>("TDeux", {Field("id", &TDeux::id), Field("Fid", &TDeux::Fid)});
    // Each case gives the JSON text and the expected pair of values for Fid and id.
    const std::pair<const char*, std::pair<int, int>> cases[] = {
        {"{\"id\":5}", {5, 0}},    // "F" + member first, whatever the field order
        {"{\"ID\":6}", {6, 0}},
        {"{\"fid\":7}", {7, 0}},   // "Ffid" names nothing: the member's own name
    };
    for (const auto& [text, expected] : cases) {
        TDeux o;
        QJsonObject json;
        ASSERT_TRUE(TZandrelJSON::ParseObject(text, json));
        TZandrelJSON::ReadObject(json, &o, d);
        EXPECT_EQ(o.Fid, expected.first) << text;
        EXPECT_EQ(o.id, expected.second) << text;
    }
}

TEST(TZandrelJSON, ReadingFindsTheFieldWhateverTheDeclaration)
{
    // One array read and written through three FieldAccessor entries, so each case can rename the
    // three fields freely.
    struct TTrois {
        int v[3] = {0, 0, 0};
    };
    struct Case {
        QStringList Names;
        QString Member;
        int Field;   // index of the field that gets the value, -1 for none
    };
    // Each case names the three fields, the JSON member and the index expected to take the value:
    // "F" + member is tried before the member's own name, "" reaches the field named "F", and an
    // unmatched member changes nothing.
    const Case cases[] = {
        {{"id", "Fid", "FID"}, "Id", 1},                      // the first "F" + member
        {{"Fx", "x", "Fy"}, "y", 2},
        {{"Fx", "x", "Fy"}, "X", 0},
        {{"Fx", "x", "Fy"}, "fy", 2},                         // "Ffy" names nothing: the member's own name
        {{"a", "b", "Fb"}, "B", 2},
        {{"Fa", "b", "c"}, "zz", -1},
        {{"F", "a", "b"}, "", 0},
        {{"Fa_b", "b", "c"}, "A_B", 0},
        {{"Fkey", "b", "c"}, QString::fromUtf8("\u212Aey"), 0},   // Kelvin sign folds to "k"
        {{QString::fromUtf8("F\u00E9t\u00E9"), "b", "c"}, QString::fromUtf8("\u00C9T\u00C9"), 0},
        {{QString::fromUtf8("F\u00E9t\u00E9"), "b", "c"}, "B", 1},
    };
    for (const auto& c : cases) {
        // Each descriptor lives on the stack, most likely at the address of
        // the previous one: the reader must not mistake one for the other.
        const TClassDescriptor d = TClassDescriptor::Make<TTrois>("TTrois", {
            FieldAccessor<TTrois, int>(c.Names[0], [](const TTrois& o) { return o.v[0]; },
                                       [](TTrois& o, const int& x) { o.v[0] = x; }),
            FieldAccessor<TTrois, int>(c.Names[1], [](const TTrois& o) { return o.v[1]; },
                                       [](TTrois& o, const int& x) { o.v[1] = x; }),
            FieldAccessor<TTrois, int>(c.Names[2], [](const TTrois& o) { return o.v[2]; },
                                       [](TTrois& o, const int& x) { o.v[2] = x; })});
        TTrois o;
        // A single member holding 1, so exactly one element of v must change.
        QJsonObject json{{c.Member, 1}};
        TZandrelJSON::ReadObject(json, &o, d);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(o.v[i], i == c.Field ? 1 : 0) << c.Names.join(',').toStdString() << " / "
                                                    << c.Member.toStdString();
    }
}

// Nested vectors of two and three levels, used to check arrays whose elements are themselves
// arrays.
class TContour {
public:
    QString Fcode;
    std::vector<std::vector<double>> Fanneaux;
    std::vector<std::vector<std::vector<int>>> Fcubes;
    static const TClassDescriptor& ClassInfo()
    {
        static const TClassDescriptor d = TClassDescriptor::Make<TContour>("TContour", {
            Field("Fcode", &TContour::Fcode), Field("Fanneaux", &TContour::Fanneaux),
            Field("Fcubes", &TContour::Fcubes)});
        return d;
    }
};

TEST(TZandrelJSON, ArraysOfArraysReadAndWriteAsNestedArrays)
{
    struct Case {
        const char* Read;
        std::vector<std::vector<double>> Anneaux;
        std::vector<std::vector<std::vector<int>>> Cubes;
        const char* Written;
    };
    // Each case gives the text read, the vectors expected, and the compact text written back from
    // them.
    const Case cases[] = {
        {"{\"code\":\"30007\",\"anneaux\":[[44.1,4,44.2,4.1],[1,2]],\"cubes\":[[[1],[]],[]]}",
         {{44.1, 4, 44.2, 4.1}, {1, 2}}, {{{1}, {}}, {}},
         "{\"code\":\"30007\",\"anneaux\":[[44.1,4,44.2,4.1],[1,2]],\"cubes\":[[[1],[]],[]]}"},
        // A null element is an empty array, a null array none at all.
        {"{\"anneaux\":[null,[0.5]],\"cubes\":null}", {{}, {0.5}}, {},
         "{\"code\":\"\",\"anneaux\":[[],[0.5]],\"cubes\":[]}"},
        {"{\"anneaux\":[]}", {}, {}, "{\"code\":\"\",\"anneaux\":[],\"cubes\":[]}"},
    };
    for (const auto& c : cases) {
        const auto o = TZandrelJSON::JsonToObject<TContour>(c.Read);
        ASSERT_TRUE(o) << c.Read;
        EXPECT_EQ(o->Fanneaux, c.Anneaux) << c.Read;
        EXPECT_EQ(o->Fcubes, c.Cubes) << c.Read;
        EXPECT_EQ(TZandrelJSON::ObjectToString(*o).toStdString(), c.Written);
    }

    // Each wrong element raises an error naming its full path, one bracketed index per level, such
    // as "cubes[0][1][0]" for the boolean.
    const std::pair<const char*, const char*> wrong[] = {
        {"{\"anneaux\":[[1],2]}", "anneaux[1]"},
        {"{\"anneaux\":[[1],[2,\"x\"]]}", "anneaux[1][1]"},
        {"{\"anneaux\":[{}]}", "anneaux[0]"},
        {"{\"cubes\":[[[1],[true]]]}", "cubes[0][1][0]"},
    };
    for (const auto& [text, member] : wrong) {
        try {
            TZandrelJSON::JsonToObject<TContour>(text);
            ADD_FAILURE() << "no error for " << text;
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("\"%1\"").arg(member))) << e.Message().toStdString();
        }
    }
}

TEST(TZandrelJSON, BlankOrNullGivesNoObject)
{
    // Empty text, whitespace only, or the JSON null, with or without surrounding whitespace, gives
    // a null pointer and raises nothing.
    for (const char* text : {"", "   ", "null", " null\r\n"})
        EXPECT_EQ(TZandrelJSON::JsonToObject<TSample>(text), nullptr) << text;
}

TEST(TZandrelJSON, TextThatIsNotAnObjectRaises)
{
    // Valid non-object values ("[1]", "42"), truncated or malformed text ("{", "nul") and trailing
    // content ("{} {}") must all raise, with "JSON" in the message.
    for (const char* text : {"[1]", "42", "\"x\"", "true", "{", "{\"mt\":}", "n'importe quoi", "{} {}", "nul"}) {
        try {
            TZandrelJSON::JsonToObject<TSample>(text);
            ADD_FAILURE() << "no error for " << text;
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.Message().contains("JSON")) << e.Message().toStdString();
        }
    }
}

// Accept/refuse cases of the public JSON parsing test suite (y_ must be
// accepted, n_ refused), under their names there. Each text is checked as
// JSON, then read as an object: a valid object reads, the JSON null gives no
// object, any other valid value is "not an object", and invalid text is
// "Malformed JSON text".
TEST(TZandrelJSON, AcceptsExactlyTheJsonOfTheParsingTestSuite)
{
    using namespace std::string_view_literals;
    // One named text, kept as a string_view so that embedded NUL bytes stay part of it, and
    // whether it must be accepted.
    struct Case {
        const char* Name;
        std::string_view Text;
        bool Valid;
    };
    const Case cases[] = {
        {"y_array_arraysWithSpaces", "[[]   ]", true},
        {"y_array_empty-string", "[\"\"]", true},
        {"y_array_heterogeneous", "[null, 1, \"1\", {}]", true},
        {"y_array_with_several_null", "[1,null,null,null,2]", true},
        {"y_array_with_leading_space", " [1]", true},
        {"y_number_0e+1", "[0e+1]", true},
        {"y_number_0e1", "[0e1]", true},
        {"y_number_double_close_to_zero", "[-0.000000000000000000000000000000000000000000000000000000000000000001]", true},
        {"y_number_int_with_exp", "[20e1]", true},
        {"y_number_minus_zero", "[-0]", true},
        {"y_number_negative_int", "[-123]", true},
        {"y_number_real_capital_e_neg_exp", "[1E-2]", true},
        {"y_number_real_capital_e_pos_exp", "[1E+2]", true},
        {"y_number_real_fraction_exponent", "[123.456e78]", true},
        {"y_number_simple_real", "[123.456789]", true},
        {"y_object_basic", "{\"asd\":\"sdf\"}", true},
        {"y_object_duplicated_key", "{\"a\":\"b\",\"a\":\"c\"}", true},
        {"y_object_empty", "{}", true},
        {"y_object_empty_key", "{\"\":0}", true},
        {"y_object_escaped_null_in_key", "{\"foo\\u0000bar\": 42}", true},
        {"y_object_extreme_numbers", "{ \"min\": -1.0e+28, \"max\": 1.0e+28 }", true},
        {"y_object_simple", "{\"a\":[]}", true},
        {"y_object_with_newlines", "{\n\"a\": \"b\"\n}", true},
        {"y_string_1_2_3_bytes_UTF-8_sequences", "[\"\\u0060\\u012a\\u12AB\"]", true},
        {"y_string_accepted_surrogate_pair", "[\"\\uD801\\udc37\"]", true},
        {"y_string_allowed_escapes", "[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]", true},
        {"y_string_backslash_and_u_escaped_zero", "[\"\\\\u0000\"]", true},
        {"y_string_comments", "[\"a/*b*/c/*d//e\"]", true},
        {"y_string_double_escape_a", "[\"\\\\a\"]", true},
        {"y_string_escaped_control_character", "[\"\\u0012\"]", true},
        {"y_string_escaped_noncharacter", "[\"\\uFFFF\"]", true},
        {"y_string_null_escape", "[\"\\u0000\"]", true},
        {"y_string_pi", "[\"\xCF\x80\"]", true},
        {"y_string_utf8", "[\"\xE2\x82\xAC\xF0\x9D\x84\x9E\"]", true},
        {"y_string_with_del_character", "[\"a\x7F" "a\"]", true},
        {"y_structure_lonely_false", "false", true},
        {"y_structure_lonely_int", "42", true},
        {"y_structure_lonely_negative_real", "-0.1", true},
        {"y_structure_lonely_null", "null", true},
        {"y_structure_lonely_string", "\"asd\"", true},
        {"y_structure_string_empty", "\"\"", true},
        {"y_structure_trailing_newline", "[\"a\"]\n", true},
        {"y_structure_whitespace_array", " [] ", true},

        {"n_array_1_true_without_comma", "[1 true]", false},
        {"n_array_colon_instead_of_comma", "[\"\": 1]", false},
        {"n_array_comma_after_close", "[\"\"],", false},
        {"n_array_double_comma", "[1,,2]", false},
        {"n_array_extra_close", "[\"x\"]]", false},
        {"n_array_extra_comma", "[\"\",]", false},
        {"n_array_incomplete", "[\"x\"", false},
        {"n_array_just_comma", "[,]", false},
        {"n_array_number_and_comma", "[1,]", false},
        {"n_incomplete_false", "[fals]", false},
        {"n_incomplete_null", "[nul]", false},
        {"n_incomplete_true", "[tru]", false},
        {"n_number_++", "[++1234]", false},
        {"n_number_+1", "[+1]", false},
        {"n_number_-01", "[-01]", false},
        {"n_number_-1.0.", "[-1.0.]", false},
        {"n_number_-2.", "[-2.]", false},
        {"n_number_-NaN", "[-NaN]", false},
        {"n_number_.-1", "[.-1]", false},
        {"n_number_.2e-3", "[.2e-3]", false},
        {"n_number_0.1.2", "[0.1.2]", false},
        {"n_number_0.3e+", "[0.3e+]", false},
        {"n_number_0.3e", "[0.3e]", false},
        {"n_number_0.e1", "[0.e1]", false},
        {"n_number_0_capital_E+", "[0E+]", false},
        {"n_number_1.0e+", "[1.0e+]", false},
        {"n_number_1_000", "[1 000.0]", false},
        {"n_number_2.e+3", "[2.e+3]", false},
        {"n_number_2.e-3", "[2.e-3]", false},
        {"n_number_2.e3", "[2.e3]", false},
        {"n_number_9.e+", "[9.e+]", false},
        {"n_number_Inf", "[Inf]", false},
        {"n_number_NaN", "[NaN]", false},
        {"n_number_expression", "[1+2]", false},
        {"n_number_hex_1_digit", "[0x1]", false},
        {"n_number_infinity", "[Infinity]", false},
        {"n_number_minus_infinity", "[-Infinity]", false},
        {"n_number_minus_space_1", "[- 1]", false},
        {"n_number_neg_int_starting_with_zero", "[-012]", false},
        {"n_number_neg_real_without_int_part", "[-.123]", false},
        {"n_number_real_without_fractional_part", "[1.]", false},
        {"n_number_starting_with_dot", "[.123]", false},
        {"n_number_with_leading_zero", "[012]", false},
        {"n_object_bad_value", "[\"x\", truth]", false},
        {"n_object_comma_instead_of_colon", "{\"x\", null}", false},
        {"n_object_double_colon", "{\"x\"::\"b\"}", false},
        {"n_object_missing_colon", "{\"a\" b}", false},
        {"n_object_missing_key", "{:\"b\"}", false},
        {"n_object_missing_value", "{\"a\":", false},
        {"n_object_non_string_key", "{1:1}", false},
        {"n_object_single_quote", "{'a':0}", false},
        {"n_object_trailing_comma", "{\"id\":0,}", false},
        {"n_object_trailing_comment", "{\"a\":\"b\"}/**/", false},
        {"n_object_unquoted_key", "{a: \"b\"}", false},
        {"n_object_with_trailing_garbage", "{\"a\": true} \"x\"", false},
        {"n_string_1_surrogate_then_escape", "[\"\\uD800\\\"]", false},
        {"n_string_escape_x", "[\"\\x00\"]", false},
        {"n_string_escaped_backslash_bad", "[\"\\\\\\\"]", false},
        {"n_string_escaped_ctrl_char_tab", "[\"\\\t\"]", false},
        {"n_string_incomplete_escape", "[\"\\\"]", false},
        {"n_string_incomplete_surrogate_escape_invalid", "[\"\\uD800\\uD800\\x\"]", false},
        {"n_string_invalid_backslash_esc", "[\"\\a\"]", false},
        {"n_string_invalid_unicode_escape", "[\"\\uqqqq\"]", false},
        {"n_string_single_quote", "['single quote']", false},
        {"n_string_unescaped_ctrl_char", "[\"a\0a\"]"sv, false},
        {"n_string_unescaped_newline", "[\"new\nline\"]", false},
        {"n_string_unescaped_tab", "[\"\t\"]", false},
        {"n_string_unicode_CapitalU", "\"\\UA66D\"", false},
        {"n_structure_angle_bracket_.", "<.>", false},
        {"n_structure_array_trailing_garbage", "[1]x", false},
        {"n_structure_capitalized_True", "[True]", false},
        {"n_structure_close_unopened_array", "1]", false},
        {"n_structure_double_array", "[][]", false},
        {"n_structure_lone-open-bracket", "[", false},
        {"n_structure_null-byte-outside-string", "[\0]"sv, false},
        {"n_structure_object_with_comment", "{\"a\":/*comment*/\"b\"}", false},
        {"n_structure_open_object_open_string", "{\"a", false},
        {"n_structure_single_star", "*", false},
        {"n_structure_trailing_#", "{\"a\":\"b\"}#{}", false},
        {"n_structure_unclosed_object", "{\"asd\":\"asd\"", false},
        {"n_structure_UTF8_BOM_no_data", "\xEF\xBB\xBF", false},
        {"n_structure_whitespace_formfeed", "[\f]", false},
        {"n_multidigit_number_then_00", "123\0"sv, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The explicit length carries embedded NUL bytes into the QByteArray; constructing from
        // the char pointer alone would stop at the first one.
        const QByteArray bytes(c.Text.data(), qsizetype(c.Text.size()));
        // SyntaxError returns an empty string exactly for valid JSON, and otherwise a message
        // shown on failure.
        EXPECT_EQ(TZandrelJSON::SyntaxError(bytes).isEmpty(), c.Valid) << TZandrelJSON::SyntaxError(bytes).toStdString();

        // (QString::fromUtf8 drops a byte-order mark: that text is blank, and blank text gives no object.)
        const QString text = QString::fromUtf8(bytes);
        // Classifies each case: a valid text starting with "{" must read as an object, a valid
        // null or a blank text must give no object, and everything else must raise.
        const QString top = text.trimmed();
        const bool object = c.Valid && top.startsWith('{');
        const bool null = (c.Valid && top == "null") || top.isEmpty();
        // Runs one reading entry point: it may return only for objects and for null or blank text,
        // and otherwise must raise with "not an object" for valid JSON or "Malformed JSON text"
        // for invalid text.
        auto expectReading = [&](const std::function<bool()>& ARead) {
            try {
                EXPECT_EQ(ARead(), object);
                EXPECT_TRUE(object || null) << "no error";
            } catch (const EConvertError& e) {
                EXPECT_FALSE(object || null) << e.Message().toStdString();
                const char* expected = c.Valid ? "not an object" : "Malformed JSON text";
                EXPECT_TRUE(e.Message().contains(expected)) << e.Message().toStdString();
            }
        };
        // JsonToObject and ParseObject must agree on every case.
        expectReading([&] { return TZandrelJSON::JsonToObject<TSample>(text) != nullptr; });
        QJsonObject parsed;
        expectReading([&] { return TZandrelJSON::ParseObject(text, parsed); });
    }
}

TEST(TZandrelJSON, RefusesMalformedValuesInsideAnObject)
{
    using namespace std::string_view_literals;
    // Malformed values inside an object: numbers without an integer or fraction digit, leading
    // zeros or "+", unknown or short escapes, raw control characters in strings, a number beyond
    // the double range, a trailing comma, single quotes and unquoted names.
    const std::string_view refused[] = {
        R"({"mt":"a\qb","lat":.5})",
        R"({"lat":1.})", R"({"lat":.5})", R"({"lat":2.e3})", R"({"lat":-.1})", R"({"lat":01})", R"({"lat":+1})",
        R"({"mt":"\a"})", R"({"mt":"\x00"})", R"({"mt":"\u00"})", R"({"mt":"\'"})",
        "{\"mt\":\"a\nb\"}", "{\"mt\":\"a\tb\"}", "{\"mt\":\"a\0b\"}"sv, "{\"mt\":\"a\rb\"}",
        R"({"lat":1e400})",   // no double holds it
        R"({"mt":"x",})", R"({"mt":'x'})", R"({mt:"x"})",
    };
    for (const std::string_view text : refused) {
        const QString json = QString::fromUtf8(text.data(), qsizetype(text.size()));
        try {
            TZandrelJSON::JsonToObject<TSample>(json);
            ADD_FAILURE() << "no error for " << text;
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.Message().startsWith("Malformed JSON text")) << e.Message().toStdString();
        }
        QJsonObject parsed;
        // ParseObject raises on the same texts as JsonToObject.
        EXPECT_THROW(TZandrelJSON::ParseObject(json, parsed), EConvertError) << text;
    }

    // The same values written as JSON allows.
    struct Case {
        const char* Text;
        double Lat;
        QString Mt;
    };
    const Case accepted[] = {
        {R"({"lat":1.0})", 1.0, ""},
        {R"({"lat":0.5})", 0.5, ""},
        {R"({"lat":2e3})", 2000.0, ""},
        {R"({"lat":-0.1,"mt":"a\\qb"})", -0.1, "a\\qb"},
        {R"({"mt":"\u0007\t\n\r\"\/"})", 0, QString("\a\t\n\r\"/")},
        {R"({"mt":"a\u0000b"})", 0, QString::fromUtf16(u"a\0b", 3)},
    };
    for (const Case& c : accepted) {
        const auto o = TZandrelJSON::JsonToObject<TSample>(c.Text);
        ASSERT_TRUE(o) << c.Text;
        EXPECT_EQ(o->Flat, c.Lat) << c.Text;
        EXPECT_EQ(o->Fmt, c.Mt) << c.Text;
    }
}

TEST(TZandrelJSON, WrongTypeRaisesNamingTheMember)
{
    // Type mismatches name the member path in quotes: dotted for a nested object ("item.valeur")
    // and indexed for array elements; 1.5 and 1e30 do not fit a qint64, 3000000000 exceeds int,
    // and dates must be real calendar times in the exact form, without an offset or a space.
    const std::pair<const char*, const char*> cases[] = {
        {"{\"lat\":\"45\"}", "lat"},
        {"{\"mt\":1}", "mt"},
        {"{\"actif\":1}", "actif"},
        {"{\"idMessage\":1.5}", "idMessage"},
        {"{\"idMessage\":1e30}", "idMessage"},
        {"{\"idappareils\":3000000000}", "idappareils"},
        {"{\"genre\":\"gInconnu\"}", "genre"},
        {"{\"genre\":1}", "genre"},
        {"{\"dateHeure\":\"hier\"}", "dateHeure"},
        {"{\"dateHeure\":\"2024-02-30T00:00:00Z\"}", "dateHeure"},
        {"{\"dateHeure\":\"2024-03-05T14:07:09.\"}", "dateHeure"},
        {"{\"dateHeure\":\"2024-03-05T14:07:09+02:00\"}", "dateHeure"},
        {"{\"dateHeure\":\"2024-03-05 14:07:09\"}", "dateHeure"},
        {"{\"dateHeure\":\"2024-03-05T25:07:09Z\"}", "dateHeure"},
        {"{\"dateHeure\":20240305}", "dateHeure"},
        {"{\"item\":[]}", "item"},
        {"{\"items\":{}}", "items"},
        {"{\"items\":[5]}", "items[0]"},
        {"{\"codes\":[1,\"a\"]}", "codes[1]"},
        {"{\"item\":{\"valeur\":\"x\"}}", "item.valeur"},
    };
    for (const auto& [text, member] : cases) {
        try {
            TZandrelJSON::JsonToObject<TSample>(text);
            ADD_FAILURE() << "no error for " << text;
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("\"%1\"").arg(member))) << e.Message().toStdString();
        }
    }
}

TEST(TZandrelJSON, StreamsHoldTheCompactText)
{
    const TSample s = MakeSample();
    QBuffer buffer;
    // The buffer holds "avant:" before the object is written, to show that ObjectToStream writes
    // at the current position and keeps what precedes it.
    buffer.open(QIODevice::ReadWrite);
    buffer.write("avant:");
    TZandrelJSON::ObjectToStream(s, buffer);
    EXPECT_EQ(buffer.data().toStdString(), std::string("avant:") + SampleCompact);

    // ObjectToJsonStream returns an owning pointer to a new buffer holding the compact text.
    const auto stream = TZandrelJSON::ObjectToJsonStream(s);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->data().toStdString(), SampleCompact);
    // The returned buffer is left positioned at its end, after the written text.
    EXPECT_EQ(stream->pos(), stream->size());

    // Never opened, so writing into it must raise.
    QBuffer closed;
    EXPECT_THROW(TZandrelJSON::ObjectToStream(s, closed), Exception);
}

TEST(TZandrelJSON, JsonToFileWritesTheTextWithCrLfLineEnds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TSample s = MakeSample();
    struct Case {
        bool Beautify;
        QByteArray Expected;
    };
    // The file holds the text with each newline turned into CRLF, plus a final CRLF; the compact
    // text has no newline, so it only gains the final one.
    const Case cases[] = {
        {false, QByteArray(SampleCompact) + "\r\n"},
        {true, TZandrelJSON::ObjectToString(s, true).toLatin1().replace("\n", "\r\n") + "\r\n"},
    };
    for (const auto& c : cases) {
        const QString name = dir.filePath(c.Beautify ? "beau.json" : "compact.json");
        TZandrelJSON::JsonToFile(s, name, c.Beautify);
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().toStdString(), c.Expected.toStdString());
    }
}

TEST(TZandrelJSON, JsonToFileLogsFailuresInsteadOfRaising)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TNombres nan;
    nan.Fx = std::nan("");
    ZandrelLog()->Flush();   // the live stream is written by the log thread
    // Captures stderr, where the logger's live stream arrives, so the failure messages can be
    // counted.
    testing::internal::CaptureStderr();
    // The directory path cannot be opened as a file: JsonToFile must log the failure instead of
    // raising.
    EXPECT_NO_THROW(TZandrelJSON::JsonToFile(MakeSample(), dir.path()));            // a directory
    EXPECT_NO_THROW(TZandrelJSON::JsonToFile(nan, dir.filePath("nan.json")));       // a value JSON cannot hold
    ZandrelLog()->Flush();
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    // One logged line per failed call, each containing "Enregistrement JSON".
    EXPECT_EQ(err.count("Enregistrement JSON"), 2) << err.toStdString();
    // A value that cannot be converted must not leave a file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("nan.json")));
}
