// Form messages: a cached input form picked in the drawer, filled in and sent
// as a "jsonms:" message; cancelling sends nothing.
#include "EnvoiFixture.h"
#include "TEditOnBoard.h"
#include "TFrameChampsString.h"
#include "TFrameMasqueDeSaisie.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

class FormMessages : public EnvoiFixture {
protected:
    // The drawer's list of forms, as the operator opens it.
    QStringList OuvreListeMasques()
    {
        QTest::mouseClick(Ecran->btMultiView1, Qt::LeftButton);
        QTest::mouseClick(Ecran->btMasques, Qt::LeftButton);
        QStringList Noms;
        for (int i = 0; i < Ecran->lvMasqueDeSaisie->count(); ++i)
            Noms << Ecran->lvMasqueDeSaisie->item(i)->text();
        return Noms;
    }

    void ChoisitMasque(const QString& ANom)
    {
        const auto Items = Ecran->lvMasqueDeSaisie->findItems(ANom, Qt::MatchExactly);
        ASSERT_EQ(Items.size(), 1);
        const QRect R = Ecran->lvMasqueDeSaisie->visualItemRect(Items.front());
        QTest::mouseClick(Ecran->lvMasqueDeSaisie->viewport(), Qt::LeftButton, {}, R.center());
    }

    TFrameMasqueDeSaisie* Saisie() const { return Ecran->FrameMasqueDeSaisie; }

    void Remplit(const QString& ALibelle, const QString& AValeur)
    {
        for (TFrameChampsBase* F : Saisie()->ListFrames())
            if (F->Champ()->libelle == ALibelle) {
                auto* S = qobject_cast<TFrameChampsString*>(F);
                ASSERT_NE(S, nullptr);
                S->Edit1->setText(AValeur);
                return;
            }
        FAIL() << ALibelle.toStdString();
    }

    void Clique(const char* ANom)
    {
        auto* B = Saisie()->findChild<QAbstractButton*>(QString::fromLatin1(ANom));
        ASSERT_NE(B, nullptr) << ANom;
        QTest::mouseClick(B, Qt::LeftButton);
    }

    // Entry frames in TabMasque once pending deletions have run.
    int CadresDeSaisie() const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Ecran->TabMasque->findChildren<TFrameMasqueDeSaisie*>().size();
    }

    // Texts of device 101's server messages that begin with APrefixe.
    QStringList EnvoisCommencantPar(const QString& APrefixe) const
    {
        QStringList R;
        for (const QJsonValue& V : Server->Store().Table("conversation_messages")) {
            const QJsonObject O = V.toObject();
            if (O.value("idappareils").toInt() == KAppareil && O.value("message").toString().startsWith(APrefixe))
                R << O.value("message").toString();
        }
        return R;
    }
};

} // namespace

TEST_F(FormMessages, AValidatedFormReachesTheServerAsItsJsonAndShowsAsAForm)
{
    Prepare();
    EXPECT_EQ(OuvreListeMasques(), (QStringList{"Demande de moyens", "Point de situation"}));
    ChoisitMasque("Point de situation");
    ASSERT_NE(Saisie(), nullptr);
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabMasque);
    EXPECT_TRUE(Ecran->MultiView1->isHidden());

    Remplit("Adresse", "Chemin de Rochebelle");
    Clique("btValiderSaisieMasque");
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabMessages);
    EXPECT_EQ(CadresDeSaisie(), 0);

    ASSERT_TRUE(WaitUntil([&] { return EnvoisCommencantPar("jsonms:").size() == 1; }, 15000));
    const QString Texte = EnvoisCommencantPar("jsonms:").front();
    const QJsonObject Json = QJsonDocument::fromJson(Texte.mid(7).toUtf8()).object();
    EXPECT_EQ(Json.value("idmasquedesaisie").toInt(), 1);
    EXPECT_EQ(Json.value("idappareils").toInt(), KAppareil);
    bool Adresse = false;
    for (const QJsonValue& C : Json.value("champs").toArray())
        Adresse |= C.toObject().value("nom") == "adresse" && C.toObject().value("valeur") == "Chemin de Rochebelle";
    EXPECT_TRUE(Adresse) << Texte.toStdString();
    // The own bubble renders the form, not its raw text.
    ASSERT_TRUE(WaitUntil([&] { return !Bulles(Texte).empty(); }, 15000));
    EXPECT_TRUE(Ecran->MemoChat2->toPlainText().isEmpty());
}

TEST_F(FormMessages, CancellingSendsNothingAndKeepsTheMemo)
{
    Prepare();
    Ecran->MemoChat2->setPlainText("brouillon");
    OuvreListeMasques();
    ChoisitMasque("Demande de moyens");
    ASSERT_NE(Saisie(), nullptr);
    Clique("btAnnulerSaisieMasque");
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabMessages);
    EXPECT_EQ(Ecran->MemoChat2->toPlainText(), "brouillon");
    EXPECT_EQ(CadresDeSaisie(), 0);
    WaitUntil([] { return false; }, 500);
    EXPECT_TRUE(EnvoisCommencantPar("jsonms:").isEmpty());
}

TEST_F(FormMessages, MessagesThatCameWhileAFormWasFilledInShowOnReturn)
{
    Prepare(1500, 50);
    for (const char* Bouton : {"btAnnulerSaisieMasque", "btValiderSaisieMasque"}) {
        SCOPED_TRACE(Bouton);
        OuvreListeMasques();
        ChoisitMasque("Point de situation");
        ASSERT_NE(Saisie(), nullptr);
        const QString Texte = QStringLiteral("pendant la saisie, avant ") + QLatin1String(Bouton);
        Server->PostMessage(104, KConversation, Texte);
        // Stored while the form shows.
        ASSERT_TRUE(WaitUntil(
            [&] { return Compte(QStringLiteral("conversation_messages where message='%1'").arg(Texte)) == 1; },
            10000));
        QCoreApplication::processEvents();
        Remplit("Adresse", "Chemin de Rochebelle");
        Clique(Bouton);
        EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabMessages);
        EXPECT_EQ(Bulles(Texte).size(), 1u);
    }
}

TEST_F(FormMessages, OpeningCancellingAndOpeningAnotherLeavesOneEntryFrame)
{
    Prepare();
    OuvreListeMasques();
    ChoisitMasque("Demande de moyens");
    Clique("btAnnulerSaisieMasque");
    OuvreListeMasques();
    ChoisitMasque("Point de situation");
    EXPECT_EQ(CadresDeSaisie(), 1);
    // Opening a form over one still open replaces it.
    Ecran->Saisie(2);
    EXPECT_EQ(CadresDeSaisie(), 1);
    EXPECT_EQ(Saisie()->ListFrames().front()->Champ()->libelle, "État du feu");
}
