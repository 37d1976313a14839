// The $filter language of the entity sets: comparisons eq ne lt le gt ge,
// and, or, not, parentheses, contains/startswith/endswith(prop,'text'),
// string literals in single quotes ('' is a quote), integers, decimals, true,
// false, null. The text is untrusted: any fault gives ServiceError 400 with the
// position, and nesting is bounded.
#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <memory>

namespace dravo::testserver {

class ODataFilter
{
public:
    // Parses AText; properties must be among AProperties. Throws ServiceError 400.
    static ODataFilter Parse(const QString& AText, const QStringList& AProperties);

    bool Matches(const QJsonObject& ARow) const;

    // The ordering the comparisons use: null first, numbers numerically (a text
    // that is a whole number compares as that number with a number), texts
    // case-sensitively. Answers -1, 0 or 1; AComparable false when the two
    // values cannot be ordered (then only inequality holds).
    static int Compare(const QJsonValue& A, const QJsonValue& B, bool& AComparable);

    // Deepest nesting of parentheses, not and function calls accepted.
    static constexpr int KMaxDepth = 64;
    // Longest filter text accepted: within the longest request line the server
    // reads (8192 characters), leaving room for the path, the other options
    // and some percent-encoding, so that a longer filter meets this limit and
    // its clear error rather than the request-line limit.
    static constexpr int KMaxLength = 6000;

    struct Node;

    ODataFilter(ODataFilter&&) noexcept;
    ODataFilter& operator=(ODataFilter&&) noexcept;
    ~ODataFilter();

private:
    explicit ODataFilter(std::unique_ptr<Node> ARoot);
    std::unique_ptr<Node> FRoot;
};

}  // namespace dravo::testserver
