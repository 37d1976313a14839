// A conversations screen on a cache file of its own (temporary folder), talking
// to the test application server on loopback through a logger whose live
// lines the test reads.
#pragma once
#include "LectureCache.h"
#include "TDbConnection.h"
#include "TDbQuery.h"
#include "TDravoConnexion.h"
#include "TFrameConversations.h"
#include "TRunThreadPool.h"
#include "TZandrelLogger.h"
#include "TestServer.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& AText, std::ostream* AOs)
{
    *AOs << '"' << AText.toStdString() << '"';
}

class EcranConversationsFixture : public ::testing::Test {
protected:
    struct TLigne {
        qint64 Ms;      // since the fixture started
        QString Texte;
    };

    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        ASSERT_TRUE(FDossierLog.isValid());
        FHorloge.start();
        Server = std::make_unique<dravo::testserver::TestServer>();
        Server->Start("127.0.0.1", 0);
        TZandrelLoggerSettings s;
        s.Folder = FDossierLog.path();
        s.ExecutableFileName = FDossierLog.filePath(QStringLiteral("dravo"));
        auto Lignes = FLignes;
        auto Verrou = FVerrou;
        const QElapsedTimer Horloge = FHorloge;
        s.LiveStream = [Lignes, Verrou, Horloge](const QString& ALine) {
            std::lock_guard<std::mutex> Guard(*Verrou);
            Lignes->push_back({Horloge.elapsed(), ALine});
        };
        Logger = std::make_shared<TZandrelLogger>(s);
    }

    void TearDown() override
    {
        Ecran.reset();
        // The screen's tasks have stopped retrying; let them leave before the
        // server goes (they hold their own logger and cache).
        AttendFinDesMaj(6000);
        Server->Stop();
    }

    QString Dossier() const { return FDossier.path() + QLatin1Char('/'); }
    QString CheminCache() const { return Dossier() + QStringLiteral("conversations.sdb"); }

    // A screen for device AIdAppareil of SDIS AIdSdis on the fixture's cache
    // and server; OnDemarreRefresh counts into DemarragesRefresh.
    std::unique_ptr<TFrameConversations> NouvelEcran(int AIdAppareil = 101, int AIdSdis = 30)
    {
        auto E = std::make_unique<TFrameConversations>(nullptr, Dossier());
        E->SetLogger(Logger);
        const QString Uri = Server->BaseUrl() + QStringLiteral("/dravobase");
        const std::shared_ptr<TZandrelLogger> L = Logger;
        E->SetFabriqueConnexion([Uri, L] {
            auto C = std::make_shared<TDravoConnexion>(TInstanceOwnership::Entities, QStringList(), L.get());
            C->ClientDravoBase().SetUri(Uri);
            return C;
        });
        E->SetMonIdAppareil(AIdAppareil);
        E->SetMonIdSdis(AIdSdis);
        E->SetNomAppareil(QStringLiteral("VSAV 1"));
        auto Compte = DemarragesRefresh;
        E->SetOnDemarreRefresh([Compte] { ++*Compte; });
        *DemarragesRefresh = 0;
        return E;
    }

    // Live log lines so far.
    std::vector<TLigne> Lignes() const
    {
        std::lock_guard<std::mutex> Guard(*FVerrou);
        return *FLignes;
    }
    // The lines that contain AText.
    std::vector<TLigne> LignesAvec(const QString& AText) const
    {
        std::vector<TLigne> R;
        for (const TLigne& L : Lignes())
            if (L.Texte.contains(AText))
                R.push_back(L);
        return R;
    }
    bool AttendLigne(const QString& AText, int ATimeoutMs = 10000, size_t ANombre = 1)
    {
        return WaitUntil([&] { return LignesAvec(AText).size() >= ANombre; }, ATimeoutMs);
    }

    // Runs the update to its end ("Mettre à jour" when tables are listed).
    void MetToutAJour(TFrameConversations& E)
    {
        E.Go();
        ASSERT_TRUE(WaitUntil([&] { return E.TamponsRecus(); }, 15000));
        if (E.ListeMajProc) {
            E.btMaj->click();
            ASSERT_TRUE(WaitUntil([&] { return E.ListeMajProc == nullptr; }, 30000));
        }
        ASSERT_TRUE(E.OkDemarre);
    }

    // The first column of every row of ASql read from the cache file through
    // a connection of the test's own (null shown as "<null>").
    QStringList Colonne(const QString& ASql) const { return ColonneTexte(CheminCache(), ASql); }
    int Compte(const QString& ATable) const
    {
        return Colonne(QStringLiteral("select count(*) from ") + ATable).value(0).toInt();
    }
    void Execute(const QString& AScript) const
    {
        TDbConnection C;
        C.Params() << QStringLiteral("DriverID=SQLite") << QStringLiteral("Database=") + CheminCache();
        C.Open();
        TDbQuery Q;
        Q.SetConnection(&C);
        Q.SetSQL(AScript);
        Q.ExecSQL();
    }

    // "égaux" when the local stamp of AIdTable equals the server's, else both.
    QString Tampons(const QString& AIdTable) const
    {
        const QString Local =
            Colonne(QStringLiteral("select dateheure from majlocal where idtable='%1'").arg(AIdTable))
                .value(0, QStringLiteral("<aucun>"));
        const QString Distant =
            Colonne(QStringLiteral("select dateheure from majdistant where idtable='%1'").arg(AIdTable)).value(0);
        return Local == Distant ? QStringLiteral("égaux") : Local + QStringLiteral(" / ") + Distant;
    }

    static QStringList Libelles(const QListWidget& AListe)
    {
        QStringList R;
        for (int i = 0; i < AListe.count(); ++i)
            R << AListe.item(i)->text();
        return R;
    }

    // Whether a worker of the shared pool runs a task named ANom.
    static bool TacheEnCours(const QString& ANom)
    {
        TRunThreadPool* Pool = ThreadPool();
        for (int i = 0; i < Pool->Count(); ++i)
            if (Pool->Worker(i)->GetRunning() && Pool->Worker(i)->ProcName() == ANom)
                return true;
        return false;
    }
    // Waits until no reference-update task runs.
    static bool AttendFinDesMaj(int ATimeoutMs)
    {
        return WaitUntil(
            [] {
                TRunThreadPool* Pool = ThreadPool();
                for (int i = 0; i < Pool->Count(); ++i)
                    if (Pool->Worker(i)->GetRunning() && Pool->Worker(i)->ProcName().startsWith(QStringLiteral("Maj")))
                        return false;
                return true;
            },
            ATimeoutMs);
    }

    // Requests the server answered (or dropped) for operation AOperation.
    int Requetes(const QString& AOperation) const
    {
        int N = 0;
        for (const auto& e : Server->Log())
            if (e.Target.contains(QStringLiteral("/") + AOperation + QStringLiteral("?")) ||
                e.Target.endsWith(QStringLiteral("/") + AOperation))
                ++N;
        return N;
    }

    void Faute(const QString& AOperation, dravo::testserver::FaultKind AKind, int ACount = -1, int ADelayMs = 0)
    {
        dravo::testserver::Fault F;
        F.Operation = AOperation;
        F.Kind = AKind;
        F.Count = ACount;
        F.DelayMs = ADelayMs;
        Server->AddFault(F);
    }

    // A screenshot under the build folder.
    static QString Capture(QWidget& AWidget, const QString& ANom)
    {
        const QString Dir = QCoreApplication::applicationDirPath() + QStringLiteral("/captures");
        QDir().mkpath(Dir);
        const QString Chemin = Dir + QLatin1Char('/') + ANom + QStringLiteral(".png");
        AWidget.grab().save(Chemin);
        return Chemin;
    }

    std::unique_ptr<dravo::testserver::TestServer> Server;
    std::shared_ptr<TZandrelLogger> Logger;
    std::unique_ptr<TFrameConversations> Ecran;
    std::shared_ptr<std::atomic<int>> DemarragesRefresh = std::make_shared<std::atomic<int>>(0);

private:
    QTemporaryDir FDossier;
    QTemporaryDir FDossierLog;
    QElapsedTimer FHorloge;
    std::shared_ptr<std::mutex> FVerrou = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<TLigne>> FLignes = std::make_shared<std::vector<TLigne>>();
};
