#include "ODataFilter.h"

#include "ServiceError.h"
#include "WireFormat.h"

#include <vector>

namespace dravo::testserver {

struct ODataFilter::Node
{
    enum class Kind { Or, And, Not, Compare, Function, Literal, Property };
    Kind NodeKind = Kind::Literal;
    QString Operator;  // comparison operator or function name
    QJsonValue Value;  // literal value or property name
    std::vector<std::unique_ptr<Node>> Children;
};

namespace {

using Node = ODataFilter::Node;

enum class TokenKind { End, Identifier, String, Number, LParen, RParen, Comma };

struct Token
{
    TokenKind Kind = TokenKind::End;
    QString Text;
    int Position = 0;  // 1-based character position
};

class Parser
{
public:
    Parser(const QString& AText, const QStringList& AProperties) : FText(AText), FProperties(AProperties)
    {
        Next();
    }

    std::unique_ptr<Node> ParseAll()
    {
        auto Root = ParseOr(0);
        if (FToken.Kind != TokenKind::End)
            Fail(QStringLiteral("unexpected '%1'").arg(FToken.Text));
        return Root;
    }

private:
    [[noreturn]] void Fail(const QString& AWhat) const
    {
        throw ServiceError::BadRequest(
            QStringLiteral("Invalid $filter at position %1: %2").arg(QString::number(FToken.Position), AWhat));
    }

    void Next()
    {
        while (FPos < FText.size() && FText[FPos].isSpace())
            ++FPos;
        FToken = Token{};
        FToken.Position = FPos + 1;
        if (FPos >= FText.size()) {
            FToken.Kind = TokenKind::End;
            FToken.Text = QStringLiteral("end of text");
            return;
        }
        const QChar C = FText[FPos];
        if (C == QLatin1Char('(') || C == QLatin1Char(')') || C == QLatin1Char(',')) {
            FToken.Kind = C == QLatin1Char('(') ? TokenKind::LParen
                          : C == QLatin1Char(')') ? TokenKind::RParen
                                                  : TokenKind::Comma;
            FToken.Text = C;
            ++FPos;
            return;
        }
        if (C == QLatin1Char('\'')) {
            QString Value;
            ++FPos;
            for (;;) {
                if (FPos >= FText.size())
                    Fail(QStringLiteral("unterminated string literal"));
                if (FText[FPos] == QLatin1Char('\'')) {
                    if (FPos + 1 < FText.size() && FText[FPos + 1] == QLatin1Char('\'')) {
                        Value += QLatin1Char('\'');
                        FPos += 2;
                        continue;
                    }
                    ++FPos;
                    break;
                }
                Value += FText[FPos++];
            }
            FToken.Kind = TokenKind::String;
            FToken.Text = Value;
            return;
        }
        if (C.isDigit() || ((C == QLatin1Char('-') || C == QLatin1Char('+')) && FPos + 1 < FText.size() &&
                            FText[FPos + 1].isDigit())) {
            const int Start = FPos++;
            while (FPos < FText.size() && (FText[FPos].isDigit() || FText[FPos] == QLatin1Char('.')))
                ++FPos;
            FToken.Kind = TokenKind::Number;
            FToken.Text = FText.mid(Start, FPos - Start);
            return;
        }
        if (C.isLetter() || C == QLatin1Char('_')) {
            const int Start = FPos++;
            while (FPos < FText.size() && (FText[FPos].isLetterOrNumber() || FText[FPos] == QLatin1Char('_')))
                ++FPos;
            FToken.Kind = TokenKind::Identifier;
            FToken.Text = FText.mid(Start, FPos - Start);
            return;
        }
        Fail(QStringLiteral("unexpected character '%1'").arg(C));
    }

    bool IsKeyword(const char* AKeyword) const
    {
        return FToken.Kind == TokenKind::Identifier && FToken.Text == QLatin1String(AKeyword);
    }

    void CheckDepth(int ADepth) const
    {
        if (ADepth > ODataFilter::KMaxDepth)
            Fail(QStringLiteral("nesting deeper than %1 levels").arg(ODataFilter::KMaxDepth));
    }

    std::unique_ptr<Node> Binary(Node::Kind AKind, std::unique_ptr<Node> ALeft, std::unique_ptr<Node> ARight)
    {
        auto Result = std::make_unique<Node>();
        Result->NodeKind = AKind;
        Result->Children.push_back(std::move(ALeft));
        Result->Children.push_back(std::move(ARight));
        return Result;
    }

    std::unique_ptr<Node> ParseOr(int ADepth)
    {
        CheckDepth(ADepth);
        auto Left = ParseAnd(ADepth);
        while (IsKeyword("or")) {
            Next();
            Left = Binary(Node::Kind::Or, std::move(Left), ParseAnd(ADepth));
        }
        return Left;
    }

    std::unique_ptr<Node> ParseAnd(int ADepth)
    {
        auto Left = ParseNot(ADepth);
        while (IsKeyword("and")) {
            Next();
            Left = Binary(Node::Kind::And, std::move(Left), ParseNot(ADepth));
        }
        return Left;
    }

    std::unique_ptr<Node> ParseNot(int ADepth)
    {
        if (IsKeyword("not")) {
            CheckDepth(ADepth + 1);
            Next();
            auto Result = std::make_unique<Node>();
            Result->NodeKind = Node::Kind::Not;
            Result->Children.push_back(ParseNot(ADepth + 1));
            return Result;
        }
        return ParseComparison(ADepth);
    }

    std::unique_ptr<Node> ParseComparison(int ADepth)
    {
        auto Left = ParsePrimary(ADepth);
        static const QStringList Operators{QStringLiteral("eq"), QStringLiteral("ne"), QStringLiteral("lt"),
                                           QStringLiteral("le"), QStringLiteral("gt"), QStringLiteral("ge")};
        if (FToken.Kind == TokenKind::Identifier && Operators.contains(FToken.Text)) {
            const QString Operator = FToken.Text;
            Next();
            auto Result = Binary(Node::Kind::Compare, std::move(Left), ParsePrimary(ADepth));
            Result->Operator = Operator;
            return Result;
        }
        return Left;
    }

    std::unique_ptr<Node> ParsePrimary(int ADepth)
    {
        auto Result = std::make_unique<Node>();
        switch (FToken.Kind) {
        case TokenKind::LParen: {
            CheckDepth(ADepth + 1);
            Next();
            Result = ParseOr(ADepth + 1);
            if (FToken.Kind != TokenKind::RParen)
                Fail(QStringLiteral("expected ')' but found '%1'").arg(FToken.Text));
            Next();
            return Result;
        }
        case TokenKind::String:
            Result->NodeKind = Node::Kind::Literal;
            Result->Value = FToken.Text;
            Next();
            return Result;
        case TokenKind::Number: {
            qint32 Integer = 0;
            double Decimal = 0;
            if (ParseInt32(FToken.Text, Integer))
                Result->Value = Integer;
            else if (ParseDouble(FToken.Text, Decimal))
                Result->Value = Decimal;
            else
                Fail(QStringLiteral("invalid number '%1'").arg(FToken.Text));
            Result->NodeKind = Node::Kind::Literal;
            Next();
            return Result;
        }
        case TokenKind::Identifier:
            return ParseIdentifier(ADepth);
        default:
            Fail(QStringLiteral("expected a value but found '%1'").arg(FToken.Text));
        }
    }

    std::unique_ptr<Node> ParseIdentifier(int ADepth)
    {
        auto Result = std::make_unique<Node>();
        const QString Name = FToken.Text;
        if (Name == QLatin1String("true") || Name == QLatin1String("false")) {
            Result->NodeKind = Node::Kind::Literal;
            Result->Value = Name == QLatin1String("true");
            Next();
            return Result;
        }
        if (Name == QLatin1String("null")) {
            Result->NodeKind = Node::Kind::Literal;
            Result->Value = QJsonValue(QJsonValue::Null);
            Next();
            return Result;
        }
        static const QStringList Functions{QStringLiteral("contains"), QStringLiteral("startswith"),
                                           QStringLiteral("endswith")};
        if (Functions.contains(Name)) {
            CheckDepth(ADepth + 1);
            Next();
            if (FToken.Kind != TokenKind::LParen)
                Fail(QStringLiteral("expected '(' after %1").arg(Name));
            Next();
            Result->NodeKind = Node::Kind::Function;
            Result->Operator = Name;
            Result->Children.push_back(ParseOr(ADepth + 1));
            if (FToken.Kind != TokenKind::Comma)
                Fail(QStringLiteral("%1 takes two arguments, expected ','").arg(Name));
            Next();
            Result->Children.push_back(ParseOr(ADepth + 1));
            if (FToken.Kind != TokenKind::RParen)
                Fail(QStringLiteral("expected ')' to close %1").arg(Name));
            Next();
            return Result;
        }
        if (!FProperties.contains(Name))
            Fail(QStringLiteral("unknown property '%1'").arg(Name));
        Result->NodeKind = Node::Kind::Property;
        Result->Value = Name;
        Next();
        return Result;
    }

    const QString& FText;
    const QStringList& FProperties;
    int FPos = 0;
    Token FToken;
};

QJsonValue Evaluate(const Node& ANode, const QJsonObject& ARow);

bool Truth(const QJsonValue& AValue)
{
    return AValue.isBool() ? AValue.toBool() : false;
}

QString AsText(const QJsonValue& AValue)
{
    if (AValue.isString())
        return AValue.toString();
    if (AValue.isDouble()) {
        const double D = AValue.toDouble();
        return D == static_cast<qint64>(D) ? QString::number(static_cast<qint64>(D)) : QString::number(D, 'g', 17);
    }
    return {};
}

QJsonValue Evaluate(const Node& ANode, const QJsonObject& ARow)
{
    switch (ANode.NodeKind) {
    case Node::Kind::Literal:
        return ANode.Value;
    case Node::Kind::Property: {
        const QJsonValue Value = ARow.value(ANode.Value.toString());
        return Value.isUndefined() ? QJsonValue(QJsonValue::Null) : Value;
    }
    case Node::Kind::Or:
        return Truth(Evaluate(*ANode.Children[0], ARow)) || Truth(Evaluate(*ANode.Children[1], ARow));
    case Node::Kind::And:
        return Truth(Evaluate(*ANode.Children[0], ARow)) && Truth(Evaluate(*ANode.Children[1], ARow));
    case Node::Kind::Not:
        return !Truth(Evaluate(*ANode.Children[0], ARow));
    case Node::Kind::Function: {
        const QJsonValue Subject = Evaluate(*ANode.Children[0], ARow);
        const QJsonValue Needle = Evaluate(*ANode.Children[1], ARow);
        if (Subject.isNull() || Needle.isNull())
            return false;
        const QString S = AsText(Subject);
        const QString N = AsText(Needle);
        if (ANode.Operator == QLatin1String("contains"))
            return S.contains(N, Qt::CaseInsensitive);
        if (ANode.Operator == QLatin1String("startswith"))
            return S.startsWith(N, Qt::CaseInsensitive);
        return S.endsWith(N, Qt::CaseInsensitive);
    }
    case Node::Kind::Compare: {
        const QJsonValue Left = Evaluate(*ANode.Children[0], ARow);
        const QJsonValue Right = Evaluate(*ANode.Children[1], ARow);
        bool Comparable = true;
        const int Order = ODataFilter::Compare(Left, Right, Comparable);
        const QString& Op = ANode.Operator;
        if (Op == QLatin1String("eq"))
            return Comparable && Order == 0;
        if (Op == QLatin1String("ne"))
            return !Comparable || Order != 0;
        if (!Comparable || Left.isNull() || Right.isNull())
            return false;
        if (Op == QLatin1String("lt"))
            return Order < 0;
        if (Op == QLatin1String("le"))
            return Order <= 0;
        if (Op == QLatin1String("gt"))
            return Order > 0;
        return Order >= 0;
    }
    }
    return false;
}

bool AsNumber(const QJsonValue& AValue, double& ANumber)
{
    if (AValue.isDouble()) {
        ANumber = AValue.toDouble();
        return true;
    }
    if (AValue.isBool()) {
        ANumber = AValue.toBool() ? 1 : 0;
        return true;
    }
    if (AValue.isString()) {
        qint32 Integer = 0;
        if (ParseInt32(AValue.toString().trimmed(), Integer)) {
            ANumber = Integer;
            return true;
        }
        return ParseDouble(AValue.toString().trimmed(), ANumber);
    }
    return false;
}

}  // namespace

int ODataFilter::Compare(const QJsonValue& A, const QJsonValue& B, bool& AComparable)
{
    AComparable = true;
    const bool NullA = A.isNull() || A.isUndefined();
    const bool NullB = B.isNull() || B.isUndefined();
    if (NullA || NullB)
        return NullA == NullB ? 0 : (NullA ? -1 : 1);
    if (A.isString() && B.isString())
        return QString::compare(A.toString(), B.toString(), Qt::CaseSensitive) < 0
                   ? -1
                   : (A.toString() == B.toString() ? 0 : 1);
    double X = 0, Y = 0;
    if (AsNumber(A, X) && AsNumber(B, Y))
        return X < Y ? -1 : (X > Y ? 1 : 0);
    AComparable = false;
    return 0;
}

ODataFilter::ODataFilter(std::unique_ptr<Node> ARoot) : FRoot(std::move(ARoot)) {}
ODataFilter::ODataFilter(ODataFilter&&) noexcept = default;
ODataFilter& ODataFilter::operator=(ODataFilter&&) noexcept = default;
ODataFilter::~ODataFilter() = default;

ODataFilter ODataFilter::Parse(const QString& AText, const QStringList& AProperties)
{
    if (AText.size() > KMaxLength)
        throw ServiceError::BadRequest(
            QStringLiteral("Invalid $filter: longer than %1 characters").arg(KMaxLength));
    if (AText.trimmed().isEmpty())
        throw ServiceError::BadRequest(QStringLiteral("Invalid $filter: empty expression"));
    Parser P(AText, AProperties);
    auto Root = P.ParseAll();
    if ((Root->NodeKind == Node::Kind::Literal && !Root->Value.isBool()) || Root->NodeKind == Node::Kind::Property)
        throw ServiceError::BadRequest(QStringLiteral("Invalid $filter: '%1' is not a condition").arg(AText));
    return ODataFilter(std::move(Root));
}

bool ODataFilter::Matches(const QJsonObject& ARow) const
{
    const QJsonValue Result = Evaluate(*FRoot, ARow);
    return Truth(Result);
}

}  // namespace dravo::testserver
