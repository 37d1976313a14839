#include "XDataExceptions.h"

namespace {

QString RequestErrorText(const QString& AUri, int AStatusCode, const QString& AErrorCode, const QString& AErrorMessage)
{
    QString Text = QStringLiteral("XData server request error. Uri: %1. Status code: %2.").arg(AUri).arg(AStatusCode);
    if (!AErrorCode.isEmpty())
        Text += QStringLiteral(" Error code: %1.").arg(AErrorCode);
    if (!AErrorMessage.isEmpty())
        Text += QStringLiteral(" Message: %1").arg(AErrorMessage);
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
    : EXDataHttpException(QStringLiteral("Time-out: the server did not answer within %1 ms. Uri: %2").arg(ATimeoutMs).arg(AUri),
                          AUri),
      FTimeoutMs(ATimeoutMs)
{
}

EXDataAnswerTooLargeException::EXDataAnswerTooLargeException(const QString& AUri, qint64 ALimit)
    : EXDataHttpException(
          QStringLiteral("The server's answer is larger than the limit of %1 bytes: refused. Uri: %2").arg(ALimit).arg(AUri),
          AUri),
      FLimit(ALimit)
{
}
