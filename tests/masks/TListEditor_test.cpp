// The chips of the multiple-choice editor: each chosen id shown whole.
#include "TListEditor.h"

#include <QFont>

#include <gtest/gtest.h>

TEST(ListEditor, ChipsShowTheWholeIdAtEveryFontSize)
{
    // Ids of the demo choice lists; the chip width must hold the text's
    // exact width, which is rarely a whole number of pixels.
    const QStringList ids = {"DRAG", "VLHR", "CCF", "HBE", "AUTRE", "NFX"};
    for (int taille = 8; taille <= 28; ++taille) {
        for (const QString& id : ids) {
            SCOPED_TRACE(QStringLiteral("%1 at %2 px").arg(id).arg(taille).toStdString());
            TListEditor liste;
            QFont f = liste.font();
            f.setPixelSize(taille);
            liste.setFont(f);
            liste.AddItem(id, 0);
            liste.resize(liste.sizeHint());
            const auto puces = liste.Puces();
            ASSERT_EQ(puces.size(), 1);
            EXPECT_EQ(puces.front().Texte, id);
            EXPECT_GE(puces.front().Rect.width() - 16, QFontMetricsF(f).horizontalAdvance(id));
        }
    }
}

TEST(ListEditor, OnlyAChipCutByTheEndOfTheRowIsShortened)
{
    TListEditor liste;
    liste.AddItem(QStringLiteral("CCF"), 0);
    liste.AddItem(QStringLiteral("HELICOPTERE"), 1);
    liste.resize(liste.sizeHint().width() - 30, liste.sizeHint().height());
    const auto puces = liste.Puces();
    ASSERT_EQ(puces.size(), 2);
    EXPECT_EQ(puces[0].Texte, "CCF");
    EXPECT_NE(puces[1].Texte, "HELICOPTERE");
    EXPECT_TRUE(puces[1].Texte.endsWith(QChar(0x2026)));
    EXPECT_LE(puces[1].Rect.right(), liste.width() - 4);
}
