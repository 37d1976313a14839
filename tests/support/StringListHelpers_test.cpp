#include "StringListHelpers.h"
#include <gtest/gtest.h>

TEST(GetNextStr, CutsAtTheFirstSeparator)
{
    struct Case {
        const char* Text;
        const char* Separator;
        bool Efface;
        const char* Expected;
        const char* Rest;
    };
    const Case cases[] = {
        {"a;b", ";", true, "a", "b"},
        {"a;b", ";", false, "a", "a;b"},
        {"ab", ";", true, "ab", ""},
        {"ab", ";", false, "ab", "ab"},
        {"a;b", "", true, "a;b", ""},
        {"a;b", "", false, "a;b", "a;b"},
        {";a", ";", true, "", "a"},
        {"a;b;c", ";", true, "a", "b;c"},
        {"12<>34<>56", "<>", true, "12", "34<>56"},
        {"12<34", "<>", true, "12<34", ""},
        {"", ";", true, "", ""},
    };
    for (const auto& c : cases) {
        QString text = QString::fromUtf8(c.Text);
        const QString piece = GetNextStr(text, QString::fromUtf8(c.Separator), c.Efface);
        EXPECT_EQ(piece, QString::fromUtf8(c.Expected)) << c.Text << " / " << c.Separator << " / " << c.Efface;
        EXPECT_EQ(text, QString::fromUtf8(c.Rest)) << c.Text << " / " << c.Separator << " / " << c.Efface;
    }
}

TEST(TStringListhelper, StringAsListeCutsTheWholeText)
{
    struct Case {
        const char* Text;
        const char* Separator;
        QStringList Expected;
    };
    const Case cases[] = {
        {"a;b", ";", {"a", "b"}},
        {"a;b;", ";", {"a", "b"}},
        {";a", ";", {"", "a"}},
        {"a;;b", ";", {"a", "", "b"}},
        {"", ";", {}},
        {"abc", ";", {"abc"}},
        {";", ";", {""}},
        // An empty separator never matches: the whole text is one piece.
        {"a;b", "", {"a;b"}},
        {"45<>12<>30.5<>", "<>", {"45", "12", "30.5"}},
        {"45<12<>30", "<>", {"45<12", "30"}},
        {"é;ü", ";", {"é", "ü"}},
    };
    for (const auto& c : cases) {
        QStringList list{"old"};
        const int n = TStringListhelper::StringAsListe(list, QString::fromUtf8(c.Text), QString::fromUtf8(c.Separator));
        EXPECT_EQ(list, c.Expected) << c.Text << " / " << c.Separator;
        EXPECT_EQ(n, c.Expected.size()) << c.Text << " / " << c.Separator;
    }
}
