#include "TDbParam.h"

#include "DbValue.h"
#include "EDatabaseError.h"

#include <algorithm>

namespace {

bool IsNameChar(QChar C)
{
    return C.isLetterOrNumber() || C == QLatin1Char('_');
}

// Skips a quoted run that starts at APos (on its opening character) and
// returns the position after its closing character; a doubled closing
// character inside stands for itself. An unclosed run ends the text.
qsizetype SkipQuoted(const QString& S, qsizetype APos, QChar ACloser, bool ADoubling)
{
    qsizetype P = APos + 1;
    while (P < S.size()) {
        if (S.at(P) == ACloser) {
            if (ADoubling && P + 1 < S.size() && S.at(P + 1) == ACloser) {
                P += 2;
                continue;
            }
            return P + 1;
        }
        ++P;
    }
    return S.size();
}

} // namespace

void TDbParam::SetAsInteger(int AValue)
{
    FDataType = TFieldType::ftInteger;
    FValue = AValue;
}

void TDbParam::SetAsLargeInt(qint64 AValue)
{
    FDataType = TFieldType::ftLargeint;
    FValue = static_cast<qlonglong>(AValue);
}

void TDbParam::SetAsString(const QString& AValue)
{
    FDataType = TFieldType::ftString;
    FValue = AValue;
}

void TDbParam::SetAsFloat(double AValue)
{
    FDataType = TFieldType::ftFloat;
    FValue = AValue;
}

void TDbParam::SetAsBoolean(bool AValue)
{
    FDataType = TFieldType::ftBoolean;
    FValue = AValue;
}

void TDbParam::SetAsDateTime(const QDateTime& AValue)
{
    FDataType = TFieldType::ftDateTime;
    FValue = AValue.isValid() ? QVariant(AValue) : QVariant();
}

int TDbParam::AsInteger() const { return DbValue::ToInt32(FValue, Owner()); }
qint64 TDbParam::AsLargeInt() const { return DbValue::ToInt64(FValue, Owner()); }
QString TDbParam::AsString() const { return DbValue::ToText(FValue, FDataType); }
double TDbParam::AsFloat() const { return DbValue::ToDouble(FValue, Owner()); }
bool TDbParam::AsBoolean() const { return DbValue::ToBool(FValue, Owner()); }
QDateTime TDbParam::AsDateTime() const { return DbValue::ToDateTime(FValue, Owner()); }

bool TDbParam::IsNull() const
{
    return DbValue::IsNull(FValue);
}

TDbParam& TDbParams::Items(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw ERangeError(QStringLiteral("Parameter index %1 out of range (%2 parameters)").arg(QString::number(AIndex), QString::number(Count())));
    return *FItems[static_cast<size_t>(AIndex)];
}

TDbParam* TDbParams::FindParam(const QString& AName) const
{
    for (const auto& P : FItems)
        if (P->Name().compare(AName, Qt::CaseInsensitive) == 0)
            return P.get();
    return nullptr;
}

TDbParam& TDbParams::ParamByName(const QString& AName) const
{
    if (TDbParam* P = FindParam(AName))
        return *P;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(AName));
}

void TDbParams::UpdateFromSql(const QString& ASql)
{
    std::vector<std::unique_ptr<TDbParam>> Next;
    for (const QString& Name : ParseNames(ASql)) {
        auto Kept = std::find_if(FItems.begin(), FItems.end(), [&](const std::unique_ptr<TDbParam>& P) {
            return P && P->Name().compare(Name, Qt::CaseInsensitive) == 0;
        });
        if (Kept != FItems.end()) {
            (*Kept)->FName = Name;
            Next.push_back(std::move(*Kept));
        } else {
            Next.push_back(std::make_unique<TDbParam>(Name));
        }
    }
    FItems = std::move(Next);
    ++FGeneration;
}

QStringList TDbParams::ParseNames(const QString& ASql)
{
    QStringList Names;
    const QString& S = ASql;
    qsizetype P = 0;
    while (P < S.size()) {
        const QChar C = S.at(P);
        if (C == QLatin1Char('\'') || C == QLatin1Char('"') || C == QLatin1Char('`')) {
            P = SkipQuoted(S, P, C, true);
        } else if (C == QLatin1Char('[')) {
            P = SkipQuoted(S, P, QLatin1Char(']'), false);
        } else if (C == QLatin1Char('-') && P + 1 < S.size() && S.at(P + 1) == QLatin1Char('-')) {
            const qsizetype End = S.indexOf(QLatin1Char('\n'), P);
            P = End < 0 ? S.size() : End + 1;
        } else if (C == QLatin1Char('/') && P + 1 < S.size() && S.at(P + 1) == QLatin1Char('*')) {
            const qsizetype End = S.indexOf(QStringLiteral("*/"), P + 2);
            P = End < 0 ? S.size() : End + 2;
        } else if (C == QLatin1Char(':')) {
            if (P + 1 < S.size() && S.at(P + 1) == QLatin1Char(':')) {
                P += 2;
                while (P < S.size() && IsNameChar(S.at(P)))
                    ++P;
                continue;
            }
            qsizetype End = P + 1;
            while (End < S.size() && IsNameChar(S.at(End)))
                ++End;
            if (End > P + 1) {
                const QString Name = S.mid(P + 1, End - P - 1);
                if (!Names.contains(Name, Qt::CaseInsensitive))
                    Names.append(Name);
            }
            P = End;
        } else {
            ++P;
        }
    }
    return Names;
}
