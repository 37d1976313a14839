#include "RqTextFunctions.h"

#include "TBaseRegExpr.h"

#include <utility>
#include <vector>

QString UpperSameLength(const QString& AText)
{
    QString result(AText);
    for (QChar& c : result)
        c = c.toUpper();
    return result;
}

QString LowerSameLength(const QString& AText)
{
    QString result(AText);
    for (QChar& c : result)
        c = c.toLower();
    return result;
}

QString TrimBlanks(const QString& AText)
{
    qsizetype first = 0;
    qsizetype last = AText.size();
    while (first < last && AText.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && AText.at(last - 1).unicode() <= 0x20)
        --last;
    return AText.mid(first, last - first);
}

bool IsSpecialNameChar(QChar C)
{
    const char16_t u = C.unicode();
    return (u >= u'0' && u <= u'9') || u == u'@' || u == u'_' || (u >= u'a' && u <= u'z');
}

bool IsDefineNameChar(QChar C)
{
    const char16_t u = C.unicode();
    return (u >= u'0' && u <= u'9') || u == u'_' || (u >= u'a' && u <= u'z');
}

namespace {
template <class Pred>
QString ReadRun(const QString& AText, qsizetype AStart, Pred AIsNameChar)
{
    if (AStart < 0 || AStart >= AText.size())
        return QString();
    qsizetype end = AStart;
    while (end < AText.size() && AIsNameChar(AText.at(end)))
        ++end;
    return AText.mid(AStart, end - AStart);
}
} // namespace

QString ReadSpecialName(const QString& AText, qsizetype AStart) { return ReadRun(AText, AStart, IsSpecialNameChar); }

QString ReadDefineName(const QString& AText, qsizetype AStart) { return ReadRun(AText, AStart, IsDefineNameChar); }

namespace {
// Runs the expression on the text and tells whether its first group starts
// the text. AExpr is a wrapper of the calling thread, compiled on first use.
bool PremierGroupeEnTete(TRegExpr& AExpr, const QString& AText)
{
    return AExpr.Exec(AText) && AExpr.MatchPos(1, 0) == 1;
}
} // namespace

bool CommenceParParenthese(const QString& AText)
{
    thread_local TRegExpr expr(QStringLiteral("^(\\()"));
    return PremierGroupeEnTete(expr, AText);
}

bool CommenceParDefaut(const QString& AText)
{
    thread_local TRegExpr expr(QStringLiteral("^(\\()([^)]+)(\\))"));
    return PremierGroupeEnTete(expr, AText);
}

void ExtraitEntreParentheses(const QString& AText, QString& AResult)
{
    AResult.clear();
    if (AText.isEmpty() || AText.at(0) != u'(')
        return;
    int depth = 1;
    for (qsizetype i = 1; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (--depth == 0)
                return;
        }
        AResult.append(c);
    }
}

QString ExtraitEntreParentheses(const QString& AText)
{
    QString result;
    ExtraitEntreParentheses(AText, result);
    return result;
}

void RemplaceParametresInternes(const QString& AText, QString& AResult)
{
    QString text(AText);
    std::vector<std::pair<QString, QString>> defined;
    // Every pass removes at least the two characters of "@#", so this ends.
    for (qsizetype p = text.indexOf(u"@#"); p >= 0; p = text.indexOf(u"@#")) {
        text.remove(p, 2);
        qsizetype eq = text.indexOf(u'=', p);
        const QString name = text.mid(p, (eq < 0 ? text.size() : eq) - p);
        text.remove(p, eq < 0 ? text.size() - p : eq - p + 1);
        qsizetype semi = text.indexOf(u';', p);
        const QString value = text.mid(p, (semi < 0 ? text.size() : semi) - p);
        text.remove(p, semi < 0 ? text.size() - p : semi - p + 1);
        text = TrimBlanks(text);
        bool known = false;
        for (const auto& d : defined)
            if (d.first == name) {
                known = true;
                break;
            }
        if (!known)
            defined.emplace_back(name, value);
    }
    for (const auto& d : defined)
        text.replace(QStringLiteral("@$") + d.first, d.second);
    AResult = text;
}

QString RemplaceParametresInternes(const QString& AText)
{
    QString result;
    RemplaceParametresInternes(AText, result);
    return result;
}
