// Helpers shared by the benchmarks: handing work to the UI thread (the
// benchmarks run on a thread of their own, see BenchMain.cpp), the process's
// resident memory, the UI thread's longest stall, and a conversations screen
// against an in-process test server on loopback.
#pragma once

#include "TDravoConnexion.h"
#include "TFrameConversationLbi.h"
#include "TFrameConversations.h"
#include "TLbiConversation.h"
#include "TListBox.h"
#include "TZandrelLogger.h"
#include "TestServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <unistd.h>

// Runs AWork on the UI thread and returns when it has ended.
inline void OnUiThread(const std::function<void()>& AWork)
{
    QMetaObject::invokeMethod(qApp, AWork, Qt::BlockingQueuedConnection);
}

// Polls ACondition on the UI thread every 10 ms, from the benchmark thread,
// for at most ATimeoutMs; AChaqueFois runs on the benchmark thread at each
// look.
inline bool Attend(const std::function<bool()>& ACondition, int ATimeoutMs,
                   const std::function<void()>& AChaqueFois = {})
{
    QElapsedTimer Chrono;
    Chrono.start();
    while (Chrono.elapsed() < ATimeoutMs) {
        bool Vrai = false;
        OnUiThread([&] { Vrai = ACondition(); });
        if (AChaqueFois)
            AChaqueFois();
        if (Vrai)
            return true;
        usleep(10000);
    }
    return false;
}

// The process's resident memory, in MB.
inline double ResidentMB()
{
    QFile Statm(QStringLiteral("/proc/self/statm"));
    if (!Statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> Champs = Statm.readAll().split(' ');
    return Champs.size() > 1 ? Champs[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// A 0 ms timer on the UI thread: its worst lateness is the UI thread's
// longest stall while it runs. Made and read on the UI thread.
class TBattement {
public:
    TBattement()
    {
        FHorloge.start();
        FDernier = FHorloge.nsecsElapsed();
        FTimer.setInterval(0);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            const qint64 maintenant = FHorloge.nsecsElapsed();
            RetardMaxMs = std::max(RetardMaxMs, double(maintenant - FDernier) * 1e-6);
            FDernier = maintenant;
        });
        FTimer.start();
    }
    double RetardMaxMs = 0;

private:
    QElapsedTimer FHorloge;
    qint64 FDernier = 0;
    QTimer FTimer;
};

// A test server started on loopback, a logger writing into a folder of its
// own, and (CreeEcran) a conversations screen of a device on a cache in that
// folder, talking to the server. The screen goes (on the UI thread) before
// the server stops.
struct TBancEcran {
    QTemporaryDir Dossier;
    std::unique_ptr<dravo::testserver::TestServer> Serveur;
    std::unique_ptr<TFrameConversations> Ecran;
    std::shared_ptr<TZandrelLogger> Logger;

    TBancEcran()
    {
        Serveur = std::make_unique<dravo::testserver::TestServer>();
        Serveur->Start("127.0.0.1", 0);
        TZandrelLoggerSettings S;
        S.Folder = Dossier.path();
        S.ExecutableFileName = Dossier.filePath(QStringLiteral("bench"));
        Logger = std::make_shared<TZandrelLogger>(S);
    }
    ~TBancEcran()
    {
        OnUiThread([&] { Ecran.reset(); });
        Serveur->Stop();
    }
    TBancEcran(const TBancEcran&) = delete;
    TBancEcran& operator=(const TBancEcran&) = delete;

    // Makes the screen of device AIdAppareil (SDIS 30), on the UI thread.
    void CreeEcran(int AIdAppareil)
    {
        const QString Uri = Serveur->BaseUrl() + QStringLiteral("/dravobase");
        OnUiThread([&] {
            Ecran = std::make_unique<TFrameConversations>(nullptr, Dossier.path());
            Ecran->SetLogger(Logger);
            const std::shared_ptr<TZandrelLogger> L = Logger;
            Ecran->SetFabriqueConnexion([Uri, L] {
                auto C = std::make_shared<TDravoConnexion>(TInstanceOwnership::Entities, QStringList(), L.get());
                C->ClientDravoBase().SetUri(Uri);
                return C;
            });
            Ecran->SetMonIdAppareil(AIdAppareil);
            Ecran->SetMonIdSdis(30);
            Ecran->SetNomAppareil(QStringLiteral("VSAV 1"));
        });
    }

    // The row of conversation AId in the list (UI thread); null when none.
    TLbiConversation* Rangee(int AId) const
    {
        for (int i = 0; i < Ecran->lbConversations->Count(); ++i) {
            auto* r = static_cast<TLbiConversation*>(Ecran->lbConversations->ListItems(i));
            if (r->FrameConversationLbi()->idConversation() == AId)
                return r;
        }
        return nullptr;
    }
};
