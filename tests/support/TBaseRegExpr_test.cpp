#include "TBaseRegExpr.h"

#include "Exception.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct TGroupExpect {
    int Group;
    int Index;
    int Pos;
    int Len;
    QString Text;
};

struct TExecCase {
    QString Expression;
    QString Input;
    bool Matches;
    int SubExprCount;
    int MatchCount;
    std::vector<TGroupExpect> Groups;
};

TEST(TBaseRegExpr, ExecFindsNonEmptyMatchesWithPositionsFromOne)
{
    const QString Surrogate = QString::fromUcs4(U"\U0001F692"); // two UTF-16 units
    const std::vector<TExecCase> Cases = {
        {"^(\\()([^)]+)(\\))", "(abc) rest", true, 3, 1,
         {{0, 0, 1, 5, "(abc)"}, {1, 0, 1, 1, "("}, {2, 0, 2, 3, "abc"}, {3, 0, 5, 1, ")"}}},
        {"^(\\()([^)]+)(\\))", "x(abc)", false, 0, 0, {}},
        {"^(\\()", "(X", true, 1, 1, {{1, 0, 1, 1, "("}}},
        {"^a", "A", false, 0, 0, {}},
        {"a*", "bbb", false, 0, 0, {}},
        {"a*", "baa", true, 0, 1, {{0, 0, 2, 2, "aa"}}},
        // Empty candidates between the matches are skipped, later ones kept.
        {"a*", "abaab", true, 0, 2, {{0, 0, 1, 1, "a"}, {0, 1, 3, 2, "aa"}}},
        // A lazy quantifier is pushed to a non-empty match at the same place.
        {"a*?", "aa", true, 0, 2, {{0, 0, 1, 1, "a"}, {0, 1, 2, 1, "a"}}},
        // "$" anchors at the end of the text, not at each line; "." stops at a line break.
        {"b$", "ab\nab", true, 0, 1, {{0, 0, 5, 1, "b"}}},
        {"a.b", "a\nb", false, 0, 0, {}},
        // Blanks in the expression are literal.
        {"a b", "ab a b", true, 0, 1, {{0, 0, 4, 3, "a b"}}},
        // Positions and lengths count UTF-16 units: the pair before "(" takes two.
        {"(\\()(x)", Surrogate + "(x", true, 2, 1, {{1, 0, 3, 1, "("}, {2, 0, 4, 1, "x"}}},
        {"\\w+", Surrogate + QString::fromUtf8("éa"), true, 0, 1, {{0, 0, 3, 2, QString::fromUtf8("éa")}}},
    };
    for (const TExecCase& C : Cases) {
        SCOPED_TRACE(qPrintable(C.Expression + " on " + C.Input));
        TRegExpr R(C.Expression);
        EXPECT_EQ(R.Exec(C.Input), C.Matches);
        EXPECT_EQ(R.SubExprMatchCount(), C.SubExprCount);
        EXPECT_EQ(R.MatchCollection().size(), C.MatchCount);
        for (const TGroupExpect& G : C.Groups) {
            SCOPED_TRACE(testing::Message() << "group " << G.Group << " match " << G.Index);
            EXPECT_TRUE(R.IsMatch(G.Group, G.Index));
            EXPECT_EQ(R.MatchPos(G.Group, G.Index), G.Pos);
            EXPECT_EQ(R.MatchLen(G.Group, G.Index), G.Len);
            EXPECT_EQ(R.Match(G.Group, G.Index), G.Text);
        }
    }
}

TEST(TBaseRegExpr, OutOfRangeIndexesGiveEmptyOrRangeError)
{
    TRegExpr R("^(\\()([^)]+)(\\))");
    ASSERT_TRUE(R.Exec("(abc) rest"));
    const std::pair<int, int> Outside[] = {{5, 0}, {0, 7}, {-1, 0}, {0, -1}, {4, 0}, {0, 1}};
    for (auto [Group, Index] : Outside) {
        SCOPED_TRACE(testing::Message() << "group " << Group << " match " << Index);
        EXPECT_FALSE(R.IsMatch(Group, Index));
        EXPECT_TRUE(R.Match(Group, Index).isEmpty());
        EXPECT_THROW(R.MatchPos(Group, Index), ERangeError);
        EXPECT_THROW(R.MatchLen(Group, Index), ERangeError);
    }

    TRegExpr Fresh("a");
    EXPECT_FALSE(Fresh.IsMatch(0, 0));
    EXPECT_EQ(Fresh.SubExprMatchCount(), 0);
    EXPECT_THROW(Fresh.MatchPos(0, 0), ERangeError);
}

TEST(TBaseRegExpr, GroupThatTookNoPartIsReported)
{
    TRegExpr R("(a)|(b)");
    ASSERT_TRUE(R.Exec("b"));
    EXPECT_EQ(R.SubExprMatchCount(), 2);
    EXPECT_FALSE(R.IsMatch(1, 0));
    EXPECT_TRUE(R.Match(1, 0).isEmpty());
    EXPECT_EQ(R.MatchLen(1, 0), 0);
    EXPECT_TRUE(R.IsMatch(2, 0));
    EXPECT_EQ(R.MatchPos(2, 0), 1);
}

TEST(TBaseRegExpr, FailedExecKeepsPreviousMatchesButTakesTheInput)
{
    TRegExpr R("^(\\()([^)]+)(\\))");
    ASSERT_TRUE(R.Exec("(abc) rest"));
    EXPECT_FALSE(R.Exec("x(abcdef)"));
    EXPECT_EQ(R.Input(), "x(abcdef)");
    EXPECT_EQ(R.MatchPos(2, 0), 2);
    EXPECT_EQ(R.MatchLen(2, 0), 3);
    EXPECT_EQ(R.Match(2, 0), "abc");
    EXPECT_EQ(R.SubExprMatchCount(), 3);
}

TEST(TBaseRegExpr, InvalidExpressionRaisesAndKeepsMatches)
{
    TRegExpr R("(b)", "nom");
    EXPECT_EQ(R.Name(), "nom");
    ASSERT_TRUE(R.Exec("abc"));
    R.SetExpression("(unclosed");
    EXPECT_EQ(R.Expression(), "(unclosed");
    try {
        R.Exec("abc");
        FAIL() << "an invalid expression must raise";
    } catch (const ERegularExpressionError& E) {
        EXPECT_TRUE(E.Message().contains("(unclosed")) << E.what();
        EXPECT_TRUE(E.Message().contains("offset 9")) << E.what();
    }
    EXPECT_EQ(R.MatchPos(1, 0), 2);

    // A new expression takes effect on the next Exec.
    R.SetExpression("c");
    ASSERT_TRUE(R.Exec("abc"));
    EXPECT_EQ(R.MatchPos(0, 0), 3);
}

TEST(TBaseRegExpr, InstancesMatchOnSeveralThreadsAtOnce)
{
    // Each instance keeps its own compiled pattern: concurrent Exec calls on
    // different instances never see each other's expression.
    auto Work = [](QString Expression, QString Input, int ExpectedPos, bool* Ok) {
        TRegExpr R(Expression);
        *Ok = true;
        for (int I = 0; I < 2000 && *Ok; ++I)
            *Ok = R.Exec(Input) && R.MatchPos(1, 0) == ExpectedPos;
    };
    bool Ok1 = false, Ok2 = false;
    std::thread T1(Work, QString("^(\\()"), QString("(abc)"), 1, &Ok1);
    std::thread T2(Work, QString("(z+)"), QString("abzz"), 3, &Ok2);
    T1.join();
    T2.join();
    EXPECT_TRUE(Ok1);
    EXPECT_TRUE(Ok2);
}

} // namespace
