/*
 * Waits for tests that poll a condition, run events for up to 10 ms, then sleep 1 ms between
 * checks, until the condition holds or a deadline passes. AttendRepos needs its condition to hold
 * without a break for a quiet period. AttendCompteStable builds on it by taking an unchanged count
 * as rest. AttendPoolLibre polls the shared pool's workers through WaitUntil. TLatenceUi records
 * the gaps between timer ticks, and TapeAuCentre clicks only once its target is under its own
 * centre.
 */
#include "TestSupport.h"
#include "TRunThreadPool.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <algorithm>

bool WaitUntil(const std::function<bool()>& Condition, int TimeoutMs)
{
    QDeadlineTimer deadline(TimeoutMs);
    // The condition is checked before the deadline, so one that already holds returns true even
    // with TimeoutMs 0.
    while (!Condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

bool AttendRepos(const std::function<bool()>& AAuRepos, int AVeilleMs, int ATimeoutMs)
{
    QDeadlineTimer Fin(ATimeoutMs);
    QElapsedTimer Calme;
    Calme.start();
    for (;;) {
        // Any failing check restarts the quiet clock: with AVeilleMs 600, a failure at 500 ms puts
        // success at 1100 ms at the earliest.
        if (!AAuRepos())
            Calme.restart();
        else if (Calme.elapsed() >= AVeilleMs)
            return true;
        if (Fin.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

bool AttendCompteStable(const std::function<qint64()>& ACompte, int AVeilleMs, int ATimeoutMs)
{
    // The count is read once before the first check, so that check compares against it rather than
    // passing at once.
    qint64 Dernier = ACompte();
    return AttendRepos(
        [&] {
            const qint64 Compte = ACompte();
            const bool Stable = Compte == Dernier;
            Dernier = Compte;
            return Stable;
        },
        AVeilleMs, ATimeoutMs);
}

bool AttendPoolLibre(int TimeoutMs)
{
    return WaitUntil(
        [] {
            TRunThreadPool* Pool = ThreadPool();
            for (int i = 0; i < Pool->Count(); ++i)
                if (Pool->Worker(i)->GetRunning())
                    return false;
            return true;
        },
        TimeoutMs);
}

TLatenceUi::TLatenceUi(int AIntervalleMs)
{
    FTic.setInterval(AIntervalleMs);
    QObject::connect(&FTic, &QTimer::timeout, [this] {
        const qint64 Maintenant = FHorloge.elapsed();
        // The first gap is measured from Demarre, since FDernier is reset there.
        FEcarts.push_back(Maintenant - FDernier);
        FDernier = Maintenant;
    });
}

void TLatenceUi::Demarre()
{
    FHorloge.start();
    FDernier = 0;
    FTic.start();
}

void TLatenceUi::Arrete()
{
    FTic.stop();
}

qint64 TLatenceUi::Pire() const
{
    return FEcarts.empty() ? 0 : *std::max_element(FEcarts.begin(), FEcarts.end());
}

qint64 TLatenceUi::Centile(int APourcent) const
{
    if (FEcarts.empty())
        return 0;
    std::vector<qint64> Tries = FEcarts;
    std::sort(Tries.begin(), Tries.end());
    // The index is size × percent / 100, capped at the last: with 10 gaps, 50 % picks index 5 and
    // 100 % picks index 9.
    return Tries[std::min(Tries.size() - 1, Tries.size() * size_t(APourcent) / 100)];
}

bool TapeAuCentre(const std::function<QWidget*()>& ACible, int ATimeoutMs)
{
    QPointer<QWidget> Fenetre;
    QPoint Point;
    const bool Dessous = WaitUntil(
        [&] {
            QWidget* Cible = ACible();
            if (!Cible || !Cible->isVisible())
                return false;
            QWidget* F = Cible->window();
            // The widget that takes the tap: the target, or the nearest of
            // its parents when it lets mouse events through.
            QWidget* Preneur = Cible;
            // Walks up past mouse-transparent widgets, stopping at the window, to find the widget
            // that would receive the click.
            while (Preneur != F && Preneur->testAttribute(Qt::WA_TransparentForMouseEvents))
                Preneur = Preneur->parentWidget();
            Point = Cible->mapTo(F, Cible->rect().center());
            QWidget* Touche = F->childAt(Point);
            // Fails while another widget, such as an overlapping row, is at that point.
            if (!Touche || (Touche != Preneur && !Preneur->isAncestorOf(Touche)))
                return false;
            Fenetre = F;
            return true;
        },
        ATimeoutMs);
    // No event runs between the last check and the tap.
    if (Dessous && Fenetre)
        QTest::mouseClick(Fenetre->windowHandle(), Qt::LeftButton, {}, Point);
    return Dessous && Fenetre;
}

bool TapeAuCentre(QWidget* ACible, int ATimeoutMs)
{
    // A QPointer, so a widget destroyed during the wait reads as null and nothing is tapped.
    const QPointer<QWidget> Cible(ACible);
    return TapeAuCentre([Cible]() -> QWidget* { return Cible.data(); }, ATimeoutMs);
}
