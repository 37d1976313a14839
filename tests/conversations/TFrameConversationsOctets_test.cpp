// The byte counters of the status strip before any server call of the
// process (a test executable of its own: the counters are process-wide).
#include "EcranConversationsFixture.h"

#include <QLabel>
#include <QTimer>

namespace {

using FrameConversationsOctetsTest = EcranConversationsFixture;

TEST_F(FrameConversationsOctetsTest, BeforeAnyCallTheStripShowsZeroBytes)
{
    Ecran = NouvelEcran();
    ASSERT_TRUE(Ecran->Timer1->isActive());
    EXPECT_EQ(Ecran->Timer1->interval(), 1000);
    ASSERT_TRUE(WaitUntil([&] { return !Ecran->TextData->text().isEmpty(); }, 3000));
    EXPECT_EQ(Ecran->TextData->text(), QStringLiteral("RX: 0 TX:0"));
}

}  // namespace
