// Text helpers of the request manager: case mapping that keeps every
// position, the trim of the request texts, parenthesised groups and the
// internal parameters ("@#name=value;" definitions, "@$name" uses).
#pragma once
#include <QString>

// Upper- or lower-cased copy with one UTF-16 unit per unit of the text, so
// that a position found in the copy is the same position in the text.
QString UpperSameLength(const QString& AText);
QString LowerSameLength(const QString& AText);

// The text without the blanks and control characters (U+0000..U+0020) at both ends.
QString TrimBlanks(const QString& AText);

// Whether C may continue a special-parameter name ("0"-"9", "@", "_", "a"-"z").
bool IsSpecialNameChar(QChar C);
// Whether C may continue a conditional-switch name ("0"-"9", "_", "a"-"z").
bool IsDefineNameChar(QChar C);
// The longest run of name characters of AText from AStart (0-based); empty
// when AStart lies at or beyond the end.
QString ReadSpecialName(const QString& AText, qsizetype AStart);
QString ReadDefineName(const QString& AText, qsizetype AStart);

// The two tests the passes make on the text that follows a special-parameter
// name, run through the regular-expression wrapper. Each thread keeps one
// compiled wrapper per test, so the passes may run on several threads.
// Whether the text begins with "(" (expression "^(\()").
bool CommenceParParenthese(const QString& AText);
// Whether the text begins with a parenthesised default the rendering takes:
// "(", at least one character other than ")", then ")" (expression
// "^(\()([^)]+)(\))"). An empty group "()" does not count.
bool CommenceParDefaut(const QString& AText);

// AText begins with "(": the content of that group, nested pairs balanced,
// without the outer parentheses; the end of the text also ends the content.
// A text that does not begin with "(" gives an empty result.
void ExtraitEntreParentheses(const QString& AText, QString& AResult);
QString ExtraitEntreParentheses(const QString& AText);

// Removes every definition "@#name=value;" (a missing "=" or ";" runs to the
// end of the text), trimming the text after each one; the first definition of
// a name wins. Then every "@$name" is replaced by its value, names in the
// order they were defined; inserted values are not searched again.
void RemplaceParametresInternes(const QString& AText, QString& AResult);
QString RemplaceParametresInternes(const QString& AText);
