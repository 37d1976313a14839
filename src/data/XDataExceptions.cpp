#include "XDataExceptions.h"

#include <QRegularExpression>

QString UriCourte(const QString& AUri)
{
    // A password compared in a query filter ("motdepasse eq '...'", encoded
    // or not) never reaches a text: the whole literal goes, a quote inside
    // it (doubled, as the filter writes it) included.
    static const QRegularExpression Secret(
        QStringLiteral(R"((motdepasse(?:%20|\+|\s)+eq(?:%20|\+|\s)+(?:'|%27))((?:''|%27%27|(?!'|%27).)*)('|%27))"),
        QRegularExpression::CaseInsensitiveOption);
    QString Texte = AUri;
    Texte.replace(Secret, QStringLiteral("\\1***\\3"));
    // A form message's content ("jsonms:" and its JSON) may hold the value
    // of a masked field (an access code): none of it is shown, only its
    // length.
    static const QRegularExpression Formulaire(QStringLiteral(R"(=jsonms(?:%3A|:)([^&]*))"),
                                               QRegularExpression::CaseInsensitiveOption);
    for (QRegularExpressionMatch m = Formulaire.match(Texte); m.hasMatch();
         m = Formulaire.match(Texte, m.capturedStart() + 1)) {
        const QString Remplace = QStringLiteral("=jsonms:*** (formulaire, %1 caractères)").arg(m.capturedLength(1));
        Texte.replace(m.capturedStart(), m.capturedLength(), Remplace);
    }
    constexpr qsizetype KLongueurMax = 400;
    if (Texte.size() <= KLongueurMax)
        return Texte;
    return Texte.left(KLongueurMax) + QStringLiteral("... (") + QString::number(Texte.size()) +
           QStringLiteral(" characters)");
}

namespace {

QString RequestErrorText(const QString& AUri, int AStatusCode, const QString& AErrorCode, const QString& AErrorMessage)
{
    // Pieces are joined, never substituted in turn: an address or a server
    // text may itself hold "%1"-like sequences (percent-encoded characters).
    QString Text = QStringLiteral("XData server request error. Uri: ") + UriCourte(AUri) + QStringLiteral(". Status code: ") +
                   QString::number(AStatusCode) + QLatin1Char('.');
    if (!AErrorCode.isEmpty())
        Text += QStringLiteral(" Error code: ") + AErrorCode + QLatin1Char('.');
    if (!AErrorMessage.isEmpty())
        Text += QStringLiteral(" Message: ") + AErrorMessage;
    return Text;
}

} // namespace

EXDataClientRequestException::EXDataClientRequestException(const QString& AUri, int AStatusCode,
                                                           const QString& AErrorCode, const QString& AErrorMessage)
    : Exception(RequestErrorText(AUri, AStatusCode, AErrorCode, AErrorMessage)),
      FUri(AUri),
      FStatusCode(AStatusCode),
      FErrorCode(AErrorCode),
      FErrorMessage(AErrorMessage)
{
}

EXDataTimeoutException::EXDataTimeoutException(const QString& AUri, int ATimeoutMs)
    : EXDataHttpException(QStringLiteral("Time-out: the server did not answer within %1 ms. Uri: %2").arg(QString::number(ATimeoutMs), UriCourte(AUri)),
                          AUri),
      FTimeoutMs(ATimeoutMs)
{
}

EXDataAbortedException::EXDataAbortedException(const QString& AUri)
    : EXDataHttpException(QStringLiteral("Request given up: stopping. Uri: ") + UriCourte(AUri), AUri)
{
}

EXDataAnswerTooLargeException::EXDataAnswerTooLargeException(const QString& AUri, qint64 ALimit)
    : EXDataHttpException(
          QStringLiteral("The server's answer is larger than the limit of %1 bytes: refused. Uri: %2").arg(QString::number(ALimit), UriCourte(AUri)),
          AUri),
      FLimit(ALimit)
{
}

EXDataAnswerUnreadableException::EXDataAnswerUnreadableException(const QString& AUri, const QString& AReason)
    : EXDataHttpException(QStringLiteral("The server's answer could not be decoded: ") + AReason + QStringLiteral(". Uri: ")
                              + UriCourte(AUri),
                          AUri)
{
}

QString EXDataClientRequestException::PourOperateur() const
{
    if (FStatusCode < 500)
        return QString();
    return QStringLiteral("Le serveur a rencontré une erreur (%1) et n'a pas pu traiter la demande ; le détail est "
                          "dans le journal. Nouvel essai à la prochaine demande.")
        .arg(FStatusCode);
}
