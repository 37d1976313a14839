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
bool Digits(QStringView S, qsizetype& APos, int N, int& AResult)
{
    if (APos + N > S.size())
        return false;
    int R = 0;
    for (int i = 0; i < N; ++i) {
        const char16_t C = S[APos + i].unicode();
        if (C < u'0' || C > u'9')
            return false;
        R = R * 10 + (C - u'0');
    }
    APos += N;
    AResult = R;
    return true;
}

bool Expect(QStringView S, qsizetype& APos, char16_t C)
{
    if (APos < S.size() && S[APos].unicode() == C) {
        ++APos;
        return true;
    }
    return false;
}

[[noreturn]] void RaiseConvert(const QVariant& AValue, const QString& AWhat, const TValueOwner& AOwner)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2 value for %3")
                            .arg(AValue.toString(), AWhat, AOwner.Text()));
}

} // namespace

QString TValueOwner::Text() const
{
    if (!FKind)
        return *FName;
    return QStringLiteral("%1 '%2'").arg(QLatin1String(FKind), *FName);
}

bool IsBlankText(const QVariant& AValue)
{
    if (AValue.typeId() != QMetaType::QString)
        return false;
    const QString& S = *static_cast<const QString*>(AValue.constData());
    for (const QChar C : S)
        if (!C.isSpace())
            return false;
    return true;
}

bool IsNull(const QVariant& AValue)
{
    return IsNullValue(AValue);
}

QString DateTimeToText(const QDateTime& AValue)
{
    if (!AValue.isValid())
        return QString();
    const QDate D = AValue.date();
    const QTime T = AValue.time();
    if (D.year() < 1 || D.year() > 9999)
        return AValue.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    // Written digit by digit: this runs for every date-time bound or stored,
    // and the locale-aware formatter costs many times more.
    char16_t Text[23] = {u'0', u'0', u'0', u'0', u'-', u'0', u'0', u'-', u'0', u'0', u' ', u'0',
                         u'0', u':', u'0', u'0', u':', u'0', u'0', u'.', u'0', u'0', u'0'};
    const auto Put = [&Text](int APos, int AWidth, int AValue) {
        for (int I = APos + AWidth - 1; I >= APos; --I, AValue /= 10)
            Text[I] = static_cast<char16_t>(u'0' + AValue % 10);
    };
    Put(0, 4, D.year());
    Put(5, 2, D.month());
    Put(8, 2, D.day());
    Put(11, 2, T.hour());
    Put(14, 2, T.minute());
    Put(17, 2, T.second());
    Put(20, 3, T.msec());
    return QString(reinterpret_cast<const QChar*>(Text), 23);
}

std::optional<QDateTime> TextToDateTime(const QString& AText)
{
    const QStringView S = QStringView(AText).trimmed();
    qsizetype P = 0;
    int Y = 0, Mo = 0, D = 0, H = 0, Mi = 0, Se = 0, Ms = 0;
    if (!Digits(S, P, 4, Y) || !Expect(S, P, u'-') || !Digits(S, P, 2, Mo) || !Expect(S, P, u'-')
        || !Digits(S, P, 2, D))
        return std::nullopt;
    if (P < S.size() && (S[P] == u' ' || S[P] == u'T')) {
        ++P;
        if (!Digits(S, P, 2, H) || !Expect(S, P, u':') || !Digits(S, P, 2, Mi))
            return std::nullopt;
        if (Expect(S, P, u':')) {
            if (!Digits(S, P, 2, Se))
                return std::nullopt;
            if (Expect(S, P, u'.')) {
                int Count = 0;
                while (P < S.size() && S[P].unicode() >= u'0' && S[P].unicode() <= u'9') {
                    if (Count < 3)
                        Ms = Ms * 10 + (S[P].unicode() - u'0');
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
    Expect(S, P, u'Z');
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

qint64 ToInt64(const QVariant& AValue, const TValueOwner& AOwner)
{
    // The engine's integers first: a plain read is a look at the variant.
    if (AValue.typeId() == QMetaType::LongLong)
        return *static_cast<const qlonglong*>(AValue.constData());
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

int ToInt32(const QVariant& AValue, const TValueOwner& AOwner)
{
    const qint64 V = ToInt64(AValue, AOwner);
    if (V < std::numeric_limits<int>::min() || V > std::numeric_limits<int>::max())
        throw ERangeError(QStringLiteral("%1 is out of the 32-bit integer range for %2").arg(QString::number(V), AOwner.Text()));
    return static_cast<int>(V);
}

qint64 ToExactInt64(const QVariant& AValue, const TValueOwner& AOwner)
{
    double D = 0;
    if (IsFloatVariant(AValue)) {
        D = AValue.toDouble();
    } else if (AValue.typeId() == QMetaType::QString) {
        const QString S = AValue.toString().trimmed();
        bool Ok = false;
        const qint64 I = S.toLongLong(&Ok);
        if (Ok)
            return I;
        D = S.toDouble(&Ok);
        if (!Ok)
            RaiseConvert(AValue, QStringLiteral("integer"), AOwner);
    } else {
        return ToInt64(AValue, AOwner);
    }
    if (!std::isfinite(D) || D != std::floor(D) || D >= 9.2e18 || D <= -9.2e18)
        RaiseConvert(AValue, QStringLiteral("integer"), AOwner);
    return static_cast<qint64>(D);
}

double ToDouble(const QVariant& AValue, const TValueOwner& AOwner)
{
    if (AValue.typeId() == QMetaType::Double)
        return *static_cast<const double*>(AValue.constData());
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

bool ToBool(const QVariant& AValue, const TValueOwner& AOwner)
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

QDateTime ToDateTime(const QVariant& AValue, const TValueOwner& AOwner)
{
    if (AValue.typeId() == QMetaType::QString) {
        if (const auto D = TextToDateTime(*static_cast<const QString*>(AValue.constData())))
            return *D;
    }
    if (IsNullValue(AValue))
        return QDateTime();
    switch (AValue.typeId()) {
    case QMetaType::QDateTime: return AValue.toDateTime();
    case QMetaType::QDate: return AValue.toDate().startOfDay();
    case QMetaType::QString:
        // Not a date-time text (read above): only blanks stand for no value.
        if (IsBlankText(AValue))
            return QDateTime();
        break;
    default:
        if (IsIntegerVariant(AValue) || IsFloatVariant(AValue))
            return JulianDayToDateTime(AValue.toDouble());
        break;
    }
    RaiseConvert(AValue, QStringLiteral("date-time"), AOwner);
}

QString ToText(const QVariant& AValue, TFieldType AType)
{
    if (AValue.typeId() == QMetaType::QString && AType != TFieldType::ftBoolean)
        return *static_cast<const QString*>(AValue.constData());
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
