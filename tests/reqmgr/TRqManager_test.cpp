// Provider, manager and registry: ids, declarations, notifications and the
// order in which the components may be destroyed.
#include "RqTestSupport.h"
#include "TZandrelLogger.h"
#include "TListeDeRequetes.h"

#include <QDateTime>

using RqManagerTest = RqFixture;

TEST_F(RqManagerTest, IdsAreLowerCasedWhileProviderKeysCompareExactly)
{
    Ajoute(QStringLiteral("conversations"), QStringLiteral("select 1 as a"));
    Ajoute(QStringLiteral("Participants"), QStringLiteral("select 2 as b"));

    auto found = Requete(QStringLiteral("Conversations"));
    EXPECT_EQ(found->RequeteID(), QStringLiteral("conversations"));
    EXPECT_EQ(found->RequeteDeBase(), QStringLiteral("select 1 as a"));

    // The item named "Participants" is never found under the lower-cased id.
    auto missed = Requete(QStringLiteral("Participants"));
    EXPECT_EQ(missed->RequeteID(), QStringLiteral("participants"));
    EXPECT_TRUE(missed->RequeteDeBase().isEmpty());
    QString sql;
    EXPECT_TRUE(Provider->GetRequete(QStringLiteral("Participants"), sql));
    EXPECT_FALSE(Provider->GetRequete(QStringLiteral("participants"), sql));
}

TEST_F(RqManagerTest, CreateRequeteOfUnknownIdRendersOnlyTheHeader)
{
    Connecte();
    ZandrelLog()->Flush();   // the live stream is written by the log thread
    testing::internal::CaptureStderr();
    auto q = Requete(QStringLiteral("absente"));
    ZandrelLog()->Flush();
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_EQ(logged, std::string()) << "a missing id is not logged";
    EXPECT_TRUE(q->SQL().isEmpty());
    EXPECT_EQ(q->RemplaceParams(), QStringLiteral("/* absente*/\r\n"));
    // Executing it runs the header comment alone: nothing, and no error.
    EXPECT_NO_THROW(q->ExecSQL());
    EXPECT_EQ(q->SQL(), QStringLiteral("/* absente*/\r\n"));
}

TEST_F(RqManagerTest, DeclarationWithoutProviderLogsProviderNilAndKeepsTheSql)
{
    Manager->SetProvider(nullptr);
    TRqAuto q;
    q.SetSQL(QStringLiteral("select 1"));
    q.SetRequeteDeBase(QStringLiteral("select 1"));
    q.SetRqManager(Manager.get());
    ZandrelLog()->Flush();   // the live stream is written by the log thread
    testing::internal::CaptureStderr();
    q.SetRequeteID(QStringLiteral("Conversations"));
    ZandrelLog()->Flush();
    const QString logged = QString::fromLocal8Bit(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(logged.contains(QStringLiteral("MajSql RqManager1 conversations Provider = Nil"))) << logged.toStdString();
    EXPECT_EQ(q.SQL(), QStringLiteral("select 1"));
    EXPECT_EQ(q.RequeteDeBase(), QStringLiteral("select 1"));
}

TEST_F(RqManagerTest, MettreAjourRunsConnectAndStillReadsFalse)
{
    Connecte();
    Ajoute(QStringLiteral("a"), QStringLiteral("select 1 as x"));
    auto q = Requete(QStringLiteral("a"));
    EXPECT_FALSE(Manager->DateMaj().isValid());

    // Change the text behind the provider's back: only a refresh brings it.
    Provider->Requetes()[0].Sql = QStringLiteral("select 2 as x");
    Manager->SetMettreAjour(true);
    EXPECT_FALSE(Manager->MettreAjour());
    EXPECT_TRUE(Manager->DateMaj().isValid());
    EXPECT_EQ(q->RequeteDeBase(), QStringLiteral("select 2 as x"));

    q->SetMettreAjour(true);
    EXPECT_FALSE(q->MettreAjour());
}

TEST_F(RqManagerTest, OneRegistryEntryPerIdAndItsRemoval)
{
    Ajoute(QStringLiteral("a"), QStringLiteral("select 1 as x"));
    auto q1 = Requete(QStringLiteral("a"));
    Manager->DeclareRequete(q1.get(), true);
    Manager->DeclareRequete(q1.get(), true);
    ASSERT_NE(Manager->Requetes(QStringLiteral("a")), nullptr);
    EXPECT_EQ(Manager->Requetes(QStringLiteral("a"))->Count(), 1);
    EXPECT_EQ(Manager->ListeRequeteAuto().size(), 1u);

    auto q2 = Requete(QStringLiteral("A"));
    EXPECT_EQ(Manager->Requetes(QStringLiteral("a"))->Count(), 2);

    q1.reset();
    EXPECT_EQ(Manager->Requetes(QStringLiteral("a"))->Count(), 1);
    q2->SetRequeteID(QStringLiteral("b"));
    EXPECT_EQ(Manager->Requetes(QStringLiteral("a")), nullptr);
    EXPECT_NE(Manager->Requetes(QStringLiteral("b")), nullptr);
    q2.reset();
    EXPECT_TRUE(Manager->ListeRequeteAuto().empty());
}

TEST_F(RqManagerTest, EmptyThenSameIdPreprocessesAgain)
{
    Ajoute(QStringLiteral("a"), QStringLiteral("select 1 as x"));
    auto q = Requete(QStringLiteral("a"));
    Provider->Requetes()[0].Sql = QStringLiteral("select 2 as x");
    Provider->Rafraichir();
    q->SetRequeteID(QStringLiteral("a"));   // same id: nothing
    EXPECT_EQ(q->RequeteDeBase(), QStringLiteral("select 1 as x"));
    q->SetRequeteID(QString());
    q->SetRequeteID(QStringLiteral("a"));
    EXPECT_EQ(q->RequeteDeBase(), QStringLiteral("select 2 as x"));
}

TEST_F(RqManagerTest, DuplicateProviderNamesMakeMajSqlFailWithALog)
{
    Ajoute(QStringLiteral("a"), QStringLiteral("select 1 as x"));
    Ajoute(QStringLiteral("a"), QStringLiteral("select 2 as x"));
    ZandrelLog()->Flush();   // the live stream is written by the log thread
    testing::internal::CaptureStderr();
    auto q = Requete(QStringLiteral("a"));
    ZandrelLog()->Flush();
    const QString logged = QString::fromLocal8Bit(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(logged.contains(QStringLiteral("MajSql RqManager1 a"))) << logged.toStdString();
    EXPECT_TRUE(q->RequeteDeBase().isEmpty());
    EXPECT_FALSE(InMajRequete);
    // The items before the duplicate were added.
    EXPECT_EQ(Provider->ListeRequetes().value(QStringLiteral("a")), QStringLiteral("select 1 as x"));
}

TEST_F(RqManagerTest, SortedIdsAreRebuiltAfterRafraichir)
{
    Ajoute(QStringLiteral("b"), QString());
    Ajoute(QStringLiteral("C"), QString());
    Ajoute(QStringLiteral("a"), QString());
    Provider->Rafraichir();
    EXPECT_EQ(Provider->GetListeRequetesTriees(), (QStringList{"a", "b", "C"}));
    Provider->Requetes().Remove(QStringLiteral("b"));
    Provider->Requetes().Add(QStringLiteral("B2"), QString());
    EXPECT_EQ(Provider->GetListeRequetesTriees(), (QStringList{"a", "b", "C"})) << "kept until the next refresh";
    Provider->Rafraichir();
    EXPECT_EQ(Provider->GetListeRequetesTriees(), (QStringList{"a", "B2", "C"}));
}

TEST_F(RqManagerTest, UnRegisterManagerOfAnUnknownManagerRaises)
{
    TRqManager other;
    EXPECT_THROW(Provider->UnRegisterManager(&other), ERangeError);
    EXPECT_EQ(Provider->GetRqManager(), Manager.get());
}

TEST_F(RqManagerTest, ComponentsMayBeDestroyedInAnyOrder)
{
    Ajoute(QStringLiteral("a"), QStringLiteral("select 1 as x"));
    {
        // Provider first: the manager forgets it.
        auto q = Requete(QStringLiteral("a"));
        Provider.reset();
        EXPECT_EQ(Manager->Provider(), nullptr);
        // Manager next: the query forgets it and can still change its id.
        Manager.reset();
        EXPECT_EQ(q->RequeteManager(), nullptr);
        q->SetRequeteID(QStringLiteral("b"));
    }
    {
        // A query given a manager but no id is not in the registry.
        Provider = std::make_unique<TRqProviderList>();
        Manager = std::make_unique<TRqManager>();
        Manager->SetProvider(Provider.get());
        TRqAuto q;
        q.SetRqManager(Manager.get());
        Manager.reset();
        EXPECT_EQ(q.RequeteManager(), nullptr);
        q.SetRequeteID(QStringLiteral("a"));
        EXPECT_TRUE(Provider->Managers().empty());
    }
}

TEST_F(RqManagerTest, ChangingProviderLeavesThePreviousOne)
{
    auto second = std::make_unique<TRqProviderList>();
    Manager->SetProvider(second.get());
    Manager->SetProvider(second.get());
    EXPECT_TRUE(Provider->Managers().empty());
    EXPECT_EQ(second->Managers().size(), 1u);
    // Destroying the manager leaves no dangling registration anywhere.
    Manager.reset();
    EXPECT_TRUE(second->Managers().empty());
}

TEST_F(RqManagerTest, OnDestroyIsCalledAndAFailingHandlerStillLeavesTheRegistry)
{
    Ajoute(QStringLiteral("a"), QStringLiteral("select 1 as x"));
    auto q = Requete(QStringLiteral("a"));
    int calls = 0;
    q->SetOnDestroy([&calls](TRqAuto*) {
        ++calls;
        throw Exception(QStringLiteral("boom"));
    });
    q.reset();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Manager->ListeRequeteAuto().empty());
}

TEST_F(RqManagerTest, ConnectWithoutConnectionOrProviderReturnsFalse)
{
    EXPECT_FALSE(Manager->Connect());
    Connecte();
    EXPECT_TRUE(Manager->Connect());
    Manager->SetProvider(nullptr);
    EXPECT_FALSE(Manager->Connect());
}

TEST_F(RqManagerTest, VersionIsFixed)
{
    TRqAuto q;
    for (const QString& v : {Manager->version(), Provider->Version(), q.Version()})
        EXPECT_EQ(v, QStringLiteral("1.0.0.1"));
    Manager->Setversion(QStringLiteral("9"));
    q.SetVersion(QStringLiteral("9"));
    EXPECT_EQ(Manager->version(), QStringLiteral("1.0.0.1"));
    EXPECT_EQ(q.Version(), QStringLiteral("1.0.0.1"));
}

TEST_F(RqManagerTest, MissOnADatabaseProviderConnectsOnceAndChangesNoLiveQuery)
{
    // A provider whose texts come from the database: a miss runs Connect,
    // whose refresh of every live query finds MajSql refusing at once.
    TRqProvider base;
    ASSERT_TRUE(base.UseBdd());
    Manager->SetProvider(&base);
    Connecte();
    base.ListeRequetes().insert(QStringLiteral("a"), QStringLiteral("select 1 as x"));
    auto a = Requete(QStringLiteral("a"));
    EXPECT_EQ(a->RequeteDeBase(), QStringLiteral("select 1 as x"));
    EXPECT_FALSE(Manager->DateMaj().isValid());

    auto z = Requete(QStringLiteral("z"));
    EXPECT_TRUE(Manager->DateMaj().isValid()) << "the miss ran Connect";
    EXPECT_TRUE(base.ListeRequetes().isEmpty()) << "Connect refreshed the provider";
    EXPECT_EQ(a->RequeteDeBase(), QStringLiteral("select 1 as x")) << "the nested preprocessing changed nothing";
    EXPECT_TRUE(z->RequeteDeBase().isEmpty());
    EXPECT_FALSE(InMajRequete);
    Manager->SetProvider(nullptr);
}

TEST_F(RqManagerTest, ActiveManagerConnectsWhenItGetsAConnection)
{
    Ajoute(QStringLiteral("a"), QStringLiteral("select 1 as x"));
    Manager->SetActive(true);
    EXPECT_FALSE(Manager->DateMaj().isValid()) << "no connection: no Connect";
    Connecte();   // SetConnection on an active manager
    EXPECT_TRUE(Manager->DateMaj().isValid());
    EXPECT_EQ(Provider->ListeRequetes().value(QStringLiteral("a")), QStringLiteral("select 1 as x"));

    // A provider's OnMaj reaches every manager registered with it.
    Provider->Requetes()[0].Sql = QStringLiteral("select 2 as x");
    auto q = Requete(QStringLiteral("a"));
    EXPECT_EQ(q->RequeteDeBase(), QStringLiteral("select 1 as x"));
    Provider->OnMaj();
    EXPECT_EQ(q->RequeteDeBase(), QStringLiteral("select 2 as x"));
}
