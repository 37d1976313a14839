#include "Base64.h"
#include "Exception.h"
#include <QByteArray>

QString Base64ToStr(const QString& AText)
{
    QByteArray data;
    data.reserve(AText.size());
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            continue;
        if (c.unicode() > 0x7F)
            throw EConvertError(QStringLiteral("Invalid base64 text: character U+%1 at position %2")
                                    .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')),
                                         QString::number(i + 1)));
        data.append(char(c.unicode()));
    }
    // A lone character in the last group carries fewer than 8 bits: no byte
    // can come from it, so the text was cut or corrupted.
    qsizetype significant = data.size();
    while (significant > 0 && data.at(significant - 1) == '=')
        --significant;
    const auto result = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
    if (!result || significant % 4 == 1)
        throw EConvertError(QStringLiteral("Invalid base64 text: \"%1\"").arg(AText.left(80)));
    return QString::fromLatin1(result.decoded);
}
