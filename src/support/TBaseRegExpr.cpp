#include "TBaseRegExpr.h"

#include "Exception.h"

namespace {

// PCRE2 start-of-pattern item that makes the engine refuse empty matches (it
// backtracks for a non-empty one at the same place instead). Prefixed to the
// caller's expression, so error offsets are corrected by its length.
const QString NotEmptyPrefix = QStringLiteral("(*NOTEMPTY)");

} // namespace

TBaseRegExpr::TBaseRegExpr(const QString& AExpression, const QString& AName)
    : FName(AName), FExpression(AExpression)
{
}

TBaseRegExpr::~TBaseRegExpr() = default;

void TBaseRegExpr::Compile()
{
    if (FHasCompiled && FCompiledExpression == FExpression)
        return;
    QRegularExpression Compiled(NotEmptyPrefix + FExpression,
                                QRegularExpression::UseUnicodePropertiesOption);
    if (!Compiled.isValid()) {
        const qsizetype Offset = qMax<qsizetype>(0, Compiled.patternErrorOffset() - NotEmptyPrefix.size());
        throw ERegularExpressionError(
            QStringLiteral("Invalid regular expression \"%1\": %2 at offset %3")
                .arg(FExpression, Compiled.errorString(), QString::number(Offset)));
    }
    Compiled.optimize();
    FCompiled = std::move(Compiled);
    FCompiledExpression = FExpression;
    FHasCompiled = true;
}

bool TBaseRegExpr::Exec(const QString& AInput)
{
    FInput = AInput;
    Compile();

    TRegExprMatchCollection Matches;
    const int GroupCount = FCompiled.captureCount() + 1;
    QRegularExpressionMatchIterator It = FCompiled.globalMatch(FInput);
    while (It.hasNext()) {
        const QRegularExpressionMatch M = It.next();
        // The engine already refuses empty matches; this keeps the rule even
        // if an expression manages to switch that off.
        if (M.capturedLength(0) == 0)
            continue;
        TRegExprMatch Match;
        Match.Groups.reserve(GroupCount);
        for (int G = 0; G < GroupCount; ++G) {
            TRegExprGroup Group;
            if (M.capturedStart(G) >= 0) {
                Group.Index = int(M.capturedStart(G)) + 1;
                Group.Length = int(M.capturedLength(G));
                Group.Value = M.captured(G);
                Group.Success = true;
            }
            Match.Groups.append(Group);
        }
        Matches.append(std::move(Match));
    }
    if (Matches.isEmpty())
        return false;
    FMatchCollection = std::move(Matches);
    return true;
}

const TRegExprMatch& TBaseRegExpr::MatchIndex(int Index) const
{
    if (Index < 0 || Index >= FMatchCollection.size())
        throw ERangeError(QStringLiteral("Match index out of bounds (%1), %2 match(es)")
                              .arg(QString::number(Index), QString::number(FMatchCollection.size())));
    return FMatchCollection.at(Index);
}

const TRegExprGroup& TBaseRegExpr::GroupOf(int Group, int Index) const
{
    const TRegExprMatch& M = MatchIndex(Index);
    if (Group < 0 || Group >= M.Groups.size())
        throw ERangeError(QStringLiteral("Group index out of bounds (%1), %2 group(s)")
                              .arg(QString::number(Group), QString::number(M.Groups.size())));
    return M.Groups.at(Group);
}

bool TBaseRegExpr::IsMatch(int Group, int Index) const
{
    if (Index < 0 || Index >= FMatchCollection.size())
        return false;
    const TRegExprMatch& M = FMatchCollection.at(Index);
    if (Group < 0 || Group >= M.Groups.size())
        return false;
    return M.Groups.at(Group).Success;
}

QString TBaseRegExpr::Match(int Group, int Index) const
{
    if (!IsMatch(Group, Index))
        return QString();
    return FMatchCollection.at(Index).Groups.at(Group).Value;
}

int TBaseRegExpr::MatchPos(int Group, int Index) const
{
    return GroupOf(Group, Index).Index;
}

int TBaseRegExpr::MatchLen(int Group, int Index) const
{
    return GroupOf(Group, Index).Length;
}

int TBaseRegExpr::SubExprMatchCount() const
{
    if (FMatchCollection.isEmpty())
        return 0;
    return int(FMatchCollection.first().Groups.size()) - 1;
}
