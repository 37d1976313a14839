// Errors of the server link.
//
// EXDataClientRequestException: the server answered with a status the client
// does not accept; its text begins "XData server request error." followed by
// the address, the status code and, when the server sent an error body, the
// server's error code and message.
// EXDataHttpException: the request did not get an HTTP answer (connection
// refused, connection lost, malformed answer...).
// EXDataTimeoutException: the server did not answer within the request's
// time-out.
// EXDataAbortedException: the caller stopped waiting (its stop signal).
// EXDataAnswerTooLargeException: the answer announced or brought more bytes
// than the client accepts; it was cut off.
// EXDataAnswerUnreadableException: the server answered (its status line came)
// but the body could not be decoded (a compressed body that is broken or
// expands past what the client accepts).
#pragma once
#include "Exception.h"

// The address as an error's text or a log line gives it: a password in a
// query filter and the content of a form message are masked, and a long address (a message's text travels in
// it) is cut; the exceptions keep it whole (Uri()).
QString UriCourte(const QString& AUri);

class EXDataClientRequestException : public Exception {
public:
    EXDataClientRequestException(const QString& AUri, int AStatusCode, const QString& AErrorCode,
                                 const QString& AErrorMessage);
    QString ClassName() const override { return QStringLiteral("EXDataClientRequestException"); }
    // A failure of the server itself (5xx) is said as such; a refusal (4xx)
    // keeps the general sentence of its kind.
    QString PourOperateur() const override;

    const QString& Uri() const { return FUri; }
    int StatusCode() const { return FStatusCode; }
    // Code and message of the server's error body; empty when it sent none.
    const QString& ErrorCode() const { return FErrorCode; }
    const QString& ErrorMessage() const { return FErrorMessage; }

private:
    QString FUri;
    int FStatusCode;
    QString FErrorCode;
    QString FErrorMessage;
};

class EXDataHttpException : public Exception {
public:
    EXDataHttpException(const QString& AMessage, const QString& AUri) : Exception(AMessage), FUri(AUri) {}
    QString ClassName() const override { return QStringLiteral("EXDataHttpException"); }
    const QString& Uri() const { return FUri; }

private:
    QString FUri;
};

class EXDataTimeoutException : public EXDataHttpException {
public:
    EXDataTimeoutException(const QString& AUri, int ATimeoutMs);
    QString ClassName() const override { return QStringLiteral("EXDataTimeoutException"); }
    int TimeoutMs() const { return FTimeoutMs; }

private:
    int FTimeoutMs;
};

// The wait for the answer was given up because the client's stop signal was
// raised (its screen or the program is going away).
class EXDataAbortedException : public EXDataHttpException {
public:
    explicit EXDataAbortedException(const QString& AUri);
    QString ClassName() const override { return QStringLiteral("EXDataAbortedException"); }
};

class EXDataAnswerTooLargeException : public EXDataHttpException {
public:
    EXDataAnswerTooLargeException(const QString& AUri, qint64 ALimit);
    QString ClassName() const override { return QStringLiteral("EXDataAnswerTooLargeException"); }
    qint64 Limit() const { return FLimit; }

private:
    qint64 FLimit;
};

class EXDataAnswerUnreadableException : public EXDataHttpException {
public:
    EXDataAnswerUnreadableException(const QString& AUri, const QString& AReason);
    QString ClassName() const override { return QStringLiteral("EXDataAnswerUnreadableException"); }
};
