// The main window with its real screens against the test server: the
// conversations screen's compose area and a form's editors above the
// on-screen keyboard, what screen readers read of the controls, and the
// recipients' rows and compose area as drawn.
#include "FrameMainFixture.h"
#include "TDelegueLigneDetail.h"
#include "TFormMain.h"
#include "TFrameCarteDravo.h"
#include "TMapButton.h"
#include "TFrameChampsBase.h"
#include "TFrameConversations.h"
#include "TFrameMain.h"
#include "TFrameMasqueDeSaisie.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& AText, std::ostream* AOs)
{
    *AOs << '"' << AText.toStdString() << '"';
}

namespace {
class FenetreProgramme : public FrameMainFixture {
protected:
    void SetUp() override
    {
        FrameMainFixture::SetUp();
        Form = std::make_unique<TFormMain>(QStringList{}, Dir.path());
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    void TearDown() override
    {
        Form.reset();
        AttendPoolLibre(10000);
        FrameMainFixture::TearDown();
    }

    TFrameMain* Main() const { return Form->FrameMain; }
    TFrameConversations* Ecran() const { return Main()->FrameConversation; }

    // Login, device 104 and its conversations screen, reference tables
    // updated (the input forms among them).
    void OuvreEcran()
    {
        QTest::mouseClick(Main()->btOk, Qt::LeftButton);
        ASSERT_TRUE(WaitUntil([&] { return Main()->ListesEnCours() == 0; }, 10000));
        Main()->cbSdis->setCurrentIndex(Main()->cbSdis->findText(QStringLiteral("SDIS du Gard")));
        ASSERT_TRUE(WaitUntil([&] { return Main()->ListesEnCours() == 0; }, 10000));
        Main()->ComboBox1->setCurrentIndex(Main()->ComboBox1->findText(QStringLiteral("104 PC Colonne Céven")));
        QTest::mouseClick(Main()->btChargerInfos, Qt::LeftButton);
        ASSERT_NE(Ecran(), nullptr);
        ASSERT_TRUE(WaitUntil([&] { return Ecran()->TabControlMain->currentWidget() == Ecran()->TabMaj; }, 20000));
        QTest::mouseClick(Ecran()->findChild<QPushButton*>(QStringLiteral("btMaj")), Qt::LeftButton);
        ASSERT_TRUE(WaitUntil(
            [&] { return Ecran()->TabControlMain->currentWidget() == Ecran()->TabListeConversations; }, 30000));
        // The first poll done, the status strip keeps its height (20).
        ASSERT_TRUE(WaitUntil([&] { return Ecran()->LayoutData->height() == 20; }, 30000));
        QApplication::processEvents();
    }

    // A keyboard over the whole width whose top edge is at ATop in the window.
    void MontreClavier(int ATop)
    {
        const QPoint tl = Form->mapToGlobal(QPoint(0, ATop));
        Form->FormVirtualKeyboardShown(Form.get(), true, QRect(tl, QSize(Form->width(), Form->height() - ATop)));
        QApplication::processEvents();
    }
    void CacheClavier()
    {
        Form->FormVirtualKeyboardHidden(Form.get(), false, QRect());
        QApplication::processEvents();
    }
    // AWidget's place in the window.
    QRect DansFenetre(const QWidget* AWidget) const
    {
        return {AWidget->mapTo(Form.get(), QPoint(0, 0)), AWidget->size()};
    }

    std::unique_ptr<TFormMain> Form;
};

TEST_F(FenetreProgramme, TheFocusedControlRisesWholeAboveTheKeyboardWhereItsLayoutPlacedIt)
{
    OuvreEcran();
    const int HautClavier = 400;   // the keyboard covers the lower 292 pixels

    // AControle, covered by the keyboard once it has the focus, is lifted
    // whole above it as its layout placed it, and put back when it goes.
    const auto Cas = [&](const char* ACas, QWidget* AControle) {
        SCOPED_TRACE(ACas);
        AControle->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(AControle->hasFocus());
        const QRect Avant = DansFenetre(AControle);
        ASSERT_GT(Avant.bottom(), HautClavier);   // covered by the keyboard
        MontreClavier(HautClavier);
        const QRect Pendant = DansFenetre(AControle);
        EXPECT_LE(Pendant.bottom() + 1, HautClavier);   // fully above it...
        EXPECT_GE(Pendant.top(), 0);
        EXPECT_EQ(Pendant.size(), Avant.size());        // ...same size...
        EXPECT_EQ(Pendant.translated(0, Avant.top() - Pendant.top()), Avant);   // ...only lifted
        // The window's layouts keep their height: the content is lifted, not
        // stretched.
        EXPECT_EQ(Main()->height(), Form->VertScrollBox1->viewport()->height());
        CacheClavier();
        EXPECT_EQ(DansFenetre(AControle), Avant);
    };
    // The memo at the bottom of the messages page.
    Ecran()->TabControlMain->setCurrentWidget(Ecran()->TabMessages);
    QWidget* Memo = Ecran()->MemoChat2;
    Cas("memo of the compose area", Memo);
    // The send button beside it is lifted with it.
    Memo->setFocus();
    MontreClavier(HautClavier);
    EXPECT_LE(DansFenetre(Ecran()->btEnvoiMessage).bottom() + 1, HautClavier);
    CacheClavier();

    // A form whose last fields lie under the keyboard.
    Ecran()->Saisie(1);   // "Point de situation": seven fields
    ASSERT_NE(Ecran()->FrameMasqueDeSaisie, nullptr);
    QApplication::processEvents();
    const auto& Editeurs = Ecran()->FrameMasqueDeSaisie->ListFrames();
    ASSERT_EQ(Editeurs.size(), 7);
    Cas("decimal editor, last row of the form", Editeurs.back()->findChild<QLineEdit*>(QStringLiteral("Edit1")));
    Cas("integer editor, sixth row", Editeurs.at(5)->findChild<QLineEdit*>(QStringLiteral("Edit1")));
}

TEST_F(FenetreProgramme, ScreenReadersReadWhatEachPictureButtonDoesAndTheMemosName)
{
    OuvreEcran();
    Ecran()->TabControlMain->setCurrentWidget(Ecran()->TabMessages);
    Ecran()->Saisie(2);   // a form, with its own bars and picker
    QApplication::processEvents();
    const auto Nom = [](QWidget* AWidget) {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(AWidget);
        return i ? i->text(QAccessible::Name) : QString();
    };

    // Named by what they do.
    TFrameCarteDravo* Carte = Main()->FrameCarteDravo;
    const struct {
        QWidget* Controle;
        const char* Nom;
    } Cas[] = {
        {Carte->btZoomIn, "Zoom avant"},
        {Carte->btZoomOut, "Zoom arrière"},
        {Carte->btRecherche, "Rechercher une commune"},
        {Carte->btLieuxDits, "Rechercher un lieu-dit"},
        {Ecran()->MemoChat2, "Taper un message"},
        {Ecran()->btEnvoiMessage, "Envoyer"},
    };
    for (const auto& c : Cas)
        EXPECT_EQ(Nom(c.Controle), QString::fromUtf8(c.Nom)) << c.Controle->objectName().toStdString();

    // And no button of the window shows a picture without a name (but the
    // calendars' table corners, which their hidden headers never show).
    QStringList SansNom;
    for (QAbstractButton* b : Form->findChildren<QAbstractButton*>())
        if (b->text().trimmed().isEmpty() && Nom(b).trimmed().isEmpty()
            && qstrcmp(b->metaObject()->className(), "QTableCornerButton") != 0)
            SansNom << b->objectName() + QStringLiteral(" in ") + b->parentWidget()->objectName();
    EXPECT_EQ(SansNom, QStringList());
}

TEST_F(FenetreProgramme, DeviceRowsShowTheirIdAndTheComposeAreaItsSendColumn)
{
    OuvreEcran();
    const QString Grabs = qEnvironmentVariable("FENETRE_GRAB_DIR");

    // New conversation: each recipient row draws its device's id in a light
    // brown (readable on the dark rows) at its right, in a 40 × 20 box.
    QTest::mouseClick(Ecran()->btNouvelleConversation, Qt::LeftButton);
    ASSERT_EQ(Ecran()->TabControlMain->currentWidget(), Ecran()->TabDestinataires);
    QApplication::processEvents();
    QListWidget* Liste = Ecran()->lvAppareils;
    ASSERT_GT(Liste->count(), 0);
    const QImage Image = Liste->viewport()->grab().toImage();
    for (int i = 0; i < Liste->count(); ++i) {
        QListWidgetItem* Ligne = Liste->item(i);
        SCOPED_TRACE(Ligne->text().toStdString());
        const QRect Detail = TDelegueLigneDetail::RectDetail(Liste->visualItemRect(Ligne));
        if (!Image.rect().contains(Detail))
            break;   // below the visible rows
        int Brun = 0;
        for (int y = Detail.top(); y <= Detail.bottom(); ++y)
            for (int x = Detail.left(); x <= Detail.right(); ++x) {
                const QColor c = Image.pixelColor(x, y);
                Brun += c.red() > 180 && c.red() - c.blue() > 90 && c.green() > c.blue();
            }
        EXPECT_GT(Brun, 5);
    }
    // The start button shows its text beside its picture.
    QToolButton* Demarrer = Ecran()->btDemarrerConversation;
    EXPECT_EQ(Demarrer->text(), "Demarrer conversation");
    EXPECT_EQ(Demarrer->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(Demarrer->height(), 50);
    EXPECT_GE(Demarrer->width(), Demarrer->fontMetrics().horizontalAdvance(Demarrer->text()) + 16);
    if (!Grabs.isEmpty())
        Ecran()->TabDestinataires->grab().save(Grabs + QStringLiteral("/destinataires.png"));

    // The send button is the compose area's column, 50 wide, under the top
    // line over its whole height, with the answer and position blocks shown
    // or not.
    Ecran()->TabControlMain->setCurrentWidget(Ecran()->TabMessages);
    for (const bool Blocs : {false, true}) {
        SCOPED_TRACE(Blocs ? "answer and position blocks shown" : "memo alone");
        Ecran()->ModifieSaisie(Blocs, Blocs);
        QApplication::processEvents();
        const QRect Zone = DansFenetre(Ecran()->LayoutSaisie);
        const QRect Bouton = DansFenetre(Ecran()->btEnvoiMessage);
        EXPECT_EQ(Bouton.width(), 50);
        EXPECT_EQ(Bouton.right(), Zone.right());
        EXPECT_EQ(Bouton.top(), DansFenetre(Ecran()->LineTopSaisie).bottom() + 1);
        EXPECT_EQ(Bouton.bottom(), Zone.bottom());
        EXPECT_EQ(Bouton.height(), Zone.height() - 3);
        EXPECT_EQ(DansFenetre(Ecran()->MemoChat2).right() + 1, Bouton.left());
        if (!Grabs.isEmpty() && Blocs)
            Ecran()->LayoutSaisie->grab().save(Grabs + QStringLiteral("/saisie.png"));
    }
}

TEST_F(FenetreProgramme, AtItsSmallestTheWindowKeepsEveryControlOfEveryPageInside)
{
    // The controls of a page that lie outside the window (those inside a
    // list or a scrolled area are reached by scrolling it).
    const auto Coupes = [&](QWidget* APage) {
        QStringList Hors;
        for (QWidget* w : APage->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->width() == 0
                || !(qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)
                     || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QComboBox*>(w)))
                continue;
            bool Defile = false;
            for (QWidget* p = w->parentWidget(); p && p != Form.get(); p = p->parentWidget())
                Defile |= qobject_cast<QAbstractScrollArea*>(p) && p != Form->VertScrollBox1;
            if (!Defile && !Form->rect().contains(DansFenetre(w)))
                Hors << w->objectName();
        }
        return Hors;
    };
    const auto Verifie = [&](QStackedWidget* APages) {
        for (int i = 0; i < APages->count(); ++i) {
            QWidget* Page = APages->widget(i);
            SCOPED_TRACE(Page->objectName().toStdString());
            APages->setCurrentWidget(Page);
            // As small as the operator can make it (once the page's own
            // minimum has reached the window).
            for (int Fois = 0; Fois < 2; ++Fois) {
                Form->resize(1, 1);
                QApplication::processEvents();
            }
            EXPECT_EQ(Form->size(), Form->minimumSize());
            EXPECT_EQ(Coupes(Page), QStringList());
        }
    };
    Verifie(Main()->TabControlMain);
    OuvreEcran();
    Main()->TabControlMain->setCurrentWidget(Main()->TabConversations);
    // The compose area with its answer and position blocks shown.
    Ecran()->ModifieSaisie(true, true);
    Verifie(Ecran()->TabControlMain);
    // Small enough for a small screen: the minimum is what the pages need,
    // not what the window was.
    EXPECT_LE(Form->minimumWidth(), 480);
    EXPECT_LE(Form->minimumHeight(), 600);
}

} // namespace

