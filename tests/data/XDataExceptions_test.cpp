// What the server link's errors and logs show of an address: the password of
// a login filter never, whatever it holds, and a long address cut.
#include "XDataExceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(UriCourteTest, APasswordNeverShowsWhateverItHolds)
{
    struct Cas {
        const char* Nom;
        QString Uri;
        QString Attendu;
    };
    const QString Debut = QStringLiteral("http://127.0.0.1:9000/dravobase/utilisateurs?$filter=(identifiant%20eq%20'demo')"
                                         "%20and%20(motdepasse%20eq%20");
    const Cas Lignes[] = {
        {"plain", Debut + QStringLiteral("'Secret-42')"), Debut + QStringLiteral("'***')")},
        {"a quote inside, doubled as the filter writes it", Debut + QStringLiteral("'ab''cd-Secret')"),
         Debut + QStringLiteral("'***')")},
        {"encoded quotes", Debut + QStringLiteral("%27ab%27%27cd-Secret%27)"), Debut + QStringLiteral("%27***%27)")},
        {"empty", Debut + QStringLiteral("'')"), Debut + QStringLiteral("'***')")},
        {"as typed, with blanks", QStringLiteral("$filter=motdepasse eq 'x y''z' and actif eq 1"),
         QStringLiteral("$filter=motdepasse eq '***' and actif eq 1")},
    };
    for (const Cas& C : Lignes) {
        SCOPED_TRACE(C.Nom);
        EXPECT_EQ(UriCourte(C.Uri), C.Attendu);
    }
}

TEST(UriCourteTest, ALongAddressIsCutWithItsLength)
{
    const QString Uri = QStringLiteral("http://h/x?AMESSAGE=") + QString(1000, QLatin1Char('a'));
    const QString Courte = UriCourte(Uri);
    EXPECT_EQ(Courte.left(400), Uri.left(400));
    EXPECT_TRUE(Courte.endsWith(QStringLiteral("... (1020 characters)"))) << Courte.toStdString();
}

} // namespace
