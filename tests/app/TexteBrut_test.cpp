// No page reads what it shows as markup: a text holding an image that names a
// file, a link and a colour, set into every label, every tooltip (widgets and
// list items) and the error box of the main frame (login, device choice, map,
// search overlays), the conversations screen (every tab) and the form entry
// screen, shows as typed: every label is plain text, every tooltip is shown
// escaped, nothing is drawn in the text's colour and the file is never opened.
#include "FrameMainFixture.h"
#include "Exception.h"
#include "InfoBulles.h"
#include "TChampsSaisie.h"
#include "TFrameConversations.h"
#include "TFrameMasqueDeSaisie.h"
#include "TMasqueDeSaisie.h"
#include "UiGuard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QStackedWidget>
#include <QToolTip>

#include "SurveillanceFichiers.h"

namespace {

// Pure green: the colour the hostile text asks for, found nowhere else.
bool ContientDuVert(const QImage& AImage)
{
    return ContientCouleur(AImage, [](const QColor& c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; });
}

class TexteBrut : public FrameMainFixture {
protected:
    void SetUp() override
    {
        FrameMainFixture::SetUp();
        ASSERT_TRUE(Images.isValid());
        QImage vert(40, 40, QImage::Format_RGB32);
        vert.fill(QColor(0, 255, 0));
        ASSERT_TRUE(vert.save(Images.filePath(QStringLiteral("vert.png")), "PNG"));
        Hostile = QStringLiteral("<img src=\"%1\" width=40 height=40><font color=\"#00ff00\">vert</font> "
                                 "<a href=\"http://127.0.0.1:9/\">lien</a> <b>gras</b> &amp;")
                      .arg(Images.filePath(QStringLiteral("vert.png")));
    }

    // Sets the hostile text everywhere under ARacine and checks how it is
    // shown; returns what the page looks like then.
    QImage Essaie(QWidget* ARacine)
    {
        for (QLabel* Label : ARacine->findChildren<QLabel*>()) {
            // The tooltip's own label, shown by the filter with escaped text.
            if (Label->inherits("QTipLabel"))
                continue;
            Label->setText(Hostile);
            EXPECT_EQ(Label->textFormat(), Qt::PlainText) << Label->objectName().toStdString() << " in "
                                                          << ARacine->objectName().toStdString();
        }
        for (QListWidget* Liste : ARacine->findChildren<QListWidget*>()) {
            auto* Item = new QListWidgetItem(Hostile, Liste);
            Item->setToolTip(Hostile);
        }
        // Tooltips come and go meanwhile: widgets are followed by QPointer.
        QList<QPointer<QWidget>> Widgets;
        for (QWidget* W : ARacine->findChildren<QWidget*>())
            Widgets << W;
        Widgets << ARacine;
        for (const QPointer<QWidget>& W : std::as_const(Widgets)) {
            if (!W || W->inherits("QTipLabel") || W->isWindow() != (W == ARacine))
                continue;
            if (auto* Vue = qobject_cast<QAbstractItemView*>(W->parentWidget()); Vue && Vue->viewport() == W) {
                auto* Liste = qobject_cast<QListWidget*>(Vue);
                if (!Liste || Liste->count() == 0)
                    continue;
                const QPoint Centre = Liste->visualItemRect(Liste->item(Liste->count() - 1)).center();
                QHelpEvent Aide(QEvent::ToolTip, Centre, W->mapToGlobal(Centre));
                QApplication::sendEvent(W, &Aide);
            } else {
                W->setToolTip(Hostile);
                QHelpEvent Aide(QEvent::ToolTip, W->rect().center(), W->mapToGlobal(W->rect().center()));
                QApplication::sendEvent(W, &Aide);
            }
            if (QToolTip::isVisible()) {
                EXPECT_EQ(QToolTip::text(), InfoBulleBrute(Hostile)) << W->objectName().toStdString();
            }
        }
        QCoreApplication::processEvents();
        return ARacine->grab().toImage();
    }

    QTemporaryDir Images;
    QString Hostile;
};

TEST_F(TexteBrut, NoLabelTooltipOrBoxOfAnyPageReadsMarkup)
{
    Surveillance Veille(Images.path());
    ASSERT_TRUE(Veille.Valide());

    // The main frame: login, SDIS and device choice, map page, overlays.
    Make();
    AttendListes();
    EXPECT_FALSE(ContientDuVert(Essaie(Frame.get())));

    // The conversations screen, every tab.
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("conversations")));
    TFrameConversations Conversations(nullptr, Dir.filePath(QStringLiteral("conversations")) + QLatin1Char('/'));
    Conversations.setObjectName(QStringLiteral("Conversations"));
    Conversations.resize(1000, 700);
    Conversations.show();
    for (int i = 0; i < Conversations.TabControlMain->count(); ++i) {
        Conversations.TabControlMain->setCurrentIndex(i);
        EXPECT_FALSE(ContientDuVert(Essaie(&Conversations))) << i;
    }

    // The form entry screen, with a name, labels and units of the
    // hostile text too.
    TMasqueDeSaisie Masque;
    Masque.nom = Hostile;
    for (const char* Type : {"s", "s4", "i", "f", "b", "h", "t", "c", "cm"}) {
        auto Champ = std::make_unique<TChampsSaisie>();
        Champ->nomduchamp = QString::fromLatin1(Type);
        Champ->idtypesaisie = QString::fromLatin1(Type);
        Champ->libelle = Hostile;
        Champ->unite = Hostile;
        Masque.ListeChampsSaisie().Add(std::move(Champ));
    }
    TFrameMasqueDeSaisie Saisie;
    Saisie.resize(700, 800);
    Saisie.show();
    Saisie.SetMasqueSaisie(&Masque);
    Saisie.OuvreChamps(QString());
    EXPECT_FALSE(ContientDuVert(Saisie.grab().toImage()));
    EXPECT_FALSE(ContientDuVert(Essaie(&Saisie)));

    // The error box.
    GuardUi(QStringLiteral("essai"), [&] { throw EOperateur(Hostile); }, Frame.get());
    ASSERT_NE(LastGuardUiMessageBox(), nullptr);
    EXPECT_EQ(LastGuardUiMessageBox()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(ContientDuVert(LastGuardUiMessageBox()->grab().toImage()));
    LastGuardUiMessageBox()->close();

    QCoreApplication::processEvents();
    EXPECT_FALSE(Veille.Acces()) << "a file named in a text was opened";
}

} // namespace
