// The $filter language: what matches, and that bad filter texts are refused
// with a clear 400 error instead of crashing.
#include "ODataFilter.h"
#include "ServiceError.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using dravo::testserver::ODataFilter;
using dravo::testserver::ServiceError;

namespace {

const QStringList KProperties{QStringLiteral("idsdis"), QStringLiteral("nom"), QStringLiteral("identifiant"),
                              QStringLiteral("taux"), QStringLiteral("absent")};

QJsonObject Row()
{
    return QJsonObject{{QStringLiteral("idsdis"), 30},
                       {QStringLiteral("nom"), QStringLiteral("Mas d'Avène")},
                       {QStringLiteral("identifiant"), QStringLiteral("ALES-CCF1")},
                       {QStringLiteral("taux"), 2.5},
                       {QStringLiteral("absent"), QJsonValue::Null}};
}

}  // namespace

TEST(ODataFilter, EvaluatesExpressionsAgainstARow)
{
    struct Case
    {
        const char* Filter;
        bool Expected;
    };
    const Case Cases[] = {
        {"idsdis eq 30", true},
        {"(idsdis eq '30')", true},  // a quoted integer compares as a number
        {"idsdis eq '030'", true},
        {"idsdis eq 'abc'", false},
        {"idsdis ne 'abc'", true},
        {"nom eq 'Mas d''Avène'", true},  // '' is an escaped quote
        {"nom eq 'Mas d'", false},
        {"(idsdis eq 12) or (idsdis eq 30)", true},
        {"(idsdis eq 12) and (idsdis eq 30)", false},
        {"not (idsdis eq 12)", true},
        {"not not (idsdis eq 12)", false},
        {"idsdis lt 31 and idsdis le 30 and idsdis gt 29 and idsdis ge 30", true},
        {"taux gt 2.4 and taux lt 2.6", true},
        {"contains(nom,'avè')", true},  // text searches ignore case
        {"contains(nom,'xyz')", false},
        {"startswith(identifiant,'ales')", true},
        {"endswith(identifiant,'CCF1')", true},
        {"identifiant eq 'ales-ccf1'", false},  // equality keeps case
        {"absent eq null", true},
        {"absent ne null", false},
        {"absent lt 3", false},
        {"idsdis eq -30", false},
        {"true", true},
        {"  ( ( idsdis eq 30 ) )  ", true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Filter);
        EXPECT_EQ(ODataFilter::Parse(QString::fromUtf8(C.Filter), KProperties).Matches(Row()), C.Expected);
    }
}

TEST(ODataFilter, RefusesBadTextsWithAClearMessage)
{
    struct Case
    {
        QString Filter;
        const char* MessagePart;
    };
    const Case Cases[] = {
        {QStringLiteral("(idsdis eq 30"), "expected ')'"},
        {QStringLiteral("nom eq 'Mas d'Avène'"), "position"},  // unescaped quote
        {QStringLiteral("nom eq 'open"), "unterminated string"},
        {QStringLiteral("motdepasse eq 'x'"), "unknown property 'motdepasse'"},
        {QStringLiteral("idsdis eq"), "expected a value"},
        {QStringLiteral("idsdis eq 30 30"), "unexpected"},
        {QStringLiteral("idsdis eq 30 or"), "expected a value"},
        {QStringLiteral("contains(nom)"), "two arguments"},
        {QStringLiteral("idsdis # 3"), "unexpected character"},
        {QStringLiteral(""), "empty"},
        {QStringLiteral("nom"), "not a condition"},
        {QStringLiteral("idsdis eq 1.2.3"), "invalid number"},
        {QString(5000, QLatin1Char('(')) + QStringLiteral("idsdis eq 1") + QString(5000, QLatin1Char(')')), "longer than"},
        {QString(500, QLatin1Char('(')) + QStringLiteral("idsdis eq 1") + QString(500, QLatin1Char(')')), "nesting"},
        {QStringLiteral("not ").repeated(200) + QStringLiteral("idsdis eq 1"), "nesting"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Filter.left(60).toStdString());
        try {
            ODataFilter::Parse(C.Filter, KProperties);
            ADD_FAILURE() << "accepted";
        } catch (const ServiceError& E) {
            EXPECT_EQ(E.Status(), 400);
            EXPECT_TRUE(E.Message().contains(QLatin1String(C.MessagePart))) << E.Message().toStdString();
        }
    }
}

TEST(ODataFilter, LongFlatChainsStayWithinTheLimits)
{
    // Many terms side by side are not nesting: they parse and evaluate.
    QStringList Terms;
    for (int I = 0; I < 300; ++I)
        Terms << QStringLiteral("idsdis eq %1").arg(I);
    EXPECT_TRUE(ODataFilter::Parse(Terms.join(QStringLiteral(" or ")), KProperties).Matches(Row()));
}
