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
    // A sentence for the operator; the technical text goes to the log only.
    EXPECT_EQ(Box->text(), QString::fromUtf8("L'opération a échoué ; le détail est dans le journal."));
    EXPECT_FALSE(Box->isModal());
    EXPECT_EQ(Box->parentWidget(), &Screen);
    Button->click();   // the screen answers again
    EXPECT_EQ(Clicks, 2);
}

TEST(GuardUi, ForeignFailuresAreCaughtToo)
{
    EXPECT_FALSE(GuardUi("x", [] { throw std::runtime_error("boom"); }));
    EXPECT_EQ(LastGuardUiMessageBox()->text(),
              QString::fromUtf8("Une erreur inattendue est survenue ; le détail est dans le journal."));
    // A failure worded for the operator shows as it is.
    EXPECT_FALSE(GuardUi("x", [] { throw EOperateur(QString::fromUtf8("Aucune conversation n'est ouverte.")); }));
    EXPECT_EQ(LastGuardUiMessageBox()->text(), QString::fromUtf8("Aucune conversation n'est ouverte."));
    EXPECT_FALSE(GuardUi("x", [] { throw 42; }));
    EXPECT_TRUE(GuardUi("x", [] {}));
}
