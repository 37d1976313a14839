/*
 * Tests the program's shared style module and its picture list, then the look it gives the
 * application. CreateModStyleDravo is called first in every test, so each test works on the same
 * module, which is parented to the application object. The list tests check the order, names,
 * lookups, uniqueness and pictures of ImageList2's 49 entries, and they check how bad indexes and
 * bad entries are refused. The look tests read the application palette, or they grab real windows
 * before and after a widget takes focus. They use Contraste and PixelsDeLaMarque to measure text
 * contrast against 4.5:1 and focus marks against 3:1.
 */
#include "Contraste.h"
#include "Exception.h"
#include "TModStyleDravo.h"
#include <QApplication>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTest>
#include <QTextCharFormat>
#include <QToolButton>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// Whether a picture has any drawn (non-transparent) pixel.
bool HasInk(const QImage& Picture)
{
    // Converting to ARGB32 lets qAlpha read the alpha channel the same way whatever the source
    // format is. An image with no pixels skips both loops and counts as blank.
    const QImage Argb = Picture.convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < Argb.height(); ++Y)
        for (int X = 0; X < Argb.width(); ++X)
            if (qAlpha(Argb.pixel(X, Y)) != 0)
                return true;
    return false;
}

} // namespace

// The same pointer must come back from every call and from the global ModStyleDravo, so screens
// built at different times share one module and one picture list.
TEST(TModStyleDravo, CreatedOnceAndSharedByEveryScreen)
{
    TModStyleDravo* First = CreateModStyleDravo();
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(ModStyleDravo, First);
    // A second call must not build a second module. Otherwise the global and the first pointer
    // would differ.
    EXPECT_EQ(CreateModStyleDravo(), First);
    // Owned by the application object, so it lives as long as the program.
    EXPECT_EQ(First->parent(), QCoreApplication::instance());
    EXPECT_EQ(First->objectName(), QStringLiteral("ModStyleDravo"));
    EXPECT_EQ(First->ImageList2->objectName(), QStringLiteral("ImageList2"));
    // A second module made by hand does not replace the shared one.
    {
        // This module is built on the stack and destroyed at the closing brace. The checks on
        // either side of the block show that neither its construction nor its destruction moves
        // the global.
        TModStyleDravo Other;
        EXPECT_EQ(ModStyleDravo, First);
    }
    EXPECT_EQ(ModStyleDravo, First);
}

TEST(TModStyleDravo, ButtonEntriesHaveTheirIndexes)
{
    // Every test takes the list through CreateModStyleDravo, so it sees the same shared instance
    // as the rest of the program.
    const TImageList& List = *CreateModStyleDravo()->ImageList2;
    ASSERT_EQ(List.Count(), 49);
    const std::pair<int, const char*> Entries[] = {
        {0, "calibration_mark"},  {10, "add"},     {12, "navigate_minus"}, {20, "location_pin_google2"},
        {25, "document_find"},    {35, "check"},   {45, "gps"},            {47, "delete"},
        {48, "cloud_computing_updown"},
    };
    // Each sample is checked both ways: index to name through Name, and name to index through
    // IndexOf. An entry moved in the list fails both checks.
    for (const auto& [Index, Name] : Entries) {
        EXPECT_EQ(List.Name(Index), QString::fromLatin1(Name)) << Index;
        EXPECT_EQ(List.IndexOf(QString::fromLatin1(Name)), Index) << Name;
    }
    // Names are compared exactly.
    EXPECT_EQ(List.IndexOf(QStringLiteral("GPS")), -1);
}

// Pins the full order of ImageList2. Buttons refer to pictures by index, so inserting or removing
// an entry shifts every index after it.
TEST(TModStyleDravo, AllEntriesInIndexOrder)
{
    const char* const Names[] = {
        "calibration_mark", "plus", "minus", "FireB", "magnifying_glass", "garbage_can", "garbage_container", "sms",
        "window_gear", "plus2", "add", "zoom_in", "navigate_minus", "touch", "gear", "shape_hexagon",
        "tape_measure2", "keyboard", "location_pin", "location_pin_google", "location_pin_google2",
        "bullet_ball_glass_blue48", "location_pin_google_add", "photographic_filters", "view", "document_find",
        "fireC", "fire-c", "fire-r", "Avion", "airplane6_target", "point-cuve", "sms2", "led_red", "camera2",
        "check", "photo_landscape2", "printer2", "mail", "factory2", "factory2_add", "factory3",
        "drawing_utensils", "set_square", "location_pin_delete", "gps", "undo", "delete", "cloud_computing_updown",
    };
    const TImageList& List = *CreateModStyleDravo()->ImageList2;
    ASSERT_EQ(List.Count(), int(std::size(Names)));
    for (int I = 0; I < List.Count(); ++I) {
        EXPECT_EQ(List.Name(I), QString::fromLatin1(Names[I])) << I;
        // The static ImageList2Names list must agree with the live list entry for entry, so code
        // reading names without a module sees the same order.
        EXPECT_EQ(TModStyleDravo::ImageList2Names().at(I), QString::fromLatin1(Names[I])) << I;
    }
    // The named indexes the buttons use point at their entries.
    const std::pair<int, const char*> Used[] = {
        {ImageList2Index::Add, "add"},       {ImageList2Index::NavigateMinus, "navigate_minus"},
        {ImageList2Index::LocationPinGoogle2, "location_pin_google2"},
        {ImageList2Index::DocumentFind, "document_find"}, {ImageList2Index::Check, "check"},
        {ImageList2Index::Gps, "gps"},       {ImageList2Index::Delete, "delete"},
        {ImageList2Index::CloudComputingUpdown, "cloud_computing_updown"},
    };
    // Each ImageList2Index constant is checked against the name it must point at. For example,
    // ImageList2Index::Gps must give "gps", which sits at index 45.
    for (const auto& [Index, Name] : Used)
        EXPECT_EQ(List.Name(Index), QString::fromLatin1(Name)) << Index;
}

TEST(TModStyleDravo, EveryEntryHasItsOwnPicture)
{
    const TImageList& List = *CreateModStyleDravo()->ImageList2;
    std::vector<QImage> Pictures;
    for (int I = 0; I < List.Count(); ++I) {
        // IndexOf returns the first match. If an entry shared a name with an earlier one, IndexOf
        // would give the earlier index and this check would fail.
        EXPECT_EQ(List.IndexOf(List.Name(I)), I) << "names are unique";
        const QImage Picture = List.Bitmap(I);
        // 32x32 is the design size. The default Bitmap overload must return exactly that size.
        ASSERT_EQ(Picture.size(), QSize(32, 32)) << List.Name(I).toStdString();
        EXPECT_TRUE(HasInk(Picture)) << List.Name(I).toStdString();
        EXPECT_FALSE(List.Icon(I).isNull()) << List.Name(I).toStdString();
        // Each picture is compared with every earlier one, which makes 49·48/2 = 1176 comparisons.
        // Two painters drawing the same image are reported by both names.
        for (size_t J = 0; J < Pictures.size(); ++J)
            EXPECT_NE(Picture, Pictures[J]) << List.Name(I).toStdString() << " looks like "
                                            << List.Name(static_cast<int>(J)).toStdString();
        Pictures.push_back(Picture);
    }

    // A contact sheet of all pictures at twice their size, to look at.
    QImage Sheet(10 * 72, 5 * 72, QImage::Format_ARGB32_Premultiplied);
    // The sheet is filled with white first, because Format_ARGB32_Premultiplied starts undefined.
    Sheet.fill(Qt::white);
    QPainter Painter(&Sheet);
    for (int I = 0; I < List.Count(); ++I) {
        // Ten cells of 72 px per row, over five rows, hold 50 cells for the 49 entries. Entry 23
        // falls in column 3 and row 2, a cell at (216, 144), and its picture is painted at (220,
        // 148) at 64x64.
        const QRectF Cell((I % 10) * 72, (I / 10) * 72, 72, 72);
        List.Paint(I, Painter, QRectF(Cell.left() + 4, Cell.top() + 4, 64, 64));
    }
    // The painter is ended before saving, so every drawing is flushed into the sheet that is
    // written under /tmp.
    Painter.end();
    Sheet.save(QStringLiteral("/tmp/K-imagelist2.png"));
}

TEST(TModStyleDravo, OutOfRangeIndexesAndUnknownNamesGiveNoPicture)
{
    const TImageList& List = *CreateModStyleDravo()->ImageList2;
    // Index -1 is below the range, 49 is one past the last entry, and 1000 is far out. None may
    // crash, and each gives a null icon, a null bitmap and an empty name.
    for (int Index : {-1, 49, 1000}) {
        EXPECT_TRUE(List.Icon(Index).isNull()) << Index;
        EXPECT_TRUE(List.Bitmap(Index).isNull()) << Index;
        EXPECT_TRUE(List.Name(Index).isEmpty()) << Index;
    }
    // The name overload of Bitmap also gives a null image for an unknown name, and a real picture
    // for a known one.
    EXPECT_TRUE(List.Bitmap(QStringLiteral("no_such_entry")).isNull());
    EXPECT_FALSE(List.Bitmap(QStringLiteral("gps")).isNull());
    // Any size is painted, not only the design size.
    EXPECT_EQ(List.Bitmap(45, QSize(64, 48)).size(), QSize(64, 48));
    // An empty size gives a null image rather than a zero-sized painting.
    EXPECT_TRUE(List.Bitmap(45, QSize(0, 0)).isNull());
}

TEST(TModStyleDravo, ListRefusesNamelessAndDuplicateEntries)
{
    // This is a fresh list, not the shared one, so the refused additions leave ImageList2
    // untouched.
    TImageList List;
    const TPicturePainter Dot = [](QPainter& P) { P.drawPoint(1, 1); };
    // The first Add returns the index of the new entry, 0 in an empty list.
    EXPECT_EQ(List.Add(QStringLiteral("dot"), Dot), 0);
    EXPECT_THROW(List.Add(QStringLiteral("dot"), Dot), EArgumentException);
    EXPECT_THROW(List.Add(QString(), Dot), EArgumentException);
    // A painter with no target is refused just like an empty name. The count afterwards shows that
    // no refused call left a partial entry.
    EXPECT_THROW(List.Add(QStringLiteral("none"), TPicturePainter()), EArgumentException);
    EXPECT_EQ(List.Count(), 1);
}

// ---- The program's look ----------------------------------------------------------------

TEST(TModStyleDravo, TheSelectionReadsInTheActiveWindowAndInTheOthers)
{
    CreateModStyleDravo();
    // The application palette is read only after CreateModStyleDravo, because the module sets it.
    const QPalette P = QApplication::palette();
    for (const QPalette::ColorGroup Groupe : {QPalette::Active, QPalette::Inactive}) {
        SCOPED_TRACE(Groupe == QPalette::Active ? "active" : "inactive");
        // WCAG's 4.5:1 text threshold must hold in both colour groups, so a selection stays
        // readable when its window loses focus.
        EXPECT_GE(Contraste(P.color(Groupe, QPalette::HighlightedText), P.color(Groupe, QPalette::Highlight)), 4.5);
    }
    // A widget that sets its own colours keeps the program's selection.
    QListWidget Liste;
    QPalette Sombre = Liste.palette();
    Sombre.setColor(QPalette::Base, QColor(0x38, 0x3d, 0x42));
    Sombre.setColor(QPalette::Text, Qt::white);
    Liste.setPalette(Sombre);
    // A widget that replaces Base and Text with its own palette must still inherit the module's
    // Highlight colour, CouleurSelection.
    EXPECT_EQ(Liste.palette().color(QPalette::Highlight), TModStyleDravo::CouleurSelection);
}

TEST(TModStyleDravo, TheKeyboardFocusMarkStandsOutOnEveryBackground)
{
    CreateModStyleDravo();
    // A picture-only button, as in the header, on backgrounds of every kind.
    const struct {
        const char* Fond;
        QColor Couleur;
        // These defaults apply to any case that gives only a name and a colour. The second case
        // overrides both, so a picture nearly fills a 24x23 button.
        QStyle::StandardPixmap Image = QStyle::SP_ArrowLeft;
        QSize Taille = QSize(80, 42);
    } Cas[] = {
        {"dark header", QColor(0x2b, 0x2f, 0x33)},
        {"dark header, a picture filling a small button", QColor(0x2b, 0x2f, 0x33), QStyle::SP_FileDialogDetailedView,
         QSize(24, 23)},
        {"white panel", Qt::white},
        {"mid grey", QColor(0x76, 0x76, 0x76)},
        {"selection blue", QColor(0x30, 0x8c, 0xc6)},
        {"tomato", QColor(0xff, 0x63, 0x47)},
        {"black", Qt::black},
    };
    for (const auto& C : Cas) {
        SCOPED_TRACE(C.Fond);
        QWidget Fenetre;
        Fenetre.setAutoFillBackground(true);
        QPalette P = Fenetre.palette();
        P.setColor(QPalette::Window, C.Couleur);
        Fenetre.setPalette(P);
        Fenetre.resize(200, 80);
        // Autre is created first and takes the focus, so the Tab press moves focus to Bouton,
        // which comes next in the default tab order.
        auto* Autre = new QToolButton(&Fenetre);
        Autre->move(120, 10);
        auto* Bouton = new QToolButton(&Fenetre);
        // An auto-raised button draws no frame of its own, so any change between the two grabs
        // comes from the focus mark.
        Bouton->setAutoRaise(true);
        Bouton->setIcon(QApplication::style()->standardIcon(C.Image));
        Bouton->setGeometry(QRect(QPoint(10, 10), C.Taille));
        Fenetre.show();
        Fenetre.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Fenetre));
        Autre->setFocus();
        // This grab, taken before Bouton has focus, is the reference. Only pixels that change
        // between the two grabs count as the mark.
        const QImage Sans = Fenetre.grab(Bouton->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
        // Reached with Tab: the mark shows (the platform shows none for a click).
        QTest::keyClick(Autre, Qt::Key_Tab);
        ASSERT_TRUE(Bouton->hasFocus());
        const QImage Avec = Fenetre.grab(Bouton->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
        // At least a one-pixel line around half the button changes by 3:1.
        EXPECT_GE(PixelsDeLaMarque(Avec, Sans), Bouton->width() + Bouton->height());
    }
}

TEST(TModStyleDravo, ACalendarsWeekendDaysReadOnItsBackground)
{
    CreateModStyleDravo();
    for (const QColor Fond : {QColor(0x38, 0x3d, 0x42), QColor(Qt::white)}) {
        SCOPED_TRACE(Fond.name().toStdString());
        QCalendarWidget Calendrier;
        QPalette P = Calendrier.palette();
        P.setColor(QPalette::Base, Fond);
        // Weekend cells may be painted on AlternateBase, so both colours are set to the same
        // background.
        P.setColor(QPalette::AlternateBase, Fond);
        Calendrier.setPalette(P);
        Calendrier.show();
        // The calendar is shown and pending events are processed before its weekday text formats
        // are read.
        QCoreApplication::processEvents();
        for (const Qt::DayOfWeek Jour : {Qt::Saturday, Qt::Sunday})
            EXPECT_GE(Contraste(Calendrier.weekdayTextFormat(Jour).foreground().color(), Fond), 4.5) << Jour;
    }
}

TEST(TModStyleDravo, AFocusedTextFieldIsMarkedOnADarkPageAsOnALightOne)
{
    CreateModStyleDravo();
    const struct {
        const char* Page;
        QColor Fond, Champ, Texte;
    } Pages[] = {
        {"dark", QColor(0x2b, 0x2f, 0x33), QColor(0x38, 0x3d, 0x42), Qt::white},
        {"light", QColor(0xef, 0xef, 0xef), Qt::white, Qt::black},
    };
    for (const auto& Page : Pages) {
        SCOPED_TRACE(Page.Page);
        QWidget Fenetre;
        Fenetre.setAutoFillBackground(true);
        QPalette P = Fenetre.palette();
        P.setColor(QPalette::Window, Page.Fond);
        P.setColor(QPalette::Base, Page.Champ);
        P.setColor(QPalette::Text, Page.Texte);
        Fenetre.setPalette(P);
        Fenetre.resize(400, 200);
        // Avant takes the focus before each field, so every "without" grab shows the field
        // unfocused.
        auto* Avant = new QToolButton(&Fenetre);
        auto* Ligne = new QLineEdit(&Fenetre);
        Ligne->setGeometry(10, 40, 300, 30);
        auto* Memo = new QPlainTextEdit(&Fenetre);
        Memo->setGeometry(10, 90, 300, 50);
        Fenetre.show();
        Fenetre.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Fenetre));
        for (QWidget* Champ : {static_cast<QWidget*>(Ligne), static_cast<QWidget*>(Memo)}) {
            SCOPED_TRACE(Champ->metaObject()->className());
            Avant->setFocus();
            const QImage Sans = Fenetre.grab(Champ->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
            // Clicked into as much as reached with Tab: the caret alone is no mark.
            Champ->setFocus(Qt::MouseFocusReason);
            const QImage Avec = Fenetre.grab(Champ->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
            // The threshold is 300 + 30 = 330 pixels for the line edit and 300 + 50 = 350 for the
            // plain text edit. A blinking caret alone cannot reach it.
            EXPECT_GE(PixelsDeLaMarque(Avec, Sans), Champ->width() + Champ->height());
        }
    }
}
