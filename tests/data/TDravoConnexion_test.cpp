// The server connection: base address switches, the shared and private
// connections, the request log and the traffic counters.
#include "ServerLinkFixture.h"

#include <QThread>

#include <limits>
#include <thread>

namespace {

struct SwitchCase {
    QStringList Arguments;
    QString Address;
    bool Warning;
};

TEST(DravoConnexionSwitchesTest, TheBaseAddressFollowsLocalAndIp)
{
    const QString Builtin = QStringLiteral("http://localhost:9000/dravobase");
    const QString Local = QStringLiteral("http://") + TDravoConnexion::ServeurLocal() + QStringLiteral(":9000/dravobase");
    const QString Ip = QStringLiteral("http://10.1.2.3:9000/dravobase");
    const std::vector<SwitchCase> Cases = {
        {{}, Builtin, false},
        {{"-log", "3"}, Builtin, false},
        {{"-local"}, Local, false},
        {{"/LOCAL"}, Local, false},
        {{"local"}, Builtin, false},
        {{"-ip", "10.1.2.3"}, Ip, false},
        {{"/IP:10.1.2.3"}, Ip, false},
        {{"-ip10.1.2.3"}, Ip, false},
        {{"-local", "-ip", "10.1.2.3"}, Ip, false},
        {{"-ip", "10.1.2.3", "/local"}, Ip, false},
        // A switch "ip" without its value is ignored.
        {{"-ip", "-local"}, Local, true},
        {{"-ip", "/x"}, Builtin, true},
        {{"-ip"}, Builtin, true},
    };
    for (const SwitchCase& c : Cases) {
        SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString());
        QString Warning;
        EXPECT_EQ(TDravoConnexion::AdresseDeBase(c.Arguments, &Warning).toStdString(), c.Address.toStdString());
        EXPECT_EQ(!Warning.isEmpty(), c.Warning);
    }
}

TEST(DravoConnexionSharedTest, TheSharedConnectionIsMadeOnceWithEntities)
{
    const auto Shared = GetConnexion(TInstanceOwnership::None, false);
    ASSERT_NE(Shared, nullptr);
    EXPECT_EQ(Shared->ClientDravoBase().ReturnedInstancesOwnership(), TInstanceOwnership::Entities);
    EXPECT_EQ(Shared->ClientDravoBase().Uri(), QStringLiteral("http://localhost:9000/dravobase"));
    EXPECT_EQ(GetConnexion(TInstanceOwnership::Entities, false), Shared);

    const auto Private = GetConnexion(TInstanceOwnership::None, true);
    EXPECT_NE(Private, Shared);
    EXPECT_EQ(Private->ClientDravoBase().ReturnedInstancesOwnership(), TInstanceOwnership::None);

    LibereConnexionPartagee();
    const auto Again = GetConnexion(TInstanceOwnership::Entities, false);
    EXPECT_NE(Again, Shared);
    LibereConnexionPartagee();
}

TEST(DravoConnexionCountersTest, CountersAreExactBetweenThreadsAndStopAtTheMaximum)
{
    RemetTotauxAZero();
    std::vector<std::thread> Threads;
    for (int t = 0; t < 8; ++t)
        Threads.emplace_back([] {
            for (int i = 0; i < 10000; ++i) {
                AjouteTotalRecu(1);
                AjouteTotalEnvoye(2);
            }
        });
    for (auto& t : Threads)
        t.join();
    EXPECT_EQ(TotalRecu(), 80000);
    EXPECT_EQ(TotalEnvoye(), 160000);
    AjouteTotalRecu(std::numeric_limits<qint32>::max());
    AjouteTotalRecu(5);
    EXPECT_EQ(TotalRecu(), std::numeric_limits<qint32>::max());
    RemetTotauxAZero();
    EXPECT_EQ(TotalRecu(), 0);
    EXPECT_EQ(TotalEnvoye(), 0);
}

class DravoConnexionTest : public ServerLinkFixture {
protected:
    qint64 LoggedAnswerBytes() const
    {
        qint64 Sum = 0;
        for (const auto& e : Server->Log())
            Sum += e.BodyLength;
        return Sum;
    }
};

TEST_F(DravoConnexionTest, EachRequestIsLoggedTwiceAndCounted)
{
    RemetTotauxAZero();
    Connexion->DravoBaseService().stats_conversations(QDateTime(), 104);
    const auto Log = Server->Log();
    ASSERT_EQ(Log.size(), 1u);
    const QString Line = QStringLiteral("GET ") + BaseUri() + Log[0].Target.mid(QStringLiteral("/dravobase").size());
    const QString Value = QStringLiteral("application/json; charset=utf-8 %1").arg(Log[0].BodyLength);
    const QStringList Lines = LiveLines().filter(Line);
    ASSERT_EQ(Lines.size(), 2) << LiveLines().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Lines[0].contains(QStringLiteral("application/json")));
    EXPECT_TRUE(Lines[1].contains(Value)) << Lines[1].toStdString();
    EXPECT_EQ(TotalRecu(), Log[0].BodyLength);
    EXPECT_EQ(TotalEnvoye(), 0) << "a GET has no body";

    // A request with a body counts it, and a rejected answer is still received.
    RemetTotauxAZero();
    Server->ClearLog();
    EXPECT_THROW(Connexion->DravoToolService().EffacePosition(5), Exception);
    EXPECT_EQ(TotalEnvoye(), QByteArray(R"({"idPositions":5})").size());
    EXPECT_EQ(TotalRecu(), LoggedAnswerBytes());
}

TEST_F(DravoConnexionTest, PrivateConnectionsOnSeveralThreadsAddUpExactly)
{
    RemetTotauxAZero();
    std::vector<std::thread> Threads;
    std::atomic<int> Failures{0};
    for (int t = 0; t < 6; ++t)
        Threads.emplace_back([this, &Failures] {
            try {
                auto Own = NewConnexion();
                for (int i = 0; i < 5; ++i)
                    if (Own->DravoBaseService().stats_conversations(QDateTime(), 104).Count() != 2)
                        ++Failures;
            } catch (const std::exception&) {
                ++Failures;
            }
        });
    for (auto& t : Threads)
        t.join();
    EXPECT_EQ(Failures, 0);
    EXPECT_EQ(Server->Log().size(), 30u);
    EXPECT_EQ(TotalRecu(), LoggedAnswerBytes());
}

TEST_F(DravoConnexionTest, AConnectionMadeOnOneThreadServesAnother)
{
    EXPECT_EQ(Connexion->DravoBaseService().pelicandromes().Count(), 4);
    int Count = 0;
    std::thread Worker([&] { Count = Connexion->DravoBaseService().pelicandromes().Count(); });
    Worker.join();
    EXPECT_EQ(Count, 4);
    EXPECT_EQ(Connexion->DravoBaseService().pelicandromes().Count(), 4);
}

} // namespace
