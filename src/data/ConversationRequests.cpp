#include "ConversationRequests.h"

#include "Exception.h"

#include <QSet>

extern const char ConversationRequestsResource[];

namespace {

const QString KRequest = QStringLiteral("@request ");
const QString KParams = QStringLiteral("@params ");
const QString KDoc = QStringLiteral("@doc ");

} // namespace

QList<TConversationRequest> ParseConversationRequests(const QString& AResource)
{
    QList<TConversationRequest> result;
    QSet<QString> names;
    QStringList sqlLines;
    bool inHeader = false;

    auto finish = [&] {
        if (!result.isEmpty())
            result.last().Sql = sqlLines.join(QStringLiteral("\r\n"));
        sqlLines.clear();
    };

    const QStringList lines = AResource.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const auto fail = [&](const QString& AWhy) {
            throw Exception(QStringLiteral("Named request resource, line %1: %2: \"%3\"").arg(QString::number(i + 1), AWhy, line));
        };

        if (line.startsWith(KRequest)) {
            finish();
            const QString name = line.mid(KRequest.size()).trimmed().toLower();
            if (name.isEmpty())
                fail(QStringLiteral("request without an id"));
            if (names.contains(name))
                fail(QStringLiteral("request id given twice"));
            names.insert(name);
            result.append(TConversationRequest{name, QString(), QString(), QString()});
            inHeader = true;
            continue;
        }
        if (result.isEmpty()) {
            // Only empty lines may precede the first request.
            if (!line.trimmed().isEmpty())
                fail(QStringLiteral("text before the first request"));
            continue;
        }
        if (inHeader && line.startsWith(KParams)) {
            result.last().Params = line.mid(KParams.size());
            continue;
        }
        if (inHeader && line.startsWith(KDoc)) {
            result.last().Doc = line.mid(KDoc.size());
            continue;
        }
        inHeader = false;
        sqlLines.append(line);
    }
    finish();
    return result;
}

const QList<TConversationRequest>& ConversationRequests()
{
    static const QList<TConversationRequest> requests =
        ParseConversationRequests(QString::fromUtf8(ConversationRequestsResource));
    return requests;
}
