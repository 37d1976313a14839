#include "EntitySets.h"

#include "JsonText.h"
#include "ODataFilter.h"
#include "ServiceError.h"

#include <QUrl>

#include <algorithm>
#include <optional>

namespace dravo::testserver {

namespace {

struct Association
{
    QString Property;
    QString TargetSet;
};

struct SetInfo
{
    QString Key;
    bool KeyIsText = false;  // a text key is written in quotes, an integer key bare
    QStringList Properties;  // declaration order
    std::vector<Association> Associations;
};

const std::map<QString, SetInfo>& Sets()
{
    static const std::map<QString, SetInfo> Info{
        {QStringLiteral("utilisateurs"),
         {QStringLiteral("idutilisateurs"), false,
          {QStringLiteral("idutilisateurs"), QStringLiteral("identifiant"), QStringLiteral("motdepasse"),
           QStringLiteral("sdis")},
          {}}},
        {QStringLiteral("sdis"),
         {QStringLiteral("idsdis"), false,
          {QStringLiteral("idsdis"), QStringLiteral("nomsdis"), QStringLiteral("sdisdetest")},
          {}}},
        {QStringLiteral("appareils"),
         {QStringLiteral("idappareils"), false,
          {QStringLiteral("idappareils"), QStringLiteral("nom"), QStringLiteral("identifiant"),
           QStringLiteral("idsdis")},
          {{QStringLiteral("idsdis"), QStringLiteral("sdis")}}}},
        {QStringLiteral("communes"),
         {QStringLiteral("codeinsee"), true,
          {QStringLiteral("codeinsee"), QStringLiteral("nom_commune"), QStringLiteral("code_postaux"),
           QStringLiteral("latitude"), QStringLiteral("longitude"), QStringLiteral("latNW"), QStringLiteral("lngNW"),
           QStringLiteral("latSE"), QStringLiteral("lngSE"), QStringLiteral("numero_departement")},
          {{QStringLiteral("numero_departement"), QStringLiteral("departements")}}}},
        {QStringLiteral("departements"),
         {QStringLiteral("numero_departement"), true,
          {QStringLiteral("numero_departement"), QStringLiteral("nom_departement"), QStringLiteral("prefecture"),
           QStringLiteral("code_region")},
          {{QStringLiteral("code_region"), QStringLiteral("regions")}}}},
        {QStringLiteral("regions"),
         {QStringLiteral("code_region"), false,
          {QStringLiteral("code_region"), QStringLiteral("nom_region"), QStringLiteral("chef_lieu")},
          {}}},
    };
    return Info;
}

QString KeyLiteral(const QJsonValue& AKey)
{
    if (AKey.isString())
        return QLatin1Char('\'') + AKey.toString().replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
    return QString::fromUtf8(JsonValueText(AKey));
}

// An association's value as a key of the target set: an integer key read from
// a number or from a text that is an integer, a text key from a text or from an
// integral number. Any other value is kept as it is (it matches no entity).
QJsonValue AsKeyOf(const SetInfo& ATarget, const QJsonValue& AValue)
{
    if (ATarget.KeyIsText) {
        if (AValue.isDouble() && AValue.toDouble() == static_cast<double>(AValue.toInteger()))
            return QString::number(AValue.toInteger());
        return AValue;
    }
    qint32 Number = 0;
    if (AValue.isString() && ParseInt32(AValue.toString(), Number))
        return Number;
    return AValue;
}

// Reads the key part "(30)" or "('a''b')" of a keyed address. Throws 400 for a
// malformed or mistyped key, 404 for anything after the closing parenthesis.
QJsonValue ParseKey(const QString& ASet, const SetInfo& AInfo, const QString& AKeyPart)
{
    const QString Form = AInfo.KeyIsText ? QStringLiteral("%1('text')").arg(ASet) : QStringLiteral("%1(integer)").arg(ASet);
    auto Malformed = [&](const QString& AWhy) {
        return ServiceError::BadRequest(
            QStringLiteral("Invalid key '%1' for entity set '%2': %3 (expected %4)").arg(AKeyPart, ASet, AWhy, Form));
    };
    if (!AKeyPart.startsWith(QLatin1Char('(')))
        throw Malformed(QStringLiteral("missing '('"));
    QJsonValue Key;
    qsizetype Close = -1;
    if (AKeyPart.size() > 1 && AKeyPart[1] == QLatin1Char('\'')) {
        QString Text;
        qsizetype I = 2;
        for (;; ++I) {
            if (I >= AKeyPart.size())
                throw Malformed(QStringLiteral("unterminated text"));
            if (AKeyPart[I] != QLatin1Char('\'')) {
                Text += AKeyPart[I];
                continue;
            }
            if (I + 1 < AKeyPart.size() && AKeyPart[I + 1] == QLatin1Char('\'')) {
                Text += QLatin1Char('\'');
                ++I;
                continue;
            }
            break;
        }
        if (I + 1 >= AKeyPart.size() || AKeyPart[I + 1] != QLatin1Char(')'))
            throw Malformed(QStringLiteral("expected ')' after the text"));
        if (!AInfo.KeyIsText)
            throw Malformed(QStringLiteral("the key is an integer, not a text"));
        Key = Text;
        Close = I + 1;
    } else {
        Close = AKeyPart.indexOf(QLatin1Char(')'));
        if (Close < 0)
            throw Malformed(QStringLiteral("missing ')'"));
        const QString Token = AKeyPart.mid(1, Close - 1);
        qint32 Number = 0;
        if (!ParseInt32(Token, Number))
            throw Malformed(Token.isEmpty() ? QStringLiteral("empty key") : QStringLiteral("not an integer"));
        if (AInfo.KeyIsText)
            throw Malformed(QStringLiteral("the key is a text, to be written in quotes"));
        Key = Number;
    }
    if (Close + 1 < AKeyPart.size())
        throw ServiceError::NotFound(QStringLiteral("Nothing at '%1%2'").arg(ASet, AKeyPart));
    return Key;
}

QByteArray WriteEntity(const Tables& ATables, const QString& ASet, const QJsonObject& ARow, int ALevel)
{
    const SetInfo& Info = Sets().at(ASet);
    JsonObjectText Object;
    for (const QString& Property : Info.Properties) {
        const QJsonValue Value = ARow.value(Property);
        const auto Assoc = std::find_if(Info.Associations.begin(), Info.Associations.end(),
                                        [&](const Association& A) { return A.Property == Property; });
        if (Assoc == Info.Associations.end()) {
            Object.Add(Property, Value.isUndefined() ? QJsonValue(QJsonValue::Null) : Value);
            continue;
        }
        if (Value.isNull() || Value.isUndefined()) {
            Object.Add(Property, QJsonValue(QJsonValue::Null));
            continue;
        }
        const SetInfo& TargetInfo = Sets().at(Assoc->TargetSet);
        const QJsonValue Key = AsKeyOf(TargetInfo, Value);
        const QJsonObject* Target = ATables.Find(Assoc->TargetSet, TargetInfo.Key, Key);
        if (ALevel >= 1 && Target)
            Object.AddRaw(Property, WriteEntity(ATables, Assoc->TargetSet, *Target, ALevel - 1));
        else
            Object.Add(Property + QStringLiteral("@xdata.ref"), EntitySets::Address(Assoc->TargetSet, Key));
    }
    return Object.Text();
}

struct OrderTerm
{
    QString Property;
    bool Descending = false;
};

std::vector<OrderTerm> ParseOrderBy(const QString& AText, const QStringList& AProperties)
{
    std::vector<OrderTerm> Terms;
    for (const QString& Part : AText.split(QLatin1Char(','))) {
        const QStringList Words = Part.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (Words.isEmpty() || Words.size() > 2)
            throw ServiceError::BadRequest(QStringLiteral("Invalid $orderby '%1': expected 'property [asc|desc]'").arg(AText));
        if (!AProperties.contains(Words[0]))
            throw ServiceError::BadRequest(QStringLiteral("Invalid $orderby: unknown property '%1'").arg(Words[0]));
        OrderTerm Term{Words[0], false};
        if (Words.size() == 2) {
            if (Words[1] == QLatin1String("desc"))
                Term.Descending = true;
            else if (Words[1] != QLatin1String("asc"))
                throw ServiceError::BadRequest(QStringLiteral("Invalid $orderby: '%1' is neither asc nor desc").arg(Words[1]));
        }
        Terms.push_back(Term);
    }
    return Terms;
}

}  // namespace

bool EntitySets::Exists(const QString& ASet)
{
    return Sets().count(ASet) > 0;
}

bool EntitySets::SplitKeyedPath(const QString& APath, QString& ASet, QString& AKeyPart)
{
    const qsizetype Paren = APath.indexOf(QLatin1Char('('));
    if (Paren < 0)
        return false;
    const qsizetype Slash = APath.indexOf(QLatin1Char('/'));
    if (Slash >= 0 && Slash < Paren)
        return false;
    ASet = APath.left(Paren);
    AKeyPart = APath.mid(Paren);
    return true;
}

QString EntitySets::Address(const QString& ASet, const QJsonValue& AKey)
{
    // Everything a path segment may hold as it is stays: unreserved characters,
    // sub-delimiters (the quotes and parentheses of the key among them), ':' and '@'.
    const QByteArray Literal = QUrl::toPercentEncoding(KeyLiteral(AKey), QByteArrayLiteral("!$&'()*+,;=:@"));
    return ASet + QLatin1Char('(') + QString::fromLatin1(Literal) + QLatin1Char(')');
}

QByteArray EntitySets::Read(const QString& ASet, const QString& AKeyPart, int AExpandLevel) const
{
    const auto InfoIt = Sets().find(ASet);
    if (InfoIt == Sets().end())
        throw ServiceError::NotFound(QStringLiteral("Entity set '%1' not found").arg(ASet));
    const SetInfo& Info = InfoIt->second;
    const QJsonValue Key = ParseKey(ASet, Info, AKeyPart);
    const int Level = std::clamp(AExpandLevel, 0, KMaxExpandLevel);
    return FStore.WithTables([&](const Tables& T) {
        const QJsonObject* Row = T.Find(ASet, Info.Key, Key);
        if (!Row)
            throw ServiceError::NotFound(QStringLiteral("No entity '%1' in entity set '%2'").arg(KeyLiteral(Key), ASet));
        return WriteEntity(T, ASet, *Row, Level);
    });
}

QByteArray EntitySets::List(const QString& ASet, const ParamMap& AQuery, int AExpandLevel) const
{
    const auto InfoIt = Sets().find(ASet);
    if (InfoIt == Sets().end())
        throw ServiceError::NotFound(QStringLiteral("Entity set '%1' not found").arg(ASet));
    const SetInfo& Info = InfoIt->second;

    std::optional<ODataFilter> Filter;
    std::vector<OrderTerm> Order;
    std::optional<qint32> Top;
    for (const auto& [Name, Value] : AQuery) {
        if (Name == QLatin1String("$filter"))
            Filter = ODataFilter::Parse(Value, Info.Properties);
        else if (Name == QLatin1String("$orderby"))
            Order = ParseOrderBy(Value, Info.Properties);
        else if (Name == QLatin1String("$top")) {
            qint32 N = 0;
            if (!ParseInt32(Value.trimmed(), N) || N < 0)
                throw ServiceError::BadRequest(QStringLiteral("Invalid $top '%1': expected a non-negative integer").arg(Value));
            Top = N;
        }
        // Any other option is ignored: rows keep the server's order.
    }
    const int Level = std::clamp(AExpandLevel, 0, KMaxExpandLevel);

    return FStore.WithTables([&](const Tables& T) {
        std::vector<const QJsonObject*> Rows;
        const auto It = T.Rows.find(ASet);
        if (It != T.Rows.end())
            for (const QJsonObject& Row : It->second)
                if (!Filter || Filter->Matches(Row))
                    Rows.push_back(&Row);
        if (!Order.empty())
            std::stable_sort(Rows.begin(), Rows.end(), [&](const QJsonObject* A, const QJsonObject* B) {
                for (const OrderTerm& Term : Order) {
                    bool Comparable = true;
                    const int C = ODataFilter::Compare(A->value(Term.Property), B->value(Term.Property), Comparable);
                    if (Comparable && C != 0)
                        return Term.Descending ? C > 0 : C < 0;
                }
                return false;
            });
        if (Top && static_cast<size_t>(*Top) < Rows.size())
            Rows.resize(static_cast<size_t>(*Top));
        std::vector<QByteArray> Items;
        Items.reserve(Rows.size());
        for (const QJsonObject* Row : Rows)
            Items.push_back(WriteEntity(T, ASet, *Row, Level));
        return ValueBody(JsonArrayText(Items));
    });
}

}  // namespace dravo::testserver
