// Wire forms of the server link: query encoding, date-times and decimals.
#include "XDataWire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct EncodeCase {
    const char* Text;
    const char* Encoded;
};

class EncodeQueryTextTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeQueryTextTest, KeepsStructureAndEncodesTheRest)
{
    EXPECT_EQ(XDataWire::EncodeQueryText(QString::fromUtf8(GetParam().Text)), QByteArray(GetParam().Encoded));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeQueryTextTest,
    ::testing::Values(
        EncodeCase{"", ""},
        EncodeCase{"$filter=idsdis eq 30", "$filter=idsdis%20eq%2030"},
        EncodeCase{"$filter=idsdis eq 30&$orderby=nomsdis", "$filter=idsdis%20eq%2030&$orderby=nomsdis"},
        // Inside a literal "&", "=", "#", "%", "+" and ";" are text, not structure.
        EncodeCase{"$filter=motdepasse eq 'a&b=c#d%e+f;g'", "$filter=motdepasse%20eq%20'a%26b%3Dc%23d%25e%2Bf%3Bg'"},
        // A doubled quote stays inside the literal.
        EncodeCase{"$filter=identifiant eq 'd''Art&x'&$top=1", "$filter=identifiant%20eq%20'd''Art%26x'&$top=1"},
        EncodeCase{"$filter=contains(nom_commune,'Alès')", "$filter=contains(nom_commune,'Al%C3%A8s')"},
        // Outside literals "+" and "#" would change the request: encoded too.
        EncodeCase{"$filter=a eq 1+2#", "$filter=a%20eq%201%2B2%23"}));

TEST(XDataWireTest, ParametersEncodeEverythingButUnreservedCharacters)
{
    EXPECT_EQ(XDataWire::EncodeParameter(QStringLiteral("102,103")), QByteArray("102%2C103"));
    EXPECT_EQ(XDataWire::EncodeParameter(QStringLiteral("a b&c=d")), QByteArray("a%20b%26c%3Dd"));
    EXPECT_EQ(XDataWire::EncodeParameter(QStringLiteral("Reçu-5.5_~")), QByteArray("Re%C3%A7u-5.5_~"));
}

TEST(XDataWireTest, DateTimesAreTheLocalClockValueWithoutZone)
{
    const QDateTime Local(QDate(2024, 5, 2), QTime(8, 3, 4, 56));
    EXPECT_EQ(XDataWire::DateTime(Local), QStringLiteral("2024-05-02T08:03:04.056"));
    EXPECT_EQ(XDataWire::DateTime(Local.toUTC()), QStringLiteral("2024-05-02T08:03:04.056"));
    EXPECT_EQ(XDataWire::DateTime(QDateTime()), QStringLiteral("1899-12-30T00:00:00.000"));
}

TEST(XDataWireTest, DecimalsUseAPointAndReadBackExactly)
{
    EXPECT_EQ(XDataWire::Double(44.37, QStringLiteral("Lat")), QStringLiteral("44.37"));
    EXPECT_EQ(XDataWire::Double(-4.5, QStringLiteral("Lat")), QStringLiteral("-4.5"));
    EXPECT_EQ(XDataWire::Double(0.1 + 0.2, QStringLiteral("Lat")).toDouble(), 0.1 + 0.2);
    EXPECT_THROW(XDataWire::Double(std::nan(""), QStringLiteral("Lat")), EConvertError);
    EXPECT_THROW(XDataWire::Double(std::numeric_limits<double>::infinity(), QStringLiteral("Lat")), EConvertError);
}

} // namespace
