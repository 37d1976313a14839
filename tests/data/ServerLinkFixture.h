// A test application server on a free loopback port, a logger writing into a
// temporary folder (its live lines captured) and a private connection to the
// server through that logger.
#pragma once
#include "TDravoConnexion.h"
#include "TZandrelLogger.h"
#include "TestServer.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>

class ServerLinkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FLogDir.isValid());
        Server = std::make_unique<dravo::testserver::TestServer>();
        Server->Start("127.0.0.1", 0);
        TZandrelLoggerSettings s;
        s.Folder = FLogDir.path();
        s.ExecutableFileName = FLogDir.filePath(QStringLiteral("dravo"));
        s.LiveStream = [this](const QString& ALine) {
            std::lock_guard<std::mutex> Guard(FLiveLock);
            FLive << ALine;
        };
        Logger = std::make_unique<TZandrelLogger>(s);
        Connexion = NewConnexion();
    }

    void TearDown() override
    {
        Connexion.reset();
        Server->Stop();
        Logger.reset();
    }

    QString BaseUri() const { return Server->BaseUrl() + QStringLiteral("/dravobase"); }

    std::unique_ptr<TDravoConnexion> NewConnexion(TInstanceOwnership AOwnership = TInstanceOwnership::Entities)
    {
        auto c = std::make_unique<TDravoConnexion>(AOwnership, QStringList(), Logger.get());
        c->ClientDravoBase().SetUri(BaseUri());
        return c;
    }

    QStringList LiveLines()
    {
        std::lock_guard<std::mutex> Guard(FLiveLock);
        return FLive;
    }

    // The targets ("/path?query") of the requests logged by the server.
    QStringList Targets() const
    {
        QStringList Result;
        for (const auto& e : Server->Log())
            Result << e.Target;
        return Result;
    }

    // Appends a row to a table of the server's store.
    void AddRow(const QString& ATable, const QJsonObject& ARow)
    {
        QJsonArray Rows = Server->Store().Table(ATable);
        Rows.append(ARow);
        Server->Store().SetTable(ATable, Rows);
    }

    std::unique_ptr<dravo::testserver::TestServer> Server;
    std::unique_ptr<TZandrelLogger> Logger;
    std::unique_ptr<TDravoConnexion> Connexion;

private:
    QTemporaryDir FLogDir;
    std::mutex FLiveLock;
    QStringList FLive;
};
