// A main frame against the project's test server (on loopback, any free
// port), with its files in a temporary folder. Make() builds and shows the
// frame; TearDown releases it before the server stops.
#pragma once

#include "TDravoConnexion.h"
#include "TFrameMain.h"
#include "TModStyleDravo.h"
#include "TestServer.h"
#include "TestSupport.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class FrameMainFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        CreateModStyleDravo();
        Server = std::make_unique<dravo::testserver::TestServer>();
        Server->Start("127.0.0.1", 0);
        TDravoConnexion::SetAdresseImposee(Server->BaseUrl() + QStringLiteral("/dravobase"));
        // Look-ups slowed down by a sanitizer get a time-out scaled alike.
        if (KLenteurSanitizer > 1)
            TDravoConnexion::SetTimeoutImpose(TDravoConnexion::KTimeoutMs * KLenteurSanitizer);
        LibereConnexionPartagee();
    }
    void TearDown() override
    {
        Frame.reset();
        LibereConnexionPartagee();
        TDravoConnexion::SetTimeoutImpose(0);
        TDravoConnexion::SetAdresseImposee(QString());
        Server->Stop();
    }

    void Make(const QStringList& AArguments = {})
    {
        Frame = std::make_unique<TFrameMain>(nullptr, AArguments, Dir.path());
        Frame->resize(1070, 692);
        Frame->show();
    }

    // Waits until no server list is being read (the login and the SDIS and
    // device lists are read off the UI thread).
    bool AttendListes(int ATimeoutMs = 10000)
    {
        return WaitUntil([&] { return Frame->ListesEnCours() == 0; }, ATimeoutMs);
    }

    QTemporaryDir Dir;
    std::unique_ptr<dravo::testserver::TestServer> Server;
    std::unique_ptr<TFrameMain> Frame;
};
