#include "DbValue.h"

#include "Exception.h"

#include <QDate>
#include <QTime>

#include <cmath>
#include <limits>

namespace DbValue {

namespace {

bool IsNullValue(const QVariant& V)
{
    if (V.isNull())
        return true;
    switch (V.typeId()) {
    case QMetaType::QDateTime: return !V.toDateTime().isValid();
    case QMetaType::QDate: return !V.toDate().isValid();
    case QMetaType::QTime: return !V.toTime().isValid();
    default: return false;
    }
}

bool IsIntegerVariant(const QVariant& V)
{
    switch (V.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool IsFloatVariant(const QVariant& V)
{
    return V.typeId() == QMetaType::Double || V.typeId() == QMetaType::Float;
}

// Reads N decimal digits at APos; false when there are fewer.
bool Digits(const QString& S, qsizetype& APos, int N, int& AResult)
{
    if (APos + N > S.size())
        return false;
    int R = 0;
    for (int i = 0; i < N; ++i) {
        const QChar C = S.at(APos + i);
        if (C < QLatin1Char('0') || C > QLatin1Char('9'))
            return false;
        R = R * 10 + (C.unicode() - '0');
    }
    APos += N;
    AResult = R;
    return true;
}

bool Expect(const QString& S, qsizetype& APos, QChar C)
{
    if (APos < S.size() && S.at(APos) == C) {
        ++APos;
        return true;
    }
    return false;
}

[[noreturn]] void RaiseConvert(const QVariant& AValue, const QString& AWhat, const QString& AOwner)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2 value for %3")
                            .arg(AValue.toString(), AWhat, AOwner));
}

} // namespace

bool IsNull(const QVariant& AValue)
{
    return IsNullValue(AValue);
}

QString DateTimeToText(const QDateTime& AValue)
{
    if (!AValue.isValid())
        return QString();
    return AValue.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}

std::optional<QDateTime> TextToDateTime(const QString& AText)
{
    const QString S = AText.trimmed();
    qsizetype P = 0;
    int Y = 0, Mo = 0, D = 0, H = 0, Mi = 0, Se = 0, Ms = 0;
    if (!Digits(S, P, 4, Y) || !Expect(S, P, QLatin1Char('-')) || !Digits(S, P, 2, Mo)
        || !Expect(S, P, QLatin1Char('-')) || !Digits(S, P, 2, D))
        return std::nullopt;
    if (P < S.size() && (S.at(P) == QLatin1Char(' ') || S.at(P) == QLatin1Char('T'))) {
        ++P;
        if (!Digits(S, P, 2, H) || !Expect(S, P, QLatin1Char(':')) || !Digits(S, P, 2, Mi))
            return std::nullopt;
        if (Expect(S, P, QLatin1Char(':'))) {
            if (!Digits(S, P, 2, Se))
                return std::nullopt;
            if (Expect(S, P, QLatin1Char('.'))) {
                int Count = 0;
                while (P < S.size() && S.at(P).isDigit() && S.at(P).unicode() < 128) {
                    if (Count < 3)
                        Ms = Ms * 10 + (S.at(P).unicode() - '0');
                    ++Count;
                    ++P;
                }
                if (Count == 0 || Count > 9)
                    return std::nullopt;
                for (int i = Count; i < 3; ++i)
                    Ms *= 10;
            }
        }
    }
    Expect(S, P, QLatin1Char('Z'));
    if (P != S.size())
        return std::nullopt;
    const QDate Date(Y, Mo, D);
    const QTime Time(H, Mi, Se, Ms);
    if (!Date.isValid() || !Time.isValid())
        return std::nullopt;
    return QDateTime(Date, Time);
}

QDateTime JulianDayToDateTime(double AJulianDay)
{
    // Julian days start at noon: day N + 0.5 is midnight starting date N + 1.
    const double Shifted = AJulianDay + 0.5;
    const double Day = std::floor(Shifted);
    qint64 Ms = qRound64((Shifted - Day) * 86400000.0);
    qint64 DayNumber = static_cast<qint64>(Day);
    if (Ms >= 86400000) {
        Ms -= 86400000;
        ++DayNumber;
    }
    return QDateTime(QDate::fromJulianDay(DayNumber), QTime(0, 0).addMSecs(static_cast<int>(Ms)));
}

qint64 ToInt64(const QVariant& AValue, const QString& AOwner)
{
    if (IsNullValue(AValue))
        return 0;
    if (IsIntegerVariant(AValue))
        return AValue.toLongLong();
    if (AValue.typeId() == QMetaType::Bool)
        return AValue.toBool() ? 1 : 0;
    if (IsFloatVariant(AValue)) {
        const double D = AValue.toDouble();
        if (!std::isfinite(D) || D >= 9.2e18 || D <= -9.2e18)
            RaiseConvert(AValue, QStringLiteral("integer"), AOwner);
        return qRound64(D);
    }
    if (AValue.typeId() == QMetaType::QString) {
        const QString S = AValue.toString().trimmed();
        if (S.isEmpty())
            return 0;
        bool Ok = false;
        const qint64 I = S.toLongLong(&Ok);
        if (Ok)
            return I;
        const double D = S.toDouble(&Ok);
        if (Ok && std::isfinite(D) && D < 9.2e18 && D > -9.2e18)
            return qRound64(D);
    }
    RaiseConvert(AValue, QStringLiteral("integer"), AOwner);
}

int ToInt32(const QVariant& AValue, const QString& AOwner)
{
    const qint64 V = ToInt64(AValue, AOwner);
    if (V < std::numeric_limits<int>::min() || V > std::numeric_limits<int>::max())
        throw ERangeError(QStringLiteral("%1 is out of the 32-bit integer range for %2").arg(V).arg(AOwner));
    return static_cast<int>(V);
}

double ToDouble(const QVariant& AValue, const QString& AOwner)
{
    if (IsNullValue(AValue))
        return 0.0;
    if (IsIntegerVariant(AValue) || IsFloatVariant(AValue))
        return AValue.toDouble();
    if (AValue.typeId() == QMetaType::Bool)
        return AValue.toBool() ? 1.0 : 0.0;
    if (AValue.typeId() == QMetaType::QString) {
        const QString S = AValue.toString().trimmed();
        if (S.isEmpty())
            return 0.0;
        bool Ok = false;
        const double D = S.toDouble(&Ok);
        if (Ok)
            return D;
    }
    RaiseConvert(AValue, QStringLiteral("floating-point"), AOwner);
}

bool ToBool(const QVariant& AValue, const QString& AOwner)
{
    if (IsNullValue(AValue))
        return false;
    if (AValue.typeId() == QMetaType::Bool)
        return AValue.toBool();
    if (IsIntegerVariant(AValue))
        return AValue.toLongLong() != 0;
    if (IsFloatVariant(AValue))
        return AValue.toDouble() != 0.0;
    if (AValue.typeId() == QMetaType::QString) {
        const QString S = AValue.toString().trimmed().toLower();
        if (S.isEmpty() || S == QLatin1String("false") || S == QLatin1String("f")
            || S == QLatin1String("no") || S == QLatin1String("n"))
            return false;
        if (S == QLatin1String("true") || S == QLatin1String("t") || S == QLatin1String("yes")
            || S == QLatin1String("y"))
            return true;
        bool Ok = false;
        const double D = S.toDouble(&Ok);
        if (Ok)
            return D != 0.0;
    }
    RaiseConvert(AValue, QStringLiteral("Boolean"), AOwner);
}

QDateTime ToDateTime(const QVariant& AValue, const QString& AOwner)
{
    if (IsNullValue(AValue))
        return QDateTime();
    switch (AValue.typeId()) {
    case QMetaType::QDateTime: return AValue.toDateTime();
    case QMetaType::QDate: return AValue.toDate().startOfDay();
    case QMetaType::QString: {
        if (AValue.toString().trimmed().isEmpty())
            return QDateTime();
        if (const auto D = TextToDateTime(AValue.toString()))
            return *D;
        break;
    }
    default:
        if (IsIntegerVariant(AValue) || IsFloatVariant(AValue))
            return JulianDayToDateTime(AValue.toDouble());
        break;
    }
    RaiseConvert(AValue, QStringLiteral("date-time"), AOwner);
}

QString ToText(const QVariant& AValue, TFieldType AType)
{
    if (IsNullValue(AValue))
        return QString();
    if (AType == TFieldType::ftBoolean) {
        try {
            return ToBool(AValue, QString()) ? QStringLiteral("True") : QStringLiteral("False");
        } catch (const EConvertError&) {
            return AValue.toString();
        }
    }
    switch (AValue.typeId()) {
    case QMetaType::Bool: return AValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: case QMetaType::Float: return QString::number(AValue.toDouble(), 'g', 15);
    case QMetaType::QDateTime: return DateTimeToText(AValue.toDateTime());
    case QMetaType::QDate: return DateTimeToText(AValue.toDate().startOfDay());
    case QMetaType::QByteArray: return QString::fromUtf8(AValue.toByteArray());
    default: return AValue.toString();
    }
}

QVariant ToTyped(const QVariant& AValue, TFieldType AType)
{
    if (IsNullValue(AValue))
        return QVariant();
    try {
        if (AType == TFieldType::ftBoolean)
            return ToBool(AValue, QString());
        if (IsIntegerType(AType)) {
            const qint64 V = ToInt64(AValue, QString());
            if (AType != TFieldType::ftLargeint && V >= std::numeric_limits<int>::min()
                && V <= std::numeric_limits<int>::max())
                return static_cast<int>(V);
            return V;
        }
        if (IsFloatType(AType))
            return ToDouble(AValue, QString());
        if (IsDateTimeType(AType))
            return ToDateTime(AValue, QString());
        if (AType == TFieldType::ftBlob || AType == TFieldType::ftBytes || AType == TFieldType::ftVarBytes)
            return AValue;
        if (AValue.typeId() == QMetaType::QByteArray)
            return AValue;
        return ToText(AValue, AType);
    } catch (const Exception&) {
        return AValue;
    }
}

bool SameValue(const QVariant& AStored, TFieldType AType, const QVariant& AKey)
{
    const bool StoredNull = IsNullValue(AStored);
    const bool KeyNull = IsNullValue(AKey);
    if (StoredNull || KeyNull)
        return StoredNull && KeyNull;
    try {
        if (AType == TFieldType::ftBoolean)
            return ToBool(AStored, QString()) == ToBool(AKey, QString());
        if (IsIntegerType(AType)) {
            // A fractional key never equals an integer column value.
            if (IsFloatVariant(AKey) && AKey.toDouble() != std::floor(AKey.toDouble()))
                return false;
            return ToInt64(AStored, QString()) == ToInt64(AKey, QString());
        }
        if (IsFloatType(AType))
            return ToDouble(AStored, QString()) == ToDouble(AKey, QString());
        if (IsDateTimeType(AType))
            return ToDateTime(AStored, QString()) == ToDateTime(AKey, QString());
    } catch (const Exception&) {
        return false;
    }
    return ToText(AStored, AType) == ToText(AKey, AType);
}

} // namespace DbValue
