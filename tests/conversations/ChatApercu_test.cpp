// Grabs a conversation as the operator sees it (bubbles of every form next to
// a few conversation rows) to ChatApercu.png beside the test program, for a
// person to look at.
#include "IInterfaceMain.h"
#include "TChatPosition.h"
#include "TFrameChat.h"
#include "TFrameConversationLbi.h"
#include "TFrameListeChat.h"
#include "TLbiChat.h"
#include "TLbiConversation.h"
#include "TListBox.h"
#include "TMasqueJSON.h"
#include "TMessageDecode.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class EcranBilan : public IInterfaceMain {
public:
    // Gives a form message a fixed title and one line per field, "nom : <b>valeur</b>", joined by
    // CRLF; the short form leaves data empty. For the form below, data becomes "Victimes :
    // <b>2</b>\r\nEtat : <b>1 UA, 1 UR</b>".
    void InterpreteMasque(const TMasqueJSON& AMasque, QString& texte, QString& data, bool FormatCourt) override
    {
        texte = QStringLiteral("Bilan secouriste");
        QStringList lignes;
        for (const auto& champ : AMasque.champs())
            lignes << champ->nom() + QStringLiteral(" : <b>") + champ->valeur() + QStringLiteral("</b>");
        data = FormatCourt ? QString() : lignes.join(QStringLiteral("\r\n"));
    }
};

// Builds the text of a position message at fixed coordinates with the given text and place name;
// the third bubble passes an empty place name for its quoted reply.
QString Position(const QString& AMt, const QString& ALd)
{
    TMessageCoordonnes c;
    c.Setmt(AMt);
    c.Setlat(43.2951);
    c.Setlong(-0.3708);
    c.Setld(ALd);
    c.Setcom(QStringLiteral("Pau"));
    c.Setdfci(QStringLiteral("KD12.4"));
    return TexteMessageCoordonnees(c);
}

TEST(ChatApercu, GrabsBubblesAndRows)
{
    EcranBilan ecran;
    // The inner block makes the window and every widget in it go before InterfaceMain is cleared,
    // so the bubbles can reach ecran for as long as they exist.
    InterfaceMain = &ecran;
    {
        QWidget fenetre;
        fenetre.setStyleSheet(QStringLiteral("QWidget#Fenetre { background: #1B2228; }"));
        fenetre.setObjectName(QStringLiteral("Fenetre"));
        fenetre.setAttribute(Qt::WA_StyledBackground);
        auto* disposition = new QHBoxLayout(&fenetre);

        auto* conversations = new TListBox;
        conversations->setFixedWidth(420);
        // Row times all count from one instant: Jours 0, -1 and -6 give today, yesterday and six
        // days back, each an hour earlier, so the rows show several date forms.
        const QDateTime maintenant = QDateTime::currentDateTime();
        const struct {
            const char* Titre;
            const char* Destinataires;
            int NonLus;
            int Jours;
        } lignes[] = {
            {"Feu de foret - Lons", "12 VSAV Pau, 3 CCF Lons, 7 PC", 3, 0},
            {"Renfort colonne 64", "3 CCF Lons, 9 CCF Oloron", 0, 0},
            {"Exercice DFCI", "CODIS, 12 VSAV Pau", 1, -1},
            {"Reconnaissance piste", "9 CCF Oloron", 0, -6},
        };
        for (const auto& l : lignes) {
            auto* lbi = new TLbiConversation(conversations);
            auto* frame = new TFrameConversationLbi(lbi);
            lbi->SetFrameConversationLbi(frame);
            frame->SetTitre(QString::fromUtf8(l.Titre));
            frame->SetDestinataires(QString::fromUtf8(l.Destinataires));
            frame->SetNbNonLus(l.NonLus);
            frame->SetDateHeure(maintenant.addDays(l.Jours).addSecs(-3600));
            // Read after the setters, so the row height follows the filled-in frame.
            lbi->SetHauteur(frame->height());
            conversations->AddItem(lbi);
        }
        disposition->addWidget(conversations);

        auto* chat = new TFrameListeChat;
        chat->setMinimumWidth(560);
        disposition->addWidget(chat);
        const QString formulaire =
            QStringLiteral(R"(jsonms:{"champs":[{"valeur":"2","nom":"Victimes","extra":""},)"
                           R"({"valeur":"1 UA, 1 UR","nom":"Etat","extra":""}],"dateHeure":"2024-05-01T10:00:00.000Z",)"
                           R"("idappareils":3,"idmasquedesaisie":7,"identifiant":"Bilan"})");
        // Only what differs between bubbles is passed in; the 1 and false are the same for every
        // bubble. A reply gives the quoted text, the quoted author and, in reponseA, the id it
        // answers: bubble 3 answers 2, and bubble 5 answers 4.
        const auto ajoute = [&](bool nouveau, const char* origine, const char* heure, const QString& texte,
                                const QString& reponse, const char* nom, TChatPosition cote, int id, int reponseA) {
            chat->AjouteChat(nouveau, QString::fromUtf8(origine), QString::fromUtf8(heure), texte, reponse,
                             QString::fromUtf8(nom), cote, id, 1, reponseA, false);
        };
        ajoute(false, "3 CCF Lons", "14:02:10", QStringLiteral("Arrivés sur zone, fumées visibles au nord de la piste."),
               {}, "", TChatPosition::cpLeft, 1, 0);
        ajoute(false, "12 VSAV Pau", "14:03:44", Position(QStringLiteral("Point de regroupement ici"), QStringLiteral("La Hourquette")),
               {}, "", TChatPosition::cpRight, 2, 0);
        ajoute(true, "3 CCF Lons", "14:05:02", QStringLiteral("Bien reçu, on vous rejoint.\r\n<b>ETA 10 min</b>"),
               Position(QStringLiteral("Point de regroupement ici"), {}), "12 VSAV Pau", TChatPosition::cpLeft, 3, 2);
        // The raw form text goes through ecran's InterpreteMasque, which turns it into the bilan
        // bubble.
        ajoute(false, "12 VSAV Pau", "14:09:30", formulaire, {}, "", TChatPosition::cpRight, 4, 0);
        ajoute(true, "7 PC", "14:10:12", QStringLiteral("Transport vers CH Pau validé."), QStringLiteral("Bilan: 2 victimes"),
               "12 VSAV Pau", TChatPosition::cpLeft, 5, 4);

        fenetre.resize(1040, 720);
        fenetre.show();
        // The grab happens only once the window is exposed and pending events have run, so the
        // image shows the laid-out bubbles and not an empty frame.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
        QCoreApplication::processEvents();
        const QImage image = fenetre.grab().toImage();
        // Saved beside the test program, so each run overwrites the previous image.
        const QString fichier = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ChatApercu.png"));
        ASSERT_TRUE(image.save(fichier));
        // The five calls to ajoute should have given exactly five bubbles.
        EXPECT_EQ(chat->lbChat->Count(), 5);
    }
    InterfaceMain = nullptr;
}

} // namespace
