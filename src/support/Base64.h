// Base64 text to text, one character per decoded byte.
#pragma once
#include <QString>

// Decodes MIME base64 (standard alphabet, padding optional; blanks and line
// breaks are skipped) and returns one character per decoded byte, whose code
// is the byte's value (0 to 255): the bytes C3 A9 give U+00C3 U+00A9.
// Raises EConvertError when the text is not base64.
QString Base64ToStr(const QString& AText);
