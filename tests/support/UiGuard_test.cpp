#include "Exception.h"
#include "UiGuard.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

TEST(GuardUi, AFailingHandlerIsShownWithoutBlockingAndTheScreenStaysUsable)
{
    QWidget Screen;
    auto* Button = new QPushButton("Ok", &Screen);
    int Clicks = 0;
    QObject::connect(Button, &QPushButton::clicked, [&] {
        ++Clicks;
        GuardUi("btOkClick", [] { throw EConvertError("XData server request error."); }, Button);
    });
    Screen.show();
    Button->click();   // returns: the box does not run a loop of its own
    QMessageBox* Box = LastGuardUiMessageBox();
    ASSERT_NE(Box, nullptr);
    EXPECT_EQ(Box->text(), "XData server request error.");
    EXPECT_FALSE(Box->isModal());
    EXPECT_EQ(Box->parentWidget(), &Screen);
    Button->click();   // the screen answers again
    EXPECT_EQ(Clicks, 2);
}

TEST(GuardUi, ForeignFailuresAreCaughtToo)
{
    EXPECT_FALSE(GuardUi("x", [] { throw std::runtime_error("boom"); }));
    EXPECT_EQ(LastGuardUiMessageBox()->text(), "boom");
    EXPECT_FALSE(GuardUi("x", [] { throw 42; }));
    EXPECT_TRUE(GuardUi("x", [] {}));
}
