// Contrast of a text as the operator sees it, measured on the pixels of a
// grab of the real page (WCAG's contrast ratio: 4.5:1 at least for text).
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

// WCAG relative luminance and contrast of two colours.
inline double Luminance(QColor AColor)
{
    const auto canal = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * canal(AColor.redF()) + 0.7152 * canal(AColor.greenF()) + 0.0722 * canal(AColor.blueF());
}
inline double Contraste(QColor A, QColor B)
{
    const double la = Luminance(A);
    const double lb = Luminance(B);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The best contrast between a pixel of a text and what lies under it, from
// two grabs of the same zone of AFenetre: one with the text, one without
// (the pixels that differ are the text's). AEncre: how many pixels differ
// (0: no text was drawn).
inline double ContrasteDesGrabs(const QImage& AAvec, const QImage& ASans, int* AEncre = nullptr)
{
    double meilleur = 0;
    int encre = 0;
    for (int y = 0; y < std::min(AAvec.height(), ASans.height()); ++y)
        for (int x = 0; x < std::min(AAvec.width(), ASans.width()); ++x)
            if (AAvec.pixel(x, y) != ASans.pixel(x, y)) {
                ++encre;
                meilleur = std::max(meilleur, Contraste(QColor(AAvec.pixel(x, y)), QColor(ASans.pixel(x, y))));
            }
    if (AEncre)
        *AEncre = encre;
    return meilleur;
}

// The same for a widget with a "text" property (a label, a button) inside
// AFenetre: grabbed with its text, then with an empty text.
inline double ContrasteDuTexte(QWidget* AFenetre, QWidget* ATexte, int* AEncre = nullptr)
{
    const QVariant texte = ATexte->property("text");
    const QRect zone(ATexte->mapTo(AFenetre, QPoint(0, 0)), ATexte->size());
    const QImage avec = AFenetre->grab(zone).toImage().convertToFormat(QImage::Format_RGB32);
    ATexte->setProperty("text", QString());
    const QImage sans = AFenetre->grab(zone).toImage().convertToFormat(QImage::Format_RGB32);
    ATexte->setProperty("text", texte);
    return ContrasteDesGrabs(avec, sans, AEncre);
}
