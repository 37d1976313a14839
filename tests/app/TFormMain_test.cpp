#include "TFormMain.h"
#include "TModStyleDravo.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The window with two edits of its own placed at known heights over the
// content, to stand for the focused controls.
class FormMainKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        CreateModStyleDravo();
        Form = std::make_unique<TFormMain>(QStringList{}, Dir.path());
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Haut = new QLineEdit(Form->MainLayout1);
        Haut->setGeometry(10, 100, 200, 30);   // bottom edge at 130
        Bas = new QLineEdit(Form->MainLayout1);
        Bas->setGeometry(10, 600, 200, 30);    // bottom edge at 630
        Bas2 = new QLineEdit(Form->MainLayout1);
        Bas2->setGeometry(10, 560, 200, 30);   // bottom edge at 590
        for (QWidget* w : {Haut, Bas, Bas2})
            w->show();
    }

    // A keyboard whose top edge is at ATop in the window, as wide as it.
    void ShowKeyboard(int ATop)
    {
        const QPoint tl = Form->mapToGlobal(QPoint(0, ATop));
        Form->FormVirtualKeyboardShown(Form.get(), true, QRect(tl, QSize(Form->width(), Form->height() - ATop)));
    }

    void Focus(QWidget* AWidget)
    {
        if (AWidget) {
            AWidget->setFocus();
        } else if (QApplication::focusWidget()) {
            QApplication::focusWidget()->clearFocus();
        }
        QApplication::processEvents();
    }

    QTemporaryDir Dir;
    std::unique_ptr<TFormMain> Form;
    QLineEdit* Haut = nullptr;
    QLineEdit* Bas = nullptr;
    QLineEdit* Bas2 = nullptr;
};

} // namespace

TEST_F(FormMainKeyboardTest, TheWindowAsTheOperatorSeesIt)
{
    EXPECT_EQ(Form->windowTitle(), "Conversations DRAVO");
    EXPECT_EQ(Form->size(), QSize(1070, 692));
    EXPECT_EQ(Form->VertScrollBox1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_NE(Form->findChild<QWidget*>("FrameMain"), nullptr);
}

TEST_F(FormMainKeyboardTest, OnlyACoveredControlShiftsTheContentByItsOverlap)
{
    const struct {
        const char* Cas;
        QLineEdit* Champ;
        int HautClavier;
        bool Decale;
        int Y;
    } Cases[] = {
        {"bottom edge exactly on the keyboard top", Bas, 630, false, 0},
        {"control above the keyboard", Haut, 400, false, 0},
        {"covered by 30", Bas, 600, true, 30},
        {"covered by 230", Bas, 400, true, 230},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Cas);
        Form->FormVirtualKeyboardHidden(Form.get(), false, QRect());
        Focus(c.Champ);
        ShowKeyboard(c.HautClavier);
        EXPECT_EQ(Form->FNeedOffset, c.Decale);
        EXPECT_EQ(Form->ViewportY(), c.Y);
        EXPECT_EQ(Form->MainLayoutFillsScrollBox(), !c.Decale);
        EXPECT_FLOAT_EQ(Form->FKBBounds.Top, float(c.HautClavier));
    }
}

TEST_F(FormMainKeyboardTest, FocusMovesAreReevaluatedAndHidingRestores)
{
    Focus(Bas);
    ShowKeyboard(400);
    EXPECT_EQ(Form->ViewportY(), 230);
    // To another covered control: its own overlap.
    Focus(Bas2);
    EXPECT_EQ(Form->ViewportY(), 190);
    // To an uncovered one: back in place.
    Focus(Haut);
    EXPECT_FALSE(Form->FNeedOffset);
    EXPECT_EQ(Form->ViewportY(), 0);
    EXPECT_TRUE(Form->MainLayoutFillsScrollBox());
    // No focus at all: restored.
    Focus(Bas);
    Focus(nullptr);
    Form->UpdateKBBounds();
    EXPECT_EQ(Form->ViewportY(), 0);
    // Hidden: all zero whatever the state.
    Focus(Bas);
    ShowKeyboard(400);
    Form->FormVirtualKeyboardHidden(Form.get(), false, QRect());
    EXPECT_TRUE(Form->FKBBounds.IsZero());
    EXPECT_FALSE(Form->FNeedOffset);
    EXPECT_EQ(Form->ViewportY(), 0);
}

TEST_F(FormMainKeyboardTest, ContentBoundsGrowOnlyForAKeyboardBelowTheTop)
{
    const struct {
        bool Decale;
        float Top;
        double Attendu;
    } Cases[] = {
        {true, 400, 2 * 692 - 400},
        {true, 0, 692},      // top at 0: never enlarged
        {true, -20, 692},    // negative: never enlarged
        {false, 400, 692},   // not shifted: left as computed
        {true, 1500, 692},   // the larger of the two
    };
    for (const auto& c : Cases) {
        Form->FNeedOffset = c.Decale;
        Form->FKBBounds = {0, c.Top, 1070, 692};
        QRectF b(0, 0, 1070, 692);
        Form->CalcContentBoundsProc(Form.get(), b);
        EXPECT_DOUBLE_EQ(b.bottom(), c.Attendu) << c.Top;
    }
}
