// Form messages: a cached input form picked in the drawer, filled in and sent
// as a "jsonms:" message; cancelling sends nothing.
#include "EnvoiFixture.h"
#include "TEditOnBoard.h"
#include "TFrameChampsString.h"
#include "TFrameMasqueDeSaisie.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QDir>
#include <QFile>

#include <utility>
#include <vector>

namespace {

class FormMessages : public EnvoiFixture {
protected:
    // The drawer's list of forms, as the operator opens it.
    QStringList OuvreListeMasques()
    {
        // Opens the drawer first and then its forms button, and reads the names from
        // lvMasqueDeSaisie only after both clicks. The list therefore shows what the drawer loaded
        // from the cache, in its own order.
        QTest::mouseClick(Ecran->btMultiView1, Qt::LeftButton);
        QTest::mouseClick(Ecran->btMasques, Qt::LeftButton);
        QStringList Noms;
        for (int i = 0; i < Ecran->lvMasqueDeSaisie->count(); ++i)
            Noms << Ecran->lvMasqueDeSaisie->item(i)->text();
        return Noms;
    }

    // Asserts that exactly one row has this exact name, then clicks the centre of that row's
    // rectangle in the viewport, so the choice goes through the operator's mouse path. An ASSERT
    // in a void helper only returns from the helper, which is why each caller checks Saisie()
    // against nullptr afterwards.
    void ChoisitMasque(const QString& ANom)
    {
        const auto Items = Ecran->lvMasqueDeSaisie->findItems(ANom, Qt::MatchExactly);
        ASSERT_EQ(Items.size(), 1);
        const QRect R = Ecran->lvMasqueDeSaisie->visualItemRect(Items.front());
        QTest::mouseClick(Ecran->lvMasqueDeSaisie->viewport(), Qt::LeftButton, {}, R.center());
    }

    // Null while no form is open, so the tests check it right after choosing a form.
    TFrameMasqueDeSaisie* Saisie() const { return Ecran->FrameMasqueDeSaisie; }

    // Walks the open form's field frames and stops at the first one whose field label equals
    // ALibelle. That frame must be a string field, and its line edit gets the value. If no label
    // matches, FAIL names the missing label.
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

    // The search is limited to the entry frame's children, so only the open form's own buttons can
    // be found. A null result fails and reports the object name.
    void Clique(const char* ANom)
    {
        auto* B = Saisie()->findChild<QAbstractButton*>(QString::fromLatin1(ANom));
        ASSERT_NE(B, nullptr) << ANom;
        QTest::mouseClick(B, Qt::LeftButton);
    }

    // Entry frames in TabMasque once pending deletions have run.
    int CadresDeSaisie() const
    {
        // A frame closed with deleteLater stays a child until deferred deletions are processed.
        // Flushing them first makes the count show frames actually destroyed: 0 after validating
        // or cancelling, not a stale 1.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Ecran->TabMasque->findChildren<TFrameMasqueDeSaisie*>().size();
    }

    // Texts of device 101's server messages that begin with APrefixe.
    QStringList EnvoisCommencantPar(const QString& APrefixe) const
    {
        QStringList R;
        // Reads the test server's store, not the local cache, and keeps only rows from device
        // KAppareil whose text starts with the prefix, in table order.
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
    // The drawer lists the two forms of the test cache in this order. Choosing one shows TabMasque
    // and hides the drawer.
    EXPECT_EQ(OuvreListeMasques(), (QStringList{"Demande de moyens", "Point de situation"}));
    ChoisitMasque("Point de situation");
    ASSERT_NE(Saisie(), nullptr);
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabMasque);
    EXPECT_TRUE(Ecran->MultiView1->isHidden());

    Remplit("Adresse", "Chemin de Rochebelle");
    // Validating closes the form: the messages page comes back and no entry frame remains.
    Clique("btValiderSaisieMasque");
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabMessages);
    EXPECT_EQ(CadresDeSaisie(), 0);

    // Sending runs in the background, so the server store is polled for up to 15 s until exactly
    // one "jsonms:" message from this device exists.
    ASSERT_TRUE(WaitUntil([&] { return EnvoisCommencantPar("jsonms:").size() == 1; }, 15000));
    const QString Texte = EnvoisCommencantPar("jsonms:").front();
    // mid(7) drops the seven characters of "jsonms:". The rest must parse as a JSON object
    // carrying the form id, the sending device and the champs array.
    const QJsonObject Json = QJsonDocument::fromJson(Texte.mid(7).toUtf8()).object();
    EXPECT_EQ(Json.value("idmasquedesaisie").toInt(), 1);
    EXPECT_EQ(Json.value("idappareils").toInt(), KAppareil);
    bool Adresse = false;
    // Any position in champs will do: the check holds if some field named "adresse" carries the
    // typed value.
    for (const QJsonValue& C : Json.value("champs").toArray())
        Adresse |= C.toObject().value("nom") == "adresse" && C.toObject().value("valeur") == "Chemin de Rochebelle";
    EXPECT_TRUE(Adresse) << Texte.toStdString();
    // The own bubble renders the form, not its raw text.
    ASSERT_TRUE(WaitUntil([&] { return !Bulles(Texte).empty(); }, 15000));
    // The form's text never passes through the memo, which stays empty after the send.
    EXPECT_TRUE(Ecran->MemoChat2->toPlainText().isEmpty());
}

TEST_F(FormMessages, CancellingSendsNothingAndKeepsTheMemo)
{
    Prepare();
    // A draft in the memo before the form opens must survive the cancel untouched.
    Ecran->MemoChat2->setPlainText("brouillon");
    OuvreListeMasques();
    ChoisitMasque("Demande de moyens");
    ASSERT_NE(Saisie(), nullptr);
    Clique("btAnnulerSaisieMasque");
    EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabMessages);
    EXPECT_EQ(Ecran->MemoChat2->toPlainText(), "brouillon");
    EXPECT_EQ(CadresDeSaisie(), 0);
    // Nothing is expected to arrive, so the test cannot wait for a count to be reached. It waits
    // for the count to stop changing, then requires it to be zero.
    ASSERT_TRUE(AttendCompteStable([&] { return EnvoisCommencantPar("jsonms:").size(); }));
    EXPECT_TRUE(EnvoisCommencantPar("jsonms:").isEmpty());
}

TEST_F(FormMessages, MessagesThatCameWhileAFormWasFilledInShowOnReturn)
{
    Prepare(1500, 50);
    // Both ways out of a form run the same steps in turn; SCOPED_TRACE names the button when an
    // expectation fails.
    for (const char* Bouton : {"btAnnulerSaisieMasque", "btValiderSaisieMasque"}) {
        SCOPED_TRACE(Bouton);
        OuvreListeMasques();
        ChoisitMasque("Point de situation");
        ASSERT_NE(Saisie(), nullptr);
        const QString Texte = QStringLiteral("pendant la saisie, avant ") + QLatin1String(Bouton);
        // Device 104 posts to the conversation through the server while this screen still shows
        // the form.
        Server->PostMessage(104, KConversation, Texte);
        // Stored while the form shows.
        ASSERT_TRUE(WaitUntil(
            [&] { return Compte(QStringLiteral("conversation_messages where message='%1'").arg(Texte)) == 1; },
            10000));
        // Lets queued UI events run, so whatever the arrival triggered is handled while the form
        // is still open.
        QCoreApplication::processEvents();
        Remplit("Adresse", "Chemin de Rochebelle");
        Clique(Bouton);
        EXPECT_EQ(Ecran->TabControlMain->currentWidget(), Ecran->TabMessages);
        // After leaving the form, the message that came during entry shows as exactly one bubble:
        // zero would mean it was missed, two that it was added twice.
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
    // The one frame left begins with form 2's field, so the old frame was replaced rather than
    // kept alongside.
    EXPECT_EQ(Saisie()->ListFrames().front()->Champ()->libelle, "État du feu");
}

// What the operator types (in the memo, or as a form's value) is what every
// reader sees: sent from device 101, read back from the server's store by
// device 104's screen (a cache of its own), each bubble shows it exactly as
// typed, on both screens.
TEST_F(FormMessages, WhatIsTypedReadsAsTypedOnTheSendersAndOnAnotherDevicesScreen)
{
    // Typed, and as the server must hold it (written out: "&", "<" and ">"
    // all escaped, whatever the escaping function does).
    const std::vector<std::pair<QString, QString>> Tapes = {
        {QStringLiteral("secteurs <A>, <B>, <C>"), QStringLiteral("secteurs &lt;A&gt;, &lt;B&gt;, &lt;C&gt;")},
        {QStringLiteral("<I>italique</I> puis <U>souligné le reste"),
         QStringLiteral("&lt;I&gt;italique&lt;/I&gt; puis &lt;U&gt;souligné le reste")},
        {QStringLiteral("R&amp;D & co &lt;b&gt; &#233; &eacute;"),
         QStringLiteral("R&amp;amp;D &amp; co &amp;lt;b&amp;gt; &amp;#233; &amp;eacute;")},
        {QStringLiteral("x > 2 && y < 3, a<b"), QStringLiteral("x &gt; 2 &amp;&amp; y &lt; 3, a&lt;b")},
        {QStringLiteral("<b>gras</b> <STRONG>fort</STRONG> <Em>em</Em> a<bR>b <Font color=red>rouge</Font>"),
         QStringLiteral("&lt;b&gt;gras&lt;/b&gt; &lt;STRONG&gt;fort&lt;/STRONG&gt; &lt;Em&gt;em&lt;/Em&gt; "
                        "a&lt;bR&gt;b &lt;Font color=red&gt;rouge&lt;/Font&gt;")},
        {QStringLiteral("<img src=\"/tmp/x.png\"> <a href=\"http://127.0.0.1/\">lien</a> <span style=\"x\">s</span>"),
         QStringLiteral("&lt;img src=\"/tmp/x.png\"&gt; &lt;a href=\"http://127.0.0.1/\"&gt;lien&lt;/a&gt; "
                        "&lt;span style=\"x\"&gt;s&lt;/span&gt;")},
    };
    // Form values that look like markup or entities, sent through the form path rather than the
    // memo.
    const QStringList Valeurs = {QStringLiteral("Zone A<B>C"), QStringLiteral("R&amp;D"),
                                 QStringLiteral("<b>x</b> & <I>y")};
    Prepare();
    // Each text is typed in the memo and sent. Envoye is the escaped text the server must hold,
    // and it serves both to find the bubble and to check the store.
    for (const auto& [Texte, Envoye] : Tapes) {
        SCOPED_TRACE(Texte.toStdString());
        Tape(Texte);
        Envoie();
        // The server holds it escaped; the sender's bubble shows it as typed.
        ASSERT_TRUE(WaitUntil([&] { return !Bulles(Envoye).empty(); }, 15000));
        // Each send leaves exactly one stored copy on the server.
        EXPECT_EQ(SurServeur(Envoye).size(), 1u);
        // A typed "R&amp;D" is stored as "R&amp;amp;D" and displayed as "R&amp;D" again. An entity
        // the operator typed is never decoded into "&".
        EXPECT_EQ(Bulles(Envoye).front()->htMessage->TexteAffiche(), Texte);
    }
    for (const QString& Valeur : Valeurs) {
        SCOPED_TRACE(Valeur.toStdString());
        OuvreListeMasques();
        ChoisitMasque("Point de situation");
        ASSERT_NE(Saisie(), nullptr);
        Remplit("Adresse", Valeur);
        Clique("btValiderSaisieMasque");
        // The form's JSON carries the value as typed.
        ASSERT_TRUE(WaitUntil(
            [&] {
                // Scans every "jsonms:" message from this device, because earlier iterations
                // already sent forms. It succeeds once any field's valeur equals the raw typed
                // value.
                for (const QString& E : EnvoisCommencantPar("jsonms:"))
                    for (const QJsonValue& C :
                         QJsonDocument::fromJson(E.mid(7).toUtf8()).object().value("champs").toArray())
                        if (C.toObject().value("valeur").toString() == Valeur)
                            return true;
                return false;
            },
            15000));
    }

    // Device 104 on a cache of its own reads the conversation from the server.
    QTemporaryDir Autre;
    ASSERT_TRUE(Autre.isValid());
    // The reading screen gets a temporary folder of its own, passed with a trailing slash, so
    // nothing comes from device 101's cache.
    auto Lecteur = std::make_unique<TFrameConversations>(nullptr, Autre.path() + QLatin1Char('/'));
    Lecteur->SetLogger(Logger);
    const QString Uri = Server->BaseUrl() + QStringLiteral("/dravobase");
    const std::shared_ptr<TZandrelLogger> L = Logger;
    // Each connection the reader makes is aimed at the test server's dravobase address. Uri and
    // the logger are captured by value, so the factory does not depend on this scope's variables.
    Lecteur->SetFabriqueConnexion([Uri, L] {
        auto C = std::make_shared<TDravoConnexion>(TInstanceOwnership::Entities, QStringList(), L.get());
        C->ClientDravoBase().SetUri(Uri);
        return C;
    });
    Lecteur->SetMonIdAppareil(104);
    Lecteur->SetMonIdSdis(30);
    Lecteur->SetNomAppareil(QStringLiteral("PC Colonne"));
    // 3600000 ms is one hour, so no timed refresh runs during the checks; the reads come from the
    // explicit calls that follow.
    Lecteur->SetPauseRefresh(3600000);
    Lecteur->resize(1000, 700);
    Lecteur->show();
    // Brings the reader's cache up to date, waits for its first pass, and only then opens the
    // conversation.
    MetToutAJour(*Lecteur);
    AttendPremierPassage(*Lecteur);
    OuvreConversation(*Lecteur);
    // Returns each row's message text as a list, and the rows' data texts joined by newlines so
    // form values can be found as "Adresse = value".
    const auto Messages = [&] {
        QStringList R;
        QStringList Donnees;
        for (TLbiChat* Ligne : Lecteur->FrameListeChat->ListeParId) {
            R << Ligne->FrameChat()->htMessage->TexteAffiche();
            Donnees << Ligne->FrameChat()->htData->TexteAffiche();
        }
        return std::make_pair(R, Donnees.join(u'\n'));
    };
    // Waits until the last memo text is shown, then reads all rows once.
    ASSERT_TRUE(WaitUntil([&] { return Messages().first.contains(Tapes.back().first); }, 15000));
    const auto [Lus, Donnees] = Messages();
    for (const auto& Cas : Tapes)
        EXPECT_TRUE(Lus.contains(Cas.first)) << Cas.first.toStdString() << "\nread: " << Lus.join(u'|').toStdString();
    // Each form value shows in the data area as its label, " = ", and the value exactly as typed.
    for (const QString& Valeur : Valeurs)
        EXPECT_TRUE(Donnees.contains(QStringLiteral("Adresse = ") + Valeur))
            << Valeur.toStdString() << "\nread: " << Donnees.toStdString();
    // Destroys the reading screen explicitly, while its temporary cache folder still exists.
    Lecteur.reset();
}

TEST_F(FormMessages, AMaskedFieldsValueNeverReachesTheLog)
{
    Prepare();
    OuvreListeMasques();
    ChoisitMasque("Point de situation");
    ASSERT_NE(Saisie(), nullptr);
    // The secret mixes a non-ASCII letter, an ASCII core and "&". It is typed into the field
    // labelled "Code d'accès", whose JSON name is "code".
    const QString Secret = QStringLiteral("Sésame-Qz4711 & z");
    Remplit("Adresse", "Chemin de Rochebelle");
    Remplit(QStringLiteral("Code d'accès"), Secret);
    Clique("btValiderSaisieMasque");
    // It reaches the server: it is the message's own content.
    ASSERT_TRUE(WaitUntil([&] { return EnvoisCommencantPar("jsonms:").size() == 1; }, 15000));
    const QJsonObject Json =
        QJsonDocument::fromJson(EnvoisCommencantPar("jsonms:").front().mid(7).toUtf8()).object();
    bool Envoye = false;
    for (const QJsonValue& C : Json.value("champs").toArray())
        Envoye |= C.toObject().value("nom") == "code" && C.toObject().value("valeur") == Secret;
    EXPECT_TRUE(Envoye) << EnvoisCommencantPar("jsonms:").front().toStdString();
    // Waits for the bubble, so the whole path from send to display has run before the log is
    // searched.
    ASSERT_TRUE(WaitUntil([&] { return !Bulles(EnvoisCommencantPar("jsonms:").front()).empty(); }, 15000));
    // The send's request was logged (its address carries the message).
    ASSERT_TRUE(WaitUntil([&] { return !LignesAvec(QStringLiteral("jsonms")).empty(); }, 5000));
    // In no form the log could hold it: its plain ASCII core stays the same
    // as typed, in a URL or in a JSON text.
    for (const auto& L : Lignes()) {
        // Every log line is checked, both for the ASCII core and for the full secret.
        EXPECT_FALSE(L.Texte.contains(QStringLiteral("Qz4711"))) << L.Texte.toStdString();
        EXPECT_FALSE(L.Texte.contains(Secret)) << L.Texte.toStdString();
    }
}
