#include "FormatSettingsCommon.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {
QLocale LocaleNombres()
{
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return l;
}
} // namespace

QString StringToDoubleString(const QString& S)
{
    const QString sep = QLocale().decimalPoint();
    QString r = S;
    if (sep == QStringLiteral("."))
        r.replace(QLatin1Char(','), QLatin1Char('.'));
    else
        r.replace(QStringLiteral("."), sep);
    return r;
}

std::optional<double> LitDecimal(const QString& S)
{
    bool ok = false;
    const double v = LocaleNombres().toDouble(S.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString EcritDecimal(double V)
{
    return LocaleNombres().toString(V, 'g', 15);
}

QString SeparateurHeure()
{
    const QString f = QLocale().timeFormat(QLocale::ShortFormat);
    const qsizetype h = f.indexOf(QRegularExpression(QStringLiteral("[hH]")));
    if (h >= 0) {
        for (qsizetype i = h; i < f.size(); ++i) {
            const QChar c = f.at(i);
            if (c == QLatin1Char('h') || c == QLatin1Char('H'))
                continue;
            if (c == QLatin1Char('m') || c == QLatin1Char('\''))
                break;
            return QString(c);
        }
    }
    return QStringLiteral(":");
}

QString EcritHeure(const QTime& T)
{
    return QStringLiteral("%1%2%3")
        .arg(QStringLiteral("%1").arg(T.hour(), 2, 10, QLatin1Char('0')), SeparateurHeure(),
             QStringLiteral("%1").arg(T.minute(), 2, 10, QLatin1Char('0')));
}

std::optional<QTime> LitHeure(const QString& S)
{
    const QStringList parts = S.trimmed().split(SeparateurHeure());
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int n[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        n[i] = parts[i].toInt(&ok);
        if (!ok || parts[i].isEmpty())
            return std::nullopt;
    }
    const QTime t(n[0], n[1], n[2]);
    if (!t.isValid())
        return std::nullopt;
    return t;
}
