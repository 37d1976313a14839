// Composing and sending on the messages page: the compose area (memo, position
// block, answer preview, pending-sends text), the drawer with the quick
// messages and the position request, the bubble menu, and the send lane.
//
// Sending. A send is first written to the outbox (TBoiteEnvoi) on the UI
// thread, then the memo is cleared. That write waits for the cache a few
// milliseconds at most: when another program holds the cache, the send waits
// in memory (TEtatTaches::EnvoisAEcrire), shown as a waiting bubble with the
// reason, and the send lane writes it to the outbox as soon as the cache is
// free, before it takes the outbox's next send. One pool task at a time,
// "EnvoiMessage", takes the outbox's sends of this device oldest first; for
// each it calls the server every 500 ms until it is accepted (each attempt
// with the date-time of the press, so a repeat after a lost answer is one
// message on the server), then, in one transaction, the cache stores the accepted message
// and removes it from the outbox, and the counters count it as a local
// message at once (an own message never shows as one to load); only then the
// own bubble is handed to the UI thread. No lock is held across the server
// call: polls that overlap a send leave the counters alone instead
// (TEtatTaches::SeqEnvoi). The UI thread never waits for the server nor for
// the lane: it only has the cache make the short outbox writes.
#include "TFrameConversations.h"

#include "CacheOccupe.h"
#include "EDatabaseError.h"
#include "Exception.h"
#include "FocusPage.h"
#include "TBoiteEnvoi.h"
#include "TCacheConversations.h"
#include "TDravoConnexion.h"
#include "TFonctionsGPS.h"
#include "TFrameChat.h"
#include "TFrameListeChat.h"
#include "THTMLText.h"
#include "THtmlMessage.h"
#include "IsolatDirection.h"
#include "TexteBorne.h"
#include "TCircle.h"
#include "TLbiChat.h"
#include "TJetonUi.h"
#include "TJournalEssais.h"
#include "TMessageDecode.h"
#include "XDataExceptions.h"
#include "TRunThreadPool.h"
#include "TStopSignal.h"
#include "TZandrelLogger.h"
#include "TListBox.h"
#include "UiGuard.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

namespace {

const QString KLettresGPS = QStringLiteral(" S, N, E, O");

// Escape closes the panel the operator is in, one per press, the innermost
// first: a bubble's menu, then the quick messages (with the drawer that holds
// them). Installed on the screen, it sees the keys its controls leave.
class TEchapPanneaux : public QObject {
public:
    TEchapPanneaux(QObject* AParent, std::function<bool()> AFerme) : QObject(AParent), FFerme(std::move(AFerme)) {}

protected:
    bool eventFilter(QObject* AObjet, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::KeyPress) {
            const auto* Touche = static_cast<QKeyEvent*>(AEvent);
            if (Touche->key() == Qt::Key_Escape && Touche->modifiers() == Qt::NoModifier && FFerme()) {
                AEvent->accept();
                return true;
            }
        }
        return QObject::eventFilter(AObjet, AEvent);
    }

private:
    std::function<bool()> FFerme;
};

// Forwards the few events the compose area follows: the memo getting the
// focus, the messages page changing size (the drawer follows).
class TFiltreSaisie : public QObject {
public:
    TFiltreSaisie(QObject* AParent, std::function<void()> AOnFocusMemo, std::function<void()> AOnResizePage,
                  QObject* AMemo, QObject* APage)
        : QObject(AParent), FOnFocusMemo(std::move(AOnFocusMemo)), FOnResizePage(std::move(AOnResizePage)),
          FMemo(AMemo), FPage(APage)
    {
    }

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override
    {
        if (AObject == FMemo && AEvent->type() == QEvent::FocusIn)
            FOnFocusMemo();
        else if (AObject == FPage && AEvent->type() == QEvent::Resize)
            FOnResizePage();
        return false;
    }

private:
    std::function<void()> FOnFocusMemo;
    std::function<void()> FOnResizePage;
    QObject* FMemo;
    QObject* FPage;
};

// The reason of a refusal for good: an answer 4xx other than 408 (time-out)
// and 429 (too many requests), which say "try again later". Anything else
// (no answer, 5xx, 408, 429) is transient.
std::optional<QString> RefusDefinitif(const std::exception& AErreur)
{
    const auto* Refus = dynamic_cast<const EXDataClientRequestException*>(&AErreur);
    if (!Refus)
        return std::nullopt;
    const int Statut = Refus->StatusCode();
    if (Statut < 400 || Statut >= 500 || Statut == 408 || Statut == 429)
        return std::nullopt;
    QString Raison = QStringLiteral("refusé par le serveur (") + QString::number(Statut) + QLatin1Char(')');
    if (!Refus->ErrorMessage().isEmpty())
        Raison += QStringLiteral(" : ") + IsoleDirection(TexteBorne(Refus->ErrorMessage()));
    return Raison;
}

// An act of the operator on the outbox ("Renvoyer", "Supprimer"), made on
// the UI thread: it waits for the cache TFrameConversations::
// KAttenteEcritureUi at most. False when the cache stayed busy (another
// program holds it): nothing was changed.
bool SurLaBoite(TCacheConversations& ACache, TZandrelLogger& ALogger, const std::function<void()>& AActe)
{
    try {
        const TCacheConversations::TAccesBorne Acces(ACache, TFrameConversations::KAttenteEcritureUi);
        if (!Acces.Obtenu())
            return false;
        AActe();
        return true;
    } catch (const std::exception& Erreur) {
        if (!CacheOccupe(Erreur))
            throw;
        ALogger.SendException(QStringLiteral("boîte d'envoi"), Erreur);
        return false;
    }
}

// Why the lane waits, in the operator's words (the strip and the bubbles of
// waiting messages show it; the technical text is in the log).
QString RaisonAttente(const std::exception& AErreur)
{
    if (const auto* Refus = dynamic_cast<const EXDataClientRequestException*>(&AErreur))
        return QStringLiteral("le serveur n'accepte pas les messages pour le moment (erreur ") +
               QString::number(Refus->StatusCode()) + QStringLiteral("), nouvel essai toutes les demi-secondes");
    if (dynamic_cast<const EXDataTimeoutException*>(&AErreur))
        return QStringLiteral("le serveur ne répond pas à temps, nouvel essai en cours");
    // An answer that came but could not be read is no failure of the link.
    if (dynamic_cast<const EXDataAnswerTooLargeException*>(&AErreur))
        return QStringLiteral("la réponse du serveur est trop grande pour être lue, nouvel essai en cours");
    if (dynamic_cast<const EXDataAnswerUnreadableException*>(&AErreur))
        return QStringLiteral("la réponse du serveur n'a pas pu être décodée, nouvel essai en cours");
    if (dynamic_cast<const EXDataHttpException*>(&AErreur))
        return QStringLiteral("le serveur ne peut pas être joint, nouvel essai en cours");
    if (CacheOccupe(AErreur))
        return QStringLiteral("le cache local est occupé par un autre programme, envoi dès qu'il sera libéré");
    const QString Texte = TexteOperateur(AErreur);
    return Texte.left(1).toLower() + Texte.mid(1);
}

// The screen, if still there, draws the outbox's bubbles and strip again.
void RedessineEnvois(const TContexteTache& C)
{
    RemetUi(
        C.Jeton, QString(),
        [Jeton = C.Jeton] {
            if (TFrameConversations* Ecran = TFrameConversations::EcranDe(Jeton))
                Ecran->RafraichitEnvois();
        },
        C.Logger);
}

// The lane's sentence for the operator: set on a failure, cleared on a
// success; the screen is told when it changes.
class TAttente {
public:
    explicit TAttente(const TContexteTache& AContexte) : C(AContexte) {}
    void Echec(const std::exception& AErreur) { Publie(RaisonAttente(AErreur)); }
    void Reussite() { Publie(QString()); }

private:
    void Publie(const QString& ARaison)
    {
        {
            // Compared with the sentence shown now: the UI thread sets it
            // too (a press the cache could not take at once).
            std::lock_guard<std::mutex> Guard(C.Etat->VerrouEnvoi);
            if (C.Etat->RaisonAttente == ARaison)
                return;
            C.Etat->RaisonAttente = TEtatTaches::CopieSansPartage(ARaison);
        }
        RedessineEnvois(C);
    }
    const TContexteTache& C;
};

// Runs AEtape until it succeeds or the screen stops, 500 ms between
// attempts, at most AEssaisMax attempts (0: no bound), its failures logged
// through AJournal and told to AAttente. True when it succeeded.
// AUneFoisMemeArrete: one attempt even when the screen has just stopped (a
// short local write recording what the server already did, which must not
// be lost to a close that came during the post).
template <class F>
bool JusquaReussite(const TContexteTache& C, TJournalEssais& AJournal, TAttente* AAttente, F&& AEtape,
                    bool AUneFoisMemeArrete = false, int AEssaisMax = 0)
{
    bool Essai = AUneFoisMemeArrete || !C.Stop->Stopped();
    int Essais = 0;
    while (Essai) {
        try {
            AEtape();
            AJournal.Reussite();
            if (AAttente)
                AAttente->Reussite();
            return true;
        } catch (const std::exception& Erreur) {
            // A call cut by the stop is no failure to report.
            const bool Arrete = C.Stop->Stopped();
            if (!Arrete || AUneFoisMemeArrete) {
                AJournal.Echec(Erreur);
                if (AAttente)
                    AAttente->Echec(Erreur);
            }
            if (Arrete)
                break;
        }
        if (AEssaisMax > 0 && ++Essais >= AEssaisMax)
            break;
        if (C.Stop->WaitFor(500))
            break;
        Essai = !C.Stop->Stopped();
    }
    return false;
}

// Storing an accepted message is tried this many times by the lane, then
// left to the loads (they complete the entry when they bring the message).
constexpr int KEssaisStockage = 6;

// The longest the lane waits for the cache at each attempt to write a send
// kept in memory: it holds VerrouEnvoi meanwhile, which the UI thread takes.
constexpr int KAttenteEcritureTache = 5;

// The outbox row a post is under way for: set before the post, cleared once
// its outcome is recorded (or the attempt failed), on every path.
class TPostEnCours {
public:
    explicit TPostEnCours(TEtatTaches& AEtat) : FEtat(AEtat) {}
    ~TPostEnCours() { Termine(); }
    // Takes the row for a post; false when the row left the outbox or is no
    // longer one to post (checked under the lock "Supprimer" takes).
    template <class F>
    bool Prend(qint64 AIdEnvoi, F&& AVerifie)
    {
        std::lock_guard<std::mutex> Guard(FEtat.VerrouEnvoi);
        if (!AVerifie())
            return false;
        FEtat.EnvoiEnCours = AIdEnvoi;
        FPris = true;
        return true;
    }
    void Termine()
    {
        if (!FPris)
            return;
        std::lock_guard<std::mutex> Guard(FEtat.VerrouEnvoi);
        FEtat.EnvoiEnCours = 0;
        FPris = false;
    }
    TPostEnCours(const TPostEnCours&) = delete;
    TPostEnCours& operator=(const TPostEnCours&) = delete;

private:
    TEtatTaches& FEtat;
    bool FPris = false;
};

// What became of one send.
struct TIssue {
    bool Stocke = false;       // accepted and stored
    bool Parti = false;        // left the outbox meanwhile (deleted, or completed by a load)
    bool Laisse = false;       // accepted, its storing left to the loads
    qint32 IdMessage = 0;
    TCacheConversations::TReponseA Reponse;
    std::optional<QString> Refus;       // refused for good, with the reason
    std::optional<QString> Incertain;   // answered without a usable id, with the reason
};

// Marks the own message of outbox row AIdEnvoi stored (or gone): the next
// poll that begins after this counts it in the cache as on the server.
void MarquePropreStocke(TEtatTaches& E, qint64 AIdEnvoi)
{
    std::lock_guard<std::recursive_mutex> Guard(E.ProtectionRefresh);
    const auto It = E.EnvoisPropres.find(AIdEnvoi);
    if (It != E.EnvoisPropres.end() && It->second.StockeA == 0)
        It->second.StockeA = ++E.Generation;
}

void OubliePropre(TEtatTaches& E, qint64 AIdEnvoi)
{
    std::lock_guard<std::recursive_mutex> Guard(E.ProtectionRefresh);
    E.EnvoisPropres.erase(AIdEnvoi);
}

// Takes one outbox entry to its end: posted until the server accepts,
// refuses or answers it without a usable id (never again once accepted: the
// server's id is recorded first), then stored. Nothing when the screen
// stopped first (the entry stays for the next start).
std::optional<TIssue> TraiteEnvoi(const TContexteTache& C, TEnvoi AEnvoi, TJournalEssais& AJournal,
                                  TAttente& AAttente)
{
    TEtatTaches& E = *C.Etat;
    TIssue Issue;
    {
        std::lock_guard<std::recursive_mutex> Guard(E.ProtectionRefresh);
        E.EnvoisPropres.try_emplace(AEnvoi.IdEnvoi, TEtatTaches::TEnvoiPropre{AEnvoi.IdConversation, 0});
    }
    if (AEnvoi.IdMessage == 0) {
        std::shared_ptr<TDravoConnexion> Cnx;
        TPostEnCours Post(E);
        const bool Repondu = JusquaReussite(C, AJournal, &AAttente, [&] {
            // Recorded before the first post: from then on the server may
            // hold the message, and deleting it says so. Kept in memory
            // first; the cache's copy (for the next start) is not waited
            // for: a held cache never holds a post back.
            if (!AEnvoi.Poste) {
                {
                    std::lock_guard<std::mutex> Guard(E.VerrouEnvoi);
                    E.EnvoisPostes.insert(AEnvoi.IdEnvoi);
                }
                AEnvoi.Poste = C.Cache->MarquePoste(AEnvoi.IdEnvoi, KAttenteEcritureTache);
            }
            // The operator may have deleted it meanwhile, or a load met it.
            std::optional<TEnvoi> Ligne;
            const bool Pris = Post.Prend(AEnvoi.IdEnvoi, [&] {
                Ligne = C.Cache->Envoi(AEnvoi.IdEnvoi);
                return Ligne && !Ligne->Refuse && !Ligne->Incertain && Ligne->IdMessage == 0;
            });
            if (!Pris) {
                if (Ligne && Ligne->IdMessage != 0)
                    AEnvoi.IdMessage = Ligne->IdMessage;
                else
                    Issue.Parti = true;
                return;
            }
            if (!Cnx) {
                Cnx = C.Connexion();
                Cnx->SetNiveauJournalRequetes(logReduit);
            }
            // After a first failure the request and answer lines of the
            // next attempts are summarised with the errors.
            if (AJournal.Echecs() > 0)
                Cnx->SetNiveauJournalRequetes(logEtendu);
            try {
                const qint32 Id = Cnx->DravoBaseService().nouveaumessages_conversation(
                    AEnvoi.DateHeure, 0, 0, AEnvoi.IdAppareil, AEnvoi.IdConversation, AEnvoi.reponsea, AEnvoi.Texte);
                if (Id > 0)
                    AEnvoi.IdMessage = Id;
                else
                    Issue.Incertain = QStringLiteral("le serveur a répondu sans numéro de message (") +
                                      QString::number(Id) +
                                      QStringLiteral(") : le message est peut-être arrivé, il sera confirmé dès "
                                                     "qu'il sera reçu");
            } catch (const EConvertError& Erreur) {
                // The server answered (200) with a body that cannot be read:
                // it may have stored the message, so it is not posted again.
                C.Logger->SendException(QStringLiteral("envoimessage réponse illisible"), Erreur);
                Issue.Incertain = QStringLiteral("la réponse du serveur n'a pas pu être lue : le message est "
                                                 "peut-être arrivé, il sera confirmé dès qu'il sera reçu");
            } catch (const std::exception& Erreur) {
                Issue.Refus = RefusDefinitif(Erreur);
                if (!Issue.Refus) {
                    Post.Termine();
                    throw;
                }
                C.Logger->SendException(QStringLiteral("envoimessage refusé"), Erreur);
            }
            // The outcome is recorded before "Supprimer" may act on the row.
            const auto Enregistre = [&](auto&& AEcrit) {
                JusquaReussite(C, AJournal, nullptr, AEcrit, true);
            };
            if (Issue.Refus)
                Enregistre([&] { C.Cache->MarqueRefuse(AEnvoi.IdEnvoi, *Issue.Refus); });
            else if (Issue.Incertain)
                Enregistre([&] { C.Cache->MarqueIncertain(AEnvoi.IdEnvoi, *Issue.Incertain); });
            else
                // Accepted: recorded before anything else, so that it is
                // never posted again, whatever fails next.
                // An id the cache holds for another message is not trusted:
                // the send is then uncertain, completed by a load's match.
                Enregistre([&] {
                    if (!C.Cache->MarqueAccepte(AEnvoi.IdEnvoi, AEnvoi.IdMessage))
                        Issue.Incertain = TBoiteEnvoi::RaisonIdDouteux();
                });
            Post.Termine();
        });
        if (!Repondu)
            return std::nullopt;
        if (Issue.Parti) {
            MarquePropreStocke(E, AEnvoi.IdEnvoi);
            return Issue;
        }
        if (Issue.Refus) {
            OubliePropre(E, AEnvoi.IdEnvoi);
            return Issue;
        }
        if (Issue.Incertain) {
            C.Logger->SendError(QStringLiteral("envoimessage ") + QString::number(AEnvoi.IdEnvoi) +
                                QStringLiteral(" incertain : ") + *Issue.Incertain);
            return Issue;
        }
    }
    Issue.IdMessage = AEnvoi.IdMessage;
    const bool Range = JusquaReussite(
        C, AJournal, &AAttente,
        [&] {
            Issue.Reponse = C.Cache->StockeEnvoi(AEnvoi, AEnvoi.IdMessage, C.NomAppareil, [&](bool ANouveau) {
                // Counted as a local message in the same step as it is stored.
                std::lock_guard<std::recursive_mutex> Guard(E.ProtectionRefresh);
                if (ANouveau) {
                    const auto Stat = E.ListeStat.find(AEnvoi.IdConversation);
                    if (Stat != E.ListeStat.end())
                        Stat->second->SetnbMessagesInternes(Stat->second->nbMessagesInternes() + 1);
                }
                MarquePropreStocke(E, AEnvoi.IdEnvoi);
            });
        },
        false, KEssaisStockage);
    if (!Range) {
        if (C.Stop->Stopped())
            return std::nullopt;
        // Accepted with its id recorded: a load that brings the message
        // completes the entry; the lane goes on with the next ones.
        C.Logger->SendError(QStringLiteral("envoimessage ") + QString::number(AEnvoi.IdMessage) +
                            QStringLiteral(" accepté, rangement laissé aux chargements"));
        Issue.Laisse = true;
        return Issue;
    }
    if (Issue.Reponse.Incertain) {
        // The id turned out to name another message: nothing was stored.
        Issue.Incertain = TBoiteEnvoi::RaisonIdDouteux();
        C.Logger->SendError(QStringLiteral("envoimessage ") + QString::number(AEnvoi.IdEnvoi) +
                            QStringLiteral(" incertain : ") + *Issue.Incertain);
        return Issue;
    }
    Issue.Stocke = true;
    return Issue;
}

// Writes the sends kept in memory to the outbox, in their order. Each
// attempt holds VerrouEnvoi and waits for the cache KAttenteEcritureTache at
// most, so that neither the UI thread nor "Supprimer" waits for a held
// cache; the failures are retried every 500 ms and told like the posts'.
// False when the screen stopped first (what is left stays in memory).
bool EcritEnvoisEnMemoire(const TContexteTache& C, TJournalEssais& AJournal, TAttente& AAttente)
{
    TEtatTaches& E = *C.Etat;
    for (;;) {
        bool Vide = false;
        bool Ecrit = false;
        const bool Fait = JusquaReussite(C, AJournal, &AAttente, [&] {
            std::lock_guard<std::mutex> Guard(E.VerrouEnvoi);
            if (E.EnvoisAEcrire.empty()) {
                Vide = true;
                return;
            }
            if (!C.Cache->EssaieAjouteEnvoi(E.EnvoisAEcrire.front(), KAttenteEcritureTache))
                throw EDatabaseError(QStringLiteral("database is busy: the cache stayed in use"));
            E.EnvoisAEcrire.pop_front();
            Ecrit = true;
        });
        if (!Fait)
            return false;
        if (Vide)
            return true;
        if (Ecrit)
            RedessineEnvois(C);
    }
}

// The send lane: the outbox's sends of this device, oldest first, one at a
// time, until none is left or the screen stops. An accepted send whose
// storing keeps failing is passed over (the loads complete it); the lane
// goes on with the next.
void TacheEnvoi(const TContexteTache& C)
{
    TTacheUnique& Lane = C.Etat->Envois;
    TJournalEssais Journal(C.Logger, QStringLiteral("envoimessage"));
    TAttente Attente(C);
    qint64 Apres = 0;
    while (!C.Stop->Stopped()) {
        if (!EcritEnvoisEnMemoire(C, Journal, Attente))
            break;
        std::optional<TEnvoi> Envoi;
        if (!JusquaReussite(C, Journal, &Attente, [&] { Envoi = C.Cache->PremierEnvoi(C.MonIdAppareil, Apres); }))
            break;
        if (!Envoi) {
            if (Lane.Encore()) {
                Apres = 0;
                continue;
            }
            return;
        }
        const std::optional<TIssue> Issue = TraiteEnvoi(C, *Envoi, Journal, Attente);
        if (!Issue)
            break;
        if (Issue->Laisse)
            Apres = Envoi->IdEnvoi;
        TEnvoi Fait = *Envoi;
        if (Issue->Refus) {
            Fait.Refuse = true;
            Fait.Raison = *Issue->Refus;
        }
        RemetUi(
            C.Jeton, QString(),
            [Jeton = C.Jeton, Fait, Issue = *Issue] {
                TFrameConversations* Ecran = TFrameConversations::EcranDe(Jeton);
                if (!Ecran)
                    return;
                if (Issue.Stocke)
                    Ecran->FinEnvoi(Fait, Issue.IdMessage, Issue.Reponse.Texte, Issue.Reponse.Nom);
                else if (Issue.Refus)
                    Ecran->FinRefus(Fait);
                else
                    Ecran->RafraichitEnvois();
            },
            C.Logger);
    }
    Lane.Abandonne();
}

}  // namespace

// ---- Components -------------------------------------------------------------------

void TFrameConversations::CreeComposantsEnvoi()
{
    // The drawer's master button, at the right of the title bar.
    auto* LigneNom = static_cast<QBoxLayout*>(TextNom->layout()->itemAt(0)->layout());
    btMultiView1 = new QToolButton(TextNom);
    btMultiView1->setObjectName(QStringLiteral("btMultiView1"));
    btMultiView1->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    btMultiView1->setToolTip(QStringLiteral("Menu"));
    btMultiView1->setAccessibleName(QStringLiteral("Menu"));
    btMultiView1->setAutoRaise(true);
    btMultiView1->hide();
    LigneNom->addWidget(btMultiView1);

    // The drawer: a panel over the right side of the messages page.
    MultiView1->setAutoFillBackground(true);
    QPalette P = MultiView1->palette();
    P.setColor(QPalette::Window, QColor(0x38, 0x3d, 0x42));
    MultiView1->setPalette(P);
    auto* LM = new QVBoxLayout(MultiView1);
    LM->setContentsMargins(0, 0, 0, 0);
    TabControlMultiView1 = new QStackedWidget(MultiView1);
    TabControlMultiView1->setObjectName(QStringLiteral("TabControlMultiView1"));
    LM->addWidget(TabControlMultiView1);

    TabSelection = new QWidget(TabControlMultiView1);
    TabSelection->setObjectName(QStringLiteral("TabSelection"));
    auto* LS = new QVBoxLayout(TabSelection);
    btMessages_raccourcis = new QPushButton(QStringLiteral("Messages courts"), TabSelection);
    btMessages_raccourcis->setObjectName(QStringLiteral("btMessages_raccourcis"));
    btEnvoyerCoordonnees = new QPushButton(QStringLiteral("Envoyer coordonnées"), TabSelection);
    btEnvoyerCoordonnees->setObjectName(QStringLiteral("btEnvoyerCoordonnees"));
    for (QPushButton* B : {btMessages_raccourcis, btEnvoyerCoordonnees}) {
        B->setMinimumHeight(44);
        LS->addWidget(B);
    }
    LS->addStretch(1);
    TabControlMultiView1->addWidget(TabSelection);

    TabMessagesCourts = new QWidget(TabControlMultiView1);
    TabMessagesCourts->setObjectName(QStringLiteral("TabMessagesCourts"));
    auto* LC = new QVBoxLayout(TabMessagesCourts);
    lvMessagesCourts = new QListWidget(TabMessagesCourts);
    lvMessagesCourts->setObjectName(QStringLiteral("lvMessagesCourts"));
    lvMessagesCourts->setAccessibleName(QStringLiteral("Messages courts"));
    lvMessagesCourts->setWordWrap(true);
    LC->addWidget(lvMessagesCourts);
    TabControlMultiView1->addWidget(TabMessagesCourts);

    // The answer preview takes the free space between the aqua bar and the
    // remove button.
    auto* LR = static_cast<QBoxLayout*>(LayoutReponseA->layout());
    for (int i = 0; i < LR->count(); ++i)
        if (LR->itemAt(i)->spacerItem()) {
            delete LR->takeAt(i);
            LayoutApercuReponseA = new QWidget(LayoutReponseA);
            LayoutApercuReponseA->setObjectName(QStringLiteral("LayoutApercuReponseA"));
            auto* LA = new QVBoxLayout(LayoutApercuReponseA);
            LA->setContentsMargins(0, 0, 0, 0);
            LR->insertWidget(i, LayoutApercuReponseA, 1);
            break;
        }

    // The bubble menu of a refused send: why, and what the operator can do.
    auto* LMenu = static_cast<QBoxLayout*>(LayoutMenu->layout());
    TextRefus = new QLabel(LayoutMenu);
    TextRefus->setObjectName(QStringLiteral("TextRefus"));
    TextRefus->setTextFormat(Qt::PlainText);
    TextRefus->setWordWrap(true);
    // A long reason wraps within the menu's width: it never widens the page.
    TextRefus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette PR = TextRefus->palette();
    PR.setColor(QPalette::WindowText, QColor(0xf4, 0xa4, 0x60));
    TextRefus->setPalette(PR);
    btRenvoyer = new QPushButton(QStringLiteral("Renvoyer"), LayoutMenu);
    btRenvoyer->setObjectName(QStringLiteral("btRenvoyer"));
    btSupprimer = new QPushButton(QStringLiteral("Supprimer"), LayoutMenu);
    btSupprimer->setObjectName(QStringLiteral("btSupprimer"));
    LMenu->insertWidget(0, TextRefus, 1);
    LMenu->addWidget(btRenvoyer);
    LMenu->addWidget(btSupprimer);
    for (QWidget* W : {static_cast<QWidget*>(TextRefus), static_cast<QWidget*>(btRenvoyer),
                       static_cast<QWidget*>(btSupprimer)})
        W->hide();

    // Under the memo: how many sends wait for the server.
    TextEnAttente = new QLabel(LayoutSaisie);
    TextEnAttente->setObjectName(QStringLiteral("TextEnAttente"));
    TextEnAttente->setTextFormat(Qt::PlainText);
    TextEnAttente->setFixedHeight(18);
    TextEnAttente->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QFont F = TextEnAttente->font();
    F.setPixelSize(11);
    F.setItalic(true);
    TextEnAttente->setFont(F);
    QPalette PT = TextEnAttente->palette();
    PT.setColor(QPalette::WindowText, QColor(0xf4, 0xa4, 0x60));
    TextEnAttente->setPalette(PT);
    TextEnAttente->setContentsMargins(6, 0, 6, 0);
    TextEnAttente->hide();
    LayoutSaisie->layout()->addWidget(TextEnAttente);

    FTimerAttente = new QTimer(this);
    FTimerAttente->setObjectName(QStringLiteral("TimerAttente"));
    FTimerAttente->setSingleShot(true);
    connect(FTimerAttente, &QTimer::timeout, this,
            [this] { GuardUi(QStringLiteral("RafraichitEnvois"), [this] { RafraichitEnvois(); }, this); });
}

void TFrameConversations::LieEnvoi()
{
    auto Protege = [this](const char* AName, auto AHandler) {
        return [this, AName, AHandler] { GuardUi(QString::fromLatin1(AName), AHandler, this); };
    };
    auto* Filtre = new TFiltreSaisie(
        this, [this] { AfficheMenuMessage(false); }, [this] { PlaceMultiView1(); }, MemoChat2, TabMessages);
    Filtre->setObjectName(QStringLiteral("FiltreSaisie"));
    MemoChat2->installEventFilter(Filtre);
    TabMessages->installEventFilter(Filtre);
    auto* Echap = new TEchapPanneaux(this, [this] { return FermePanneau(); });
    Echap->setObjectName(QStringLiteral("EchapPanneaux"));
    installEventFilter(Echap);
    connect(MemoChat2, &QPlainTextEdit::textChanged, this, [this] { MemoChat2ChangeTracking(); });
    connect(btEnvoiMessage, &QToolButton::clicked, this, Protege("btEnvoiMessageClick", [this] { btEnvoiMessageClick(); }));
    connect(btEffaceCoordonnees, &QToolButton::clicked, this, [this] { btEffaceCoordonneesClick(); });
    connect(btEffaceReponseA, &QToolButton::clicked, this, [this] { btEffaceReponseAClick(); });
    connect(btReponseA, &QPushButton::clicked, this, Protege("btReponseAClick", [this] { btReponseAClick(); }));
    connect(btVoirPosition, &QPushButton::clicked, this, Protege("btVoirPositionClick", [this] { btVoirPositionClick(); }));
    connect(btRenvoyer, &QPushButton::clicked, this, Protege("btRenvoyerClick", [this] { btRenvoyerClick(); }));
    connect(btSupprimer, &QPushButton::clicked, this, Protege("btSupprimerClick", [this] { btSupprimerClick(); }));
    connect(btMultiView1, &QToolButton::clicked, this, [this] { MontreMultiView1(MultiView1->isHidden()); });
    connect(TabControlMultiView1, &QStackedWidget::currentChanged, this, [this] { TabControlMultiView1Change(); });
    connect(btMessages_raccourcis, &QPushButton::clicked, this,
            Protege("btMessages_raccourcisClick", [this] { btMessages_raccourcisClick(); }));
    connect(btEnvoyerCoordonnees, &QPushButton::clicked, this,
            Protege("btEnvoyerCoordonneesClick", [this] { btEnvoyerCoordonneesClick(); }));
    connect(lvMessagesCourts, &QListWidget::itemClicked, this, [this](QListWidgetItem* AItem) {
        GuardUi(QStringLiteral("lvMessagesCourtsItemClick"), [&] { lvMessagesCourtsItemClick(AItem); }, this);
    });
    MemoChat2ChangeTracking();
}

void TFrameConversations::DetacheSaisie()
{
    // Pages and rows removed while the components go would otherwise raise
    // page changes and texts changes into the half-destroyed screen.
    delete findChild<TFiltreSaisie*>(QStringLiteral("FiltreSaisie"), Qt::FindDirectChildrenOnly);
    const QObject* Sources[] = {MemoChat2,   TabControlMain,         TabControlMultiView1, lvAppareils,
                                EditTitre,   EditRechercheAppareils, lvMessagesCourts};
    for (const QObject* Source : Sources)
        if (Source)
            QObject::disconnect(Source, nullptr, this, nullptr);
}

// ---- Position attachment -------------------------------------------------------

void TFrameConversations::SetLatitude(double AValue)
{
    FLatitude = AValue;
    TextLatitude2->setText(TFonctionsGPS::DegresDecimaux(true, true, KLettresGPS, AValue));
}

void TFrameConversations::SetLongitude(double AValue)
{
    FLongitude = AValue;
    TextLongitude2->setText(TFonctionsGPS::DegresDecimaux(false, true, KLettresGPS, AValue));
}

void TFrameConversations::SetDfci(const QString& AValue)
{
    FDfci = AValue;
    TextDFCI2->setText(AValue);
}

void TFrameConversations::SetCoordonnees(double ALat, double ALng, const QString& ADFCI, const QString& ACommune,
                                         const QString& AlieuxDits)
{
    SetLatitude(ALat);
    SetLongitude(ALng);
    SetDfci(ADFCI);
    SetCommune(ACommune);
    SetLieuxDit(AlieuxDits);
    ModifieSaisie(true, !LayoutReponseA->isHidden());
}

void TFrameConversations::btEffaceCoordonneesClick()
{
    ModifieSaisie(false, !LayoutReponseA->isHidden());
}

// ---- Memo and bubble menu ------------------------------------------------------

void TFrameConversations::MemoChat2ChangeTracking()
{
    const QString Texte = MemoChat2->toPlainText();
    int Hauteur = 50;
    if (!Texte.isEmpty()) {
        // The lines as typed (the memo's own wrapping does not count).
        const QFontMetricsF Mesure(MemoChat2->font());
        double Somme = 0;
        const QStringList Lignes = QString(Texte).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < Lignes.size(); ++i)
            Somme += Mesure.height();
        if (Somme > 50)
            Hauteur = static_cast<int>(std::ceil(Somme));
    }
    MemoChat2->setFixedHeight(Hauteur);
    ResizeSaisie();
    btEnvoiMessage->setEnabled(!Texte.isEmpty());
}

void TFrameConversations::AfficheMenuMessage(bool AVisible)
{
    LayoutMenu->setVisible(AVisible);
}

bool TFrameConversations::FermePanneau()
{
    const QWidget* Focus = QApplication::focusWidget();
    if (TabControlMain->currentWidget() == TabMessages && LayoutMenu->isVisible()) {
        const bool DansLeMenu = Focus && LayoutMenu->isAncestorOf(Focus);
        AfficheMenuMessage(false);
        // Back to the conversation's writing when the operator was in it.
        if (DansLeMenu || !QApplication::focusWidget())
            MemoChat2->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (MultiView1->isVisible() && TabControlMultiView1->currentWidget() == TabMessagesCourts) {
        const bool DansLePanneau = Focus && MultiView1->isAncestorOf(Focus);
        MontreMultiView1(false);
        // Back on the button that opened it, when the operator was in it.
        if (DansLePanneau || !QApplication::focusWidget())
            btMultiView1->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

void TFrameConversations::btReponseAClick()
{
    AfficheMenuMessage(false);
    ModifieSaisie(!LayoutInfosCoordonnees->isHidden(), true);
    delete FrameChatReponseA;
    FrameChatReponseA = nullptr;
    idReponseA = IdMessageCourant;
    QString Nom;
    QString Message;
    if (const std::optional<TLigneMessage> Ligne = FCache->Message(IdMessageCourant)) {
        Nom = Ligne->Nom;
        Message = Ligne->Message;
    }
    auto* Apercu = new TFrameChat(LayoutApercuReponseA, IdMessageCourant, IdConversationCourante, 0);
    Apercu->setObjectName(QStringLiteral("FrameChatReponseA"));
    Apercu->SetEstReponse(true);
    Apercu->htMessage->SetTailleTexte(10);
    Apercu->htMessage->SetCouleurTexte(Qt::black);
    LayoutApercuReponseA->layout()->addWidget(Apercu);
    Apercu->SetNomReponseA(Nom);
    Apercu->SetTexte(Message);
    Apercu->IndicateurNonLu->hide();
    Apercu->CalcSize();
    FrameChatReponseA = Apercu;
}

void TFrameConversations::btEffaceReponseAClick()
{
    ModifieSaisie(!LayoutInfosCoordonnees->isHidden(), false);
    idReponseA = 0;
}

void TFrameConversations::EffaceReponse()
{
    idReponseA = 0;
    delete FrameChatReponseA;
    FrameChatReponseA = nullptr;
    if (!LayoutReponseA->isHidden())
        ModifieSaisie(!LayoutInfosCoordonnees->isHidden(), false);
}

void TFrameConversations::btVoirPositionClick()
{
    if (!FOnVoirPosition)
        return;
    // The bubble tapped last, if the list still holds it (a new conversation
    // or date empties the list and frees its bubbles).
    const TLbiChat* Ligne = FrameListeChat->ListeParId.value(IdMessageCourant, nullptr);
    if (!Ligne || Ligne->FrameChatFaite() != FrameChatCourant || !FrameChatCourant->Coordonnees())
        return;
    const TMessageCoordonnes& Position = *FrameChatCourant->Coordonnees();
    FOnVoirPosition(Position.lat(), Position.long_());
}

// ---- The drawer --------------------------------------------------------------------

void TFrameConversations::MontreMultiView1(bool AVisible)
{
    if (!AVisible) {
        MultiView1->hide();
        return;
    }
    TabControlMultiView1->setCurrentWidget(TabSelection);
    PlaceMultiView1();
    MultiView1->show();
    MultiView1->raise();
    // Opened from the keyboard, it is used from the keyboard.
    DonneFocusALaPage(TabSelection);
}

void TFrameConversations::keyPressEvent(QKeyEvent* AEvent)
{
    if (AEvent->key() == Qt::Key_Escape && AEvent->modifiers() == Qt::NoModifier && MultiView1->isVisible()) {
        const QWidget* Focus = QApplication::focusWidget();
        const bool DansLeTiroir = Focus && MultiView1->isAncestorOf(Focus);
        MontreMultiView1(false);
        // Back on the button that opened it, when the operator was in it.
        if (DansLeTiroir || !QApplication::focusWidget())
            btMultiView1->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

void TFrameConversations::PlaceMultiView1()
{
    const int Largeur = TabControlMultiView1->currentWidget() == TabSelection
                            ? 300
                            : static_cast<int>(width() * 0.8);
    MultiView1->setGeometry(TabMessages->width() - Largeur, 0, Largeur, TabMessages->height());
}

void TFrameConversations::TabControlMultiView1Change()
{
    PlaceMultiView1();
    DonneFocusALaPage(TabControlMultiView1->currentWidget());
}

void TFrameConversations::btMessages_raccourcisClick()
{
    lvMessagesCourts->clear();
    lvMessagesCourts->addItems(FMessagesCourts);
    TabControlMultiView1->setCurrentWidget(TabMessagesCourts);
}

void TFrameConversations::btEnvoyerCoordonneesClick()
{
    MontreMultiView1(false);
    if (FOnCoordonneesDemandees)
        FOnCoordonneesDemandees(this);
}

void TFrameConversations::lvMessagesCourtsItemClick(QListWidgetItem* AItem)
{
    if (!AItem)
        return;
    MontreMultiView1(false);
    MemoChat2->setPlainText(AItem->text());
    MemoChat2->setFocus(Qt::OtherFocusReason);
}

// ---- Sending -----------------------------------------------------------------------

void TFrameConversations::btEnvoiMessageClick()
{
    const QString Tape = MemoChat2->toPlainText();
    // What was typed goes out with "&", "<" and ">" as entities, so that
    // every reader shows it as typed.
    const QString Echappe = THtmlMessage::Echappe(Tape);
    if (!LayoutInfosCoordonnees->isHidden()) {
        TMessageCoordonnes Position;
        Position.Setcom(FCommune);
        Position.Setinsee(FcodeInsee);
        Position.Setld(FLieuxDit);
        Position.Setlat(FLatitude);
        Position.Setlong(FLongitude);
        Position.Setdfci(FDfci);
        Position.Setmt(Echappe);
        MemoChat2->setPlainText(TexteMessageCoordonnees(Position));
    } else if (Echappe != Tape) {
        MemoChat2->setPlainText(Echappe);
    }
    try {
        EnvoiMessage();
    } catch (...) {
        // Nothing was sent: the operator gets the typed text back.
        MemoChat2->setPlainText(Tape);
        throw;
    }
    ModifieSaisie(false, false);
    // The operator goes on writing: the memo, not the control after the
    // send button that the emptied memo disabled.
    if (MemoChat2->isVisible())
        MemoChat2->setFocus(Qt::OtherFocusReason);
}

void TFrameConversations::EnvoiMessage()
{
    TEnvoi Envoi;
    Envoi.Texte = MemoChat2->toPlainText();
    if (Envoi.Texte.isEmpty())
        return;
    Envoi.IdAppareil = FMonIdAppareil;
    Envoi.reponsea = idReponseA;
    Envoi.DateHeure = QDateTime::currentDateTime();
    // The open conversation, as the operator opened it.
    Envoi.IdConversation = IdConversationCourante;
    // A message without a conversation could never be accepted and would
    // hold every later send back.
    if (Envoi.IdConversation <= 0)
        throw EOperateur(QStringLiteral("Aucune conversation n'est ouverte : le message n'est pas envoyé."));
    // Kept in the outbox before the memo is cleared: from now on the message
    // survives a lost network, a closed program or a crash. The window waits
    // for the cache a few milliseconds at most: past that (another program
    // holds it) the message waits in memory, shown as waiting, and the send
    // lane writes it as soon as the cache is free. Behind a message waiting
    // in memory a new one waits too: the outbox keeps the order of presses.
    QString Raison;
    {
        std::lock_guard<std::mutex> Guard(FEtat->VerrouEnvoi);
        if (FEtat->EnvoisAEcrire.empty()) {
            try {
                if (const std::optional<qint64> Id = FCache->EssaieAjouteEnvoi(Envoi, KAttenteEcritureUi))
                    Envoi.IdEnvoi = *Id;
            } catch (const std::exception& Erreur) {
                FLogger->SendException(QStringLiteral("envoimessage boîte d'envoi"), Erreur);
                Raison = RaisonAttente(Erreur);
            }
        }
        if (Envoi.IdEnvoi == 0) {
            FEtat->EnvoisAEcrire.push_back(Envoi);
            if (!Raison.isEmpty())
                FEtat->RaisonAttente = TEtatTaches::CopieSansPartage(Raison);
        }
    }
    MemoChat2->clear();
    // The answer went with this message: its preview goes too.
    if (Envoi.reponsea != 0)
        EffaceReponse();
    idReponseA = 0;
    RafraichitEnvois();
    LanceEnvois();
}

int TFrameConversations::EnvoisAEcrire() const
{
    std::lock_guard<std::mutex> Guard(FEtat->VerrouEnvoi);
    return int(std::count_if(FEtat->EnvoisAEcrire.cbegin(), FEtat->EnvoisAEcrire.cend(),
                             [this](const TEnvoi& E) { return E.IdAppareil == FMonIdAppareil; }));
}

void TFrameConversations::EcritEnvoisRestants()
{
    // The lane writes under VerrouEnvoi: once it is held here, a message is
    // either written or still in memory, never both.
    std::lock_guard<std::mutex> Guard(FEtat->VerrouEnvoi);
    int Perdus = 0;
    for (const TEnvoi& Envoi : FEtat->EnvoisAEcrire) {
        try {
            if (!FCache->EssaieAjouteEnvoi(Envoi, 1000))
                ++Perdus;
        } catch (const std::exception& Erreur) {
            FLogger->SendException(QStringLiteral("envoimessage boîte d'envoi"), Erreur);
            ++Perdus;
        }
    }
    FEtat->EnvoisAEcrire.clear();
    if (Perdus > 0)
        FLogger->SendError(QString::number(Perdus) +
                           QStringLiteral(" message(s) tapé(s) pendant que le cache était occupé n'ont pas pu être "
                                          "gardés à la fermeture"));
}

void TFrameConversations::ReprendEnvois()
{
    MajEnAttente();
    if (EnvoisEnAttente() > 0)
        LanceEnvois();
}

void TFrameConversations::LanceEnvois()
{
    // Until Go has made the cache this device's, the sends wait in the
    // outbox; from then on they go, whatever page shows.
    if (!FEnvoisPermis || FStop->Stopped())
        return;
    if (!FEtat->Envois.Demande())
        return;
    const TContexteTache C = Contexte();
    TaskRun(QStringLiteral("EnvoiMessage"), [C] { TacheEnvoi(C); });
}

QString TFrameConversations::TexteExpediteur(qint32 AIdAppareil, const QString& ANom) const
{
    // The operator's own messages carry one sender text wherever they were
    // stored from (the send or a load, with the server's name for the
    // device): this device's id and name.
    if (AIdAppareil == FMonIdAppareil)
        return QString::number(FMonIdAppareil) + QLatin1Char(' ') + FNomAppareil;
    return ANom;
}

void TFrameConversations::FinEnvoi(const TEnvoi& AEnvoi, qint32 AIdMessage, const QString& ATexteReponseA,
                                   const QString& ANomReponseA)
{
    MajEnAttente();
    // Its waiting bubble, if it had one, gives way to the message.
    RetireBulle(qint32(-AEnvoi.IdEnvoi));
    if (const auto Cle = FClesProvisoires.find(AEnvoi.DateHeure.toMSecsSinceEpoch()); Cle != FClesProvisoires.end()) {
        RetireBulle(Cle->second);
        FClesProvisoires.erase(Cle);
    }
    // The own bubble joins the list only when the list shows that
    // conversation (and does not show the message yet); otherwise the stored
    // message shows when it is opened.
    if (AEnvoi.IdConversation != IdConversationCourante || FrameListeChat->ListeParId.contains(AIdMessage))
        return;
    LastItem = FrameListeChat->AjouteChat(
        false, TexteExpediteur(FMonIdAppareil, FNomAppareil), HeureLongue(AEnvoi.DateHeure), AEnvoi.Texte,
        ATexteReponseA, ANomReponseA, TChatPosition::cpRight, AIdMessage, AEnvoi.IdConversation, AEnvoi.reponsea,
        true, AEnvoi.DateHeure);
}

void TFrameConversations::FinRefus(const TEnvoi&)
{
    MajEnAttente();
    RafraichitEnvois();
}

void TFrameConversations::RafraichitEnvois()
{
    MajEnAttente();
    // The outbox's bubbles of the open conversation: refused sends; sends
    // that wait, once the lane has failed to send (its reason non-empty) or
    // while they wait in memory for the cache, at once and grey, then after
    // AttenteMontree with "En attente" and "Supprimer"; sends whose answer
    // was unusable. Each with why.
    std::map<qint32, TBulleEnvoi> Voulues;
    qint64 ProchainPassage = -1;
    if (IdConversationCourante > 0 && TabControlMain->currentWidget() == TabMessages) {
        QString Raison;
        std::vector<TEnvoi> EnMemoire;
        {
            std::lock_guard<std::mutex> Guard(FEtat->VerrouEnvoi);
            Raison = TEtatTaches::CopieSansPartage(FEtat->RaisonAttente);
            for (const TEnvoi& Envoi : FEtat->EnvoisAEcrire)
                if (Envoi.IdAppareil == FMonIdAppareil)
                    EnMemoire.push_back(Envoi);
        }
        const QDateTime Maintenant = QDateTime::currentDateTime();
        // A waiting send's bubble: early (no actions yet) or "En attente".
        const auto Attend = [&](qint32 AId, const TEnvoi& AEnvoi, const QString& APourquoi) {
            const qint64 Attendu = AEnvoi.DateHeure.msecsTo(Maintenant);
            const bool Long = Attendu >= FAttenteMontree;
            if (!Long) {
                const qint64 Reste = FAttenteMontree - Attendu;
                ProchainPassage = ProchainPassage < 0 ? Reste : std::min(ProchainPassage, Reste);
            }
            Voulues[AId] = TBulleEnvoi{AEnvoi, Long ? TBulleEnvoi::Attente : TBulleEnvoi::EnCours,
                                       QStringLiteral("En attente : ") + APourquoi};
        };
        for (const TEnvoi& Envoi : FCache->EnvoisRefuses(FMonIdAppareil, IdConversationCourante))
            Voulues[qint32(-Envoi.IdEnvoi)] = TBulleEnvoi{Envoi, TBulleEnvoi::Refuse,
                                                         QStringLiteral("Non envoyé : ") + TexteBorne(Envoi.Raison)};
        for (const TEnvoi& Envoi : FCache->EnvoisEnAttente(FMonIdAppareil, IdConversationCourante)) {
            if (Envoi.Incertain) {
                Voulues[qint32(-Envoi.IdEnvoi)] = TBulleEnvoi{Envoi, TBulleEnvoi::Incertain,
                                                             QStringLiteral("En attente : ") + TexteBorne(Envoi.Raison)};
                continue;
            }
            // Accepted by the server and not stored yet, or waiting for a
            // lane that goes well: shown only after AttenteMontree.
            const bool Echoue = Envoi.IdMessage == 0 && !Raison.isEmpty();
            if (!Echoue && Envoi.DateHeure.msecsTo(Maintenant) < FAttenteMontree)
                continue;
            Attend(qint32(-Envoi.IdEnvoi), Envoi,
                   Envoi.IdMessage != 0
                       ? QStringLiteral("reçu par le serveur, pas encore enregistré sur ce poste")
                       : (Raison.isEmpty() ? QStringLiteral("envoi en cours") : TexteBorne(Raison)));
        }
        // Sends still waiting in memory for the outbox, under ids of their own.
        std::map<qint64, qint32> Cles;
        for (const TEnvoi& Envoi : EnMemoire) {
            const qint64 Presse = Envoi.DateHeure.toMSecsSinceEpoch();
            const auto Cle = FClesProvisoires.find(Presse);
            Cles[Presse] = Cle != FClesProvisoires.end() ? Cle->second : FProchaineCle++;
            if (Envoi.IdConversation == IdConversationCourante)
                Attend(Cles[Presse], Envoi,
                       Raison.isEmpty() ? QStringLiteral("enregistrement sur ce poste en cours") : TexteBorne(Raison));
        }
        FClesProvisoires = std::move(Cles);
    }
    // Bubbles of sends that left the outbox (stored, deleted, sent again)
    // or whose state changed go; the others come or stay.
    std::vector<qint32> ARetirer;
    for (auto It = FrameListeChat->ListeParId.cbegin(); It != FrameListeChat->ListeParId.cend(); ++It) {
        if (It.key() >= 0)
            continue;
        const auto Voulue = Voulues.find(It.key());
        const auto Actuelle = FBullesEnvoi.find(It.key());
        if (Voulue == Voulues.end() || Actuelle == FBullesEnvoi.end() || Actuelle->second.Sorte != Voulue->second.Sorte)
            ARetirer.push_back(It.key());
    }
    for (const qint32 Id : ARetirer)
        RetireBulle(Id);
    for (const auto& [Id, Bulle] : Voulues)
        AjouteBulleEnvoi(Bulle, Id);
    // An early bubble gets its "En attente" and its actions on time.
    if (ProchainPassage >= 0)
        FTimerAttente->start(int(std::min<qint64>(ProchainPassage, FAttenteMontree)) + 20);
    else
        FTimerAttente->stop();
}

void TFrameConversations::AjouteBulleEnvoi(const TBulleEnvoi& ABulle, qint32 AId)
{
    const TEnvoi& Envoi = ABulle.Envoi;
    const qint32 Id = AId;
    FBullesEnvoi[Id] = ABulle;
    if (TLbiChat* Rangee = FrameListeChat->ListeParId.value(Id, nullptr)) {
        Rangee->FrameChat()->setToolTip(ABulle.Pourquoi);
        return;
    }
    QString TexteReponseA;
    QString NomReponseA;
    if (const std::optional<TLigneMessage> Repondu = FCache->Message(Envoi.reponsea)) {
        TexteReponseA = Repondu->Message;
        NomReponseA = Repondu->Nom;
    }
    // An early bubble shows the time of the press, as a sent one would; its
    // grey and its reason say that it waits.
    const QString Etat = ABulle.Sorte == TBulleEnvoi::Refuse    ? QStringLiteral("Non envoyé")
                         : ABulle.Sorte == TBulleEnvoi::EnCours ? HeureLongue(Envoi.DateHeure)
                                                                : QStringLiteral("En attente");
    TLbiChat* Rangee = FrameListeChat->AjouteChat(
        false, TexteExpediteur(FMonIdAppareil, FNomAppareil), Etat, Envoi.Texte,
        TexteReponseA, NomReponseA, TChatPosition::cpRight, Id, Envoi.IdConversation, Envoi.reponsea, false,
        Envoi.DateHeure);
    // Grey: not a message of the conversation, a message that did not go.
    Rangee->FrameChat()->SetCouleur(QColor(0xA9, 0xA9, 0xA9));
    Rangee->FrameChat()->setToolTip(ABulle.Pourquoi);
}

void TFrameConversations::RetireBulle(qint32 AIdMessage)
{
    if (AIdMessage < 0)
        FBullesEnvoi.erase(AIdMessage);
    TLbiChat* Rangee = FrameListeChat->ListeParId.take(AIdMessage);
    if (!Rangee)
        return;
    if (LastItem == Rangee)
        LastItem = nullptr;
    if (FrameChatCourant == Rangee->FrameChatFaite()) {
        FrameChatCourant = nullptr;
        LayoutMenu->hide();
    }
    delete Rangee;
    FrameListeChat->FrameResize();
}

void TFrameConversations::AvertitOperateur(const QString& ATexte)
{
    // Told without blocking: the screen goes on while the box is open.
    delete FAvis;
    auto* Boite = new QMessageBox(QMessageBox::Information, QStringLiteral("Conversations DRAVO"),
                                  TexteBorneLignes(ATexte, 1000, 15), QMessageBox::Ok, this);
    Boite->setObjectName(QStringLiteral("AvisEnvoi"));
    Boite->setTextFormat(Qt::PlainText);
    Boite->setAttribute(Qt::WA_DeleteOnClose);
    Boite->setWindowModality(Qt::NonModal);
    FAvis = Boite;
    Boite->show();
}

void TFrameConversations::btRenvoyerClick()
{
    const auto Bulle = FBullesEnvoi.find(IdMessageCourant);
    if (IdMessageCourant >= 0 || Bulle == FBullesEnvoi.end())
        return;
    AfficheMenuMessage(false);
    const TEnvoi Cle = Bulle->second.Envoi;
    // What the message is now, not when its bubble was drawn.
    std::optional<TEnvoi> Envoi;
    qint64 IdRenvoi = 0;   // its outbox row once sent again
    bool Fait = false;
    {
        std::lock_guard<std::mutex> Guard(FEtat->VerrouEnvoi);
        Fait = SurLaBoite(*FCache, *FLogger, [&] {
            Envoi = FCache->TrouveEnvoi(Cle.IdAppareil, Cle.DateHeure);
            if (Envoi && (Envoi->Refuse || Envoi->Incertain)) {
                IdRenvoi = FCache->Renvoie(Envoi->IdEnvoi);
                std::lock_guard<std::recursive_mutex> Compteurs(ProtectionRefresh());
                FEtat->EnvoisPropres.erase(Envoi->IdEnvoi);
            }
        });
    }
    if (!Fait)
        AvertitOperateur(KCacheOccupe);
    else if (!Envoi)
        AvertitOperateur(QStringLiteral("Ce message n'est plus dans la boîte d'envoi : il a déjà été envoyé."));
    RafraichitEnvois();
    LanceEnvois();
    // The menu is gone with its button: the focus goes to the message's
    // bubble (waiting now), or to the bubbles when it shows none yet.
    QWidget* Suite = IdRenvoi > 0 ? FrameListeChat->ListeParId.value(qint32(-IdRenvoi), nullptr) : nullptr;
    TListBox* Bulles = FrameListeChat->lbChat;
    if (!Suite && Bulles->Count() > 0)
        Suite = Bulles->ListItems(Bulles->Count() - 1);
    if (Suite)
        Suite->setFocus(Qt::OtherFocusReason);
    else
        MemoChat2->setFocus(Qt::OtherFocusReason);
}

void TFrameConversations::btSupprimerClick()
{
    const auto Bulle = FBullesEnvoi.find(IdMessageCourant);
    if (IdMessageCourant >= 0 || Bulle == FBullesEnvoi.end())
        return;
    AfficheMenuMessage(false);
    // The press that made the message names it whatever row it has when the
    // operator confirms ("Renvoyer" meanwhile gives it a new one).
    const TEnvoi Cle = Bulle->second.Envoi;
    // A message posted at least once without a clear answer (a time-out, an
    // unreadable answer) may be on the server already: deleting it here does
    // not take it back, and a load that brings it shows it as sent.
    std::optional<TEnvoi> Actuel;
    bool Poste = false;
    if (Cle.IdEnvoi != 0) {
        Actuel = FCache->TrouveEnvoi(Cle.IdAppareil, Cle.DateHeure);
        std::lock_guard<std::mutex> Guard(FEtat->VerrouEnvoi);
        Poste = Actuel && (Actuel->Poste || FEtat->EnvoisPostes.count(Actuel->IdEnvoi) > 0);
    }
    const bool PeutEtreRecu = Actuel && !Actuel->Refuse && (Poste || Actuel->Incertain);
    const QString Question =
        PeutEtreRecu ? QStringLiteral("Supprimer ce message en attente ? Il est peut-être déjà reçu par le serveur : "
                                      "dans ce cas il restera dans la conversation, comme envoyé.")
                     : QStringLiteral("Supprimer ce message non envoyé ? Il ne pourra pas être récupéré.");
    // Asked without blocking: the screen goes on while the box is open.
    delete FConfirmation;
    auto* Boite = new QMessageBox(QMessageBox::Question, QStringLiteral("Conversations DRAVO"), Question,
                                  QMessageBox::Yes | QMessageBox::No, this);
    Boite->setObjectName(QStringLiteral("ConfirmationSuppression"));
    Boite->setTextFormat(Qt::PlainText);
    Boite->button(QMessageBox::Yes)->setText(QStringLiteral("Supprimer"));
    Boite->button(QMessageBox::No)->setText(QStringLiteral("Garder"));
    Boite->setDefaultButton(QMessageBox::No);
    Boite->setAttribute(Qt::WA_DeleteOnClose);
    Boite->setWindowModality(Qt::NonModal);
    connect(Boite, &QMessageBox::finished, this, [this, Cle, Boite] {
        GuardUi(
            QStringLiteral("btSupprimerClick"),
            [&] {
                if (Boite->clickedButton() != Boite->button(QMessageBox::Yes))
                    return;
                SupprimeEnvoiConfirme(Cle);
            },
            this);
    });
    FConfirmation = Boite;
    Boite->show();
}

void TFrameConversations::SupprimeEnvoiConfirme(const TEnvoi& ACle)
{
    // Looked at under the lane's lock: a post under way, or a message the
    // server already has, is not deleted.
    QString Refus;
    {
        std::lock_guard<std::mutex> Guard(FEtat->VerrouEnvoi);
        // Still in memory, waiting for the cache: it only leaves memory.
        auto& EnMemoire = FEtat->EnvoisAEcrire;
        const auto Memoire = std::find_if(EnMemoire.begin(), EnMemoire.end(), [&](const TEnvoi& E) {
            return E.IdAppareil == ACle.IdAppareil && E.DateHeure == ACle.DateHeure;
        });
        if (Memoire != EnMemoire.end()) {
            EnMemoire.erase(Memoire);
        } else if (!SurLaBoite(*FCache, *FLogger, [&] {
                       const std::optional<TEnvoi> Envoi = FCache->TrouveEnvoi(ACle.IdAppareil, ACle.DateHeure);
                       if (!Envoi)
                           Refus = QStringLiteral(
                               "Ce message n'est plus dans la boîte d'envoi : il a déjà été envoyé.");
                       else if (Envoi->IdEnvoi == FEtat->EnvoiEnCours)
                           Refus = QStringLiteral("Ce message est en cours d'envoi : il n'a pas été supprimé. S'il "
                                                  "n'arrive pas, vous pourrez le supprimer dans un instant.");
                       else if (Envoi->IdMessage != 0)
                           Refus = QStringLiteral(
                               "Ce message a déjà été reçu par le serveur : il n'a pas été supprimé.");
                       else {
                           FCache->SupprimeEnvoi(Envoi->IdEnvoi);
                           std::lock_guard<std::recursive_mutex> Compteurs(ProtectionRefresh());
                           FEtat->EnvoisPropres.erase(Envoi->IdEnvoi);
                       }
                   })) {
            Refus = KCacheOccupe;
        }
    }
    if (!Refus.isEmpty())
        AvertitOperateur(Refus);
    RafraichitEnvois();
}

QMessageBox* TFrameConversations::ConfirmationSuppression() const
{
    return FConfirmation.data();
}

QMessageBox* TFrameConversations::AvisEnvoi() const
{
    return FAvis.data();
}

int TFrameConversations::EnvoisEnAttente() const
{
    return FCache->NombreEnvois(FMonIdAppareil);
}

int TFrameConversations::EnvoisRefuses() const
{
    return FCache->NombreRefuses(FMonIdAppareil);
}

void TFrameConversations::MajEnAttente()
{
    // Waiting and refused messages are counted apart: the first will go by
    // themselves, the second need the operator. The waiting ones say why.
    const int EnAttente = EnvoisEnAttente() + EnvoisAEcrire();
    const int Refuses = EnvoisRefuses();
    QString Raison;
    {
        std::lock_guard<std::mutex> Guard(FEtat->VerrouEnvoi);
        Raison = TEtatTaches::CopieSansPartage(FEtat->RaisonAttente);
    }
    QStringList Parties;
    if (EnAttente > 0)
        Parties << QString::number(EnAttente) + QStringLiteral(" message(s) en attente") +
                       (Raison.isEmpty() ? QString() : QStringLiteral(" : ") + TexteBorne(Raison));
    if (Refuses > 0)
        Parties << QString::number(Refuses) + QStringLiteral(" message(s) non envoyé(s)");
    TextEnAttente->setText(Parties.join(QStringLiteral(" · ")));
    TextEnAttente->setVisible(!Parties.isEmpty());
    ResizeSaisie();
}
