// The component tree of the conversations screen: every component carries its
// designer name as objectName.
#include "TFrameConversations.h"

#include "FocusPage.h"
#include "NomsAccessibles.h"
#include "TDelegueLigneDetail.h"
#include "TListBox.h"
#include "TNotificationCenter.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Window colour of the whole frame's palette, set in CreeComposants so that every child without
// its own palette inherits it.
const QColor KFond(0x2b, 0x2f, 0x33);
// Text colour of the name banner TextNom.
const QColor KTomato(0xff, 0x63, 0x47);

// Gives a new widget its designer name and returns it with its own type, so a widget can be
// created, named and stored in one expression; the name is converted as Latin-1, so AName must be
// plain ASCII.
template <class T>
T* Nomme(T* AWidget, const char* AName)
{
    AWidget->setObjectName(QString::fromLatin1(AName));
    return AWidget;
}

// Builds a named label under AParent; ATaille is a pixel size, and 0 or less keeps the inherited
// font size, while the colour defaults to white.
QLabel* Texte(QWidget* AParent, const char* AName, const QString& AText = QString(), int ATaille = 0,
              const QColor& ACouleur = Qt::white)
{
    auto* L = Nomme(new QLabel(AText, AParent), AName);
    // Plain text, so a conversation title or device name holding '<' or '&' is shown as typed and
    // never read as rich text.
    L->setTextFormat(Qt::PlainText);
    if (ATaille > 0) {
        QFont F = L->font();
        F.setPixelSize(ATaille);
        L->setFont(F);
    }
    // The colour goes through the WindowText role of the label's own palette, so it overrides the
    // frame's white text only for this label.
    QPalette P = L->palette();
    P.setColor(QPalette::WindowText, ACouleur);
    L->setPalette(P);
    return L;
}

// A round red badge holding a white bold count.
QFrame* Pastille(QWidget* AParent, const char* AName, const char* ATextName, int ALargeur, int AHauteur,
                 QLabel*& ATexte)
{
    // ATexte is an out parameter: it receives the inner count label so the caller can keep it in
    // its own field (TextQTOT, TextQC).
    auto* C = Nomme(new QFrame(AParent), AName);
    // At least ALargeur wide, wider when the count needs it (up to "999+").
    C->setFixedHeight(AHauteur);
    C->setMinimumWidth(ALargeur);
    // Minimum horizontally lets the badge grow past ALargeur with its text, and Fixed vertically
    // keeps the height set above.
    C->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // The selector names this frame by its objectName because QLabel is itself a QFrame: a bare
    // QFrame rule would also paint the inner label. A radius of half the height gives round ends,
    // e.g. height 26 gives radius 13.
    C->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: #c62828; border-radius: %2px; }")
                         .arg(QString::fromLatin1(AName), QString::number(AHauteur / 2)));
    auto* L = new QHBoxLayout(C);
    // 5 px on each side keeps the count off the rounded ends.
    L->setContentsMargins(5, 0, 5, 0);
    ATexte = Texte(C, ATextName, QStringLiteral("0"));
    QFont F = ATexte->font();
    F.setBold(true);
    ATexte->setFont(F);
    ATexte->setAlignment(Qt::AlignCenter);
    L->addWidget(ATexte);
    // Created hidden; a count of "0" is the initial text, and the badge only appears when other
    // code shows it.
    C->hide();
    return C;
}

// A horizontal rule: a frame of fixed height AEpaisseur whose background is filled with ACouleur
// through the Window role.
QFrame* Ligne(QWidget* AParent, const char* AName, const QColor& ACouleur, int AEpaisseur)
{
    auto* F = Nomme(new QFrame(AParent), AName);
    F->setFixedHeight(AEpaisseur);
    // Without auto-fill the palette's Window colour would not be painted and the rule would stay
    // invisible.
    F->setAutoFillBackground(true);
    QPalette P = F->palette();
    P.setColor(QPalette::Window, ACouleur);
    F->setPalette(P);
    return F;
}

// Tool button with one of the parent style's standard icons; the hint doubles as tooltip and
// accessible name, so an icon-only button still has a spoken name.
QToolButton* BoutonImage(QWidget* AParent, const char* AName, QStyle::StandardPixmap AImage, const QString& AHint)
{
    auto* B = Nomme(new QToolButton(AParent), AName);
    B->setIcon(AParent->style()->standardIcon(AImage));
    B->setToolTip(AHint);
    B->setAccessibleName(AHint);
    return B;
}

// The check-mark pictures of the recipients list.
QPixmap ImageCoche(bool ACoche)
{
    // 32×32, the icon size given to lvAppareils, so the picture is not scaled in the rows.
    QPixmap P(32, 32);
    P.fill(Qt::transparent);
    QPainter G(&P);
    G.setRenderHint(QPainter::Antialiasing);
    G.setPen(QPen(Qt::white, 2));
    // Checked boxes are filled; unchecked ones keep only the white 2 px outline of the 22×22
    // square drawn at (5, 5).
    G.setBrush(ACoche ? QColor(0x1e, 0x90, 0xff) : Qt::transparent);
    G.drawRoundedRect(QRectF(5, 5, 22, 22), 4, 4);
    if (ACoche) {
        // Round caps and joins on the three-point tick, drawn inside the square from (10, 16) down
        // to (14, 21) and up to (22, 11).
        G.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        G.drawPolyline(QPolygonF({QPointF(10, 16), QPointF(14, 21), QPointF(22, 11)}));
    }
    return P;
}

}  // namespace

// Builds the whole component tree once: the palette, the busy overlay, the vertical stack of name
// banner, page stack and data strip, then the timers and the notification centre.
void TFrameConversations::CreeComposants()
{
    setObjectName(QStringLiteral("FrameConversations"));
    // Initial size only; the layouts below decide the real geometry.
    resize(1170, 728);
    setAutoFillBackground(true);
    QPalette P = palette();
    P.setColor(QPalette::Window, KFond);
    P.setColor(QPalette::WindowText, Qt::white);
    // Base and AlternateBase colour the editors and list rows; PlaceholderText keeps hints such as
    // "Taper un message" readable on the dark base.
    P.setColor(QPalette::Base, QColor(0x38, 0x3d, 0x42));
    P.setColor(QPalette::AlternateBase, QColor(0x33, 0x38, 0x3d));
    P.setColor(QPalette::Text, Qt::white);
    P.setColor(QPalette::Button, QColor(0x45, 0x4b, 0x52));
    P.setColor(QPalette::ButtonText, Qt::white);
    P.setColor(QPalette::PlaceholderText, QColor(0xb8, 0xb8, 0xb8));
    setPalette(P);

    // Busy indicator over the whole frame; made first, raised when shown.
    RectangleIndicator = Nomme(new QWidget(this), "RectangleIndicator");
    // WA_StyledBackground makes a plain QWidget paint the background given by its style sheet;
    // without it the translucent grey veil would not be drawn.
    RectangleIndicator->setAttribute(Qt::WA_StyledBackground);
    RectangleIndicator->setStyleSheet(
        QStringLiteral("QWidget#RectangleIndicator { background-color: rgba(118, 118, 118, 153); }"));
    // A grid with the bar at (0, 0) centred keeps the progress bar in the middle of the overlay
    // whatever its size.
    auto* LI = new QGridLayout(RectangleIndicator);
    AniIndicator2 = Nomme(new QProgressBar(RectangleIndicator), "AniIndicator2");
    // A range of 0 to 0 makes QProgressBar show an endless busy animation instead of a percentage.
    AniIndicator2->setRange(0, 0);
    AniIndicator2->setTextVisible(false);
    AniIndicator2->setFixedSize(120, 12);
    LI->addWidget(AniIndicator2, 0, 0, Qt::AlignCenter);
    // The overlay is not placed in the frame's layout, so its geometry is not managed by it.
    RectangleIndicator->hide();

    // No margins or spacing, so the banner, the pages and the data strip touch each other and the
    // frame's edges.
    auto* L = new QVBoxLayout(this);
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(0);

    // Must run before the next line: it creates TextNom.
    CreeBandeauNom();
    L->addWidget(TextNom);

    TabControlMain = Nomme(new QStackedWidget(this), "TabControlMain");
    // Stretch 1: the page stack takes all the height left by the fixed 42 px banner and 80 px data
    // strip.
    L->addWidget(TabControlMain, 1);
    // Pages enter the stack in this order, giving indices 0 to 4: messages, recipients, TabMasque,
    // conversation list, update.
    CreePageMessages();
    CreePageDestinataires();
    // TabMasque is only an empty page here, with no layout or children.
    TabMasque = Nomme(new QWidget(TabControlMain), "TabMasque");
    TabControlMain->addWidget(TabMasque);
    CreePageListeConversations();
    CreePageMaj();

    // Creates LayoutData, which the next line adds at the bottom.
    CreeBandeauData();
    L->addWidget(LayoutData);
    // The page shown takes the keyboard focus when the hidden one had it.
    connect(TabControlMain, &QStackedWidget::currentChanged, this,
            [this] { DonneFocusALaPage(TabControlMain->currentWidget()); });

    // Runs Timer1Timer every second from construction on, whatever page is shown.
    Timer1 = Nomme(new QTimer(this), "Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
    // Single-shot 500 ms timer; it is neither connected nor started here.
    TimerScroll = Nomme(new QTimer(this), "TimerScroll");
    TimerScroll->setInterval(500);
    TimerScroll->setSingleShot(true);

    NotificationCenter1 = Nomme(new TNotificationCenter(this), "NotificationCenter1");
}

void TFrameConversations::CreeBandeauNom()
{
    // The banner is a label whose centred text is the title; a layout inside the label lays the
    // badges and back button over that text.
    TextNom = Texte(this, "TextNom", QString(), 16, KTomato);
    TextNom->setFixedHeight(42);
    TextNom->setAlignment(Qt::AlignCenter);
    auto* LV = new QVBoxLayout(TextNom);
    LV->setContentsMargins(0, 0, 0, 0);
    LV->setSpacing(0);
    auto* LH = new QHBoxLayout;
    // Horizontal row: left badge, back button, stretch, right badge, so CircleQC always sits at
    // the right edge.
    LH->setContentsMargins(4, 0, 8, 0);
    // Both badges are 33 px minimum wide, 26 and 24 px high, and start hidden.
    CircleQTOT = Pastille(TextNom, "CircleQTOT", "TextQTOT", 33, 26, TextQTOT);
    LH->addWidget(CircleQTOT);
    btRetourListe = BoutonImage(TextNom, "btRetourListe", QStyle::SP_ArrowLeft, QStringLiteral("Retour"));
    btRetourListe->setFixedWidth(80);
    btRetourListe->setAutoRaise(true);
    // The back button starts hidden.
    btRetourListe->hide();
    LH->addWidget(btRetourListe);
    LH->addStretch(1);
    CircleQC = Pastille(TextNom, "CircleQC", "TextQC", 33, 24, TextQC);
    LH->addWidget(CircleQC);
    // Stretch 1 gives the row all the banner's height above the 1 px white rule.
    LV->addLayout(LH, 1);
    Line1 = Ligne(TextNom, "Line1", Qt::white, 1);
    LV->addWidget(Line1);
}

void TFrameConversations::CreePageMessages()
{
    // Messages page: hidden date header, title block, chat area, hidden action menu, then the
    // compose area at the bottom.
    TabMessages = Nomme(new QWidget(TabControlMain), "TabMessages");
    TabControlMain->addWidget(TabMessages);
    auto* L = new QVBoxLayout(TabMessages);
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(0);

    LayoutEnteteMessages = Nomme(new QWidget(TabMessages), "LayoutEnteteMessages");
    auto* LE = new QHBoxLayout(LayoutEnteteMessages);
    DateEdit1 = Nomme(new QDateEdit(LayoutEnteteMessages), "DateEdit1");
    // The calendar pop-up must be enabled before calendarWidget() is used on the next line.
    DateEdit1->setCalendarPopup(true);
    NommeFlechesCalendrier(DateEdit1->calendarWidget());
    OuvreCalendrierAuClavier(DateEdit1);
    // DateEdit1Change runs on every date change, including ones set by code.
    connect(DateEdit1, &QDateEdit::dateChanged, this, [this] { DateEdit1Change(); });
    LE->addWidget(DateEdit1);
    // The date header starts hidden.
    LayoutEnteteMessages->hide();
    L->addWidget(LayoutEnteteMessages);

    auto* Entete = new QWidget(TabMessages);
    auto* LT = new QVBoxLayout(Entete);
    LT->setContentsMargins(10, 4, 10, 4);
    LT->setSpacing(0);
    // Title at 16 px above the participants line at 12 px in light grey.
    Text2 = Texte(Entete, "Text2", QString(), 16);
    TextParticipants = Texte(Entete, "TextParticipants", QString(), 12, QColor(0xc8, 0xc8, 0xc8));
    LT->addWidget(Text2);
    LT->addWidget(TextParticipants);
    L->addWidget(Entete);

    LayoutChat = Nomme(new QWidget(TabMessages), "LayoutChat");
    auto* LC = new QVBoxLayout(LayoutChat);
    LC->setContentsMargins(0, 0, 0, 0);
    // Stretch 1: the chat area takes every pixel the other blocks of the page leave.
    L->addWidget(LayoutChat, 1);

    LayoutMenu = Nomme(new QWidget(TabMessages), "LayoutMenu");
    auto* LM = new QHBoxLayout(LayoutMenu);
    btReponseA = Nomme(new QPushButton(QStringLiteral("Répondre"), LayoutMenu), "btReponseA");
    btVoirPosition = Nomme(new QPushButton(QStringLiteral("Voir la position"), LayoutMenu), "btVoirPosition");
    LM->addWidget(btReponseA);
    LM->addWidget(btVoirPosition);
    LM->addStretch(1);
    // The reply and position buttons start hidden in LayoutMenu.
    LayoutMenu->hide();
    L->addWidget(LayoutMenu);

    // Compose area: the top line over its whole width; under it, the send
    // button as a column 50 wide on the right over the whole height, and at
    // its left, bottom to top, the memo, the position block and the answer
    // block.
    LayoutSaisie = Nomme(new QWidget(TabMessages), "LayoutSaisie");
    // The top rule sits above both the column and the send button.
    auto* LS = new QVBoxLayout(LayoutSaisie);
    LS->setContentsMargins(0, 0, 0, 0);
    LS->setSpacing(0);
    LineTopSaisie = Ligne(LayoutSaisie, "LineTopSaisie", QColor(0xf4, 0xa4, 0x60), 3);
    LS->addWidget(LineTopSaisie);
    auto* LB = new QHBoxLayout;
    LB->setContentsMargins(0, 0, 0, 0);
    LB->setSpacing(0);
    auto* Colonne = new QVBoxLayout;
    Colonne->setContentsMargins(0, 0, 0, 0);
    Colonne->setSpacing(0);
    // The column gets the width left of the send button; its blocks are added top to bottom,
    // answer block first.
    LB->addLayout(Colonne, 1);
    LS->addLayout(LB, 1);

    LayoutReponseA = Nomme(new QWidget(LayoutSaisie), "LayoutReponseA");
    // Fixed heights (60 answer, 95 position, 50 memo) make the compose area's height the sum of
    // the visible blocks plus the 3 px rule.
    LayoutReponseA->setFixedHeight(60);
    auto* LR = new QHBoxLayout(LayoutReponseA);
    LR->setContentsMargins(10, 10, 10, 10);
    auto* Barre = Ligne(LayoutReponseA, "RectangleReponseA", QColor(0x00, 0xff, 0xff), 40);
    // setFixedSize overrides the fixed height 40 set by Ligne and narrows the bar to 8 px.
    Barre->setFixedSize(8, 40);
    LR->addWidget(Barre);
    LR->addStretch(1);
    btEffaceReponseA = BoutonImage(LayoutReponseA, "btEffaceReponseA", QStyle::SP_DialogCloseButton,
                                   QStringLiteral("Ne plus répondre"));
    btEffaceReponseA->setFixedWidth(25);
    LR->addWidget(btEffaceReponseA);
    Colonne->addWidget(LayoutReponseA);

    LayoutInfosCoordonnees = Nomme(new QWidget(LayoutSaisie), "LayoutInfosCoordonnees");
    LayoutInfosCoordonnees->setFixedHeight(95);
    // Grid of four rows: DFCI with its close button, commune, lieux-dits in yellow, then latitude
    // and longitude side by side.
    auto* LP = new QGridLayout(LayoutInfosCoordonnees);
    LP->setContentsMargins(10, 2, 10, 2);
    TextDFCI2 = Texte(LayoutInfosCoordonnees, "TextDFCI2", QString(), 14);
    btEffaceCoordonnees = BoutonImage(LayoutInfosCoordonnees, "btEffaceCoordonnees", QStyle::SP_DialogCloseButton,
                                      QStringLiteral("Retirer la position"));
    TextCommune2 = Texte(LayoutInfosCoordonnees, "TextCommune2");
    TextLieuxDits2 = Texte(LayoutInfosCoordonnees, "TextLieuxDits2", QString(), 0, Qt::yellow);
    TextLatitude2 = Texte(LayoutInfosCoordonnees, "TextLatitude2");
    TextLongitude2 = Texte(LayoutInfosCoordonnees, "TextLongitude2");
    LP->addWidget(TextDFCI2, 0, 0);
    LP->addWidget(btEffaceCoordonnees, 0, 1, Qt::AlignRight);
    // Row and column spans of 1 and 2 let the commune and lieux-dits lines use the full width,
    // under the close button too.
    LP->addWidget(TextCommune2, 1, 0, 1, 2);
    LP->addWidget(TextLieuxDits2, 2, 0, 1, 2);
    LP->addWidget(TextLatitude2, 3, 0);
    LP->addWidget(TextLongitude2, 3, 1);
    Colonne->addWidget(LayoutInfosCoordonnees);

    MemoChat2 = Nomme(new QPlainTextEdit(LayoutSaisie), "MemoChat2");
    MemoChat2->setPlaceholderText(QStringLiteral("Taper un message"));
    // The hint is not read out by screen readers: it is the memo's name too.
    MemoChat2->setAccessibleName(QStringLiteral("Taper un message"));
    // 50 px fixed, the same as the send button's width.
    MemoChat2->setFixedHeight(50);
    // Tab leaves the memo for the send button; it types no tab character.
    MemoChat2->setTabChangesFocus(true);
    Colonne->addWidget(MemoChat2);

    btEnvoiMessage = BoutonImage(LayoutSaisie, "btEnvoiMessage", QStyle::SP_ArrowRight, QStringLiteral("Envoyer"));
    btEnvoiMessage->setFixedWidth(50);
    // Expanding vertically makes the button fill the compose area's height, whichever blocks above
    // the memo are shown.
    btEnvoiMessage->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    LB->addWidget(btEnvoiMessage);
    L->addWidget(LayoutSaisie);

    // Side drawer (input forms, quick messages, position request).
    MultiView1 = Nomme(new QWidget(TabMessages), "MultiView1");
    // MultiView1 is a child of the messages page but in none of its layouts; it starts hidden.
    MultiView1->hide();
    // Both builders run after MultiView1 exists.
    CreeComposantsEnvoi();
    CreeComposantsMasques();
}

void TFrameConversations::CreePageDestinataires()
{
    // Recipients page: heading row with the start button, title group, then the device list taking
    // the rest.
    TabDestinataires = Nomme(new QWidget(TabControlMain), "TabDestinataires");
    TabControlMain->addWidget(TabDestinataires);
    auto* L = new QVBoxLayout(TabDestinataires);

    auto* LH = new QHBoxLayout;
    // The heading wraps on a narrow screen, beside the button's text.
    QLabel* Titre = Texte(TabDestinataires, "TextDemarrer", QStringLiteral("Demarrer une conversation"), 16);
    // Stretch 1 on the heading gives it the row's free width; the button keeps its size hint.
    Titre->setWordWrap(true);
    LH->addWidget(Titre, 1);
    // 50 high; as wide as its picture and its text, which it shows.
    btDemarrerConversation = BoutonImage(TabDestinataires, "btDemarrerConversation", QStyle::SP_MediaPlay,
                                         QStringLiteral("Demarrer conversation"));
    btDemarrerConversation->setText(QStringLiteral("Demarrer conversation"));
    // Text beside the icon: the button shows the same words as its tooltip.
    btDemarrerConversation->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btDemarrerConversation->setFixedHeight(50);
    LH->addWidget(btDemarrerConversation);
    L->addLayout(LH);

    auto* GT = Nomme(new QGroupBox(QStringLiteral("Titre"), TabDestinataires), "GroupBoxTitre");
    auto* LT = new QVBoxLayout(GT);
    EditTitre = Nomme(new QLineEdit(GT), "EditTitre");
    EditTitre->setPlaceholderText(QStringLiteral("Indiquez le titre de la conversation"));
    // The group box caption is not the editor's name for assistive tools, so it is set here.
    EditTitre->setAccessibleName(QStringLiteral("Titre"));
    LT->addWidget(EditTitre);
    L->addWidget(GT);

    auto* GD = Nomme(new QGroupBox(QStringLiteral("Destinataires"), TabDestinataires), "GroupBoxDestinataires");
    auto* LD = new QVBoxLayout(GD);
    lvAppareils = Nomme(new QListWidget(GD), "lvAppareils");
    // Matches the 32×32 pictures made by ImageCoche.
    lvAppareils->setIconSize(QSize(32, 32));
    // Each row: check picture, device name and, in brown at the right, its id.
    lvAppareils->setItemDelegate(new TDelegueLigneDetail(RoleDetail, lvAppareils));
    lvAppareils->setAccessibleName(QStringLiteral("Destinataires"));
    LD->addWidget(lvAppareils);
    // Stretch 1: the device list grows with the page, the title group keeps its natural height.
    L->addWidget(GD, 1);

    // Two labels hold the checked and unchecked pictures drawn by ImageCoche; plain text format as
    // in Texte.
    ImageChecked = Nomme(new QLabel(TabDestinataires), "ImageChecked");
    ImageChecked->setTextFormat(Qt::PlainText);
    ImageChecked->setPixmap(ImageCoche(true));
    ImageUnchecked = Nomme(new QLabel(TabDestinataires), "ImageUnchecked");
    ImageUnchecked->setTextFormat(Qt::PlainText);
    ImageUnchecked->setPixmap(ImageCoche(false));
}

void TFrameConversations::CreePageListeConversations()
{
    // Conversation list page: a toolbar, the list box, and the "Forcer MAJ" pop-up.
    TabListeConversations = Nomme(new QWidget(TabControlMain), "TabListeConversations");
    TabControlMain->addWidget(TabListeConversations);
    auto* LP = new QHBoxLayout(TabListeConversations);
    LP->setContentsMargins(0, 0, 0, 0);

    LayoutListeConversations = Nomme(new QWidget(TabListeConversations), "LayoutListeConversations");
    auto* L = new QVBoxLayout(LayoutListeConversations);
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(0);

    auto* Outils = Nomme(new QWidget(LayoutListeConversations), "LayoutOutilsConversations");
    // 42 px, the same height as the name banner.
    Outils->setFixedHeight(42);
    auto* LO = new QHBoxLayout(Outils);
    LO->setContentsMargins(4, 2, 4, 2);
    btNouvelleConversation = BoutonImage(Outils, "btNouvelleConversation", QStyle::SP_FileDialogNewFolder,
                                         QStringLiteral("Nouvelle conversation"));
    btNouvelleConversation->setText(QStringLiteral("+"));
    // Text only: the button shows "+" and its icon is not painted.
    btNouvelleConversation->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btNouvelleConversation->setFixedSize(38, 38);
    LO->addWidget(btNouvelleConversation);
    LO->addStretch(1);
    DatePickerConversation = Nomme(new QDateEdit(Outils), "DatePickerConversation");
    DatePickerConversation->setCalendarPopup(true);
    // Weeks start on Monday; the minimum size keeps the calendar pop-up large enough to use.
    DatePickerConversation->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    DatePickerConversation->calendarWidget()->setMinimumSize(200, 180);
    NommeFlechesCalendrier(DatePickerConversation->calendarWidget());
    OuvreCalendrierAuClavier(DatePickerConversation);
    DatePickerConversation->setAccessibleName(QStringLiteral("Date des conversations"));
    LO->addWidget(DatePickerConversation);
    // Stretches on both sides centre the date picker between the "+" button and the menu button.
    LO->addStretch(1);
    // Menu button for Popup1; Button3Click places the pop-up under its bottom-right corner.
    Button3 = BoutonImage(Outils, "Button3", QStyle::SP_TitleBarUnshadeButton, QStringLiteral("Menu"));
    Button3->setText(QStringLiteral("\u22EE"));
    Button3->setToolButtonStyle(Qt::ToolButtonTextOnly);
    Button3->setFixedSize(38, 38);
    LO->addWidget(Button3);
    L->addWidget(Outils);

    lbConversations = Nomme(new TListBox(LayoutListeConversations), "lbConversations");
    // One Tab stop for the rows; Up and Down go from row to row.
    lbConversations->SetRangeesAuClavier();
    // Stretch 1: the list takes the page height under the 42 px toolbar.
    L->addWidget(lbConversations, 1);

    // The whole width up to 500, then a column of 500 centred between two
    // stretches (a maximum, not a fixed width: the screen's smallest width
    // stays what its controls need).
    LP->addStretch(0);
    // Stretch 1 against the two 0-stretch spacers: the list column gets the page's free width.
    LP->addWidget(LayoutListeConversations, 1);
    LP->addStretch(0);

    // The Popup window flag makes the frame a separate top-level pop-up that Qt closes on a click
    // outside it.
    Popup1 = Nomme(new QFrame(this, Qt::Popup), "Popup1");
    Popup1->setFrameShape(QFrame::StyledPanel);
    auto* LM = new QVBoxLayout(Popup1);
    btForcerMaj = Nomme(new QPushButton(QStringLiteral("Forcer MAJ"), Popup1), "btForcerMaj");
    LM->addWidget(btForcerMaj);
    // Shown only by Button3Click.
    Popup1->hide();
}

void TFrameConversations::CreePageMaj()
{
    // Update page: a centred 280 px header and checked list, then "Plus tard" left and "Mettre à
    // jour" right.
    TabMaj = Nomme(new QWidget(TabControlMain), "TabMaj");
    TabControlMain->addWidget(TabMaj);
    auto* L = new QVBoxLayout(TabMaj);

    auto* Colonne = new QVBoxLayout;
    Colonne->setSpacing(0);
    CheckedListBoxEntete = Texte(TabMaj, "CheckedListBoxEntete", QStringLiteral("Fichiers à mettte à jour"), 14);
    // Header and list are both 280 px wide and centred, so they line up as one block.
    CheckedListBoxEntete->setFixedSize(280, 36);
    CheckedListBoxEntete->setAlignment(Qt::AlignCenter);
    // Auto-fill with the Window colour set below gives the header its own background.
    CheckedListBoxEntete->setAutoFillBackground(true);
    QPalette PE = CheckedListBoxEntete->palette();
    PE.setColor(QPalette::Window, QColor(0x45, 0x4b, 0x52));
    CheckedListBoxEntete->setPalette(PE);
    Colonne->addWidget(CheckedListBoxEntete, 0, Qt::AlignHCenter);
    CheckedListBox = Nomme(new QListWidget(TabMaj), "CheckedListBox");
    CheckedListBox->setFixedWidth(280);
    // The font is asked for by family name; if it is not installed, Qt picks a substitute.
    QFont F(QStringLiteral("Segoe UI"));
    F.setPixelSize(14);
    CheckedListBox->setFont(F);
    // ChargeInfos gives every row a 25 px size hint, so uniform sizes hold and let the list skip
    // measuring each row.
    CheckedListBox->setUniformItemSizes(true);
    // The list is named by the header text, and the header is its buddy, so the two are tied for
    // keyboard and assistive tools.
    CheckedListBox->setAccessibleName(CheckedListBoxEntete->text());
    CheckedListBoxEntete->setBuddy(CheckedListBox);
    Colonne->addWidget(CheckedListBox, 1, Qt::AlignHCenter);
    L->addLayout(Colonne, 1);

    auto* Bas = new QHBoxLayout;
    btPlustard = Nomme(new QPushButton(QStringLiteral("Plus tard"), TabMaj), "btPlustard");
    btMaj = Nomme(new QPushButton(QStringLiteral("Mettre à jour"), TabMaj), "btMaj");
    // At least 40 px high; the stretch between them pushes the buttons to opposite edges.
    btPlustard->setMinimumHeight(40);
    btMaj->setMinimumHeight(40);
    Bas->addWidget(btPlustard);
    Bas->addStretch(1);
    Bas->addWidget(btMaj);
    L->addLayout(Bas);
}

void TFrameConversations::CreeBandeauData()
{
    // Bottom strip of fixed 80 px: a status row above a 60 px error area.
    LayoutData = Nomme(new QWidget(this), "LayoutData");
    LayoutData->setFixedHeight(80);
    auto* L = new QVBoxLayout(LayoutData);
    // No vertical margins or spacing, so the status row gets exactly 80 − 60 = 20 px.
    L->setContentsMargins(6, 0, 6, 0);
    L->setSpacing(0);
    auto* LH = new QHBoxLayout;
    TextAlive = Texte(LayoutData, "TextAlive");
    // TextAlive keeps its natural width on the left; stretch 1 gives TextData the rest, its text
    // centred.
    TextAlive->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TextData = Texte(LayoutData, "TextData");
    TextData->setAlignment(Qt::AlignCenter);
    LH->addWidget(TextAlive);
    LH->addWidget(TextData, 1);
    L->addLayout(LH, 1);
    // A light red: the strip's text reads on the dark screen.
    TextErreur = Texte(LayoutData, "TextErreur", QString(), 0, QColor(0xff, 0x7a, 0x7a));
    TextErreur->setFixedHeight(60);
    // Word wrap lets a long error run onto several lines inside its 60 px.
    TextErreur->setWordWrap(true);
    L->addWidget(TextErreur);
}
