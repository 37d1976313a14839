// Loading, laying out and opening the bubbles of a conversation, offscreen.
//
//  ChargeChat/Bulles/N   a conversation of N bubbles loaded as the screen
//                        does (one update bracket, N additions, one full
//                        layout); goal: 1,000 in 300 ms, 5,000 in 1.5 s.
//                        Reports the resident memory the list added
//                        (rss_added_MB) and that of the whole process with
//                        the list (rss_total_MB).
//  AjouteUne/Bulle       one more bubble on a list of 1,000; goal: 5 ms.
//  ChangeLargeur/Bulles  the list of 1,000 made wider or narrower; goal:
//                        100 ms.
//  OuvreConversation/N   the whole screen: a started conversations screen
//                        of device 101 (refresh thread polling every 50 ms)
//                        against the test server on loopback; the operator
//                        opens conversation 1, which holds a message of N
//                        characters from device 104. Time: the UI thread's
//                        time in the tap; counters: the UI thread's longest
//                        stall over the second after the tap (stall_max_ms),
//                        the polls the refresh thread made in that second
//                        (polls_after_open) and in the second before
//                        (polls_before_open), the bubbles shown.
//  OuvreBulle/Bulle/N    a message of N characters (20 KB, 100 KB, 1 MB)
//                        added to a shown list and painted: the UI thread's
//                        time, and over the whole open (the addition and the
//                        paint that follows) the worst lateness of a 0 ms
//                        timer (stall_max_ms), i.e. the UI thread's longest
//                        stall; goal for 1 MB: 1 s of UI thread at most.
//  OuvreBulle/Dense/N   the same for N characters of dense formatting,
//  OuvreBulle/DenseMot/N "<b>x</b> <i>" repeated (Dense) or "<b>x</b>y"
//                        repeated (DenseMot: one word of format changes);
//                        goal: each stall at most 100 ms.
//  AfficheSuite/Dense/N, AfficheSuite/DenseMot/N: that bubble shown, then
//                        "Afficher la suite" pressed until the whole text
//                        shows; each press timed on the UI thread with the
//                        paint that follows (press_max_ms, stall_max_ms);
//                        goal: each press at most 100 ms.
//  OuvreConversation/Dense/N  the screen's tap on a conversation holding N
//                        characters of dense formatting ("<b>x</b> <i>").
//  Arrivee/Dense/N       the screen with conversation 1 open; N characters
//                        of dense formatting arrive in it from device 104
//                        (refresh thread polling every 50 ms); the UI
//                        thread's longest stall from the post until a second
//                        after the bubble shows (stall_max_ms), the polls in
//                        that time and in as long before (polls_*).
//  OuvreBulle/Marques/N, AfficheSuite/Marques/N: one letter followed by N
//                        combining acute accents (U+0301), one cluster;
//                        AfficheSuite/MotsMarques/N: N characters of words
//                        made of a letter and 50 such marks; goal: each stall
//                        and each press at most 100 ms.
//  Arrivee/Marques/N     N messages of one letter and 5,000 marks arrive in
//                        the open conversation; stall_max_ms until a second
//                        after the last bubble shows; goal: 100 ms.
//  OuvreConversation/Marques/N  the tap on a conversation holding them.
//  Refus/N               the screen with conversation 1 open; the server
//                        refuses a send for good with a reason of N
//                        characters (one word); the operator taps the
//                        "Non envoyé" bubble, then hovers it: the UI
//                        thread's longest stall over each and the 200 ms
//                        after it (tap_stall_max_ms, hover_stall_max_ms);
//                        goal: 100 ms each.
// Each has a bare twin ("DocumentsNus", "DocumentNu"): the same texts, taken
// as plain text, laid out by bare text documents at the bubbles' width, no
// widget, no markup reading, everything shown.
//
// Widgets live on the thread of the application object, so every measured
// step is handed to it and timed there; the benchmark thread only waits.
#include "BenchSupport.h"
#include "IInterfaceMain.h"
#include "TChatPosition.h"
#include "TFrameListeChat.h"
#include "TListBox.h"
#include "TMasqueJSON.h"
#include "TDravoConnexion.h"
#include "TFrameConversationLbi.h"
#include "TFrameConversations.h"
#include "TLbiConversation.h"
#include "TFrameChat.h"
#include "TLbiChat.h"
#include "TMessageDecode.h"
#include "TZandrelLogger.h"
#include "TestServer.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <QPlainTextEdit>
#include <QToolButton>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <unistd.h>

namespace {

class EcranBench : public IInterfaceMain {
public:
    void InterpreteMasque(const TMasqueJSON& AMasque, QString& texte, QString& data, bool FormatCourt) override
    {
        texte = QStringLiteral("Bilan %1").arg(AMasque.idmasquedesaisie());
        QStringList lignes;
        for (const auto& champ : AMasque.champs())
            lignes << champ->nom() + QStringLiteral(" : <b>") + champ->valeur() + QStringLiteral("</b>");
        data = FormatCourt ? QString() : lignes.join(QStringLiteral("\r\n"));
    }
};

// A conversation as it comes from the cache: mostly short messages, some long
// ones that wrap, some on several lines, positions, forms and answers.
struct TMessage {
    QString Texte;
    QString ReponseA;
    TChatPosition Cote;
    qint32 IdReponseA;
};

std::vector<TMessage> Conversation(int N)
{
    QRandomGenerator aleas(20240501);
    const QStringList courts = {"Bien reçu", "On arrive", "Ok pour moi", "Négatif", "Je confirme, 2 engins",
                                "Vent fort nord-ouest", "<b>Urgent</b> : rappel du CCF 3"};
    const QString long_ = QStringLiteral(
        "Feu de forêt en progression rapide vers le sud-est, front d'environ 300 mètres, deux habitations "
        "menacées au lieu-dit La Hourquette ; demande d'un groupe supplémentaire et d'un moyen aérien");
    TMessageCoordonnes c;
    c.Setmt(QStringLiteral("Point de regroupement"));
    c.Setlat(43.2951);
    c.Setlong(-0.3708);
    c.Setld(QStringLiteral("La Hourquette"));
    c.Setcom(QStringLiteral("Pau"));
    c.Setdfci(QStringLiteral("KD12.4"));
    const QString position = TexteMessageCoordonnees(c);
    const QString formulaire =
        QStringLiteral(R"(jsonms:{"champs":[{"valeur":"2","nom":"Victimes","extra":""},)"
                       R"({"valeur":"1 UA, 1 UR","nom":"Etat","extra":""}],"dateHeure":"2024-05-01T10:00:00.000Z",)"
                       R"("idappareils":3,"idmasquedesaisie":7,"identifiant":"Bilan"})");
    std::vector<TMessage> messages;
    messages.reserve(size_t(N));
    for (int i = 0; i < N; ++i) {
        TMessage m;
        const int forme = int(aleas.bounded(20));
        if (forme < 11)
            m.Texte = courts[int(aleas.bounded(courts.size()))] + QStringLiteral(" (%1)").arg(i);
        else if (forme < 14)
            m.Texte = long_.left(60 + int(aleas.bounded(long_.size() - 60)));
        else if (forme < 16)
            m.Texte = QStringLiteral("Point %1\r\nSecteur nord\r\nRAS").arg(i);
        else if (forme < 18)
            m.Texte = position;
        else
            m.Texte = formulaire;
        m.Cote = aleas.bounded(2) ? TChatPosition::cpRight : TChatPosition::cpLeft;
        if (i > 0 && aleas.bounded(6) == 0) {
            const int cite = int(aleas.bounded(i));
            m.ReponseA = messages[size_t(cite)].Texte;
            m.IdReponseA = cite + 1;
        } else {
            m.IdReponseA = 0;
        }
        messages.push_back(std::move(m));
    }
    return messages;
}

void Ajoute(TFrameListeChat& AListe, const TMessage& AMessage, qint32 AId, bool AScroll)
{
    AListe.AjouteChat(AId % 7 == 0, QStringLiteral("12 VSAV Pau"), QStringLiteral("14:02:10"), AMessage.Texte,
                      AMessage.ReponseA, AMessage.IdReponseA ? QStringLiteral("3 CCF Lons") : QString(), AMessage.Cote,
                      AId, 1, AMessage.IdReponseA, AScroll);
}

// The screen's load: one bracket, the additions, one full layout.
void Charge(TFrameListeChat& AListe, const std::vector<TMessage>& AMessages, int ADebut = 0)
{
    {
        TListBox::TUpdateBracket bracket(AListe.lbChat);
        for (size_t i = 0; i < AMessages.size(); ++i)
            Ajoute(AListe, AMessages[i], qint32(ADebut + i + 1), false);
    }
    AListe.FrameResize();
}

std::unique_ptr<TFrameListeChat> NouvelleListe()
{
    auto liste = std::make_unique<TFrameListeChat>();
    liste->resize(600, 800);
    liste->show();
    QCoreApplication::processEvents();
    return liste;
}

bool AvecWidgets(benchmark::State& state)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    state.SkipWithError("widgets need a QApplication");
    return false;
}

// The bare side: each text laid out by a bare document at ALargeur (on the
// UI thread, as text documents want a thread with an event loop).
struct TDocumentsNus {
    std::vector<std::unique_ptr<QTextDocument>> Documents;
    double Hauteur = 0;

    void Ajoute(const QString& ATexte, int ALargeur)
    {
        auto document = std::make_unique<QTextDocument>();
        QFont police;
        police.setPixelSize(14);
        document->setDefaultFont(police);
        document->setDocumentMargin(0);
        document->setUndoRedoEnabled(false);
        document->setPlainText(ATexte);
        document->setTextWidth(ALargeur);
        Hauteur += document->size().height();
        Documents.push_back(std::move(document));
    }
    void Largeur(int ALargeur)
    {
        Hauteur = 0;
        for (const auto& document : Documents) {
            document->setTextWidth(ALargeur);
            Hauteur += document->size().height();
        }
    }
};

// The width of a bubble's text in a list 600 wide.
constexpr int LargeurTexte = 440;

EcranBench Ecran;

void ChargeChat(benchmark::State& state)
{
    if (!AvecWidgets(state))
        return;
    const int n = int(state.range(0));
    const std::vector<TMessage> messages = Conversation(n);
    double ajoute = 0;
    double total = 0;
    for (auto _ : state) {
        OnUiThread([&] {
            InterfaceMain = &Ecran;
            auto liste = NouvelleListe();
            const double avant = ResidentMB();
            QElapsedTimer chrono;
            chrono.start();
            Charge(*liste, messages);
            state.SetIterationTime(double(chrono.nsecsElapsed()) * 1e-9);
            QCoreApplication::processEvents();
            // The first load takes fresh memory; later ones reuse what the
            // previous list gave back.
            ajoute = std::max(ajoute, ResidentMB() - avant);
            total = std::max(total, ResidentMB());
            liste.reset();
            InterfaceMain = nullptr;
        });
    }
    state.counters["rss_added_MB"] = ajoute;
    state.counters["rss_total_MB"] = total;
    state.counters["bubbles"] = n;
}

void ChargeChatDocumentsNus(benchmark::State& state)
{
    const std::vector<TMessage> messages = Conversation(int(state.range(0)));
    for (auto _ : state) {
        OnUiThread([&] {
            TDocumentsNus nus;
            QElapsedTimer chrono;
            chrono.start();
            for (const TMessage& m : messages)
                nus.Ajoute(m.Texte, LargeurTexte);
            state.SetIterationTime(double(chrono.nsecsElapsed()) * 1e-9);
            benchmark::DoNotOptimize(nus.Hauteur);
        });
    }
}

void AjouteUne(benchmark::State& state)
{
    if (!AvecWidgets(state))
        return;
    const std::vector<TMessage> messages = Conversation(1000 + 200);
    std::unique_ptr<TFrameListeChat> liste;
    OnUiThread([&] {
        InterfaceMain = &Ecran;
        liste = NouvelleListe();
        Charge(*liste, std::vector<TMessage>(messages.begin(), messages.begin() + 1000));
    });
    int suivant = 1000;
    for (auto _ : state) {
        OnUiThread([&] {
            QElapsedTimer chrono;
            chrono.start();
            // As after a send: the bubble is added and scrolled to.
            Ajoute(*liste, messages[size_t(suivant % messages.size())], suivant + 1, true);
            state.SetIterationTime(double(chrono.nsecsElapsed()) * 1e-9);
        });
        ++suivant;
    }
    OnUiThread([&] {
        liste.reset();
        InterfaceMain = nullptr;
    });
}

void AjouteUneDocumentNu(benchmark::State& state)
{
    const std::vector<TMessage> messages = Conversation(1000 + 200);
    TDocumentsNus nus;
    int suivant = 1000;
    for (auto _ : state) {
        OnUiThread([&] {
            QElapsedTimer chrono;
            chrono.start();
            nus.Ajoute(messages[size_t(suivant % messages.size())].Texte, LargeurTexte);
            state.SetIterationTime(double(chrono.nsecsElapsed()) * 1e-9);
        });
        ++suivant;
    }
    OnUiThread([&] { nus.Documents.clear(); });
}

void ChangeLargeur(benchmark::State& state)
{
    if (!AvecWidgets(state))
        return;
    const std::vector<TMessage> messages = Conversation(1000);
    std::unique_ptr<TFrameListeChat> liste;
    OnUiThread([&] {
        InterfaceMain = &Ecran;
        liste = NouvelleListe();
        Charge(*liste, messages);
    });
    int pas = 0;
    for (auto _ : state) {
        OnUiThread([&] {
            const int largeur = (pas++ % 2) ? 600 : 760;
            QElapsedTimer chrono;
            chrono.start();
            liste->resize(largeur, 800);
            state.SetIterationTime(double(chrono.nsecsElapsed()) * 1e-9);
        });
    }
    OnUiThread([&] {
        liste.reset();
        InterfaceMain = nullptr;
    });
}

void ChangeLargeurDocumentsNus(benchmark::State& state)
{
    const std::vector<TMessage> messages = Conversation(1000);
    TDocumentsNus nus;
    OnUiThread([&] {
        for (const TMessage& m : messages)
            nus.Ajoute(m.Texte, LargeurTexte);
    });
    int pas = 0;
    for (auto _ : state) {
        OnUiThread([&] {
            QElapsedTimer chrono;
            chrono.start();
            nus.Largeur((pas++ % 2) ? LargeurTexte : LargeurTexte + 128);
            state.SetIterationTime(double(chrono.nsecsElapsed()) * 1e-9);
        });
    }
    OnUiThread([&] { nus.Documents.clear(); });
}

// A long message as people paste them: sentences, some markup-like
// characters, a line break now and then.
QString MessageLong(int ATaille)
{
    const QString phrase = QStringLiteral(
        "Point de situation : feu de forêt en progression vers le sud-est, vent > 40 km/h, T < 30 °C ; "
        "<b>2 CCF</b> sur zone & 1 VSAV en attente. ");
    QString texte;
    texte.reserve(ATaille + phrase.size());
    int n = 0;
    while (texte.size() < ATaille) {
        texte += phrase;
        if (++n % 8 == 0)
            texte += QStringLiteral("\r\n");
    }
    texte.truncate(ATaille);
    return texte;
}

// Dense formatting: "<b>x</b> <i>" (ADansUnMot false) or "<b>x</b>y" (true)
// repeated up to ATaille characters.
QString MessageDense(int ATaille, bool ADansUnMot)
{
    const QString motif = ADansUnMot ? QStringLiteral("<b>x</b>y") : QStringLiteral("<b>x</b> <i>");
    QString texte;
    texte.reserve(ATaille + motif.size());
    while (texte.size() < ATaille)
        texte += motif;
    texte.truncate(ATaille);
    return texte;
}

// ALettres letters, each followed by AMarques combining acute accents, the
// words separated by blanks, up to ATaille characters (one word: no blank).
QString MessageMarques(int ATaille, int AMarques)
{
    const QString mot = QStringLiteral("a") + QString(AMarques, QChar(0x0301)) + QLatin1Char(' ');
    QString texte;
    texte.reserve(ATaille + mot.size());
    while (texte.size() < ATaille)
        texte += mot;
    texte.truncate(ATaille);
    return texte;
}

// One letter and AMarques combining accents: one cluster.
QString GrappeMarques(int AMarques)
{
    return QStringLiteral("a") + QString(AMarques, QChar(0x0301));
}

// Runs AOuverture from the UI thread's event loop, then lets the loop run
// AApresMs more (the paint of what was shown, and whatever follows); gives
// the UI thread's time in AOuverture and its longest stall over the whole.
struct TOuverture {
    double TempsMs = 0;
    double RetardMaxMs = 0;
};

TOuverture Ouvre(QWidget& AFenetre, const std::function<void()>& AOuverture, int AApresMs = 50)
{
    TOuverture mesure;
    QEventLoop boucle;
    TBattement battement;
    QTimer::singleShot(5, &boucle, [&] {
        QElapsedTimer chrono;
        chrono.start();
        AOuverture();
        mesure.TempsMs = double(chrono.nsecsElapsed()) * 1e-6;
        AFenetre.update();
        QTimer::singleShot(AApresMs, &boucle, &QEventLoop::quit);
    });
    boucle.exec();
    mesure.RetardMaxMs = battement.RetardMaxMs;
    return mesure;
}

void OuvreBulleTexte(benchmark::State& state, const QString& texte)
{
    if (!AvecWidgets(state))
        return;
    double retardMax = 0;
    int id = 0;
    for (auto _ : state) {
        OnUiThread([&] {
            InterfaceMain = &Ecran;
            auto liste = NouvelleListe();
            const TOuverture mesure = Ouvre(*liste, [&] {
                liste->AjouteChat(true, QStringLiteral("3 CCF Lons"), QStringLiteral("14:02:10"), texte, QString(),
                                  QString(), TChatPosition::cpLeft, ++id, 1, 0, true);
            });
            state.SetIterationTime(mesure.TempsMs * 1e-3);
            retardMax = std::max(retardMax, mesure.RetardMaxMs);
            liste.reset();
            InterfaceMain = nullptr;
        });
    }
    state.counters["stall_max_ms"] = retardMax;
    state.counters["chars"] = double(texte.size());
}

void OuvreBulle(benchmark::State& state)
{
    OuvreBulleTexte(state, MessageLong(int(state.range(0))));
}

void OuvreBulleDense(benchmark::State& state)
{
    OuvreBulleTexte(state, MessageDense(int(state.range(0)), false));
}

void OuvreBulleDenseMot(benchmark::State& state)
{
    OuvreBulleTexte(state, MessageDense(int(state.range(0)), true));
}

// The bubble of ATexte shown, then "Afficher la suite" pressed until the
// whole text shows: each press (the click and the paint that follows) timed.
void AfficheSuiteTexte(benchmark::State& state, const QString& ATexte)
{
    if (!AvecWidgets(state))
        return;
    double pressionMax = 0;
    double retardMax = 0;
    int pressions = 0;
    int id = 0;
    for (auto _ : state) {
        OnUiThread([&] {
            InterfaceMain = &Ecran;
            auto liste = NouvelleListe();
            TLbiChat* rangee = liste->AjouteChat(true, QStringLiteral("3 CCF Lons"), QStringLiteral("14:02:10"), ATexte,
                                                 QString(), QString(), TChatPosition::cpLeft, ++id, 1, 0, true);
            QCoreApplication::processEvents();
            TFrameChat* bulle = rangee->FrameChat();
            double total = 0;
            pressions = 0;
            while (bulle->btAfficherSuite && !bulle->btAfficherSuite->isHidden() && pressions < 64) {
                const TOuverture mesure = Ouvre(*liste, [&] { bulle->btAfficherSuite->click(); }, 20);
                ++pressions;
                total += mesure.TempsMs;
                pressionMax = std::max(pressionMax, mesure.TempsMs);
                retardMax = std::max(retardMax, mesure.RetardMaxMs);
            }
            state.SetIterationTime(total * 1e-3);
            liste.reset();
            InterfaceMain = nullptr;
        });
    }
    state.counters["press_max_ms"] = pressionMax;
    state.counters["stall_max_ms"] = retardMax;
    state.counters["presses"] = pressions;
}

void OuvreBulleMarques(benchmark::State& state)
{
    OuvreBulleTexte(state, GrappeMarques(int(state.range(0))));
}

void AfficheSuiteMarques(benchmark::State& state)
{
    AfficheSuiteTexte(state, GrappeMarques(int(state.range(0))));
}

void AfficheSuiteMotsMarques(benchmark::State& state)
{
    AfficheSuiteTexte(state, MessageMarques(int(state.range(0)), 50));
}

void AfficheSuiteDense(benchmark::State& state)
{
    AfficheSuiteTexte(state, MessageDense(int(state.range(0)), false));
}

void AfficheSuiteDenseMot(benchmark::State& state)
{
    AfficheSuiteTexte(state, MessageDense(int(state.range(0)), true));
}

void OuvreBulleDocumentNuTexte(benchmark::State& state, const QString& texte)
{
    for (auto _ : state) {
        OnUiThread([&] {
            TDocumentsNus nus;
            QElapsedTimer chrono;
            chrono.start();
            nus.Ajoute(texte, LargeurTexte);
            state.SetIterationTime(double(chrono.nsecsElapsed()) * 1e-9);
        });
    }
}

void OuvreBulleDocumentNu(benchmark::State& state)
{
    OuvreBulleDocumentNuTexte(state, MessageLong(int(state.range(0))));
}

void OuvreBulleDenseDocumentNu(benchmark::State& state)
{
    OuvreBulleDocumentNuTexte(state, MessageDense(int(state.range(0)), false));
}

void OuvreBulleDenseMotDocumentNu(benchmark::State& state)
{
    OuvreBulleDocumentNuTexte(state, MessageDense(int(state.range(0)), true));
}

int Sondages(const dravo::testserver::TestServer& AServeur)
{
    int n = 0;
    for (const auto& e : AServeur.Log())
        if (e.Target.contains(QStringLiteral("/stats_conversations")))
            ++n;
    return n;
}

// A started conversations screen of device 101 (refresh thread polling every
// 50 ms) against a test server on loopback, its conversations listed.
struct TEcranDemarre : TBancEcran {
    // False (the benchmark skipped, with the reason) when the screen did not
    // start.
    bool Demarre(benchmark::State& AState)
    {
        const char* Erreur = nullptr;
        if (Demarre(Erreur))
            return true;
        AState.SkipWithError(Erreur);
        return false;
    }

    // False (with the reason in AErreur) when the screen did not start.
    bool Demarre(const char*& AErreur)
    {
        CreeEcran(101);
        OnUiThread([&] {
            Ecran->SetPauseRefresh(50);
            Ecran->resize(1000, 700);
            Ecran->show();
            Ecran->Go();
        });
        // The screen starts at once; the update comes with the server's stamps.
        if (!Attend([&] { return Ecran->TamponsRecus(); }, 30000)) {
            AErreur = "the screen did not start";
            return false;
        }
        OnUiThread([&] {
            if (Ecran->ListeMajProc)
                Ecran->btMaj->click();
        });
        // Started, updated, the conversation listed, its messages cached.
        if (!Attend([&] { return Ecran->OkDemarre && !Ecran->ListeMajProc; }, 60000) ||
            !Attend([&] { return Ecran->lbConversations->Count() > 0; }, 30000)) {
            AErreur = "the screen did not list the conversations";
            return false;
        }
        QThread::msleep(1000);
        return true;
    }
};

void OuvreConversationTextes(benchmark::State& state, const QStringList& ATextes)
{
    if (!AvecWidgets(state))
        return;
    TEcranDemarre banc;
    for (const QString& texte : ATextes)
        banc.Serveur->PostMessage(104, 1, texte);
    if (!banc.Demarre(state))
        return;
    double retardMax = 0;
    int avant = 0;
    int apres = 0;
    int bulles = 0;
    for (auto _ : state) {
        const int debut = Sondages(*banc.Serveur);
        QThread::msleep(1000);
        const int ouverture = Sondages(*banc.Serveur);
        avant = ouverture - debut;
        OnUiThread([&] {
            TLbiConversation* rangee = banc.Rangee(1);
            // The tap, then the second after it with the UI thread running
            // its loop.
            const TOuverture mesure = Ouvre(
                *banc.Ecran,
                [&] {
                    if (rangee)
                        banc.Ecran->LbiConversationsClick(rangee);
                },
                1000);
            state.SetIterationTime(mesure.TempsMs * 1e-3);
            retardMax = mesure.RetardMaxMs;
            bulles = banc.Ecran->FrameListeChat->lbChat->Count();
        });
        apres = Sondages(*banc.Serveur) - ouverture;
    }
    state.counters["stall_max_ms"] = retardMax;
    state.counters["polls_before_open"] = avant;
    state.counters["polls_after_open"] = apres;
    state.counters["bubbles"] = bulles;
}

void OuvreConversation(benchmark::State& state)
{
    OuvreConversationTextes(state, {MessageLong(int(state.range(0)))});
}

void OuvreConversationDense(benchmark::State& state)
{
    OuvreConversationTextes(state, {MessageDense(int(state.range(0)), false)});
}

// ANombre messages of one letter and 5,000 marks, each its own letter (from
// Latin Extended-A): the server takes a repeat of the same text in the same
// second for a sender's retry.
QStringList MessagesMarques(int ANombre)
{
    QStringList textes;
    for (int i = 0; i < ANombre; ++i)
        textes << QString(QChar(char16_t(0x0100 + i % 128))) + QString(5000, QChar(0x0301));
    return textes;
}

void OuvreConversationMarques(benchmark::State& state)
{
    OuvreConversationTextes(state, MessagesMarques(int(state.range(0))));
}

// Conversation 1 open on the screen; ATextes arrive in it. Time: from the
// first post until the last bubble shows.
void ArriveeTextes(benchmark::State& state, const QStringList& ATextes)
{
    if (!AvecWidgets(state))
        return;
    TEcranDemarre banc;
    if (!banc.Demarre(state))
        return;
    OnUiThread([&] {
        if (TLbiConversation* rangee = banc.Rangee(1))
            banc.Ecran->LbiConversationsClick(rangee);
    });
    QThread::msleep(500);
    double retardMax = 0;
    int avant = 0;
    int apres = 0;
    bool montre = false;
    for (auto _ : state) {
        const int debut = Sondages(*banc.Serveur);
        QThread::msleep(1500);
        const int envoi = Sondages(*banc.Serveur);
        avant = envoi - debut;
        OnUiThread([&] {
            const int bullesAvant = banc.Ecran->FrameListeChat->lbChat->Count();
            QEventLoop boucle;
            TBattement battement;
            QElapsedTimer chrono;
            qint64 arrivee = -1;
            QTimer sonde;
            sonde.setInterval(5);
            QObject::connect(&sonde, &QTimer::timeout, &boucle, [&] {
                if (arrivee < 0 && banc.Ecran->FrameListeChat->lbChat->Count() >= bullesAvant + ATextes.size()) {
                    arrivee = chrono.nsecsElapsed();
                    // A second more: the paint and the polls that follow.
                    QTimer::singleShot(1000, &boucle, &QEventLoop::quit);
                }
            });
            QTimer::singleShot(0, &boucle, [&] {
                chrono.start();
                for (const QString& texte : ATextes)
                    banc.Serveur->PostMessage(104, 1, texte);
                sonde.start();
            });
            QTimer::singleShot(30000, &boucle, &QEventLoop::quit);
            boucle.exec();
            montre = arrivee >= 0;
            state.SetIterationTime(montre ? double(arrivee) * 1e-9 : 30.0);
            retardMax = battement.RetardMaxMs;
        });
        apres = Sondages(*banc.Serveur) - envoi;
    }
    state.counters["stall_max_ms"] = retardMax;
    state.counters["polls_before"] = avant;
    state.counters["polls_after"] = apres;
    state.counters["shown"] = montre ? 1 : 0;
}

// The bubble of a refused send (its id is the outbox row's, negated), UI
// thread.
TLbiChat* BulleRefusee(TFrameConversations& AEcran)
{
    for (auto It = AEcran.FrameListeChat->ListeParId.cbegin(); It != AEcran.FrameListeChat->ListeParId.cend(); ++It)
        if (It.key() < 0)
            return It.value();
    return nullptr;
}

void Refus(benchmark::State& state)
{
    if (!AvecWidgets(state))
        return;
    TEcranDemarre banc;
    if (!banc.Demarre(state))
        return;
    dravo::testserver::Fault refus;
    refus.Operation = QStringLiteral("nouveaumessages_conversation");
    refus.Kind = dravo::testserver::FaultKind::Refuse;
    refus.Status = 400;
    refus.Body = QByteArray(qsizetype(state.range(0)), 'r');
    banc.Serveur->AddFault(refus);
    OnUiThread([&] {
        if (TLbiConversation* rangee = banc.Rangee(1))
            banc.Ecran->LbiConversationsClick(rangee);
    });
    QThread::msleep(500);
    OnUiThread([&] {
        banc.Ecran->MemoChat2->setPlainText(QStringLiteral("message refusé"));
        banc.Ecran->btEnvoiMessage->click();
    });
    if (!Attend([&] { return BulleRefusee(*banc.Ecran) != nullptr; }, 30000)) {
        state.SkipWithError("the refused send's bubble did not show");
        return;
    }
    double tape = 0;
    double survol = 0;
    for (auto _ : state) {
        OnUiThread([&] {
            TFrameChat* bulle = BulleRefusee(*banc.Ecran)->FrameChat();
            const TOuverture mesureTape =
                Ouvre(*banc.Ecran, [&] { banc.Ecran->OnMessageClick(bulle); }, 200);
            const TOuverture mesureSurvol = Ouvre(
                *banc.Ecran,
                [&] {
                    const QPoint point = bulle->rect().center();
                    QHelpEvent aide(QEvent::ToolTip, point, bulle->mapToGlobal(point));
                    QApplication::sendEvent(bulle, &aide);
                },
                200);
            QToolTip::hideText();
            banc.Ecran->LayoutMenu->hide();
            state.SetIterationTime((mesureTape.TempsMs + mesureSurvol.TempsMs) * 1e-3);
            tape = std::max(tape, mesureTape.RetardMaxMs);
            survol = std::max(survol, mesureSurvol.RetardMaxMs);
        });
    }
    state.counters["tap_stall_max_ms"] = tape;
    state.counters["hover_stall_max_ms"] = survol;
}

void ArriveeDense(benchmark::State& state)
{
    ArriveeTextes(state, {MessageDense(int(state.range(0)), false)});
}

void ArriveeMarques(benchmark::State& state)
{
    ArriveeTextes(state, MessagesMarques(int(state.range(0))));
}

} // namespace

BENCHMARK(OuvreConversation)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ChargeChat)->Name("ChargeChat/Bulles")->Arg(100)->Arg(300)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ChargeChatDocumentsNus)->Name("ChargeChat/DocumentsNus")->Arg(300)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AjouteUne)->Name("AjouteUne/Bulle")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(AjouteUneDocumentNu)->Name("AjouteUne/DocumentNu")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(ChangeLargeur)->Name("ChangeLargeur/Bulles")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(ChangeLargeurDocumentsNus)->Name("ChangeLargeur/DocumentsNus")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(OuvreBulle)->Name("OuvreBulle/Bulle")->Arg(20000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OuvreBulleDocumentNu)->Name("OuvreBulle/DocumentNu")->Arg(20000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OuvreBulleDense)->Name("OuvreBulle/Dense")->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OuvreBulleDenseDocumentNu)->Name("OuvreBulle/DenseDocumentNu")->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OuvreBulleDenseMot)->Name("OuvreBulle/DenseMot")->Arg(22000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OuvreBulleDenseMotDocumentNu)->Name("OuvreBulle/DenseMotDocumentNu")->Arg(22000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AfficheSuiteDense)->Name("AfficheSuite/Dense")->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AfficheSuiteDenseMot)->Name("AfficheSuite/DenseMot")->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OuvreConversationDense)->Name("OuvreConversation/Dense")->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ArriveeDense)->Name("Arrivee/Dense")->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OuvreBulleMarques)->Name("OuvreBulle/Marques")->Arg(100000)->Arg(500000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AfficheSuiteMarques)->Name("AfficheSuite/Marques")->Arg(100000)->Arg(500000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AfficheSuiteMotsMarques)->Name("AfficheSuite/MotsMarques")->Arg(500000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OuvreConversationMarques)->Name("OuvreConversation/Marques")->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ArriveeMarques)->Name("Arrivee/Marques")->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Refus)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
