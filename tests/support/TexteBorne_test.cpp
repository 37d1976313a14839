// Outside texts on screen, in the log and for screen readers: hostile
// contents (a megabyte, thousands of marks, controls, one endless word)
// come out bounded and readable.
#include "TexteBorne.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

const QString Points(QChar(0x2026));
const QString Zwsp(QChar(0x200B));

QString SansCoupures(QString ATexte)
{
    return ATexte.remove(QChar(0x200B));
}

TEST(TexteBorne, HostileTextsComeOutBoundedAndReadable)
{
    struct Cas {
        const char* Nom;
        QString Texte;
        QString Attendu;
    };
    const QString megaOctet(1 << 20, QLatin1Char('x'));
    const Cas cas[] = {
        {"a short reason stays as it is", QStringLiteral("champ « titre » manquant"),
         QStringLiteral("champ « titre » manquant")},
        {"a megabyte is cut with an ellipsis", megaOctet, QString(299, QLatin1Char('x')) + Points},
        {"exactly the length is kept", QString(300, QLatin1Char('y')), QString(300, QLatin1Char('y'))},
        {"controls and line breaks are blanks", QStringLiteral("a\nb\r\nc\td\x07" "e") + QChar(0) + QStringLiteral("f"),
         QStringLiteral("a b c d e f")},
        {"piled marks keep eight", QStringLiteral("a") + QString(5000, QChar(0x0301)) + QStringLiteral("b"),
         QStringLiteral("a") + QString(8, QChar(0x0301)) + QStringLiteral("b")},
        {"a pair is never halved", QString(299, QLatin1Char('z')) + QString::fromUcs4(U"\U0001F525") +
                                       QStringLiteral("fin"),
         QString(299, QLatin1Char('z')) + Points},
        {"a lone half pair shows as a replacement", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"),
         QStringLiteral("a\uFFFDb")},
        {"the blank before the ellipsis goes", QString(298, QLatin1Char('w')) + QStringLiteral(" suite"),
         QString(298, QLatin1Char('w')) + Points},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        EXPECT_EQ(TexteBorne(c.Texte), c.Attendu);
        const QString secable = TexteBorneSecable(c.Texte);
        EXPECT_EQ(SansCoupures(secable), c.Attendu);
        EXPECT_LE(SansCoupures(secable).size(), LongueurLisible);
    }
}

TEST(TexteBorne, LongWordsOfWrappedLabelsGetBreakOpportunitiesAndBoxesKeepFewLines)
{
    const QString mot = TexteBorneSecable(QString(200, QLatin1Char('m')));
    const QStringList morceaux = mot.split(Zwsp);
    EXPECT_EQ(morceaux.size(), 5);
    for (const QString& m : morceaux)
        EXPECT_LE(m.size(), 40);
    // Never before a mark.
    const QString marques = TexteBorneSecable(QString(39, QLatin1Char('a')) + QStringLiteral("e\u0301\u0301x"));
    EXPECT_FALSE(marques.contains(Zwsp + QChar(0x0301)));
    EXPECT_TRUE(marques.contains(Zwsp));
    // Elsewhere a long word (a file name in a sentence) stays as written.
    EXPECT_EQ(TexteBorne(QString(200, QLatin1Char('m'))), QString(200, QLatin1Char('m')));

    QString lignes;
    for (int i = 0; i < 1000; ++i)
        lignes += QStringLiteral("ligne\r\n");
    const QString boite = TexteBorneLignes(lignes, 600, 10);
    EXPECT_EQ(boite.count(u'\n'), 9);
    EXPECT_TRUE(boite.endsWith(Points));
    EXPECT_EQ(TexteBorneLignes(QStringLiteral("Erreur\nDétail"), 600, 10), QStringLiteral("Erreur\nDétail"));
}

TEST(TexteBorne, TheLogKeepsABoundedCopyAndReadersEverything)
{
    const QString megaOctet(1 << 20, QLatin1Char('x'));
    const QString journal = TexteJournal(megaOctet);
    EXPECT_LT(journal.size(), 2100);
    EXPECT_TRUE(journal.startsWith(QString(2000, QLatin1Char('x'))));
    EXPECT_TRUE(journal.endsWith(QStringLiteral("(1048576 caractères)")));
    EXPECT_EQ(TexteJournal(QStringLiteral("court")), QStringLiteral("court"));

    struct Cas {
        const char* Nom;
        QString Texte;
        QString Attendu;
    };
    const Cas cas[] = {
        {"a NUL keeps what follows", QStringLiteral("avant") + QChar(0) + QStringLiteral("après"),
         QStringLiteral("avant après")},
        {"other controls", QStringLiteral("a\x07" "b\x1B" "c"), QStringLiteral("a b c")},
        {"line feeds and tabs stay", QStringLiteral("a\nb\tc"), QStringLiteral("a\nb\tc")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        EXPECT_EQ(TexteAccessible(c.Texte), c.Attendu);
    }
}

} // namespace
