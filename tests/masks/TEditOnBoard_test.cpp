// The edit's keyboard button: shown while the edit has the focus (when the
// on-screen keyboard is allowed), and toggling the keyboard when clicked.
#include "TEditOnBoard.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A keyboard that records what the button asks of it.
class TClavierFactice : public IClavierVirtuel {
public:
    bool Visible() const override { return FVisible; }
    void Montre(QWidget* AEdit) override
    {
        FVisible = true;
        Pour = AEdit;
        ++Montres;
    }
    void Cache() override
    {
        FVisible = false;
        ++Caches;
    }
    bool FVisible = false;
    QWidget* Pour = nullptr;
    int Montres = 0;
    int Caches = 0;
};

class EditOnBoard : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* l = new QVBoxLayout(&Fenetre);
        Edit = new TEditOnBoard(&Fenetre);
        Autre = new QLineEdit(&Fenetre);
        l->addWidget(Edit);
        l->addWidget(Autre);
        Fenetre.resize(300, 100);
        Fenetre.show();
        Fenetre.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Fenetre));
        Autre->setFocus();
    }
    void TearDown() override
    {
        SetServiceClavierVirtuel(nullptr);
        ClavierVirtuelAutorise = true;
        OnGetOnboardIcon = nullptr;
    }

    void Focus(QWidget* W)
    {
        W->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }

    QWidget Fenetre;
    TEditOnBoard* Edit = nullptr;
    QLineEdit* Autre = nullptr;
};

TEST_F(EditOnBoard, ButtonFollowsTheFocusWhenTheKeyboardIsAllowed)
{
    QToolButton* b = Edit->kbbutton();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->objectName(), "kbbutton");
    EXPECT_EQ(b->parentWidget(), Edit);
    EXPECT_FALSE(b->isVisible());

    struct Cas {
        const char* Cas;
        bool Autorise;
        bool Visible;
    };
    for (const Cas& c : {Cas{"keyboard allowed", true, true}, Cas{"keyboard not allowed", false, false}}) {
        SCOPED_TRACE(c.Cas);
        ClavierVirtuelAutorise = c.Autorise;
        Focus(Edit);
        ASSERT_TRUE(Edit->hasFocus());
        EXPECT_EQ(b->isVisible(), c.Visible);
        if (c.Visible) {
            EXPECT_EQ(b->width(), 20);
            EXPECT_EQ(b->geometry().right(), Edit->width() - 1);
            EXPECT_EQ(Edit->textMargins().right(), 20);
        }
        Focus(Autre);
        EXPECT_FALSE(b->isVisible());
        EXPECT_EQ(Edit->textMargins().right(), 0);
    }
}

TEST_F(EditOnBoard, ButtonShowsThenHidesTheKeyboardAndKeepsTheFocus)
{
    TClavierFactice clavier;
    SetServiceClavierVirtuel(&clavier);
    Focus(Edit);
    QTest::mouseClick(Edit->kbbutton(), Qt::LeftButton);
    EXPECT_EQ(clavier.Montres, 1);
    EXPECT_EQ(clavier.Pour, Edit);
    EXPECT_TRUE(Edit->hasFocus());
    QTest::mouseClick(Edit->kbbutton(), Qt::LeftButton);
    EXPECT_EQ(clavier.Caches, 1);
    EXPECT_EQ(clavier.Montres, 1);
    EXPECT_TRUE(Edit->hasFocus());
}

TEST_F(EditOnBoard, WithoutAKeyboardTheButtonOnlyRefocusesTheEdit)
{
    // The application's input method, which has no keyboard offscreen.
    ASSERT_NE(ServiceClavierVirtuel(), nullptr);
    Focus(Edit);
    QTest::mouseClick(Edit->kbbutton(), Qt::LeftButton);
    QTest::mouseClick(Edit->kbbutton(), Qt::LeftButton);
    EXPECT_TRUE(Edit->hasFocus());
}

TEST_F(EditOnBoard, IconProviderIsAskedAndItsFailureIgnored)
{
    QToolButton* vu = nullptr;
    OnGetOnboardIcon = [&](QToolButton* b) { vu = b; };
    TEditOnBoard e1;
    EXPECT_EQ(vu, e1.kbbutton());
    OnGetOnboardIcon = [](QToolButton*) { throw std::runtime_error("no picture"); };
    EXPECT_NO_THROW(TEditOnBoard e2);
}

} // namespace
