// Loading and laying out the bubbles of a conversation, offscreen.
//
//  ChargeChat/N      a conversation of N bubbles loaded as the screen does
//                    (one update bracket, N additions, one full layout);
//                    goal: 1,000 in 300 ms, 5,000 in 1.5 s. Reports the
//                    resident memory the list added (rss_added_MB) and
//                    that of the whole process with the list (rss_total_MB).
//  AjouteUne         one more bubble on a list of 1,000; goal: 5 ms.
//  ChangeLargeur     the list of 1,000 made wider or narrower; goal: 100 ms.
// Each has a "Litterale" twin: the same bubbles laid out as the rule reads
// word for word (every bubble measured again at each addition, break points
// found one character at a time, nothing remembered), the baseline.
//
// Widgets live on the thread of the application object, so every measured
// step is handed to it and timed there; the benchmark thread only waits.
#include "IInterfaceMain.h"
#include "TChatPosition.h"
#include "TFrameListeChat.h"
#include "TListBox.h"
#include "TMasqueJSON.h"
#include "TMessageDecode.h"
#include "TMessageTexte.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <unistd.h>

namespace {

void OnUiThread(const std::function<void()>& Work)
{
    QMetaObject::invokeMethod(qApp, Work, Qt::BlockingQueuedConnection);
}

double ResidentMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> champs = statm.readAll().split(' ');
    return champs.size() > 1 ? champs[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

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

struct TModeLitteral {
    explicit TModeLitteral(bool A) { TMessageTexte::MesureLitterale = A; }
    ~TModeLitteral() { TMessageTexte::MesureLitterale = false; }
};

EcranBench Ecran;

void ChargeChat(benchmark::State& state, bool ALitterale)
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
            TModeLitteral mode(ALitterale);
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

void AjouteUne(benchmark::State& state, bool ALitterale)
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
            TModeLitteral mode(ALitterale);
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

void ChangeLargeur(benchmark::State& state, bool ALitterale)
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
            TModeLitteral mode(ALitterale);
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

} // namespace

BENCHMARK_CAPTURE(ChargeChat, Rapide, false)->Arg(100)->Arg(300)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ChargeChat, Litterale, true)->Arg(100)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(AjouteUne, Rapide, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_CAPTURE(AjouteUne, Litterale, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ChangeLargeur, Rapide, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(ChangeLargeur, Litterale, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
