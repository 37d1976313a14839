// Contrast of a text as the operator sees it, measured on the pixels of a
// grab of the real page (WCAG's contrast ratio: 4.5:1 at least for text).
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QHash>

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

// The same for a row or cell of an item view, as drawn now (selected or
// not): grabbed with its text, then with an empty text.
inline double ContrasteDeLaCellule(QAbstractItemView* AVue, const QModelIndex& ACellule, int* AEncre = nullptr)
{
    const QRect zone = AVue->visualRect(ACellule);
    QAbstractItemModel* modele = AVue->model();
    const QVariant texte = modele->data(ACellule, Qt::DisplayRole);
    const QImage avec = AVue->viewport()->grab(zone).toImage().convertToFormat(QImage::Format_RGB32);
    modele->setData(ACellule, QString(), Qt::DisplayRole);
    const QImage sans = AVue->viewport()->grab(zone).toImage().convertToFormat(QImage::Format_RGB32);
    modele->setData(ACellule, texte, Qt::DisplayRole);
    return ContrasteDesGrabs(avec, sans, AEncre);
}

// The contrast of a text drawn on a plain background, where the text cannot
// be taken away (a calendar's day): its background is the zone's most
// frequent colour, and the best contrast of a pixel of the text against it
// is the text's. AEncre: how many pixels are not the background.
inline double ContrasteSurLeFond(const QImage& AZone, int* AEncre = nullptr)
{
    const QImage zone = AZone.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> compte;
    for (int y = 0; y < zone.height(); ++y)
        for (int x = 0; x < zone.width(); ++x)
            ++compte[zone.pixel(x, y)];
    QRgb fond = 0;
    int plus = -1;
    for (auto it = compte.cbegin(); it != compte.cend(); ++it)
        if (it.value() > plus) {
            plus = it.value();
            fond = it.key();
        }
    double meilleur = 0;
    int encre = 0;
    for (int y = 0; y < zone.height(); ++y)
        for (int x = 0; x < zone.width(); ++x)
            if (zone.pixel(x, y) != fond) {
                ++encre;
                meilleur = std::max(meilleur, Contraste(QColor(zone.pixel(x, y)), QColor(fond)));
            }
    if (AEncre)
        *AEncre = encre;
    return meilleur;
}

// A focus mark: of the pixels that differ between a grab with the focus and
// one without, how many change by ASeuil (3:1) or more: the mark as the
// operator sees it against what was there.
inline int PixelsDeLaMarque(const QImage& AAvec, const QImage& ASans, double ASeuil = 3.0)
{
    int n = 0;
    for (int y = 0; y < std::min(AAvec.height(), ASans.height()); ++y)
        for (int x = 0; x < std::min(AAvec.width(), ASans.width()); ++x)
            if (AAvec.pixel(x, y) != ASans.pixel(x, y) &&
                Contraste(QColor(AAvec.pixel(x, y)), QColor(ASans.pixel(x, y))) >= ASeuil)
                ++n;
    return n;
}
