// Parameter boxes: one value each, handed to a generated request method,
// which frees the box. A generated class derives one box class per SQL
// parameter from these.
#pragma once
#include <QDateTime>
#include <QString>

#include <utility>

class TRqParamInteger {
public:
    explicit TRqParamInteger(int Avalue) : FValue(Avalue) {}
    virtual ~TRqParamInteger() = default;
    int Value() const { return FValue; }
    int FValue;
};

class TRqParamString {
public:
    explicit TRqParamString(QString Avalue) : FValue(std::move(Avalue)) {}
    virtual ~TRqParamString() = default;
    const QString& Value() const { return FValue; }
    QString FValue;
};

class TRqParamDateTime {
public:
    explicit TRqParamDateTime(QDateTime Avalue) : FValue(std::move(Avalue)) {}
    virtual ~TRqParamDateTime() = default;
    const QDateTime& Value() const { return FValue; }
    QDateTime FValue;
};
