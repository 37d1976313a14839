#include "TMessageDecode.h"

#include "TMasqueDeSaisie.h"

#include <gtest/gtest.h>

namespace {

TEST(TMessageDecode, PrefixesAreSevenLowerCaseCharacters)
{
    EXPECT_EQ(jsonMS, QStringLiteral("jsonms:"));
    EXPECT_EQ(jsonMC, QStringLiteral("jsonmc:"));
}

TEST(TMessageDecode, FormFollowsTheCaseSensitivePrefix)
{
    struct {
        QString Texte;
        TFormeMessage Forme;
    } cases[] = {
        {"bonjour", TFormeMessage::fmTexte},
        {"", TFormeMessage::fmTexte},
        {"JSONMC:{}", TFormeMessage::fmTexte},
        {"Jsonms:{}", TFormeMessage::fmTexte},
        {" jsonmc:{}", TFormeMessage::fmTexte},
        {"\njsonms:{}", TFormeMessage::fmTexte},
        {"jsonm", TFormeMessage::fmTexte},
        {"jsonmx:{}", TFormeMessage::fmTexte},
        {"json {\"a\":1}", TFormeMessage::fmTexte},
        {"jsonms:", TFormeMessage::fmMasque},
        {"jsonms:{}", TFormeMessage::fmMasque},
        {"jsonmc:{}", TFormeMessage::fmCoordonnees},
        {"jsonmc:jsonms:", TFormeMessage::fmCoordonnees},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormeMessage(c.Texte), c.Forme) << c.Texte.toStdString();
        const TMessageDecode d = DecodeMessage(c.Texte);
        EXPECT_EQ(d.Forme, c.Forme) << c.Texte.toStdString();
        if (c.Forme == TFormeMessage::fmTexte) {
            EXPECT_TRUE(d.Decode());
            EXPECT_FALSE(d.Masque || d.Coordonnees);
            EXPECT_EQ(d.Erreur, QString());
        }
    }
}

TEST(TMessageDecode, PositionTextRoundTrips)
{
    TMessageCoordonnes c;
    c.Setmt(QString::fromUtf16(u"jsonms: tap\u00e9 tel quel"));
    c.Setlat(43.5);
    c.Setlong(-1.25);
    c.Setcom(QStringLiteral("Pau"));
    const QString texte = TexteMessageCoordonnees(c);
    EXPECT_EQ(texte, QStringLiteral(R"(jsonmc:{"mt":"jsonms: tap\u00E9 tel quel","lat":43.5,"ld":"","com":"Pau",)"
                                    R"("long":-1.25,"insee":"","dfci":""})"));

    const TMessageDecode d = DecodeMessage(texte);
    ASSERT_EQ(d.Forme, TFormeMessage::fmCoordonnees);
    ASSERT_TRUE(d.Decode()) << d.Erreur.toStdString();
    ASSERT_TRUE(d.Coordonnees);
    EXPECT_FALSE(d.Masque);
    EXPECT_EQ(d.Coordonnees->mt(), c.mt());
    EXPECT_DOUBLE_EQ(d.Coordonnees->lat(), 43.5);
    EXPECT_DOUBLE_EQ(d.Coordonnees->long_(), -1.25);
}

TEST(TMessageDecode, FormTextRoundTrips)
{
    TMasqueDeSaisie masque;
    masque.idmasquedesaisie = 3;
    masque.identifiant = QStringLiteral("BILAN");
    auto champ = std::make_unique<TChampsSaisie>();
    champ->nomduchamp = QStringLiteral("ville");
    champ->Setvaleur(QStringLiteral("Pau"));
    masque.ListeChampsSaisie().Add(std::move(champ));

    const QString texte = TexteMessageMasque(masque, 12);
    ASSERT_TRUE(texte.startsWith(QStringLiteral(R"(jsonms:{"champs":[{"valeur":"Pau","nom":"ville","extra":""}],)")))
        << texte.toStdString();
    const TMessageDecode d = DecodeMessage(texte);
    ASSERT_EQ(d.Forme, TFormeMessage::fmMasque);
    ASSERT_TRUE(d.Decode()) << d.Erreur.toStdString();
    ASSERT_TRUE(d.Masque);
    EXPECT_EQ(d.Masque->idappareils(), 12);
    EXPECT_EQ(d.Masque->idmasquedesaisie(), 3);
    EXPECT_EQ(d.Masque->identifiant(), QStringLiteral("BILAN"));
    ASSERT_EQ(d.Masque->champs().size(), 1u);
    EXPECT_EQ(d.Masque->champs()[0]->valeur(), QStringLiteral("Pau"));
}

TEST(TMessageDecode, UnreadablePayloadIsReportedNotRaised)
{
    for (const char* prefix : {"jsonms:", "jsonmc:"}) {
        for (const char* payload : {"", "   ", "null", "[1,2]", "\"texte\"", "42", "{", "{\"a\":1} x", " {}x",
                                    "{\"champs\":3,\"lat\":\"nord\"}", "{\"champs\":[1],\"mt\":[]}"}) {
            const QString texte = QString::fromLatin1(prefix) + QString::fromLatin1(payload);
            TMessageDecode d;
            ASSERT_NO_THROW(d = DecodeMessage(texte)) << texte.toStdString();
            EXPECT_NE(d.Forme, TFormeMessage::fmTexte) << texte.toStdString();
            EXPECT_FALSE(d.Decode()) << texte.toStdString();
            EXPECT_FALSE(d.Masque || d.Coordonnees) << texte.toStdString();
            EXPECT_FALSE(d.Erreur.isEmpty()) << texte.toStdString();
        }
    }
}

TEST(TMessageDecode, EmptyObjectGivesAnEmptyPayload)
{
    const TMessageDecode m = DecodeMessage(QStringLiteral("jsonms:{}"));
    ASSERT_TRUE(m.Masque);
    EXPECT_TRUE(m.Masque->champs().empty());
    const TMessageDecode c = DecodeMessage(QStringLiteral("jsonmc: {} "));
    ASSERT_TRUE(c.Coordonnees);
    EXPECT_EQ(c.Coordonnees->com(), QString());
}

} // namespace
