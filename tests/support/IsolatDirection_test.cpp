// A text wrapped in its own direction isolate keeps its direction controls
// to itself, whatever marks it holds.
#include "IsolatDirection.h"

#include <QFont>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

const QString FSI(QChar(0x2068)), PDI(QChar(0x2069)), RLI(QChar(0x2067)), RLO(QChar(0x202E));

TEST(IsolatDirection, WrapsTheTextAndBalancesItsOwnIsolates)
{
    struct Cas {
        const char* Nom;
        QString Texte;
        QString Attendu;
    };
    const Cas cas[] = {
        {"plain", QStringLiteral("Pau"), FSI + QStringLiteral("Pau") + PDI},
        {"empty", QString(), FSI + PDI},
        {"an override is kept inside", RLO + QStringLiteral("abc"), FSI + RLO + QStringLiteral("abc") + PDI},
        {"a lone closing mark is dropped", QStringLiteral("a") + PDI + QStringLiteral("b"),
         FSI + QStringLiteral("ab") + PDI},
        {"an open isolate is closed", RLI + QStringLiteral("a"), FSI + RLI + QStringLiteral("a") + PDI + PDI},
        {"balanced marks are kept", RLI + QStringLiteral("a") + PDI, FSI + RLI + QStringLiteral("a") + PDI + PDI},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        EXPECT_EQ(IsoleDirection(c.Texte), c.Attendu);
    }
}

// Names and values that set no direction stay as they were; those that do
// (a control, a right-to-left letter) are isolated.
TEST(IsolatDirection, OnlyWhatSetsADirectionIsIsolated)
{
    struct Cas {
        const char* Nom;
        QString Texte;
        bool Isole;
    };
    const Cas cas[] = {
        {"a plain name", QString::fromUtf8("CCF Alès 1"), false},
        {"digits and punctuation", QStringLiteral("30100 / 12,5 ha"), false},
        {"an override", QStringLiteral("PC ") + RLO + QStringLiteral("Nord"), true},
        {"an isolate mark", QStringLiteral("a") + PDI, true},
        {"a right-to-left mark", QStringLiteral("a") + QChar(0x200F), true},
        {"Hebrew letters", QString::fromUtf8("שלום"), true},
        {"Arabic letters", QString::fromUtf8("سلام"), true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        EXPECT_EQ(IsoleSiBesoin(c.Texte), c.Isole ? IsoleDirection(c.Texte) : c.Texte);
    }
}

// Laid out in a line, the text after an isolated override reads left to
// right as typed: each of its characters lies right of the one before.
TEST(IsolatDirection, AnOverrideInsideNeverReachesTheTextAfterIt)
{
    for (const QString& Milieu : QStringList{RLO + QStringLiteral("abc"), QStringLiteral("abc") + PDI + RLO + QStringLiteral("d"),
                                  RLI + RLO + QStringLiteral("abc")}) {
        const QString Ligne = QStringLiteral("Raison : ") + IsoleDirection(Milieu) + QStringLiteral(" XYZ");
        QTextLayout Mise(Ligne, QFont());
        Mise.beginLayout();
        QTextLine L = Mise.createLine();
        L.setLineWidth(10000);
        Mise.endLayout();
        const int X = int(Ligne.indexOf(QStringLiteral("XYZ")));
        EXPECT_LT(L.cursorToX(X), L.cursorToX(X + 1));
        EXPECT_LT(L.cursorToX(X + 1), L.cursorToX(X + 2));
        EXPECT_LT(L.cursorToX(0), L.cursorToX(X));
    }
}

} // namespace
