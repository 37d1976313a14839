// Loading conversations and messages into the cache and onto the screen,
// desktop notifications, and the read state of messages.
//
// Each load is one pool task at a time ("Charge conversations", "Charge
// Reponses"): asked for while it runs, it goes round once more with what is
// then shown. A round makes its server calls outside every lock, has the
// cache store what came (in short steps), and hands plain values to the UI
// thread ("Charge Messages") through the screen's token. The final step
// checks that what it brings still concerns what is shown: rows of another
// day are dropped (the round for the day shown follows), bubbles are added
// only for the open conversation.
//
// Nothing is stored or announced twice whatever the timing: the cache tests
// each id and inserts it in one step, and only the round that stored a
// message announces it.
#include "TFrameConversations.h"

#include "CacheOccupe.h"
#include "Exception.h"
#include "FocusPage.h"
#include "IDravoBaseService.h"
#include "MemoryRelease.h"
#include "RecordsServeur.h"
#include "TCacheConversations.h"
#include "TCircle.h"
#include "TDravoConnexion.h"
#include "TFrameChat.h"
#include "TFrameConversationLbi.h"
#include "TFrameListeChat.h"
#include "THtmlMessage.h"
#include "TJetonUi.h"
#include "TLbiChat.h"
#include "TLbiConversation.h"
#include "TListBox.h"
#include "TNotificationCenter.h"
#include "TRunThreadPool.h"
#include "TStopSignal.h"
#include "TZandrelLogger.h"
#include "TexteBorne.h"
#include "UiGuard.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <list>
#include <mutex>
#include <optional>

namespace {

// What a message shows as plain text, its control characters (which a
// notification leaves out) not kept, up to AMax characters: the cut counts
// only what the notification shows.
class TTexteSansControles : public THtmlMessage::TLecteur {
public:
    explicit TTexteSansControles(qsizetype AMax) : FMax(AMax) {}
    QString Resultat;
    bool Texte(QStringView ATexte, const THtmlMessage::TStyle&) override
    {
        for (const QChar c : ATexte) {
            if (c.category() == QChar::Other_Control && c != u'\t')
                continue;
            Resultat += c;
            if (Resultat.size() >= FMax)
                return false;
        }
        return true;
    }
    bool FinDeLigne() override
    {
        Resultat += u'\n';
        return Resultat.size() < FMax;
    }

private:
    qsizetype FMax;
};

// The body of the notification of a message: forms and positions
// ("json..." texts, case kept) are not shown as they are stored; a plain
// text shows what its bubble shows (its formatting tags read, not typed).
QString CorpsNotification(const QString& AMessage)
{
    if (AMessage.startsWith(QLatin1String("json")))
        return QStringLiteral("...");
    // Read only as far as a notification shows (the centre cuts it).
    TTexteSansControles lecteur(TNotificationCenter::LongueurMaxCorps + 1);
    THtmlMessage::Lit(AMessage, lecteur);
    return lecteur.Resultat;
}

// A message as the log shows it: its beginning.
QString DebutMessage(const QString& AMessage)
{
    constexpr qsizetype KLongueur = 200;
    return AMessage.size() <= KLongueur ? AMessage
                                        : AMessage.left(KLongueur) + QStringLiteral("... (") +
                                              QString::number(AMessage.size()) + QStringLiteral(" caractères)");
}

// From this many messages in one answer (the first load of a day, a day
// picked again: 50,000 messages are some 13 MB of answer and several times
// that decoded), the memory the load freed goes back to the system at its
// end; a poll's few messages are not worth it.
constexpr size_t KMessagesGrosseReponse = 1000;

// A message that cannot be stored is asked for again by every load until it
// is stored; after this many loads the log and the strip say once that it
// waits.
constexpr int KEssaisMessage = 3;

// Hands the memory freed by a big load back to the system when it is left,
// on every path, once armed.
class TRestitutionMemoire {
public:
    TRestitutionMemoire() = default;
    ~TRestitutionMemoire()
    {
        if (FArmee)
            ReleaseFreeMemory();
    }
    void Arme() { FArmee = true; }
    TRestitutionMemoire(const TRestitutionMemoire&) = delete;
    TRestitutionMemoire& operator=(const TRestitutionMemoire&) = delete;

private:
    bool FArmee = false;
};

// The id above which a load asks for the day AJour: the highest loaded for
// that day, read from the cache the first time; another day than the last
// asks for the whole day (its ids may lie below those loaded so far).
int SeuilDuJour(int& AMaxId, QDate& AJourDuMax, const QDate& AJour, const std::function<int()>& ALitCache)
{
    if (AMaxId < 0)
        AMaxId = ALitCache();
    else if (AJourDuMax != AJour)
        AMaxId = 0;
    AJourDuMax = AJour;
    return AMaxId;
}

void RemplaceHistorique(const TContexteTache& C, const QString& ATache, const QString& AAdresse, const QString& AQuoi);

// One round of the conversation load.
void RondeConversations(const TContexteTache& C)
{
    const QDate Jour = C.Jour();
    TEtatTaches& E = *C.Etat;
    try {
        // The cache's history was set aside: its threshold is read again.
        const int Generation = E.GenerationHistorique.load();
        if (Generation != E.HistoriqueConversations) {
            E.HistoriqueConversations = Generation;
            E.MaxIdConversations = -1;
        }
        int MaxIdLocal =
            SeuilDuJour(E.MaxIdConversations, E.JourConversations, Jour, [&] { return C.Cache->MaxIdConversations(); });
        // The cache's newest conversation of the day is asked for too: a
        // server that holds the cache's history answers it back, under the
        // same title. Another server's conversation of that id (or above it,
        // under the cache's threshold) would otherwise never be asked for.
        std::optional<TLigneConversation> Temoin;
        for (TLigneConversation& Ligne : C.Cache->Conversations(Jour))
            if (Ligne.IdConversation <= MaxIdLocal && (!Temoin || Ligne.IdConversation > Temoin->IdConversation))
                Temoin = std::move(Ligne);
        if (Temoin)
            MaxIdLocal = Temoin->IdConversation - 1;
        const std::shared_ptr<TDravoConnexion> Cnx = C.Connexion();
        IDravoBaseService& Service = Cnx->DravoBaseService();
        const TListeArray<Tconversations> Conversations =
            Service.Conversations(C.MonIdAppareil, MaxIdLocal, Jour.startOfDay());
        if (Temoin) {
            const auto Meme = std::find_if(Conversations.begin(), Conversations.end(), [&](const Tconversations& AC) {
                return AC.idconversation == Temoin->IdConversation;
            });
            QString Autre;
            if (Meme == Conversations.end())
                Autre = QStringLiteral("conversation ") + QString::number(Temoin->IdConversation) +
                        QStringLiteral(" absente du serveur");
            else if (Meme->titre != Temoin->Titre)
                Autre = QStringLiteral("conversation ") + QString::number(Temoin->IdConversation) +
                        QStringLiteral(" tenue par le serveur sous un autre titre");
            if (!Autre.isEmpty()) {
                if (!C.Stop->Stopped())
                    RemplaceHistorique(C, QStringLiteral("Charge conversations"), Cnx->ClientDravoBase().Uri(), Autre);
                return;
            }
        }
        for (const Tconversations& Conversation : Conversations) {
            if (C.Stop->Stopped())
                return;
            // Participants are asked for once, for a conversation the cache lacks.
            if (!C.Cache->ConversationExiste(Conversation.idconversation)) {
                const TListeArray<Tparticipants> Participants =
                    Service.participants_conversation(Conversation.idconversation);
                C.Cache->StockeConversation(Conversation, Participants);
            }
            if (E.JourConversations == Jour)
                E.MaxIdConversations = std::max(E.MaxIdConversations, int(Conversation.idconversation));
        }
        auto Lignes = std::make_shared<std::vector<TLigneConversation>>(C.Cache->Conversations(Jour));
        RemetUi(
            C.Jeton, QStringLiteral("Charge Messages"),
            [Jeton = C.Jeton, Jour, Lignes] {
                if (auto* Ecran = TFrameConversations::EcranDe(Jeton))
                    Ecran->FinChargeConversations(Jour, *Lignes, true);
            },
            C.Logger);
    } catch (const std::exception& Erreur) {
        C.Logger->SendException(QStringLiteral("Charge conversations"), Erreur);
        // The server did not answer: the list shows what the cache holds of
        // the day (at the start, before any poll has answered, it is all the
        // operator has).
        std::shared_ptr<std::vector<TLigneConversation>> Lignes;
        try {
            Lignes = std::make_shared<std::vector<TLigneConversation>>(C.Cache->Conversations(Jour));
        } catch (const std::exception& ErreurCache) {
            C.Logger->SendException(QStringLiteral("Charge conversations"), ErreurCache);
        }
        RemetUi(
            C.Jeton, QStringLiteral("Charge Messages"),
            [Jeton = C.Jeton, Jour, Lignes] {
                if (auto* Ecran = TFrameConversations::EcranDe(Jeton))
                    Ecran->FinChargeConversations(Jour, Lignes ? *Lignes : std::vector<TLigneConversation>(),
                                                  Lignes != nullptr);
            },
            C.Logger);
    }
}

// Conversations fetched whole in one round, at most: the others wait for
// the next rounds.
constexpr int KReparationsParRonde = 10;

// Fetches whole the conversations of AJour whose messages the cache holds
// fewer of than the server counted at the last poll (less those given up),
// unless a whole fetch of the same conversation left a shortfall less than
// KDelaiReparation ago. What they bring is stored like a load's, kept alive
// in AReponses and added to AStockes.
void Repare(const TContexteTache& C, const QDate& AJour, std::list<TListeArray<Tmessages_conversation>>& AReponses,
            std::vector<const Tmessages_conversation*>& AStockes, int& ACompletes)
{
    TEtatTaches& E = *C.Etat;
    std::map<int, int> Serveur;
    std::map<int, int> Abandonnes;
    {
        std::lock_guard<std::recursive_mutex> Guard(E.ProtectionRefresh);
        if (E.JourComptesServeur != AJour)
            return;
        Serveur = E.ComptesServeur;
        Abandonnes = E.MessagesAbandonnes;
    }
    if (Serveur.empty())
        return;
    std::shared_ptr<TDravoConnexion> Cnx;
    int Faites = 0;
    const auto Maintenant = std::chrono::steady_clock::now();
    for (const TCompteConversation& Local : C.Cache->Compteurs(AJour)) {
        const auto S = Serveur.find(Local.IdConversation);
        if (S == Serveur.end())
            continue;
        const auto A = Abandonnes.find(Local.IdConversation);
        const int Manque = S->second - Local.NbMessages - (A == Abandonnes.end() ? 0 : A->second);
        {
            std::lock_guard<std::recursive_mutex> Guard(E.ProtectionRefresh);
            if (Manque <= 0) {
                E.Reparees.erase(Local.IdConversation);
                continue;
            }
            if (!E.ReparationPermise(Local.IdConversation, Maintenant))
                continue;
        }
        if (Faites++ >= KReparationsParRonde || C.Stop->Stopped())
            break;
        {
            std::lock_guard<std::recursive_mutex> Guard(E.ProtectionRefresh);
            E.Reparees[Local.IdConversation] = Maintenant;
        }
        C.Logger->Send(QStringLiteral("Charge Reponses conversation ") + QString::number(Local.IdConversation) + QStringLiteral(" : ") +
                           QString::number(Manque) + QStringLiteral(" message(s) manquant(s), conversation rechargée"),
                       logNormal);
        // A fetch that fails ends the repairs of this round, not the round:
        // the messages it stored before are still announced; the fetch is
        // made again once it is permitted again.
        try {
            if (!Cnx)
                Cnx = C.Connexion();
            AReponses.push_back(Cnx->DravoBaseService().messages_conversation(Local.IdConversation, 0, C.MonIdAppareil,
                                                                              AJour.startOfDay()));
        } catch (const std::exception& Erreur) {
            C.Logger->SendException(QStringLiteral("Charge Reponses"), Erreur);
            break;
        }
        const TCacheConversations::TBilanMessages Bilan =
            C.Cache->StockeMessages(AReponses.back(), C.MonIdAppareil, C.Stop.get(), E.TailleLotMessages.load());
        AStockes.insert(AStockes.end(), Bilan.Stockes.begin(), Bilan.Stockes.end());
        ACompletes += Bilan.EnvoisCompletes;
        if (Bilan.Interrompu)
            break;
    }
}

// Own messages a load completed in the outbox are stored: the counters no
// longer leave them out once a poll that began after this has counted them.
void MarqueEnvoisCompletes(const TContexteTache& C)
{
    TEtatTaches& E = *C.Etat;
    std::vector<qint64> EnCours;
    {
        std::lock_guard<std::recursive_mutex> Guard(E.ProtectionRefresh);
        for (const auto& [IdEnvoi, Envoi] : E.EnvoisPropres)
            if (Envoi.StockeA == 0)
                EnCours.push_back(IdEnvoi);
    }
    for (const qint64 IdEnvoi : EnCours) {
        if (C.Cache->Envoi(IdEnvoi))
            continue;
        std::lock_guard<std::recursive_mutex> Guard(E.ProtectionRefresh);
        const auto It = E.EnvoisPropres.find(IdEnvoi);
        if (It != E.EnvoisPropres.end() && It->second.StockeA == 0)
            It->second.StockeA = ++E.Generation;
    }
}

bool Contient(const TListeArray<Tmessages_conversation>& AMessages, qint32 AIdMessage)
{
    return std::any_of(AMessages.begin(), AMessages.end(),
                       [&](const Tmessages_conversation& M) { return M.idconversation_messages == AIdMessage; });
}

// The cache's history is not the server's at AAdresse (AQuoi says how it
// showed to the load ATache): the cache is set aside and emptied, the loads
// start again from nothing, and the screen tells the operator and fills again.
void RemplaceHistorique(const TContexteTache& C, const QString& ATache, const QString& AAdresse, const QString& AQuoi)
{
    TEtatTaches& E = *C.Etat;
    C.Logger->SendWarning(ATache + QStringLiteral(" historique du serveur différent de celui du cache : ") + AQuoi);
    const QString Copie = C.Cache->MetHistoriqueDeCote(AAdresse);
    E.ServeurVerifie = AAdresse;
    // From the first message: not from the emptied cache's highest id, since
    // the send lane may store the operator's own message there meanwhile,
    // and a threshold read from it would pass every older message.
    E.MaxIdMessages = 0;
    E.MessagesEnEchec.clear();
    E.IdsAbandonnes.clear();
    {
        std::lock_guard<std::recursive_mutex> Guard(E.ProtectionRefresh);
        E.Reparees.clear();
        E.MessagesAbandonnes.clear();
    }
    ++E.GenerationHistorique;
    const QString Phrase =
        QStringLiteral("Le serveur n'a pas l'historique que gardait le cache local (serveur changé ou restauré) : "
                       "l'ancien cache a été mis de côté (") +
        QFileInfo(Copie).fileName() +
        QStringLiteral(") et les conversations sont rechargées depuis le serveur. Les messages de la boîte d'envoi "
                       "ont été gardés.");
    RemetUi(
        C.Jeton, QStringLiteral("Charge Messages"),
        [Jeton = C.Jeton, Phrase] {
            if (auto* Ecran = TFrameConversations::EcranDe(Jeton))
                Ecran->HistoriqueRemplace(Phrase);
        },
        C.Logger);
}

// One round of the message load.
void RondeMessages(const TContexteTache& C)
{
    const QDate Jour = C.Jour();
    TEtatTaches& E = *C.Etat;
    try {
        // Declared first, so it acts last: when the answer and the records are gone.
        TRestitutionMemoire Restitution;
        // Failures of another day are not this day's to ask for again.
        if (E.JourMessages != Jour) {
            E.MessagesEnEchec.clear();
            std::lock_guard<std::recursive_mutex> Guard(E.ProtectionRefresh);
            E.Reparees.clear();
        }
        int MaxIdLocal =
            SeuilDuJour(E.MaxIdMessages, E.JourMessages, Jour, [&] { return C.Cache->MaxIdMessages(); });
        // The threshold never passes a message that could not be stored yet.
        if (!E.MessagesEnEchec.empty())
            MaxIdLocal = std::min(MaxIdLocal, E.MessagesEnEchec.begin()->first - 1);
        // The cache's newest message of the day is asked for too: a server
        // that holds the cache's history answers it back, the same.
        const std::optional<TLigneMessage> Temoin = C.Cache->DernierMessage(Jour);
        if (Temoin && Temoin->IdMessage <= MaxIdLocal)
            MaxIdLocal = Temoin->IdMessage - 1;
        TListeArray<Tmessages_conversation> Messages;
        QString Adresse;
        QString AutreHistorique;
        {
            const std::shared_ptr<TDravoConnexion> Cnx = C.Connexion();
            Adresse = Cnx->ClientDravoBase().Uri();
            // The server the cache was filled from, once a session.
            if (E.ServeurVerifie != Adresse) {
                const QString Enregistre = C.Cache->Serveur();
                if (Enregistre.isEmpty())
                    C.Cache->EnregistreServeur(Adresse);
                else if (Enregistre != Adresse)
                    AutreHistorique = QStringLiteral("cache rempli depuis ") + Enregistre;
                if (AutreHistorique.isEmpty())
                    E.ServeurVerifie = Adresse;
            }
            if (AutreHistorique.isEmpty()) {
                IDravoBaseService& Service = Cnx->DravoBaseService();
                Messages = Service.messages_conversation(0, MaxIdLocal, C.MonIdAppareil, Jour.startOfDay());
                // Asked again within its conversation alone before it is
                // taken for missing.
                if (Temoin && !Contient(Messages, Temoin->IdMessage) &&
                    !Contient(Service.messages_conversation(Temoin->IdConversation, Temoin->IdMessage - 1,
                                                            C.MonIdAppareil, Jour.startOfDay()),
                              Temoin->IdMessage))
                    AutreHistorique = QStringLiteral("message ") + QString::number(Temoin->IdMessage) +
                                      QStringLiteral(" absent du serveur");
            }
        }
        if (C.Stop->Stopped())
            return;
        if (Messages.size() >= KMessagesGrosseReponse)
            Restitution.Arme();
        TCacheConversations::TBilanMessages Bilan;
        if (AutreHistorique.isEmpty()) {
            Bilan = C.Cache->StockeMessages(Messages, C.MonIdAppareil, C.Stop.get(), E.TailleLotMessages.load());
            AutreHistorique = Bilan.AutreHistorique;
        }
        if (!AutreHistorique.isEmpty()) {
            RemplaceHistorique(C, QStringLiteral("Charge Reponses"), Adresse, AutreHistorique);
            return;
        }

        if (!Bilan.ErreurLot.isEmpty())
            C.Logger->SendError(QStringLiteral("Charge Reponses cache indisponible, messages demandés à nouveau : ") +
                                Bilan.ErreurLot);
        // Messages that could not be stored: asked for again by every load
        // until they are (the threshold stays below them); after a few loads
        // the log and the strip say once that they wait, and the counters
        // leave them out meanwhile.
        QStringList Annonces;
        for (const auto& [M, Raison] : Bilan.Echecs) {
            const int Id = M->idconversation_messages;
            if (Id <= 0) {
                C.Logger->SendError(QStringLiteral("Charge Reponses message sans identifiant ignoré : ") + Raison);
                continue;
            }
            const int Essais = ++E.MessagesEnEchec[Id];
            if (Essais == 1)
                C.Logger->SendError(QStringLiteral("Charge Reponses message ") + QString::number(Id) +
                                    QStringLiteral(" ignoré : ") + Raison);
            if (Essais >= KEssaisMessage && E.IdsAbandonnes.insert(Id).second) {
                Annonces << QString::number(Id);
                C.Logger->SendError(QStringLiteral("Charge Reponses message ") + QString::number(Id) +
                                    QStringLiteral(" en attente après ") + QString::number(Essais) +
                                    QStringLiteral(" essais, redemandé à chaque chargement : ") + Raison);
                std::lock_guard<std::recursive_mutex> Compteurs(E.ProtectionRefresh);
                if (M->idconversation > 0)
                    ++E.MessagesAbandonnes[M->idconversation];
            }
        }
        if (!Bilan.Interrompu) {
            // Stored now (or already): no longer waiting.
            std::set<int> Echoues;
            for (const auto& Echec : Bilan.Echecs)
                Echoues.insert(Echec.first->idconversation_messages);
            for (const Tmessages_conversation& M : Messages) {
                const int Id = M.idconversation_messages;
                if (Echoues.count(Id))
                    continue;
                E.MessagesEnEchec.erase(Id);
                if (E.IdsAbandonnes.erase(Id) > 0) {
                    std::lock_guard<std::recursive_mutex> Compteurs(E.ProtectionRefresh);
                    const auto A = E.MessagesAbandonnes.find(M.idconversation);
                    if (A != E.MessagesAbandonnes.end() && --A->second <= 0)
                        E.MessagesAbandonnes.erase(A);
                }
            }
        }
        if (!Annonces.isEmpty()) {
            const QString Phrase =
                Annonces.size() == 1
                    ? QStringLiteral("Le message ") + Annonces.first() +
                          QStringLiteral(" du serveur n'a pas pu être enregistré : il est redemandé à chaque chargement.")
                    : QStringLiteral("Les messages ") + Annonces.join(QStringLiteral(", ")) +
                          QStringLiteral(" du serveur n'ont pas pu être enregistrés : ils sont redemandés à chaque "
                                         "chargement.");
            RemetUi(
                C.Jeton, QStringLiteral("Charge Messages"),
                [Jeton = C.Jeton, Phrase] {
                    if (auto* Ecran = TFrameConversations::EcranDe(Jeton))
                        Ecran->AfficheErreur(Phrase);
                },
                C.Logger);
        }
        if (!Bilan.Interrompu && E.JourMessages == Jour)
            E.MaxIdMessages = std::max(E.MaxIdMessages, Bilan.PlusHaut);

        // The threshold is no proof that everything below it is stored (an
        // own message stored above messages not loaded yet, a cache rebuilt
        // around a pending send, a restart): the conversations the cache
        // holds fewer messages of than the server counts are fetched whole.
        std::vector<const Tmessages_conversation*> Stockes = Bilan.Stockes;
        int Completes = Bilan.EnvoisCompletes;
        std::list<TListeArray<Tmessages_conversation>> Reparations;
        // Not while a failed message is still retried as usual (its
        // shortfall is no missing message).
        const bool EchecsAnnonces = std::all_of(E.MessagesEnEchec.begin(), E.MessagesEnEchec.end(),
                                                [&](const auto& AEchec) { return E.IdsAbandonnes.count(AEchec.first); });
        if (!Bilan.Interrompu && EchecsAnnonces)
            Repare(C, Jour, Reparations, Stockes, Completes);
        if (Completes > 0)
            MarqueEnvoisCompletes(C);

        // One notification per message of another device, or one summary.
        auto Notifications = std::make_shared<std::vector<TNotification>>();
        int Nombre = 0;
        std::set<int> Conversations;
        for (const Tmessages_conversation* M : Stockes) {
            Conversations.insert(M->idconversation);
            if (M->idappareils == C.MonIdAppareil)
                continue;
            if (++Nombre < 5)
                Notifications->push_back(TNotification{QStringLiteral("NM") + QString::number(M->idconversation_messages),
                                                       M->nom, CorpsNotification(M->message),
                                                       M->idconversation_messages});
        }
        if (Nombre >= 5)
            Notifications->clear();
        RemetUi(
            C.Jeton, QStringLiteral("Charge Messages"),
            [Jeton = C.Jeton, Notifications, Nombre, Conversations] {
                if (auto* Ecran = TFrameConversations::EcranDe(Jeton))
                    Ecran->FinChargeMessages(*Notifications, Nombre, Conversations);
            },
            C.Logger);
    } catch (const std::exception& Erreur) {
        C.Logger->SendException(QStringLiteral("Charge Reponses"), Erreur);
    }
}

// Runs ARonde until the task is no longer asked again, or the screen stops.
void Boucle(TTacheUnique& ATache, const TContexteTache& C, void (*ARonde)(const TContexteTache&))
{
    do {
        if (C.Stop->Stopped())
            break;
        ARonde(C);
    } while (!C.Stop->Stopped() && ATache.Encore());
    if (C.Stop->Stopped())
        ATache.Abandonne();
}

}  // namespace

TFrameConversations* TFrameConversations::EcranDe(const std::weak_ptr<TJetonUi>& AJeton)
{
    const std::shared_ptr<TJetonUi> Jeton = AJeton.lock();
    return Jeton ? qobject_cast<TFrameConversations*>(Jeton->Proprietaire()) : nullptr;
}

// ---- Storing one message ------------------------------------------------------------

bool TFrameConversations::AjouteMessage(int AIdMessage, int ASenderDevice, int AIdConversation,
                                        const QDateTime& ADateheure, const QString& AMessage, double ALatitude,
                                        double ALongitude, const QString& ANom, int AReponseA,
                                        const std::function<void()>& ADansLaTransaction)
{
    return FCache->AjouteMessage(AIdMessage, ASenderDevice, AIdConversation, ADateheure, AMessage, ALatitude,
                                 ALongitude, ANom, AReponseA, FMonIdAppareil, ADansLaTransaction);
}

// ---- Conversation load -----------------------------------------------------------------

void TFrameConversations::RechargeConversations()
{
    SetIndicatorVisible(true);
    if (!FEtat->ChargeConversations.Demande())
        return;
    const TContexteTache C = Contexte();
    TaskRun(QStringLiteral("Charge conversations"),
            [C] { Boucle(C.Etat->ChargeConversations, C, &RondeConversations); });
}

void TFrameConversations::FinChargeConversations(const QDate& AJour, const std::vector<TLigneConversation>& ALignes,
                                                 bool AReussi)
{
    SetIndicatorVisible(false);
    // Rows of another day than the one shown are dropped: the load goes
    // round again for the day shown.
    if (!AReussi || AJour != FJour)
        return;
    AfficheConversations(ALignes);
    if (!ALignes.empty() && TabControlMain->currentWidget() == TabMessages)
        RechargeReponse();
    RechargeStats();
}

void TFrameConversations::AfficheConversations(const std::vector<TLigneConversation>& ALignes)
{
    // The row the operator is on keeps the keyboard focus through the rebuild.
    std::optional<qint32> IdFocus;
    for (int i = 0; i < lbConversations->Count(); ++i)
        if (lbConversations->ListItems(i)->hasFocus())
            IdFocus = static_cast<TLbiConversation*>(lbConversations->ListItems(i))->idConversation();
    const TListBox::TUpdateBracket Bracket(lbConversations);
    lbConversations->Clear();
    for (const TLigneConversation& Ligne : ALignes)
        AjouteLbiConversations(Ligne);
    for (int i = 0; IdFocus && i < lbConversations->Count(); ++i)
        if (static_cast<TLbiConversation*>(lbConversations->ListItems(i))->idConversation() == *IdFocus)
            lbConversations->ListItems(i)->setFocus(Qt::OtherFocusReason);
}

void TFrameConversations::AjouteLbiConversations(const TLigneConversation& ALigne)
{
    int Compte = 0;
    {
        std::lock_guard<std::recursive_mutex> Guard(ProtectionRefresh());
        const auto Stat = ListeStat().find(ALigne.IdConversation);
        if (Stat != ListeStat().end())
            Compte = FEtat->CompteAffiche(*Stat->second);
    }
    // The row's frame is made when the row is first shown.
    auto* Ligne = new TLbiConversation(lbConversations);
    Ligne->SetidConversation(ALigne.IdConversation);
    Ligne->SetDateHeure(ALigne.DateHeure);
    Ligne->SetTitre(ALigne.Titre);
    Ligne->SetDestinataires(ALigne.Participants);
    Ligne->SetNbNonLus(Compte);
    Ligne->SetOnClick([this](TListBoxItem* ASender) {
        GuardUi(QStringLiteral("LbiConversationsClick"),
                [&] { LbiConversationsClick(static_cast<TLbiConversation*>(ASender)); }, this);
    });
    lbConversations->AddItem(Ligne);
}

void TFrameConversations::LbiConversationsClick(TLbiConversation* ALbi)
{
    if (!ALbi)
        return;
    // The tapped row is one of the day shown, and the polls follow that day.
    // A date picked just before the tap that has not settled yet is dropped
    // (the picker goes back to the day shown): the tap, the operator's last
    // act, opens a conversation of the list the operator saw, and the polls
    // go on over its day so that it receives, whatever day was picked.
    if (FTimerDate->isActive()) {
        FTimerDate->stop();
        const QSignalBlocker Bloque(DatePickerConversation);
        DatePickerConversation->setDate(FJour);
    }
    OuvreConversation(ALbi->idConversation(), ALbi->Titre(), ALbi->Destinataires(), ALbi->NbNonLus());
}

void TFrameConversations::OuvreConversation(int AIdConversation, const QString& ATitre,
                                            const QString& ADestinataires, int ANbNonLus)
{
    // An answer prepared in another conversation does not follow.
    if (AIdConversation != IdConversationCourante)
        EffaceReponse();
    IdConversationCourante = AIdConversation;
    Text2->setText(ATitre);
    TextParticipants->setText(ADestinataires);
    CircleQC->setVisible(ANbNonLus > 0);
    TextQC->setText(TexteNonLus(ANbNonLus));
    VideBulles();
    // Shown, the messages page loads the bubbles (ChargeChat).
    if (TabControlMain->currentWidget() == TabMessages)
        ChargeChat();
    else
        TabControlMain->setCurrentWidget(TabMessages);
}

void TFrameConversations::VideBulles()
{
    // The bubbles go: nothing may keep pointing at them, nothing more is
    // added.
    FrameChatCourant = nullptr;
    LastItem = nullptr;
    LayoutMenu->hide();
    FBullesEnvoi.clear();
    FAjouts.clear();
    FAjoutSuivant = 0;
    FTimerAjouts->stop();
    FrameListeChat->Clear();
}

// ---- Message load ------------------------------------------------------------------------

void TFrameConversations::RechargeReponse()
{
    if (!FEtat->ChargeMessages.Demande())
        return;
    const TContexteTache C = Contexte();
    TaskRun(QStringLiteral("Charge Reponses"), [C] { Boucle(C.Etat->ChargeMessages, C, &RondeMessages); });
}

void TFrameConversations::HistoriqueRemplace(const QString& APhrase)
{
    FLogger->SendWarning(APhrase);
    MontreErreurUi(APhrase, this);
    // Nothing of the other history stays on screen: the rows and bubbles
    // come back as the loads bring them from the server.
    FrameChatCourant = nullptr;
    LastItem = nullptr;
    LayoutMenu->hide();
    FBullesEnvoi.clear();
    FrameListeChat->Clear();
    AfficheConversations(FCache->Conversations(FJour));
    if (TabControlMain->currentWidget() == TabMessages)
        ChargeChat();
    RechargeConversations();
    RechargeReponse();
    RechargeStats();
}

void TFrameConversations::FinChargeMessages(const std::vector<TNotification>& ANotifications, int ANombre,
                                            const std::set<int>& AConversations)
{
    RechargeStats();
    if (ANombre < 5) {
        for (const TNotification& N : ANotifications)
            NotificationCenter1->PresentNotification(N);
    } else {
        NotificationCenter1->PresentNotification(TNotification{
            QStringLiteral("NM"), QStringLiteral("Nouveaux messages"),
            QString::asprintf("Vous avez %d nouveaux messages", ANombre), 0});
    }
    // Bubbles only for the open conversation, and only when it got messages.
    if (TabControlMain->currentWidget() == TabMessages && AConversations.count(IdConversationCourante))
        ChargeChat();
}

// ---- Bubbles -----------------------------------------------------------------------------

void TFrameConversations::ChargeChat()
{
    // The view follows the end only when the operator was at the end (or
    // the conversation was just opened, or a load that was to follow it is
    // still adding).
    const bool Suit = FrameListeChat->lbChat->Count() == 0 || FrameListeChat->AuBout() ||
                      (FAjoutsSuivent && FAjoutSuivant < FAjouts.size());
    FAjouts.clear();
    FAjoutSuivant = 0;
    FTimerAjouts->stop();
    if (IdConversationCourante > 0) {
        std::vector<TLigneMessage> Lignes = FCache->MessagesConversation(IdConversationCourante);
        int Montres = 0;
        for (auto It = FrameListeChat->ListeParId.cbegin(); It != FrameListeChat->ListeParId.cend(); ++It)
            Montres += It.key() > 0;
        if (int(Lignes.size()) != Montres) {
            for (TLigneMessage& M : Lignes) {
                if (!FrameListeChat->ListeParId.contains(M.IdMessage))
                    FAjouts.push_back(std::move(M));
            }
        }
    }
    FAjoutsSuivent = Suit;
    AjouteTranche();
}

void TFrameConversations::AjouteTranche()
{
    // A slice: at least a few hundred rows, then as many as fit in a short
    // time; the rest comes after the events that wait.
    constexpr size_t KRangeesMin = 200;
    constexpr qint64 KTrancheMs = 15;
    QElapsedTimer Chrono;
    Chrono.start();
    {
        const TListBox::TUpdateBracket Bracket(FrameListeChat->lbChat);
        size_t Faites = 0;
        while (FAjoutSuivant < FAjouts.size() && (Faites < KRangeesMin || Chrono.elapsed() < KTrancheMs)) {
            const TLigneMessage& M = FAjouts[FAjoutSuivant++];
            ++Faites;
            if (FrameListeChat->ListeParId.contains(M.IdMessage))
                continue;
            FLogger->Send(QStringLiteral("Ajoute"), DebutMessage(M.Message), logReduit);
            LastItem = FrameListeChat->AjouteChat(
                M.NonLu, TexteExpediteur(M.IdAppareil, M.Nom), HeureLongue(M.DateHeure), M.Message,
                M.MessageReponseA, M.NomReponseA,
                M.IdAppareil == FMonIdAppareil ? TChatPosition::cpRight : TChatPosition::cpLeft, M.IdMessage,
                M.IdConversation, M.ReponseA, false, M.DateHeure);
        }
    }
    if (FAjoutSuivant < FAjouts.size()) {
        FTimerAjouts->start();
        return;
    }
    FAjouts.clear();
    FAjoutSuivant = 0;
    // The outbox's bubbles of this conversation (refused, waiting).
    if (IdConversationCourante > 0)
        RafraichitEnvois();
    FrameListeChat->FrameResize();
    if (FAjoutsSuivent)
        TimerScroll->start();
    RechargeIndicateurNonLus(IdConversationCourante);
}

void TFrameConversations::TimerScrollTimer()
{
    TimerScroll->stop();
    FrameListeChat->lbChat->ScrollToLast();
}

void TFrameConversations::RechargeIndicateurNonLus(int AIdConversation)
{
    std::lock_guard<std::recursive_mutex> Guard(ProtectionRefresh());
    const auto Stat = ListeStat().find(AIdConversation);
    if (Stat == ListeStat().end())
        return;
    const int NonLus = Stat->second->nonlus();
    CircleQC->setVisible(NonLus > 0 && TabControlMain->currentWidget() == TabMessages);
    TextQC->setText(TexteNonLus(NonLus));
}

// ---- Bubble touches ----------------------------------------------------------------------

void TFrameConversations::OnMessageClick(TFrameChat* AFrameChat)
{
    GuardUi(
        QStringLiteral("OnMessageClick"),
        [&] {
            if (!AFrameChat)
                return;
            FrameChatCourant = AFrameChat;
            IdMessageCourant = AFrameChat->FidMessage;
            // What the menu offers follows from the bubble itself: its side
            // tells whose message it is.
            const TLbiChat* Rangee = FrameListeChat->ListeParId.value(IdMessageCourant, nullptr);
            const bool Trouve = Rangee && Rangee->FrameChatFaite() == AFrameChat;
            const bool Position = AFrameChat->Coordonnees() != nullptr;
            const bool Autre = Trouve && Rangee->ChatPosition() == TChatPosition::cpLeft;
            // A send the server refused: why, and what can be done with it.
            // A send of the outbox: why it did not go, and what can be done.
            const auto Envoi = FBullesEnvoi.find(IdMessageCourant);
            const bool DeLaBoite = Trouve && IdMessageCourant < 0 && Envoi != FBullesEnvoi.end();
            TextRefus->setText(DeLaBoite ? TexteBorneSecable(Envoi->second.Pourquoi) : QString());
            TextRefus->setVisible(DeLaBoite);
            // A send that has waited less than AttenteMontree offers nothing yet.
            const bool Actions = DeLaBoite && Envoi->second.Sorte != TBulleEnvoi::EnCours;
            btRenvoyer->setVisible(Actions && Envoi->second.Sorte != TBulleEnvoi::Attente);
            btSupprimer->setVisible(Actions);
            LayoutMenu->setVisible(Trouve && (Autre || Position || DeLaBoite));
            btReponseA->setVisible(Autre);
            btVoirPosition->setVisible(Trouve && Position);
            // Opened from the keyboard: the operator goes on in the menu.
            if (Trouve && Rangee->ParClavier() && LayoutMenu->isVisible())
                DonneFocusALaPage(LayoutMenu);
        },
        this);
}

void TFrameConversations::OnMessageExit()
{
    // The focus gone into the bubble's own menu keeps it open.
    const QWidget* Focus = QApplication::focusWidget();
    if (Focus && LayoutMenu->isAncestorOf(Focus))
        return;
    LayoutMenu->hide();
}

void TFrameConversations::OnMessageLu(TFrameChat* AFrameChat)
{
    GuardUi(
        QStringLiteral("OnMessageLu"),
        [&] {
            if (!AFrameChat)
                return;
            const int IdMessage = AFrameChat->FidMessage;
            const int IdConversation = AFrameChat->FidConversation;
            // The cache and the counter change in one hold of the store's
            // lock: a rebuild of the counters (which reads the cache under
            // that lock) then counts the message either still unread and is
            // followed by the decrement, or already read and is not. The
            // window waits for the cache a few milliseconds at most: while
            // another program holds it, the message stays unread (its dot
            // shows again) and the operator is told to tap it again later.
            bool Lu = false;
            try {
                const TCacheConversations::TAccesBorne Base(*FCache, KAttenteEcritureUi);
                if (Base.Obtenu()) {
                    FCache->MarqueLu(IdMessage);
                    Lu = true;
                    NotificationCenter1->CancelNotification(QStringLiteral("NM") + QString::number(IdMessage));
                    std::lock_guard<std::recursive_mutex> Guard(ProtectionRefresh());
                    const auto Stat = ListeStat().find(IdConversation);
                    if (Stat != ListeStat().end()) {
                        TStat& S = *Stat->second;
                        S.Setnonlus(S.nonlus() - 1);
                        S.SetMaj(true);
                        CircleQC->setVisible(S.nonlus() > 0);
                        TextQC->setText(TexteNonLus(S.nonlus()));
                        RechargeIndicateurNonLus(IdConversation);
                    }
                }
            } catch (const std::exception& Erreur) {
                if (!CacheOccupe(Erreur))
                    throw;
                FLogger->SendException(QStringLiteral("OnMessageLu"), Erreur);
            }
            if (!Lu) {
                AFrameChat->IndicateurNonLu->setVisible(true);
                AvertitOperateur(KCacheOccupe);
            }
        },
        this);
}

// ---- Date picker and wiring --------------------------------------------------------------

void TFrameConversations::DatePickerConversationDateSelected()
{
    FTimerDate->stop();
    const QDate Jour = DatePickerConversation->date();
    if (Jour == FJour)
        return;
    FJour = Jour;
    FEtat->Jour = Jour.toJulianDay();
    // Before the start the day is only kept: the start loads it.
    if (!OkDemarre)
        return;
    // Another day: no conversation is open and no answer is prepared.
    EffaceReponse();
    IdConversationCourante = 0;
    VideBulles();
    // What the cache holds of that day shows at once; the load brings the rest.
    AfficheConversations(FCache->Conversations(Jour));
    RechargeConversations();
}

void TFrameConversations::LieChargement()
{
    FTimerDate = new QTimer(this);
    FTimerDate->setObjectName(QStringLiteral("TimerDate"));
    FTimerDate->setSingleShot(true);
    FTimerDate->setInterval(KDelaiDate);
    connect(FTimerDate, &QTimer::timeout, this, [this] {
        GuardUi(QStringLiteral("DatePickerConversationDateSelected"), [this] { DatePickerConversationDateSelected(); },
                this);
    });
    FTimerAjouts = new QTimer(this);
    FTimerAjouts->setObjectName(QStringLiteral("TimerAjouts"));
    FTimerAjouts->setSingleShot(true);
    FTimerAjouts->setInterval(0);
    connect(FTimerAjouts, &QTimer::timeout, this,
            [this] { GuardUi(QStringLiteral("AjouteTranche"), [this] { AjouteTranche(); }, this); });
    connect(TimerScroll, &QTimer::timeout, this,
            [this] { GuardUi(QStringLiteral("TimerScrollTimer"), [this] { TimerScrollTimer(); }, this); });
    // Each step of the picker (a key, a wheel notch) restarts the wait: only
    // the date it rests on is loaded.
    connect(DatePickerConversation, &QDateEdit::dateChanged, this, [this] { FTimerDate->start(); });
}
