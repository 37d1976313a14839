// The manager's registry and its provider used from two threads at once:
// queries declared and destroyed on one thread while another refreshes the
// provider and re-preprocesses the live queries (Connect). Run it under
// ThreadSanitizer as well: every access to the registry is under the
// manager's lock.
#include "RqTestSupport.h"
#include "TListeDeRequetes.h"

#include <atomic>
#include <thread>

using RqManagerThreadsTest = RqFixture;

TEST_F(RqManagerThreadsTest, ConnectWhileQueriesAreDeclaredAndDestroyed)
{
    Connecte();
    constexpr int KIds = 8;
    for (int i = 0; i < KIds; ++i)
        Ajoute(QStringLiteral("r%1").arg(i), QStringLiteral("select %1 as x").arg(i));
    auto survivor = Requete(QStringLiteral("r0"));

    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::atomic<int> wrongTexts{0};
    std::thread declarations([&] {
        started = true;
        for (int n = 0; n < 3000; ++n) {
            const int i = n % KIds;
            auto q = Manager->CreateRequete(QStringLiteral("r%1").arg(i));
            if (q->RequeteDeBase() != QStringLiteral("select %1 as x").arg(i))
                ++wrongTexts;
            // Destroying q leaves the registry.
        }
        done = true;
    });
    while (!started) {
        std::this_thread::yield();
    }
    int connects = 0;
    do {
        EXPECT_TRUE(Manager->Connect());
        ++connects;
    } while (!done);
    declarations.join();

    EXPECT_EQ(wrongTexts, 0);
    EXPECT_GT(connects, 0);
    // Only the survivor is left, under its own id.
    ASSERT_EQ(Manager->ListeRequeteAuto().size(), 1u);
    ASSERT_NE(Manager->Requetes(QStringLiteral("r0")), nullptr);
    EXPECT_EQ(Manager->Requetes(QStringLiteral("r0"))->Count(), 1);

    // A refresh still reaches it.
    Provider->Requetes()[0].Sql = QStringLiteral("select 10 as x");
    EXPECT_TRUE(Manager->Connect());
    EXPECT_EQ(survivor->RequeteDeBase(), QStringLiteral("select 10 as x"));
}
