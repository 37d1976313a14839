// The whole program as an operator uses it: the real main window offscreen,
// the test server on loopback with its demo data, a fake notification
// service on a private D-Bus, and the cache in a temporary folder that
// outlives a restart of the program. Small helpers drive the widgets like an
// operator (taps through the window, typing, picking in lists) and read what
// the operator sees, what the server received and what the cache holds.
#pragma once

#include "FakeNotificationService.h"
#include "LectureCache.h"
#include "TDravoConnexion.h"
#include "TFormMain.h"
#include "TCircle.h"
#include "TFrameChat.h"
#include "TFrameConversationLbi.h"
#include "TFrameConversations.h"
#include "TFrameListeChat.h"
#include "TFrameMain.h"
#include "THTMLText.h"
#include "TLbiChat.h"
#include "TLbiConversation.h"
#include "TListBox.h"
#include "TModStyleDravo.h"
#include "TNotificationCenter.h"
#include "TThreadRefresh.h"
#include "UiGuard.h"
#include "TestServer.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& AText, std::ostream* AOs)
{
    *AOs << '"' << AText.toStdString() << '"';
}

class OperatorDayFixture : public ::testing::Test {
protected:
    static constexpr int KLent = KLenteurSanitizer;
    // Pause of the refresh thread between two polls.
    static constexpr int KPauseRefresh = 100;

    void SetUp() override
    {
        ASSERT_TRUE(FDossier.isValid());
        // The session bus is opened once per process: the fake service first.
        ASSERT_TRUE(Notifications.Start()) << "private bus: " << Notifications.Erreur().toStdString();
        CreateModStyleDravo();
        Server = std::make_unique<dravo::testserver::TestServer>();
        Server->Start("127.0.0.1", 0);
        TDravoConnexion::SetAdresseImposee(Server->BaseUrl() + QStringLiteral("/dravobase"));
        LibereConnexionPartagee();
    }

    void TearDown() override
    {
        FermeProgramme();
        LibereConnexionPartagee();
        TDravoConnexion::SetAdresseImposee(QString());
        Server->Stop();
    }

    // ---- The program -----------------------------------------------------------------

    void DemarreProgramme()
    {
        Form = std::make_unique<TFormMain>(QStringList{}, FDossier.path());
        Form->resize(1070, 692);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    // Closes the window and waits for the tasks the screen left behind. No
    // error was shown to the operator while the program ran.
    void FermeProgramme()
    {
        if (!Form)
            return;
        EXPECT_EQ(LastGuardUiMessageBox(), nullptr)
            << LastGuardUiMessageBox()->text().toStdString();
        Form->close();
        Form.reset();
        EXPECT_TRUE(AttendPoolLibre(10000 * KLent));
    }
    TFrameMain* Main() const { return Form->FrameMain; }
    TFrameConversations* Ecran() const { return Main()->FrameConversation; }
    QWidget* Page() const { return Ecran()->TabControlMain->currentWidget(); }

    // ---- Driving like an operator -------------------------------------------------------

    // A tap (press and release) at the middle of AWidget, through the window.
    void Tape(QWidget* AWidget)
    {
        if (auto* Rangee = qobject_cast<TListBoxItem*>(AWidget))
            Rangee->ListBox()->ScrollTo(Rangee);
        EXPECT_TRUE(TapeAuCentre(AWidget, 5000 * KLent)) << AWidget->objectName().toStdString() << " not under the finger";
    }
    void Clique(QAbstractButton* AButton)
    {
        ASSERT_NE(AButton, nullptr);
        ASSERT_TRUE(AButton->isVisible() && AButton->isEnabled()) << AButton->objectName().toStdString();
        QTest::mouseClick(AButton, Qt::LeftButton);
    }
    static void Choisit(QComboBox* ACombo, const QString& ATexte)
    {
        const int Index = ACombo->findText(ATexte);
        ASSERT_GE(Index, 0) << ATexte.toStdString();
        ACombo->setCurrentIndex(Index);
    }
    static void Clique(QListWidget& AListe, QListWidgetItem* AItem)
    {
        ASSERT_NE(AItem, nullptr);
        AListe.scrollToItem(AItem);
        QTest::mouseClick(AListe.viewport(), Qt::LeftButton, {}, AListe.visualItemRect(AItem).center());
    }
    // Types into AEdit: key presses for plain ASCII, the rest (accents) as an
    // input method would enter them.
    static void Ecrit(QPlainTextEdit* AEdit, const QString& ATexte)
    {
        QString Morceau;
        const auto Vide = [&] {
            if (!Morceau.isEmpty())
                QTest::keyClicks(AEdit, Morceau);
            Morceau.clear();
        };
        for (const QChar C : ATexte) {
            if (C.unicode() >= 0x20 && C.unicode() < 0x7f) {
                Morceau += C;
            } else {
                Vide();
                AEdit->insertPlainText(QString(C));
            }
        }
        Vide();
    }
    // Types the text in the memo and taps the send button.
    void Envoie(const QString& ATexte)
    {
        Ecrit(Ecran()->MemoChat2, ATexte);
        Clique(Ecran()->btEnvoiMessage);
        EXPECT_TRUE(Ecran()->MemoChat2->toPlainText().isEmpty());
    }
    void TapeBulle(qint32 AIdMessage)
    {
        TLbiChat* Ligne = Bulle(AIdMessage);
        ASSERT_NE(Ligne, nullptr) << AIdMessage;
        QWidget* Cible = Ligne->FrameChat()->htMessage;
        Ecran()->FrameListeChat->lbChat->ensureWidgetVisible(Cible);
        Tape(Cible);
    }
    void RetourALaListe()
    {
        Clique(Ecran()->btRetourListe);
        ASSERT_EQ(Page(), Ecran()->TabListeConversations);
    }

    // ---- What the operator sees --------------------------------------------------------

    std::vector<TFrameConversationLbi*> Lignes() const
    {
        std::vector<TFrameConversationLbi*> R;
        for (int i = 0; i < Ecran()->lbConversations->Count(); ++i)
            R.push_back(static_cast<TLbiConversation*>(Ecran()->lbConversations->ListItems(i))->FrameConversationLbi());
        return R;
    }
    TLbiConversation* Ligne(const QString& ATitre) const
    {
        for (int i = 0; i < Ecran()->lbConversations->Count(); ++i) {
            auto* L = static_cast<TLbiConversation*>(Ecran()->lbConversations->ListItems(i));
            if (L->FrameConversationLbi()->TextTitre->text() == ATitre)
                return L;
        }
        return nullptr;
    }
    // "title: unread count shown" for every row, top to bottom (rows without
    // a count show "title: -").
    QStringList ListeVue() const
    {
        QStringList R;
        for (TFrameConversationLbi* F : Lignes())
            R << F->TextTitre->text() + QStringLiteral(": ") +
                     (F->TextQ->isVisibleTo(F) ? F->TextQ->text() : QStringLiteral("-"));
        return R;
    }
    // Newest conversation first.
    bool ListeDeLaPlusRecente() const
    {
        const auto L = Lignes();
        for (size_t i = 1; i < L.size(); ++i)
            if (L[i - 1]->DateHeure() < L[i]->DateHeure())
                return false;
        return true;
    }
    TLbiChat* Bulle(qint32 AIdMessage) const { return Ecran()->FrameListeChat->ListeParId.value(AIdMessage, nullptr); }
    int NombreDeBulles() const { return Ecran()->FrameListeChat->lbChat->Count(); }
    QString BadgeConversation() const
    {
        return Ecran()->CircleQC->isVisibleTo(Ecran()) ? Ecran()->TextQC->text() : QStringLiteral("-");
    }
    QString BadgeTotal() const
    {
        return Ecran()->CircleQTOT->isVisibleTo(Ecran()) ? Ecran()->TextQTOT->text() : QStringLiteral("-");
    }
    int Passages() const { return Ecran()->ThreadRefresh ? Ecran()->ThreadRefresh->NbBeat() : 0; }
    // Waits for ANombre more polls of the refresh thread.
    bool AttendPassages(int ANombre)
    {
        const int Depart = Passages();
        return WaitUntil([&] { return Passages() >= Depart + ANombre; }, 10000 * KLent);
    }

    // The count last shown on the program's launcher icon ("-" when none).
    QString BadgeLanceur() const
    {
        const QVector<TFakeBadge> B = Notifications.Badges();
        if (B.isEmpty() || !B.last().Properties.value(QStringLiteral("count-visible")).toBool())
            return QStringLiteral("-");
        return QString::number(B.last().Properties.value(QStringLiteral("count")).toLongLong());
    }

    // The notifications shown, as "title | body".
    QStringList Annonces() const
    {
        QStringList R;
        for (const TFakeNotification& N : Notifications.Notified())
            R << N.Summary + QStringLiteral(" | ") + N.Body;
        return R;
    }

    // ---- What the server received and holds -------------------------------------------------

    // Requests for operation or entity set AOperation (from the entry AAPartirDe on).
    int Requetes(const QString& AOperation, size_t AAPartirDe = 0) const
    {
        const auto Log = Server->Log();
        int N = 0;
        for (size_t i = AAPartirDe; i < Log.size(); ++i)
            if (Log[i].Target.contains(QStringLiteral("/") + AOperation + QStringLiteral("?")) ||
                Log[i].Target.endsWith(QStringLiteral("/") + AOperation))
                ++N;
        return N;
    }
    // The targets of the requests for AOperation from entry AAPartirDe on.
    QStringList Cibles(const QString& AOperation, size_t AAPartirDe = 0) const
    {
        const auto Log = Server->Log();
        QStringList R;
        for (size_t i = AAPartirDe; i < Log.size(); ++i)
            if (Log[i].Target.contains(QStringLiteral("/") + AOperation + QStringLiteral("?")))
                R << Log[i].Target;
        return R;
    }
    // The server's messages sent by device AAppareil, in order.
    std::vector<QJsonObject> MessagesServeurDe(int AAppareil) const
    {
        std::vector<QJsonObject> R;
        for (const QJsonValue& V : Server->Store().Table(QStringLiteral("conversation_messages")))
            if (V.toObject().value(QStringLiteral("idappareils")).toInt() == AAppareil)
                R.push_back(V.toObject());
        return R;
    }
    // The devices taking part in conversation AId on the server, in order.
    QList<int> ParticipantsServeur(int AId) const
    {
        QList<int> R;
        for (const QJsonValue& V : Server->Store().Table(QStringLiteral("participants")))
            if (V.toObject().value(QStringLiteral("idconversation")).toInt() == AId)
                R << V.toObject().value(QStringLiteral("idappareils")).toInt();
        return R;
    }

    // ---- The cache file ------------------------------------------------------------------

    // The first column of every row of ASql, read through a connection of
    // the test's own.
    QStringList Cache(const QString& ASql) const
    {
        return ColonneTexte(FDossier.filePath(QStringLiteral("conversations.sdb")), ASql);
    }

    TFakeNotificationService Notifications;
    std::unique_ptr<dravo::testserver::TestServer> Server;
    std::unique_ptr<TFormMain> Form;

private:
    QTemporaryDir FDossier;
};
