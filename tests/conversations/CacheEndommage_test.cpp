// A damaged cache file is moved aside, never deleted, and a new cache is
// built from the server; the pending sends that can still be read are kept,
// and the operator is told in one sentence. A cache that is only held by
// another program is not taken for a damaged one.
#include "CacheTenu.h"
#include "EcranConversationsFixture.h"

#include "RecordsServeur.h"
#include "TCacheConversations.h"
#include "UiGuard.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>

#include <sqlite3.h>

namespace {

using CacheEndommageTest = EcranConversationsFixture;

struct CasEndommage {
    const char* Nom;
    // Damages the cache at APath (a good cache with messages and one
    // pending send exists there when it runs).
    void (*Abime)(const QString& APath);
    bool EnvoiRepris;   // the pending send can still be read and is kept
};

void Aleatoire(const QString& APath)
{
    QFile::remove(APath);
    QFile F(APath);
    F.open(QIODevice::WriteOnly);
    QByteArray Octets(64 * 1024, '\0');
    for (int i = 0; i < Octets.size(); ++i)
        Octets[i] = char((i * 7919 + 13) % 251);
    F.write(Octets);
}

void Tronque(const QString& APath)
{
    QFile F(APath);
    F.open(QIODevice::ReadWrite);
    F.resize(F.size() / 3);
}

void Dossier(const QString& APath)
{
    QFile::remove(APath);
    QDir().mkpath(APath);
}

// One page near the end of the file (the messages' pages; the outbox was
// written first) filled with garbage.
void PageAbimee(const QString& APath)
{
    QFile F(APath);
    F.open(QIODevice::ReadWrite);
    const qint64 Page = 4096;
    F.seek((F.size() / Page - 3) * Page);
    F.write(QByteArray(int(Page), char(0xA5)));
}

class CacheEndommage : public EcranConversationsFixture, public ::testing::WithParamInterface<CasEndommage> {};

TEST_P(CacheEndommage, IsMovedAsideAndANewCacheIsBuiltFromTheServer)
{
    const CasEndommage& Cas = GetParam();
    {
        // A cache of device 101 with a pending send, then many messages.
        TCacheConversations Cache;
        Cache.Ouvre(CheminCache());
        Cache.VerifieAppareil(101, 30);
        TEnvoi Envoi;
        Envoi.IdAppareil = 101;
        Envoi.IdConversation = 1;
        Envoi.Texte = QStringLiteral("gardé");
        Envoi.DateHeure = QDateTime::currentDateTime();
        Cache.AjouteEnvoi(Envoi);
        // One the server refused for good, one it accepted before the
        // message was stored.
        Envoi.Texte = QStringLiteral("refusé");
        Cache.MarqueRefuse(Cache.AjouteEnvoi(Envoi), QStringLiteral("refusé par le serveur (400)"));
        Envoi.Texte = QStringLiteral("accepté");
        Cache.MarqueAccepte(Cache.AjouteEnvoi(Envoi), 7777);
        std::vector<Tmessages_conversation> Messages(3000);
        for (size_t i = 0; i < Messages.size(); ++i) {
            Messages[i].idconversation_messages = int(i) + 100;
            Messages[i].idappareils = 104;
            Messages[i].idconversation = 1;
            Messages[i].dateheure = QDateTime::currentDateTime();
            Messages[i].message = QStringLiteral("message n°%1 du jour, assez long pour remplir des pages").arg(i);
        }
        Cache.StockeMessages(Messages, 101, nullptr);
        // Everything in the file itself, nothing left in its journal.
        const TCacheConversations::TAcces Acces(Cache);
        sqlite3_exec(Cache.SqliteConnexion()->Handle(), "pragma wal_checkpoint(truncate)", nullptr, nullptr, nullptr);
    }
    Cas.Abime(CheminCache());
    const QFileInfo Avant(CheminCache());
    const qint64 Taille = Avant.isFile() ? Avant.size() : -1;

    Ecran = NouvelEcran(101, 30);
    // The operator is told, in one sentence.
    EXPECT_TRUE(Ecran->CacheReconstruit().startsWith(QStringLiteral("Le cache local était endommagé")))
        << Ecran->CacheReconstruit().toStdString();
    ASSERT_NE(LastGuardUiMessageBox(), nullptr);
    EXPECT_EQ(LastGuardUiMessageBox()->text(), Ecran->CacheReconstruit());
    // Whether the pending messages were kept or could not be, it says so.
    EXPECT_EQ(Ecran->CacheReconstruit().contains(QStringLiteral("Les messages de la boîte d'envoi ont été gardés.")),
              Cas.EnvoiRepris);
    EXPECT_EQ(Ecran->CacheReconstruit().contains(
                  QStringLiteral("les messages qui n'étaient pas encore partis n'ont pas pu être gardés")),
              !Cas.EnvoiRepris)
        << Ecran->CacheReconstruit().toStdString();
    // The damaged file is kept aside, as it was.
    const QStringList MisDeCote =
        QDir(Dossier()).entryList({QStringLiteral("conversations.sdb.endommage-*")}, QDir::Files | QDir::Dirs);
    ASSERT_FALSE(MisDeCote.filter(QRegularExpression(QStringLiteral("endommage-[0-9-]+$"))).isEmpty())
        << MisDeCote.join(' ').toStdString();
    if (Taille >= 0) {
        EXPECT_EQ(QFileInfo(Dossier() + MisDeCote.filter(QRegularExpression(QStringLiteral("[0-9]$"))).first()).size(),
                  Taille);
    }
    // The sends when they could be read, each as it stood.
    EXPECT_EQ(Compte(QStringLiteral("boite_envoi")), Cas.EnvoiRepris ? 3 : 0);
    if (Cas.EnvoiRepris) {
        EXPECT_EQ(Colonne(QStringLiteral("select message || '/' || idmessage || '/' || refuse || '/' || raison"
                                         " from boite_envoi order by idenvoi")),
                  (QStringList{QStringLiteral("gardé/0/0/"), QStringLiteral("refusé/0/1/refusé par le serveur (400)"),
                               QStringLiteral("accepté/7777/0/")}));
    }
    // The new cache fills from the server and the screen starts.
    MetToutAJour(*Ecran);
    EXPECT_TRUE(Ecran->OkDemarre);
    EXPECT_GT(Compte(QStringLiteral("appareils")), 0);
}

INSTANTIATE_TEST_SUITE_P(Fichiers, CacheEndommage,
                         ::testing::Values(CasEndommage{"RandomBytes", &Aleatoire, false},
                                           CasEndommage{"Truncated", &Tronque, false},
                                           CasEndommage{"AFolderInItsPlace", &Dossier, false},
                                           CasEndommage{"OneDamagedPage", &PageAbimee, true}),
                         [](const auto& AInfo) { return std::string(AInfo.param.Nom); });

TEST_F(CacheEndommageTest, ACacheHeldByAnotherProgramIsNotTakenForADamagedOne)
{
    NouvelEcran(101, 30).reset();
    TCacheTenu Autre(CheminCache(), "begin exclusive");
    ASSERT_TRUE(Autre.Tenu());
    Ecran = NouvelEcran(101, 30);
    EXPECT_TRUE(Ecran->CacheReconstruit().isEmpty());
    EXPECT_TRUE(QDir(Dossier()).entryList({QStringLiteral("conversations.sdb.endommage-*")}).isEmpty());
    Autre.Relache();
}

}  // namespace
