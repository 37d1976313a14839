// A compiled regular expression run once on a text, with the position, length
// and text of every group of every match, positions counted from 1 in UTF-16
// code units.
//
// Matching follows PCRE defaults (case-sensitive, "^" and "$" at the start and
// end of the whole text, "." not matching a line break, blanks literal) with
// one rule added: an empty string never counts as a match, so a* finds "aa"
// in "baa" and nothing in "bbb". Every match is collected, left to right and
// without overlap. \w, \d and friends follow Unicode properties.
//
// Each instance compiles and keeps its own pattern, so instances may be used
// on different threads at the same time (one instance still belongs to one
// thread at a time).
#pragma once
#include <QList>
#include <QRegularExpression>
#include <QString>

// One group of one match. Position counts from 1; a group that took no part
// in the match has Success false, position 0, length 0 and an empty value.
struct TRegExprGroup {
    int Index = 0;
    int Length = 0;
    QString Value;
    bool Success = false;
};

// One match: group 0 is the whole match, groups 1, 2... are the capturing
// groups numbered by their opening parentheses.
struct TRegExprMatch {
    QList<TRegExprGroup> Groups;
};

using TRegExprMatchCollection = QList<TRegExprMatch>;

class TBaseRegExpr {
public:
    // Stores the expression and the name; compiles and matches nothing yet.
    explicit TBaseRegExpr(const QString& AExpression, const QString& AName = QString());
    virtual ~TBaseRegExpr();

    // Stores AInput as the input and returns whether the expression matches
    // somewhere in it. On success the matches replace the previous ones; on
    // failure the previous matches stay. An invalid expression raises
    // ERegularExpressionError, the matches staying as they were.
    bool Exec(const QString& AInput);

    // Whether group Group took part in match Index (both from 0); false when
    // either index is out of range.
    bool IsMatch(int Group, int Index) const;
    // The text of group Group of match Index; empty when that group took no
    // part or either index is out of range.
    QString Match(int Group, int Index) const;
    // Position (from 1) and length of group Group of match Index; an index
    // out of range raises ERangeError.
    int MatchPos(int Group, int Index) const;
    int MatchLen(int Group, int Index) const;
    // The number of capturing groups: 0 without a match, otherwise the number
    // of groups of the first match less one.
    int SubExprMatchCount() const;

    const TRegExprMatchCollection& MatchCollection() const { return FMatchCollection; }
    const QString& Input() const { return FInput; }
    void SetInput(const QString& AValue) { FInput = AValue; }
    const QString& Name() const { return FName; }
    const QString& Expression() const { return FExpression; }
    void SetExpression(const QString& AValue) { FExpression = AValue; }

protected:
    // Match Index of the collection; raises ERangeError when out of range.
    const TRegExprMatch& MatchIndex(int Index) const;

private:
    // Group Group of match Index; raises ERangeError when out of range.
    const TRegExprGroup& GroupOf(int Group, int Index) const;
    // Compiles FExpression unless it is the one already compiled.
    void Compile();

    TRegExprMatchCollection FMatchCollection;
    QString FInput;
    QString FName;
    QString FExpression;

    QRegularExpression FCompiled;
    QString FCompiledExpression;
    bool FHasCompiled = false;
};

// The class the callers instantiate; it adds nothing.
class TRegExpr : public TBaseRegExpr {
public:
    using TBaseRegExpr::TBaseRegExpr;
};
