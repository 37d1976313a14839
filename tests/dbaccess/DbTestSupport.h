// Shared set-up of the database-access tests: a connection on a fresh file in
// the test's own temporary directory.
#pragma once
#include "TDbConnection.h"
#include "TDbQuery.h"

#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable QVariant values in failure messages.
inline void PrintTo(const QVariant& AValue, std::ostream* AOut)
{
    *AOut << (AValue.isValid() ? AValue.typeName() : "null") << '(' << AValue.toString().toStdString() << ')';
}

class DbFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FPath = FDir.filePath(QStringLiteral("test.sdb"));
        FConnection = std::make_unique<TDbConnection>();
        FConnection->Params() << QStringLiteral("Database=") + FPath << QStringLiteral("DriverID=SQLite");
        FConnection->Open();
    }

    // Runs statements separated by ";" on a throw-away query.
    void Exec(const QString& ASql)
    {
        TDbQuery Q;
        Q.SetConnection(FConnection.get());
        Q.SetSQL(ASql);
        Q.ExecSQL();
    }

    std::unique_ptr<TDbQuery> Query(const QString& ASql = QString())
    {
        auto Q = std::make_unique<TDbQuery>();
        Q->SetConnection(FConnection.get());
        Q->SetSQL(ASql);
        return Q;
    }

    QTemporaryDir FDir;
    QString FPath;
    std::unique_ptr<TDbConnection> FConnection;
};
