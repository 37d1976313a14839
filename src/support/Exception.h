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

// The message of any caught exception: Message() for ours, what() otherwise.
QString ExceptionMessage(const std::exception& E);
