// Fixture pieces shared by the request-manager tests: a provider list, a
// manager joined to it and, on demand, a SQLite file in a private temporary
// folder.
#pragma once
#include "Exception.h"
#include "TDbConnection.h"
#include "TRqAuto.h"
#include "TRqManager.h"
#include "TRqProviderList.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class RqFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Provider = std::make_unique<TRqProviderList>();
        Manager = std::make_unique<TRqManager>();
        Manager->setObjectName(QStringLiteral("RqManager1"));
        Manager->SetProvider(Provider.get());
    }

    void TearDown() override
    {
        Manager.reset();
        Provider.reset();
        Connection.reset();
    }

    // A connection on a new SQLite file of the fixture's temporary folder,
    // given to the manager.
    TDbConnection& Connecte()
    {
        if (!Connection) {
            EXPECT_TRUE(Dir.isValid());
            Connection = std::make_unique<TDbConnection>();
            Connection->Params() << QStringLiteral("DriverID=SQLite")
                                 << QStringLiteral("Database=") + Dir.filePath(QStringLiteral("test.sdb"));
            Connection->Open();
            Manager->SetConnection(Connection.get());
        }
        return *Connection;
    }

    // Runs statements on the fixture's connection.
    void Sql(const QString& AScript)
    {
        TDbQuery q;
        q.SetConnection(&Connecte());
        q.SetSQL(AScript);
        q.ExecSQL();
    }

    void Ajoute(const QString& AName, const QString& ASql) { Provider->Requetes().Add(AName, ASql); }

    // A query of the manager declared under AId.
    std::unique_ptr<TRqAuto> Requete(const QString& AId) { return Manager->CreateRequete(AId); }

    QTemporaryDir Dir;
    std::unique_ptr<TDbConnection> Connection;
    std::unique_ptr<TRqProviderList> Provider;
    std::unique_ptr<TRqManager> Manager;
};

inline const QString KHeaderEnd = QStringLiteral("*/\r\n");
