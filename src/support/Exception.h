// Base of every error the system raises itself, with the subclasses the layers
// share. Anything not derived from Exception is a foreign failure.
#pragma once
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(QString AMessage) : FMessage(std::move(AMessage)), FUtf8(FMessage.toUtf8()) {}
    const QString& Message() const noexcept { return FMessage; }
    // The class name as shown in logs ("Exception", "EConvertError", ...).
    virtual QString ClassName() const { return QStringLiteral("Exception"); }
    // What the operator reads of it, when its kind words it for them (empty
    // otherwise: TexteOperateur then says it by its class).
    virtual QString PourOperateur() const { return QString(); }
    const char* what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

#define DRAVO_EXCEPTION_CLASS(Name, Base)                                  \
    class Name : public Base {                                            \
    public:                                                               \
        using Base::Base;                                                 \
        QString ClassName() const override { return QStringLiteral(#Name); } \
    };

// A value that cannot be converted (JSON text, number text, date text).
DRAVO_EXCEPTION_CLASS(EConvertError, Exception)
// An index outside a list or a collection.
DRAVO_EXCEPTION_CLASS(ERangeError, Exception)
// An argument outside what an operation accepts.
DRAVO_EXCEPTION_CLASS(EArgumentException, Exception)
// A regular expression that does not compile.
DRAVO_EXCEPTION_CLASS(ERegularExpressionError, Exception)

// A failure worded for the operator: its message is a French sentence saying
// what failed and what happens next, shown as it is.
class EOperateur : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EOperateur"); }
    QString PourOperateur() const override { return Message(); }
};

// The message of any caught exception: Message() for ours, what() otherwise.
QString ExceptionMessage(const std::exception& E);

// What the operator reads of a failure: one plain French sentence about
// their work (the technical text, with its addresses, SQL or library words,
// goes to the log only). The exception's own PourOperateur when it has one;
// for the server link and the local cache a sentence of their kind; else a
// general one.
QString TexteOperateur(const std::exception& E);
