#include "TMessageCoordonnes.h"

#include "TZandrelJSON.h"

#include <gtest/gtest.h>

namespace {

TMessageCoordonnes Position(const QString& AMt, double ALat, double ALong, const QString& ALd = {})
{
    TMessageCoordonnes c;
    c.Setmt(AMt);
    c.Setlat(ALat);
    c.Setlong(ALong);
    c.Setld(ALd);
    c.Setcom(QStringLiteral("Pau"));
    c.Setdfci(QStringLiteral("KD12"));
    return c;
}

TEST(TMessageCoordonnes, WritesMembersInOrderEscapedOnOneLine)
{
    TMessageCoordonnes c = Position(QString::fromUtf16(u"Feu \u00e0 c\u00f4t\u00e9 / \"route\"\r\n"), 43.5, -1.25);
    EXPECT_EQ(TZandrelJSON::ObjectToString(c, false, TZandrelJSON::WriteOptions()),
              QStringLiteral(R"({"mt":"Feu \u00E0 c\u00F4t\u00E9 \/ \"route\"\r\n","lat":43.5,"ld":"","com":"Pau",)"
                             R"("long":-1.25,"insee":"","dfci":"KD12"})"));

    TMessageCoordonnes vide;
    EXPECT_EQ(TZandrelJSON::ObjectToString(vide, false, TZandrelJSON::WriteOptions()),
              QStringLiteral(R"({"mt":"","lat":0,"ld":"","com":"","long":0,"insee":"","dfci":""})"));
}

TEST(TMessageCoordonnes, ReadsAnotherClientsPayload)
{
    auto c = TZandrelJSON::JsonToObject<TMessageCoordonnes>(
        QStringLiteral(R"({"dfci":"KD12","long":2.35,"insee":"64445","lat":48.85,"mt":"ici \u00E9","autre":1})"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->mt(), QString::fromUtf16(u"ici \u00e9"));
    EXPECT_DOUBLE_EQ(c->lat(), 48.85);
    EXPECT_DOUBLE_EQ(c->long_(), 2.35);
    EXPECT_EQ(c->insee(), QStringLiteral("64445"));
    EXPECT_EQ(c->ld(), QString());
    EXPECT_EQ(c->com(), QString());
    EXPECT_EQ(c->dfci(), QStringLiteral("KD12"));
}

TEST(TMessageCoordonnes, NumbersAreWrittenWithFifteenSignificantDigitsAndReadFromIntegers)
{
    TMessageCoordonnes c;
    c.Setlat(45.1234567);
    c.Setlong(0.1 + 0.2);
    EXPECT_EQ(TZandrelJSON::ObjectToString(c, false, TZandrelJSON::WriteOptions()),
              QStringLiteral(R"({"mt":"","lat":45.1234567,"ld":"","com":"","long":0.3,"insee":"","dfci":""})"));

    auto r = TZandrelJSON::JsonToObject<TMessageCoordonnes>(QStringLiteral(R"({"lat":43,"long":-1})"));
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->lat(), 43);
    EXPECT_DOUBLE_EQ(r->long_(), -1);
}

struct HtmlCase {
    const char* Name;
    TMessageCoordonnes Position;
    QString Texte;
    QString Data;
};

class HtmlLongTest : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlLongTest, RendersMessageAndDataParts)
{
    const HtmlCase& c = GetParam();
    QString texte = QStringLiteral("old"), data = QStringLiteral("old");
    c.Position.Html(texte, data, false);
    EXPECT_EQ(texte, c.Texte);
    EXPECT_EQ(data, c.Data);
}

const QString LatN = QString::fromUtf16(u"43\u00b030' 0'' N");
const QString LongO = QString::fromUtf16(u" 1\u00b015' 0'' O");

INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlLongTest,
    ::testing::Values(
        HtmlCase{"WithoutLieuDit", Position("Feu <b>vu</b>", 43.5, -1.25),
                 "Feu <b>vu</b>",
                 "DFCI: <b>KD12</b>\r\nCommune: <b>Pau</b>\r\nlatitude: <b>" + LatN + "</b>\r\nlongitude: <b>" + LongO +
                     "</b>"},
        HtmlCase{"WithLieuDit", Position("", -0.5, 0, "Le Bourg"),
                 "",
                 QString::fromUtf16(u"DFCI: <b>KD12</b>\r\nCommune: <b>Pau</b>\r\nLieux dit: <b>Le Bourg</b>\r\n"
                                    u"latitude: <b> 0\u00b030' 0'' S</b>\r\nlongitude: <b> 0\u00b0 0' 0'' E</b>")},
        HtmlCase{"TrailingLineBreaksRemoved", Position("a\r\n\r\n", 43.5, -1.25), "a",
                 "DFCI: <b>KD12</b>\r\nCommune: <b>Pau</b>\r\nlatitude: <b>" + LatN + "</b>\r\nlongitude: <b>" + LongO +
                     "</b>"},
        HtmlCase{"LoneCarriageReturnKept", Position("a\r\n\r", 43.5, -1.25), "a\r\n\r",
                 "DFCI: <b>KD12</b>\r\nCommune: <b>Pau</b>\r\nlatitude: <b>" + LatN + "</b>\r\nlongitude: <b>" + LongO +
                     "</b>"}),
    [](const ::testing::TestParamInfo<HtmlCase>& info) { return std::string(info.param.Name); });

TEST(TMessageCoordonnes, ShortRenderingIsTwoLinesWithoutData)
{
    struct {
        QString Mt, Com, Texte;
    } cases[] = {
        {"Feu", "Pau", "Feu\r\nPau ..."},
        {"", "Pau", "\r\nPau ..."},
        {"Feu\r\n", "", "Feu\r\n\r\n ..."},
    };
    for (const auto& c : cases) {
        TMessageCoordonnes p = Position(c.Mt, 43.5, -1.25, "Le Bourg");
        p.Setcom(c.Com);
        QString texte, data = QStringLiteral("old");
        p.Html(texte, data, true);
        EXPECT_EQ(texte, c.Texte);
        EXPECT_EQ(data, QString());
    }
}

TEST(TMessageCoordonnes, InseeIsNeverShown)
{
    TMessageCoordonnes a = Position("m", 43.5, -1.25);
    TMessageCoordonnes b = Position("m", 43.5, -1.25);
    b.Setinsee(QStringLiteral("64445"));
    QString ta, da, tb, db;
    a.Html(ta, da, false);
    b.Html(tb, db, false);
    EXPECT_EQ(ta, tb);
    EXPECT_EQ(da, db);
}

} // namespace
