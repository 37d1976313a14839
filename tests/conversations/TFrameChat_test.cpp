// A bubble as an operator and a screen reader meet it: the text it shows for
// what was typed, a height that holds what it draws, long messages shown in
// part with a way to see more, sender and time readable on the bubble, and
// the whole message exposed to screen readers.
#include "Contraste.h"
#include "ListeChatFixture.h"
#include "TChatPosition.h"
#include "TCircle.h"
#include "TFrameChat.h"
#include "TFrameListeChat.h"
#include "THTMLText.h"
#include "THtmlMessage.h"
#include "TLbiChat.h"
#include "TListBox.h"
#include "TMasqueJSON.h"
#include "TMessageDecode.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QtMath>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Rows of AImage holding a pixel darker than the background (text ink).
std::vector<int> LignesEncrees(const QImage& AImage)
{
    std::vector<int> lignes;
    const QImage image = AImage.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160) {
                lignes.push_back(y);
                break;
            }
    return lignes;
}

// The control's document drawn on white at its width, with room below the
// control's height to see anything that would be cut off.
QImage DessinComplet(THTMLText& AControle)
{
    QImage image(AControle.width(), AControle.height() + 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter peintre(&image);
    QAbstractTextDocumentLayout::PaintContext contexte;
    contexte.palette.setColor(QPalette::Text, Qt::black);
    AControle.Document()->documentLayout()->draw(&peintre, contexte);
    return image;
}

// Whether any piece of the document carries a colour, a size or an anchor.
bool PorteDesAttributs(QTextDocument* ADocument)
{
    for (QTextBlock bloc = ADocument->begin(); bloc.isValid(); bloc = bloc.next())
        for (auto it = bloc.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.hasProperty(QTextFormat::ForegroundBrush) || f.hasProperty(QTextFormat::BackgroundBrush) ||
                f.hasProperty(QTextFormat::FontPointSize) || f.hasProperty(QTextFormat::FontPixelSize) ||
                f.isAnchor() || f.isImageFormat())
                return true;
        }
    return false;
}

// The pieces of the document in bold.
QStringList EnGras(QTextDocument* ADocument)
{
    QStringList gras;
    for (QTextBlock bloc = ADocument->begin(); bloc.isValid(); bloc = bloc.next())
        for (auto it = bloc.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontWeight() == QFont::Bold)
                gras << it.fragment().text();
    return gras;
}

// Every accessible name under AInterface, depth first.
void Noms(QAccessibleInterface* AInterface, QStringList& ANoms)
{
    if (!AInterface)
        return;
    ANoms << AInterface->text(QAccessible::Name);
    for (int i = 0; i < AInterface->childCount(); ++i)
        Noms(AInterface->child(i), ANoms);
}

QStringList NomsAccessibles(QWidget* AWidget)
{
    QStringList noms;
    Noms(QAccessible::queryAccessibleInterface(AWidget), noms);
    noms.removeAll(QString());
    return noms;
}

using TFrameChatTest = ListeChatFixture;

// The texts an operator types, each with what the bubble shows, how many
// lines it takes at this width, and its bold pieces.
TEST_F(TFrameChatTest, ABubbleShowsWhatWasTypedAndIsAsHighAsItsDrawnLines)
{
    struct Cas {
        const char* Nom;
        QString Texte;
        QString Affiche;
        int Lignes;          // 0: the line height depends on a fallback font
        QStringList Gras;
    };
    const Cas cas[] = {
        {"speed and temperature", "vent < 20 km/h, T‹30°C", "vent < 20 km/h, T‹30°C", 1, {}},
        {"arrows", "<<< URGENT >>> liaison PC <-> CODIS", "<<< URGENT >>> liaison PC <-> CODIS", 1, {}},
        {"comparisons both ways", "Zone A<B ok, B>A non", "Zone A<B ok, B>A non", 1, {}},
        {"less than five minutes", "Arrivée dans <5 min, prévoir 2 CCF", "Arrivée dans <5 min, prévoir 2 CCF", 1, {}},
        {"a<b", "a<b", "a<b", 1, {}},
        {"heart", "<3", "<3", 1, {}},
        {"logic", "x > 2 && y < 3", "x > 2 && y < 3", 1, {}},
        {"bold", "<b>gras</b>", "gras", 1, {"gras"}},
        {"bold in capitals", "<B>FEU</B> maîtrisé", "FEU maîtrisé", 1, {"FEU"}},
        {"a lone bold tag", "<B>", "", 1, {}},
        {"an unclosed tag", "Rappel <b", "Rappel <b", 1, {}},
        {"an ampersand reference", "Pierre &amp; Paul", "Pierre & Paul", 1, {}},
        {"a lone ampersand", "R&D & co", "R&D & co", 1, {}},
        {"a script", "<script>alert('x')</script>", "<script>alert('x')</script>", 1, {}},
        {"a heading", "<h1>Titre</h1>", "<h1>Titre</h1>", 1, {}},
        {"a list", "<ul><li>un</li></ul>", "<ul><li>un</li></ul>", 1, {}},
        {"an image", "<img src=\"/tmp/x.png\">", "<img src=\"/tmp/x.png\">", 1, {}},
        {"hidden text: tiny and in the bubble's colour",
         "Rendez-vous <font size=\"1\" color=\"#F5DEB3\">au PC</font> <span style=\"font-size:1px;color:#F5DEB3\">"
         "nord</span>",
         "Rendez-vous au PC nord", 1, {}},
        {"bold that tries to hide", "<b style=\"font-size:1px\">caché</b>", "caché", 1, {"caché"}},
        {"three lines", "un\r\ndeux<br>trois", "un\ndeux\ntrois", 3, {}},
        {"blanks as typed", "a    b", "a    b", 1, {}},
        {"emoji", "Feu 🔥 maîtrisé 👍", "Feu 🔥 maîtrisé 👍", 0, {}},
        {"right to left", "حريق في الغابة", "حريق في الغابة", 1, {}},
    };
    qint32 id = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.Nom);
        TFrameChat* bulle = Ajoute(++id, c.Texte)->FrameChat();
        THTMLText* message = bulle->htMessage;
        EXPECT_EQ(message->TexteAffiche(), c.Affiche);
        EXPECT_EQ(message->TexteComplet(), c.Affiche);
        EXPECT_EQ(EnGras(message->Document()), c.Gras);
        EXPECT_FALSE(PorteDesAttributs(message->Document()));
        EXPECT_EQ(bulle->btAfficherSuite, nullptr);

        // Plain lines: the font's height plus 2 each.
        if (c.Lignes > 0) {
            EXPECT_EQ(message->height(), qCeil(c.Lignes * Ligne(14)));
        }
        // What is drawn fits the control, and the control ends with a drawn
        // line: nothing cut off, no blank line added.
        const std::vector<int> encre = LignesEncrees(DessinComplet(*message));
        if (c.Affiche.isEmpty()) {
            EXPECT_TRUE(encre.empty());
            continue;
        }
        ASSERT_FALSE(encre.empty());
        EXPECT_LT(encre.back(), message->height());
        EXPECT_GE(encre.back(), message->height() - qCeil(Ligne(14)) - 4);
        // The bubble holds its parts.
        EXPECT_LE(message->geometry().bottom(), bulle->height());
    }
}

TEST_F(TFrameChatTest, FormAndPositionTextsShowAsTypedToo)
{
    TMessageCoordonnes c;
    c.Setmt(QStringLiteral("Vent <20 km/h"));
    c.Setcom(QStringLiteral("A<B & C"));
    c.Setld(QStringLiteral("<script>"));
    c.Setdfci(QStringLiteral("KD12"));
    c.Setlat(43.5);
    c.Setlong(-1.25);
    TFrameChat* position = Ajoute(1, TexteMessageCoordonnees(c))->FrameChat();
    EXPECT_EQ(position->htMessage->TexteAffiche(), QStringLiteral("Vent <20 km/h"));
    const QStringList data = position->htData->TexteAffiche().split(u'\n');
    ASSERT_EQ(data.size(), 5);
    EXPECT_EQ(data[0], QStringLiteral("DFCI: KD12"));
    EXPECT_EQ(data[1], QStringLiteral("Commune: A<B & C"));
    EXPECT_EQ(data[2], QStringLiteral("Lieux dit: <script>"));
    EXPECT_EQ(EnGras(position->htData->Document()).mid(0, 3),
              (QStringList{"KD12", "A<B & C", "<script>"}));

    const QString formulaire =
        QStringLiteral(R"(jsonms:{"champs":[{"valeur":"<5 min","nom":"Delai","extra":""},)"
                       R"({"valeur":"a&b","nom":"Moyens","extra":""}],"dateHeure":"2024-05-01T10:00:00.000Z",)"
                       R"("idappareils":3,"idmasquedesaisie":7,"identifiant":"Bilan"})");
    TFrameChat* masque = Ajoute(2, formulaire)->FrameChat();
    EXPECT_EQ(masque->htMessage->TexteAffiche(), QStringLiteral("Masque 7"));
    EXPECT_EQ(masque->htData->TexteAffiche(), QStringLiteral("Delai = <5 min\nMoyens = a&b"));
}

TEST_F(TFrameChatTest, AVeryLongMessageShowsItsFirstPartAndMoreOnRequest)
{
    QString texte;
    while (texte.size() < 1000000)
        texte += QStringLiteral("Point de situation %1 : feu fixé, vent < 40 km/h & 2 CCF sur zone. ").arg(texte.size());
    const QString complet = THtmlMessage::TextePlat(texte);
    std::vector<std::pair<const char*, qint32>> taps;
    Liste->SetOnMessageClick([&](TFrameChat* F) { taps.push_back({"click", F->idMessage()}); });
    TLbiChat* rangee = Ajoute(1, texte);
    TLbiChat* suivante = Ajoute(2, QStringLiteral("suite"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Liste.get()));
    TFrameChat* bulle = rangee->FrameChat();

    // The first part: a beginning of the text, cut at a blank.
    const QString premier = bulle->htMessage->TexteAffiche();
    EXPECT_LE(premier.size(), THTMLText::LimiteCaracteres);
    EXPECT_GT(premier.size(), THTMLText::LimiteCaracteres - 100);
    EXPECT_TRUE(complet.startsWith(premier));
    EXPECT_TRUE(premier.endsWith(u' '));
    ASSERT_NE(bulle->btAfficherSuite, nullptr);
    EXPECT_FALSE(bulle->btAfficherSuite->isHidden());
    EXPECT_EQ(bulle->btAfficherSuite->text(), QStringLiteral("Afficher la suite"));
    EXPECT_LE(bulle->btAfficherSuite->geometry().bottom(), bulle->height());
    EXPECT_EQ(suivante->y(), rangee->y() + rangee->Hauteur());
    // The end of the first part and its button, for a person to look at.
    bulle->grab(QRect(0, bulle->height() - 120, bulle->width(), 120))
        .save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("BulleLongue.png")));

    // The button shows twice as much; the row grows, the next one moves down;
    // the press is not a tap on the bubble.
    const int hauteurAvant = rangee->Hauteur();
    QTest::mouseClick(bulle->btAfficherSuite, Qt::LeftButton);
    const QString second = bulle->htMessage->TexteAffiche();
    EXPECT_GT(second.size(), premier.size() + THTMLText::LimiteCaracteres - 200);
    EXPECT_LE(second.size(), 2 * THTMLText::LimiteCaracteres);
    EXPECT_TRUE(complet.startsWith(second));
    EXPECT_GT(rangee->Hauteur(), hauteurAvant);
    EXPECT_EQ(rangee->Hauteur(), qCeil(20 + bulle->Hauteur()));
    EXPECT_EQ(suivante->y(), rangee->y() + rangee->Hauteur());
    EXPECT_TRUE(taps.empty());

    // A tap elsewhere on the bubble still reaches the row.
    const QPoint point = bulle->htMessage->mapTo(Liste.get(), QPoint(20, 10));
    QTest::mouseClick(Liste->windowHandle(), Qt::LeftButton, {}, point);
    EXPECT_EQ(taps.size(), 1u);

    // A screen reader gets the whole message.
    QAccessibleInterface* lecteur = QAccessible::queryAccessibleInterface(bulle->htMessage);
    ASSERT_NE(lecteur, nullptr);
    const QString lu = lecteur->text(QAccessible::Name);
    EXPECT_TRUE(lu == complet) << lu.size() << " characters read of " << complet.size();

    // Widening the list measures the long bubble for the new width.
    Liste->resize(900, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(bulle->htMessage->Document()->textWidth(), bulle->htMessage->width());
    EXPECT_EQ(rangee->Hauteur(), qCeil(20 + bulle->Hauteur()));
}

TEST_F(TFrameChatTest, ManyLinesAreCutByLineCountAndAPreviewHasNoButton)
{
    QString texte;
    for (int i = 0; i < 1000; ++i)
        texte += QStringLiteral("ligne %1\r\n").arg(i);
    TFrameChat* bulle = Ajoute(1, texte)->FrameChat();
    EXPECT_EQ(bulle->htMessage->TexteAffiche().count(u'\n') + 1, THTMLText::LimiteLignes);
    EXPECT_NEAR(bulle->htMessage->height(), THTMLText::LimiteLignes * Ligne(14), 1);
    ASSERT_NE(bulle->btAfficherSuite, nullptr);
    EXPECT_FALSE(bulle->btAfficherSuite->isHidden());

    TFrameChat apercu(nullptr, 3, 1, 0);
    apercu.SetEstReponse(true);
    apercu.htMessage->SetTailleTexte(10);
    apercu.SetTexte(texte);
    apercu.resize(400, 60);
    apercu.CalcSize();
    EXPECT_TRUE(apercu.htMessage->Tronque());
    EXPECT_TRUE(apercu.btAfficherSuite == nullptr || apercu.btAfficherSuite->isHidden());
}

// Over the accessibility interfaces, as a screen reader reads them: each
// bubble gives its sender, its time and its whole message as plain text.
TEST_F(TFrameChatTest, ScreenReadersGetTheWholeMessageAsText)
{
    TMessageCoordonnes c;
    c.Setmt(QStringLiteral("Point de regroupement"));
    c.Setcom(QStringLiteral("Pau"));
    c.Setdfci(QStringLiteral("KD12"));
    c.Setlat(43.5);
    c.Setlong(-1.25);
    const QString formulaire =
        QStringLiteral(R"(jsonms:{"champs":[{"valeur":"2","nom":"Victimes","extra":""}],)"
                       R"("dateHeure":"2024-05-01T10:00:00.000Z","idappareils":3,"idmasquedesaisie":7,"identifiant":"B"})");
    struct Cas {
        const char* Nom;
        QString Texte;
        QStringList Lus;
    };
    const Cas cas[] = {
        {"plain with markup", "<b>ETA</b> &lt;10 min\r\nCCF 3", {"ETA <10 min\nCCF 3"}},
        {"position: the text and the position's lines",
         TexteMessageCoordonnees(c),
         {"Point de regroupement",
          QStringLiteral("DFCI: KD12\nCommune: Pau\nlatitude: 43\u00b030' 0'' N\nlongitude:  1\u00b015' 0'' O")}},
        {"form: its name and its fields", formulaire, {"Masque 7", "Victimes = 2"}},
        {"a NUL keeps what follows it", QStringLiteral("avant") + QChar(0) + QStringLiteral("après\x07" "fin"),
         {"avant après fin"}},
    };
    qint32 id = 0;
    for (const Cas& cas_ : cas) {
        SCOPED_TRACE(cas_.Nom);
        TFrameChat* bulle = Ajoute(++id, cas_.Texte)->FrameChat();
        const QStringList noms = NomsAccessibles(bulle);
        EXPECT_TRUE(noms.contains(QStringLiteral("12 VSAV Pau"))) << noms.join(" | ").toStdString();
        EXPECT_TRUE(noms.contains(QStringLiteral("10:42:07")));
        for (const QString& lu : cas_.Lus)
            EXPECT_TRUE(noms.contains(lu)) << lu.toStdString() << " not in " << noms.join(" | ").toStdString();
        for (const QString& nom : noms)
            EXPECT_FALSE(nom.contains(QChar(0)));
        QAccessibleInterface* message = QAccessible::queryAccessibleInterface(bulle->htMessage);
        EXPECT_EQ(message->role(), QAccessible::StaticText);
    }
}

// The text's contrast in this window, with its ink checked.
double ContrasteLu(QWidget* AFenetre, QWidget* ATexte)
{
    int encre = 0;
    const double c = ::ContrasteDuTexte(AFenetre, ATexte, &encre);
    EXPECT_GT(encre, 10) << "no text drawn in " << ATexte->objectName().toStdString();
    return c;
}

// Sender and time on both sides, and the preview's sender, in the
// conversations screen's palette (white text on dark panels).
TEST(TFrameChatContraste, SenderAndTimeReadOnTheBubbleOnBothSidesAndInThePreview)
{
    QWidget ecran;
    QPalette palette = ecran.palette();
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2f, 0x33));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Text, Qt::white);
    ecran.setPalette(palette);
    ecran.setAutoFillBackground(true);
    auto* disposition = new QVBoxLayout(&ecran);
    auto* liste = new TFrameListeChat;
    disposition->addWidget(liste, 1);
    auto* zoneApercu = new QWidget;
    zoneApercu->setFixedHeight(60);
    auto* dispositionApercu = new QVBoxLayout(zoneApercu);
    dispositionApercu->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(zoneApercu);
    ecran.resize(700, 520);
    ecran.show();

    TFrameChat* gauche = liste->AjouteChat(false, QStringLiteral("3 CCF Lons"), QStringLiteral("14:05:02"),
                                           QStringLiteral("Bien reçu"), QString(), QString(), TChatPosition::cpLeft, 1,
                                           1, 0, false)
                             ->FrameChat();
    TFrameChat* droite = liste->AjouteChat(false, QStringLiteral("12 VSAV Pau"), QStringLiteral("14:06:40"),
                                           QStringLiteral("On arrive"), QString(), QString(), TChatPosition::cpRight,
                                           2, 1, 0, false)
                             ->FrameChat();
    // The preview as the compose area makes it.
    auto* apercu = new TFrameChat(zoneApercu, 1, 1, 0);
    apercu->SetEstReponse(true);
    apercu->htMessage->SetTailleTexte(10);
    apercu->htMessage->SetCouleurTexte(Qt::black);
    dispositionApercu->addWidget(apercu);
    apercu->SetNomReponseA(QStringLiteral("3 CCF Lons"));
    apercu->SetTexte(QStringLiteral("Bien reçu"));
    apercu->IndicateurNonLu->hide();
    apercu->CalcSize();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ecran));
    QCoreApplication::processEvents();
    ecran.grab().save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("BullesContraste.png")));

    EXPECT_EQ(apercu->TextGauche->text(), QStringLiteral("3 CCF Lons"));
    const std::pair<const char*, QLabel*> textes[] = {
        {"other device: sender", gauche->TextGauche}, {"other device: time", gauche->TextDroite},
        {"own: sender", droite->TextGauche},          {"own: time", droite->TextDroite},
        {"preview: sender", apercu->TextGauche},
    };
    for (const auto& [nom, label] : textes) {
        SCOPED_TRACE(nom);
        EXPECT_GE(ContrasteLu(&ecran, label), 4.5);
    }

    // "Afficher la suite" at the foot of a long own bubble, on its own colour.
    QStringList lignes;
    for (int i = 1; i <= 150; ++i)
        lignes << QStringLiteral("Ligne %1 du rapport").arg(i);
    TFrameChat* longue = liste->AjouteChat(false, QStringLiteral("12 VSAV Pau"), QStringLiteral("14:07:00"),
                                           lignes.join(QStringLiteral("<br>")), QString(), QString(),
                                           TChatPosition::cpRight, 3, 1, 0, false)
                             ->FrameChat();
    ASSERT_NE(longue->btAfficherSuite, nullptr);
    liste->lbChat->ensureWidgetVisible(longue->btAfficherSuite);
    QCoreApplication::processEvents();
    ASSERT_TRUE(longue->btAfficherSuite->isVisible());
    EXPECT_GE(ContrasteLu(&ecran, longue->btAfficherSuite), 4.5);
}

} // namespace
