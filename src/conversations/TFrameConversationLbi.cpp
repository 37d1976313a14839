/*
 * Builds the frame of one conversation row and keeps it laid out. The constructor makes every
 * label under Rectangle1, and the setters store their value and update the matching label. Dispose
 * places every part from the frame's current size. It runs at the end of the constructor, after
 * each unread-count change (the badge width follows its text) and on every resize.
 */
#include "TFrameConversationLbi.h"

#include "TCircle.h"
#include "TRectangle.h"
#include "TexteBorne.h"

#include <QLabel>

#include <algorithm>
#include <QLocale>

namespace {

// Makes a plain-text, white label that ignores the mouse, so taps fall through to the row. An
// ATaille of 0 or less keeps the inherited pixel size, as TextQ does.
QLabel* Texte(QWidget* AParent, const char* ANom, int ATaille, bool AGras)
{
    auto* label = new QLabel(AParent);
    label->setObjectName(QString::fromLatin1(ANom));
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont police = label->font();
    if (ATaille > 0)
        police.setPixelSize(ATaille);
    police.setBold(AGras);
    label->setFont(police);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

} // namespace

// For example, 1000 gives "999+" and 999 gives "999"; counts of 999 and below, negatives included,
// are shown as they are.
QString TexteNonLus(int ANombre)
{
    return ANombre > 999 ? QStringLiteral("999+") : QString::number(ANombre);
}

TFrameConversationLbi::TFrameConversationLbi(QWidget* AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("FrameConversationLbi"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(LargeurConception, HauteurConception);

    Rectangle1 = new TRectangle(this);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    Rectangle1->SetFill(QColor(0x2E, 0x39, 0x41));
    Rectangle1->SetRadius(10);

    Layout1 = new QWidget(Rectangle1);
    Layout1->setObjectName(QStringLiteral("Layout1"));
    Layout1->setAttribute(Qt::WA_TransparentForMouseEvents);
    TextDate = Texte(Layout1, "TextDate", 14, false);
    Layout2 = new QWidget(Layout1);
    Layout2->setObjectName(QStringLiteral("Layout2"));
    Layout2->setAttribute(Qt::WA_TransparentForMouseEvents);
    CircleQ = new TCircle(Layout2);
    CircleQ->setObjectName(QStringLiteral("CircleQ"));
    CircleQ->SetFill(QColor(0xc6, 0x28, 0x28));   // a red under which the white count reads
    TextQ = Texte(CircleQ, "TextQ", 0, true);
    TextQ->setAlignment(Qt::AlignCenter);
    TextHeure = Texte(Layout1, "TextHeure", 14, true);
    TextDestinataires = Texte(Rectangle1, "TextDestinataires", 8, false);
    TextTitre = Texte(Rectangle1, "TextTitre", 18, false);

    // Starts with the badge hidden; Dispose then lays out the design size.
    SetNbNonLus(0);
    Dispose();
}

void TFrameConversationLbi::SetTitre(const QString& AValue)
{
    FTitre = AValue;
    // A title from the server: shown cut to a readable length.
    TextTitre->setText(TexteBorne(AValue));
}

void TFrameConversationLbi::SetDestinataires(const QString& AValue)
{
    FDestinataires = AValue;
    TextDestinataires->setText(TexteBorne(AValue));
}

void TFrameConversationLbi::SetNbNonLus(int AValue)
{
    FNbNonLus = AValue;
    // The badge shows for any nonzero count, negative ones included.
    CircleQ->setVisible(AValue != 0);
    TextQ->setVisible(AValue != 0);
    TextQ->setText(TexteNonLus(AValue));
    // The text's width changed, so the badge is sized again.
    Dispose();
}

void TFrameConversationLbi::SetDateHeure(const QDateTime& AValue)
{
    FDateHeure = AValue;
    const QLocale locale;
    TextHeure->setText(locale.toString(AValue.time(), QLocale::ShortFormat));
    // Only the local current date reads "Aujourd'hui"; yesterday gets the short date.
    if (AValue.date() == QDate::currentDate())
        TextDate->setText(QStringLiteral("Aujourd'hui"));
    else
        TextDate->setText(locale.toString(AValue.date(), QLocale::ShortFormat));
}

void TFrameConversationLbi::Dispose()
{
    Rectangle1->setGeometry(rect());
    const int w = width();
    const int h = height();
    // Layout1: top, 29 high, margins 3 left, top and right.
    Layout1->setGeometry(3, 3, std::max(0, w - 6), 29);
    const int l1 = Layout1->width();
    TextHeure->setGeometry(0, 0, 50, 29);
    // The badge box is pinned to the right, but never left of x 50, so it never covers TextHeure;
    // at width 502, l1 is 496 and x is 446.
    Layout2->setGeometry(std::max(50, l1 - 50), 0, 50, 29);
    // CircleQ: centred, 33 x 17, margins 8 above and below; wider (up to
    // Layout2's width) when the count needs it.
    const int large = std::clamp(TextQ->fontMetrics().horizontalAdvance(TextQ->text()) + 8, 33, 50);
    CircleQ->setGeometry((50 - large) / 2, (29 - 17) / 2, large, 17);
    TextQ->setGeometry(CircleQ->rect());
    // TextDate takes the space between the two 50-wide boxes: 396 at design width.
    TextDate->setGeometry(50, 0, std::max(0, l1 - 100), 29);
    TextDestinataires->setGeometry(0, std::max(0, h - 15), w, 15);
    const int haut = 3 + 29;
    // TextTitre runs from y 32 down to the 15-high participants line: 33 high at design height 80.
    TextTitre->setGeometry(0, haut, w, std::max(0, h - 15 - haut));
}

void TFrameConversationLbi::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    Dispose();
}
