#include "EntitySets.h"

#include "JsonText.h"
#include "ODataFilter.h"
#include "ServiceError.h"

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
    QStringList Properties;  // declaration order
    std::vector<Association> Associations;
};

const std::map<QString, SetInfo>& Sets()
{
    static const std::map<QString, SetInfo> Info{
        {QStringLiteral("utilisateurs"),
         {QStringLiteral("idutilisateurs"),
          {QStringLiteral("idutilisateurs"), QStringLiteral("identifiant"), QStringLiteral("motdepasse"),
           QStringLiteral("sdis")},
          {}}},
        {QStringLiteral("sdis"),
         {QStringLiteral("idsdis"),
          {QStringLiteral("idsdis"), QStringLiteral("nomsdis"), QStringLiteral("sdisdetest")},
          {}}},
        {QStringLiteral("appareils"),
         {QStringLiteral("idappareils"),
          {QStringLiteral("idappareils"), QStringLiteral("nom"), QStringLiteral("identifiant"),
           QStringLiteral("idsdis")},
          {{QStringLiteral("idsdis"), QStringLiteral("sdis")}}}},
        {QStringLiteral("communes"),
         {QStringLiteral("codeinsee"),
          {QStringLiteral("codeinsee"), QStringLiteral("nom_commune"), QStringLiteral("code_postaux"),
           QStringLiteral("latitude"), QStringLiteral("longitude"), QStringLiteral("latNW"), QStringLiteral("lngNW"),
           QStringLiteral("latSE"), QStringLiteral("lngSE"), QStringLiteral("numero_departement")},
          {{QStringLiteral("numero_departement"), QStringLiteral("departements")}}}},
        {QStringLiteral("departements"),
         {QStringLiteral("numero_departement"),
          {QStringLiteral("numero_departement"), QStringLiteral("nom_departement"), QStringLiteral("prefecture"),
           QStringLiteral("code_region")},
          {{QStringLiteral("code_region"), QStringLiteral("regions")}}}},
        {QStringLiteral("regions"),
         {QStringLiteral("code_region"),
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
        const QJsonObject* Target = ATables.Find(Assoc->TargetSet, Sets().at(Assoc->TargetSet).Key, Value);
        if (ALevel >= 1 && Target)
            Object.AddRaw(Property, WriteEntity(ATables, Assoc->TargetSet, *Target, ALevel - 1));
        else
            Object.Add(Property + QStringLiteral("@xdata.ref"), Assoc->TargetSet + QLatin1Char('(') + KeyLiteral(Value) + QLatin1Char(')'));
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
