// What the server link's errors and logs show of an address: the password of
// a login filter never, whatever it holds, and a long address cut.
#include "XDataExceptions.h"

#include <gtest/gtest.h>

#include <functional>

#include <QUrl>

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

TEST(UriCourteTest, AFormMessagesContentNeverShows)
{
    // A form's JSON may hold a masked field's value (an access code).
    const QString Debut = QStringLiteral("http://127.0.0.1:9000/dravobase/DravoBaseService/nouveaumessages_conversation?"
                                         "idAppareils=101&AMESSAGE=");
    const QString Json = QStringLiteral("{\"champs\":[{\"valeur\":\"S\\u00E9same-Qz4711\",\"nom\":\"code\"}]}");
    const QString Encode = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("jsonms:") + Json));
    const struct {
        const char* Cas;
        QString Uri;
        QString Attendu;
    } Cas[] = {
        {"encoded, last", Debut + Encode,
         Debut + QStringLiteral("jsonms:*** (formulaire, %1 caractères)").arg(Encode.size() - 9)},
        {"encoded, parameters after", Debut + Encode + QStringLiteral("&idreponseA=0"),
         Debut + QStringLiteral("jsonms:*** (formulaire, %1 caractères)&idreponseA=0").arg(Encode.size() - 9)},
        {"as typed", Debut + QStringLiteral("jsonms:") + Json,
         Debut + QStringLiteral("jsonms:*** (formulaire, %1 caractères)").arg(Json.size())},
        {"a plain message stays", Debut + QStringLiteral("Feu%20maitrise"), Debut + QStringLiteral("Feu%20maitrise")},
    };
    for (const auto& c : Cas) {
        SCOPED_TRACE(c.Cas);
        EXPECT_EQ(UriCourte(c.Uri), c.Attendu);
        EXPECT_FALSE(UriCourte(c.Uri).contains(QStringLiteral("Qz4711")));
    }
}

TEST(UriCourteTest, ALongAddressIsCutWithItsLength)
{
    const QString Uri = QStringLiteral("http://h/x?AMESSAGE=") + QString(1000, QLatin1Char('a'));
    const QString Courte = UriCourte(Uri);
    EXPECT_EQ(Courte.left(400), Uri.left(400));
    EXPECT_TRUE(Courte.endsWith(QStringLiteral("... (1020 characters)"))) << Courte.toStdString();
}

TEST(TexteOperateurTest, EachFailureOfTheLinkIsSaidForWhatItIs)
{
    const QString U = QStringLiteral("http://127.0.0.1:9/dravobase/x");
    const struct {
        const char* Cas;
        std::function<void()> Leve;
        const char* Debut;
        bool Reseau;   // the sentence may speak of reaching the server
    } Cas[] = {
        {"no answer", [&] { throw EXDataHttpException(QStringLiteral("refused"), U); },
         "Le serveur ne peut pas être joint", true},
        {"a server failure", [&] { throw EXDataClientRequestException(U, 500, {}, {}); },
         "Le serveur a rencontré une erreur (500)", false},
        {"a server unavailable", [&] { throw EXDataClientRequestException(U, 503, {}, {}); },
         "Le serveur a rencontré une erreur (503)", false},
        {"a refusal", [&] { throw EXDataClientRequestException(U, 403, {}, {}); }, "Le serveur a refusé la demande",
         false},
        {"an answer too large", [&] { throw EXDataAnswerTooLargeException(U, 64); },
         "La réponse du serveur est trop grande", false},
        {"an answer that does not decode", [&] { throw EXDataAnswerUnreadableException(U, QStringLiteral("bomb")); },
         "La réponse du serveur n'a pas pu être décodée", false},
    };
    for (const auto& c : Cas) {
        SCOPED_TRACE(c.Cas);
        try {
            c.Leve();
        } catch (const std::exception& E) {
            const QString Texte = TexteOperateur(E);
            EXPECT_TRUE(Texte.startsWith(QString::fromUtf8(c.Debut))) << Texte.toStdString();
            EXPECT_EQ(Texte.contains(QStringLiteral("connexion réseau")) || Texte.contains(QStringLiteral("joint")),
                      c.Reseau)
                << Texte.toStdString();
        }
    }
}

} // namespace
