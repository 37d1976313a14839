#include "TModStyleDravo.h"
#include "ImageList2Pictures.h"
#include <QApplication>
#include <QCalendarWidget>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QToolButton>

TModStyleDravo* ModStyleDravo = nullptr;

namespace {

// Weekend days on a dark calendar (5:1 on its rows) and on a light one.
const QColor KFinDeSemaineSurSombre(0xff, 0x8a, 0x80);
const QColor KFinDeSemaineSurClair(0xb7, 0x1c, 0x1c);

// The platform's style, with the program's focus mark and calendars.
class TStyleDravo : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement AElement, const QStyleOption* AOption, QPainter* APainter,
                       const QWidget* AWidget) const override
    {
        if (AElement == PE_FrameLineEdit) {
            QProxyStyle::drawPrimitive(AElement, AOption, APainter, AWidget);
            // A text field with the focus: the caret alone is a thin mark,
            // and the platform's tinted frame does not stand out on a dark
            // page. The same mark as the other controls, round its frame.
            if ((AOption->state & State_HasFocus) && ChampDeTexte(AWidget))
                Marque(APainter, AOption->rect, SurFondSombre(AWidget));
            return;
        }
        if (AElement != PE_FrameFocusRect) {
            QProxyStyle::drawPrimitive(AElement, AOption, APainter, AWidget);
            return;
        }
        // Shown once the keyboard moves the focus, as the platform does; a
        // black line and a white one inside it: one of them stands out on
        // whatever lies around (3:1 at least, whatever the colour).
        if (!(AOption->state & State_KeyboardFocusChange) || AOption->rect.width() < 4 || AOption->rect.height() < 4)
            return;
        // A tool button's picture may fill the rectangle the style gives
        // (3 pixels in): its mark goes round the button's edge instead.
        Marque(APainter, qobject_cast<const QToolButton*>(AWidget) ? AWidget->rect() : AOption->rect);
    }

    void drawControl(ControlElement AElement, const QStyleOption* AOption, QPainter* APainter,
                     const QWidget* AWidget) const override
    {
        QProxyStyle::drawControl(AElement, AOption, APainter, AWidget);
        // The frame of a text editor (the memo) is drawn as a control; its
        // text area covers all but the outer line.
        if (AElement == CE_ShapedFrame && (AOption->state & State_HasFocus) && ChampDeTexte(AWidget))
            Marque(APainter, AOption->rect, SurFondSombre(AWidget));
    }

    void polish(QWidget* AWidget) override
    {
        QProxyStyle::polish(AWidget);
        if (auto* Calendrier = qobject_cast<QCalendarWidget*>(AWidget)) {
            FinsDeSemaine(Calendrier);
            Calendrier->installEventFilter(this);
        }
    }
    void unpolish(QWidget* AWidget) override
    {
        if (qobject_cast<QCalendarWidget*>(AWidget))
            AWidget->removeEventFilter(this);
        QProxyStyle::unpolish(AWidget);
    }
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

protected:
    bool eventFilter(QObject* AObjet, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::PaletteChange)
            if (auto* Calendrier = qobject_cast<QCalendarWidget*>(AObjet))
                FinsDeSemaine(Calendrier);
        return QProxyStyle::eventFilter(AObjet, AEvent);
    }

private:
    // The focus mark: a black line and a white one inside it, or the other
    // way round when the outer line is the only one seen on a dark page.
    static void Marque(QPainter* APainter, const QRect& ARect, bool ABlancDehors = false)
    {
        APainter->save();
        APainter->setRenderHint(QPainter::Antialiasing, false);
        APainter->setBrush(Qt::NoBrush);
        APainter->setPen(QPen(ABlancDehors ? Qt::white : Qt::black, 1));
        APainter->drawRect(ARect.adjusted(0, 0, -1, -1));
        APainter->setPen(QPen(ABlancDehors ? Qt::black : Qt::white, 1));
        APainter->drawRect(ARect.adjusted(1, 1, -2, -2));
        APainter->restore();
    }
    // Whether what lies around AWidget is dark.
    static bool SurFondSombre(const QWidget* AWidget)
    {
        const QWidget* Autour = AWidget->parentWidget() ? AWidget->parentWidget() : AWidget;
        return Autour->palette().color(Autour->backgroundRole()).lightnessF() < 0.5;
    }
    // A field the operator types into (a line edit, a text editor).
    static bool ChampDeTexte(const QWidget* AWidget)
    {
        if (const auto* Ligne = qobject_cast<const QLineEdit*>(AWidget))
            return !Ligne->isReadOnly();
        if (const auto* Texte = qobject_cast<const QPlainTextEdit*>(AWidget))
            return !Texte->isReadOnly();
        if (const auto* Texte = qobject_cast<const QTextEdit*>(AWidget))
            return !Texte->isReadOnly();
        return false;
    }

    // Qt draws Saturdays and Sundays in pure red whatever the background
    // (2.7:1 on a dark one): a red that reads on the calendar's own.
    static void FinsDeSemaine(QCalendarWidget* ACalendrier)
    {
        const bool Sombre = ACalendrier->palette().color(QPalette::Base).lightnessF() < 0.5;
        for (const Qt::DayOfWeek Jour : {Qt::Saturday, Qt::Sunday}) {
            QTextCharFormat Format = ACalendrier->weekdayTextFormat(Jour);
            Format.setForeground(Sombre ? KFinDeSemaineSurSombre : KFinDeSemaineSurClair);
            ACalendrier->setWeekdayTextFormat(Jour, Format);
        }
    }
};

// The program's style and selection colours on the application.
void InstalleStyle()
{
    auto* Application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!Application)
        return;
    QApplication::setStyle(new TStyleDravo(QStyleFactory::create(QApplication::style()->name())));
    QPalette Palette = QApplication::palette();
    for (const QPalette::ColorGroup Groupe : {QPalette::Active, QPalette::Inactive}) {
        Palette.setColor(Groupe, QPalette::Highlight, TModStyleDravo::CouleurSelection);
        Palette.setColor(Groupe, QPalette::HighlightedText, TModStyleDravo::CouleurTexteSelection);
    }
    QApplication::setPalette(Palette);
}

} // namespace

TModStyleDravo::TModStyleDravo(QObject* Owner) : QObject(Owner), ImageList2(new TImageList(this))
{
    setObjectName(QStringLiteral("ModStyleDravo"));
    ImageList2->setObjectName(QStringLiteral("ImageList2"));
    for (const QString& Name : ImageList2Names())
        ImageList2->Add(Name, ImageList2Picture(Name));
    if (!ModStyleDravo) {
        ModStyleDravo = this;
        InstalleStyle();
    }
}

TModStyleDravo::~TModStyleDravo()
{
    if (ModStyleDravo == this)
        ModStyleDravo = nullptr;
}

const QStringList& TModStyleDravo::ImageList2Names()
{
    static const QStringList Names = {
        QStringLiteral("calibration_mark"),         QStringLiteral("plus"),
        QStringLiteral("minus"),                    QStringLiteral("FireB"),
        QStringLiteral("magnifying_glass"),         QStringLiteral("garbage_can"),
        QStringLiteral("garbage_container"),        QStringLiteral("sms"),
        QStringLiteral("window_gear"),              QStringLiteral("plus2"),
        QStringLiteral("add"),                      QStringLiteral("zoom_in"),
        QStringLiteral("navigate_minus"),           QStringLiteral("touch"),
        QStringLiteral("gear"),                     QStringLiteral("shape_hexagon"),
        QStringLiteral("tape_measure2"),            QStringLiteral("keyboard"),
        QStringLiteral("location_pin"),             QStringLiteral("location_pin_google"),
        QStringLiteral("location_pin_google2"),     QStringLiteral("bullet_ball_glass_blue48"),
        QStringLiteral("location_pin_google_add"),  QStringLiteral("photographic_filters"),
        QStringLiteral("view"),                     QStringLiteral("document_find"),
        QStringLiteral("fireC"),                    QStringLiteral("fire-c"),
        QStringLiteral("fire-r"),                   QStringLiteral("Avion"),
        QStringLiteral("airplane6_target"),         QStringLiteral("point-cuve"),
        QStringLiteral("sms2"),                     QStringLiteral("led_red"),
        QStringLiteral("camera2"),                  QStringLiteral("check"),
        QStringLiteral("photo_landscape2"),         QStringLiteral("printer2"),
        QStringLiteral("mail"),                     QStringLiteral("factory2"),
        QStringLiteral("factory2_add"),             QStringLiteral("factory3"),
        QStringLiteral("drawing_utensils"),         QStringLiteral("set_square"),
        QStringLiteral("location_pin_delete"),      QStringLiteral("gps"),
        QStringLiteral("undo"),                     QStringLiteral("delete"),
        QStringLiteral("cloud_computing_updown"),
    };
    return Names;
}

TModStyleDravo* CreateModStyleDravo()
{
    if (!ModStyleDravo)
        new TModStyleDravo(QCoreApplication::instance());
    return ModStyleDravo;
}
