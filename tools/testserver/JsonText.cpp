#include "JsonText.h"

#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

namespace dravo::testserver {

namespace {

char HexDigit(int AValue)
{
    return static_cast<char>(AValue < 10 ? '0' + AValue : 'a' + AValue - 10);
}

char* WriteEscapedUnit(char* AOut, char16_t AUnit)
{
    *AOut++ = '\\';
    *AOut++ = 'u';
    for (int Shift = 12; Shift >= 0; Shift -= 4)
        *AOut++ = HexDigit((AUnit >> Shift) & 0xf);
    return AOut;
}

// A JSON string as Qt's writer makes it: UTF-8, the quote, the backslash and
// the control characters escaped, a lone surrogate as \uXXXX.
void AppendString(QByteArray& AOut, QStringView AText)
{
    // At most six bytes a UTF-16 unit (\uXXXX), and the two quotes.
    const qsizetype Start = AOut.size();
    AOut.resize(Start + 6 * AText.size() + 2);
    char* Out = AOut.data() + Start;
    *Out++ = '"';
    const char16_t* Unit = AText.utf16();
    const char16_t* const End = Unit + AText.size();
    while (Unit != End) {
        const char16_t U = *Unit++;
        if (U < 0x80) {
            if (U >= 0x20 && U != '"' && U != '\\') {
                *Out++ = static_cast<char>(U);
                continue;
            }
            *Out++ = '\\';
            switch (U) {
            case '"': *Out++ = '"'; break;
            case '\\': *Out++ = '\\'; break;
            case '\b': *Out++ = 'b'; break;
            case '\f': *Out++ = 'f'; break;
            case '\n': *Out++ = 'n'; break;
            case '\r': *Out++ = 'r'; break;
            case '\t': *Out++ = 't'; break;
            default: Out = WriteEscapedUnit(Out - 1, U);
            }
        } else if (U < 0x800) {
            *Out++ = static_cast<char>(0xc0 | (U >> 6));
            *Out++ = static_cast<char>(0x80 | (U & 0x3f));
        } else if (!QChar::isSurrogate(U)) {
            *Out++ = static_cast<char>(0xe0 | (U >> 12));
            *Out++ = static_cast<char>(0x80 | ((U >> 6) & 0x3f));
            *Out++ = static_cast<char>(0x80 | (U & 0x3f));
        } else if (QChar::isHighSurrogate(U) && Unit != End && QChar::isLowSurrogate(*Unit)) {
            const char32_t C = QChar::surrogateToUcs4(U, *Unit++);
            *Out++ = static_cast<char>(0xf0 | (C >> 18));
            *Out++ = static_cast<char>(0x80 | ((C >> 12) & 0x3f));
            *Out++ = static_cast<char>(0x80 | ((C >> 6) & 0x3f));
            *Out++ = static_cast<char>(0x80 | (C & 0x3f));
        } else {
            Out = WriteEscapedUnit(Out, U);
        }
    }
    *Out++ = '"';
    AOut.truncate(Out - AOut.constData());
}

void AppendValue(QByteArray& AOut, const QJsonValue& AValue)
{
    switch (AValue.type()) {
    case QJsonValue::Null:
        AOut += "null";
        return;
    case QJsonValue::Bool:
        AOut += AValue.toBool() ? "true" : "false";
        return;
    case QJsonValue::String:
        AppendString(AOut, AValue.toString());
        return;
    case QJsonValue::Double: {
        // An integer is written as one, a double in its shortest exact form.
        const QCborValue Number = QCborValue::fromJsonValue(AValue);
        if (Number.isInteger()) {
            AOut += QByteArray::number(Number.toInteger());
            return;
        }
        const double D = AValue.toDouble();
        AOut += std::isfinite(D) ? QByteArray::number(D, 'g', QLocale::FloatingPointShortest) : QByteArray("null");
        return;
    }
    default: {
        // Arrays and objects (rare in answers) go through Qt's writer.
        const QByteArray Text = QJsonDocument(QJsonArray{AValue}).toJson(QJsonDocument::Compact);
        AOut += QByteArrayView(Text).sliced(1, Text.size() - 2);
    }
    }
}

}  // namespace

QByteArray JsonValueText(const QJsonValue& AValue)
{
    QByteArray Text;
    AppendValue(Text, AValue);
    return Text;
}

JsonObjectText::JsonObjectText()
{
    FText.reserve(256);
    FText += "{}";
}

JsonObjectText& JsonObjectText::Add(const QString& AName, const QJsonValue& AValue)
{
    AddName(AName);
    AppendValue(FText, AValue);
    FText += '}';
    return *this;
}

JsonObjectText& JsonObjectText::AddRaw(const QString& AName, const QByteArray& AJson)
{
    AddName(AName);
    FText += AJson;
    FText += '}';
    return *this;
}

void JsonObjectText::AddName(const QString& AName)
{
    FText.chop(1);  // the closing brace
    if (FText.size() > 1)
        FText += ',';
    AppendString(FText, AName);
    FText += ':';
}

QByteArray JsonObjectText::Text() const
{
    return FText;
}

QByteArray JsonArrayText(const std::vector<QByteArray>& AItems)
{
    qsizetype Size = 2;
    for (const QByteArray& Item : AItems)
        Size += Item.size() + 1;
    QByteArray Result;
    Result.reserve(Size);
    Result += '[';
    for (size_t I = 0; I < AItems.size(); ++I) {
        if (I > 0)
            Result += ',';
        Result += AItems[I];
    }
    Result += ']';
    return Result;
}

QByteArray ValueBody(const QByteArray& AJson)
{
    QByteArray Result;
    Result.reserve(AJson.size() + 11);
    Result += "{\"value\":";
    Result += AJson;
    Result += '}';
    return Result;
}

QByteArray ErrorBody(const QString& ACode, const QString& AMessage)
{
    const QByteArray Error = JsonObjectText().Add(QStringLiteral("code"), ACode).Add(QStringLiteral("message"), AMessage).Text();
    return JsonObjectText().AddRaw(QStringLiteral("error"), Error).Text();
}

}  // namespace dravo::testserver
