// Number and time texts in the operator's locale (QLocale's default locale).
#pragma once

#include <QString>
#include <QTime>

#include <optional>

// Puts S's decimal separators in the locale's form: with "." as the locale's
// separator every "," becomes "."; otherwise every "." becomes the locale's
// separator. Nothing else changes.
QString StringToDoubleString(const QString& S);

// A decimal number read with the locale's separator (no group separators;
// blanks around it ignored); nothing for any other text, and for an infinite
// or undefined number.
std::optional<double> LitDecimal(const QString& S);
// A decimal number written with the locale's separator, up to 15 significant
// digits, without group separators: 3.5 gives "3,5" on a French locale.
QString EcritDecimal(double V);

// The locale's time separator (":" when its short time format shows none).
QString SeparateurHeure();
// A time written "hh<sep>nn" (two-digit hour 00 to 23, two-digit minutes).
QString EcritHeure(const QTime& T);
// A time read from "h<sep>nn" or "h<sep>nn<sep>ss"; nothing for any other text.
std::optional<QTime> LitHeure(const QString& S);
