// Loading conversations and messages into the cache and onto the screen,
// desktop notifications, and the read state of messages.
//
// Each load: a preparation on the UI thread (under ProtectionBaseSqlite), a
// pool task (the server calls, then the inserts in one hold of the lock), and
// a final step handed back to the UI thread ("Charge Messages"). The task
// checks the screen's stop signal under the lock before it writes or touches
// the screen; the final step checks it (and that the screen lives) before it
// runs.
//
// Loads overlap by design (the refresh thread does not wait for them): the
// existence test of a row and its insert are made in one hold of the lock, so
// nothing is stored or announced twice whatever the interleaving.
#include "TFrameConversations.h"

#include "Exception.h"
#include "IDravoBaseService.h"
#include "MemoryRelease.h"
#include "TCacheConversations.h"
#include "TDbConnection.h"
#include "TDbField.h"
#include "TDbQuery.h"
#include "TDravoConnexion.h"
#include "TFrameChat.h"
#include "TFrameConversationLbi.h"
#include "TFrameListeChat.h"
#include "TLbiChat.h"
#include "TLbiConversation.h"
#include "TListBox.h"
#include "TNotificationCenter.h"
#include "TRqAuto.h"
#include "TRqConversation.h"
#include "TRunThreadPool.h"
#include "TSqliteStatement.h"
#include "TStopSignal.h"
#include "TZandrelLogger.h"
#include "UiGuard.h"
#include "DbValue.h"

#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <optional>

namespace {

const QString KIdConversation = QStringLiteral("idconversation");

// The id of the current row of AQ, 0 when it has none.
int IdCourant(TDbDataSet& AQ, const QString& AChamp)
{
    if (!AQ.Active() || AQ.IsEmpty())
        return 0;
    return AQ.FieldByName(AChamp).AsInteger();
}

// "maxid" of a one-row result, 0 when null.
int MaxId(TRqAuto& AQ)
{
    const TDbField& F = AQ.FieldByName(QStringLiteral("maxid"));
    return AQ.IsEmpty() || F.IsNull() ? 0 : F.AsInteger();
}

// One prepared statement of the cache connection, from its statement cache.
class TRequeteCache {
public:
    TRequeteCache(TDbConnection& AConnexion, const QByteArray& ASql, size_t AHash)
        : FStatement(AConnexion.Handle(), &AConnexion.StatementCache())
    {
        qsizetype Pos = 0;
        FStatement.PrepareNext(ASql, Pos, AHash);
    }
    TSqliteStatement& operator*() { return FStatement; }
    TSqliteStatement* operator->() { return &FStatement; }

private:
    TSqliteStatement FStatement;
};

const QByteArray& SqlMessageExiste()
{
    static const QByteArray Sql("select 1 from conversation_messages where idconversation_messages=?1");
    return Sql;
}
const QByteArray& SqlInsereMessage()
{
    static const QByteArray Sql(
        "insert into conversation_messages (idconversation_messages,idappareils,idconversation,dateheure,"
        "message,latitude,longitude,nom,nonlu,reponsea) values (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");
    return Sql;
}
const QByteArray& SqlConversationExiste()
{
    static const QByteArray Sql("select 1 from conversations where idconversation=?1");
    return Sql;
}

bool Existe(TDbConnection& AConnexion, const QByteArray& ASql, int AId)
{
    static const size_t HashMessage = TStatementCache::HashOf(SqlMessageExiste());
    static const size_t HashConversation = TStatementCache::HashOf(SqlConversationExiste());
    TRequeteCache S(AConnexion, ASql, &ASql == &SqlMessageExiste() ? HashMessage : HashConversation);
    S->BindInt64(1, AId);
    return S->Step();
}

// A savepoint inside the transaction already open: released by Release,
// rolled back to (and released) when the scope is left without it.
class TPointDeSauvegarde {
public:
    explicit TPointDeSauvegarde(TDbConnection& AConnexion) : FConnexion(AConnexion)
    {
        Execute("savepoint ajoutemessage");
    }
    ~TPointDeSauvegarde()
    {
        if (FFait)
            return;
        try {
            Execute("rollback to ajoutemessage");
            Execute("release ajoutemessage");
        } catch (const std::exception& E) {
            ZandrelLog()->SendException(QStringLiteral("Rollback"), E);
        }
    }
    void Release()
    {
        Execute("release ajoutemessage");
        FFait = true;
    }
    TPointDeSauvegarde(const TPointDeSauvegarde&) = delete;
    TPointDeSauvegarde& operator=(const TPointDeSauvegarde&) = delete;

private:
    void Execute(const char* ASql)
    {
        TSqliteStatement S(FConnexion.Handle());
        S.Prepare(QString::fromLatin1(ASql));
        S.Execute();
    }
    TDbConnection& FConnexion;
    bool FFait = false;
};

// The body of the notification of a message: forms and positions
// ("json..." texts, case kept) are not shown as they are stored.
QString CorpsNotification(const QString& AMessage)
{
    return AMessage.startsWith(QLatin1String("json")) ? QStringLiteral("...") : AMessage;
}

// Hands what a task wrote over to its final step on the UI thread through a
// lock of our own: the order then rests on this lock, not only on Qt's event
// queue (which thread checkers do not see into).
class TRelais {
public:
    void Publie() { std::lock_guard<std::mutex> Guard(FVerrou); }
    void Lit() { std::lock_guard<std::mutex> Guard(FVerrou); }

private:
    std::mutex FVerrou;
};

// From this many messages in one answer (the first load of a day, a day
// picked again: 50,000 messages are some 13 MB of answer and several times
// that decoded), the memory the load freed goes back to the system at its
// end; a poll's few messages are not worth it.
constexpr size_t KMessagesGrosseReponse = 1000;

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

// Runs AEtape, a load's final step, on the UI thread through a TRelais and
// returns when it has ended; it is skipped when the screen's stop signal is
// raised or the screen is gone.
void EtapeFinale(const TContexteTache& C, const QPointer<TFrameConversations>& Garde, const TProc& AEtape)
{
    TRelais Relais;
    Relais.Publie();
    ThreadSynchronize(
        QStringLiteral("Charge Messages"),
        [&] {
            Relais.Lit();
            if (C.Stop->Stopped() || !Garde)
                return;
            AEtape();
        },
        C.Logger.get());
}

}  // namespace

// ---- Storing one message ------------------------------------------------------------

bool TFrameConversations::AjouteMessage(TDbDataSet* ADataSet, int AIdMessage, int ASenderDevice,
                                        int AIdConversation, const QDateTime& ADateheure, const QString& AMessage,
                                        double ALatitude, double ALongitude, const QString& ANom, int AReponseA,
                                        const std::function<void()>& ADansLaTransaction)
{
    // A row without these could be neither shown nor found again.
    if (AIdMessage <= 0)
        throw EConvertError(QStringLiteral("Message sans identifiant (%1)").arg(AIdMessage));
    if (AIdConversation <= 0)
        throw EConvertError(QStringLiteral("Message %1 sans conversation").arg(AIdMessage));
    if (!ADateheure.isValid())
        throw EConvertError(QStringLiteral("Message %1 sans date valide").arg(AIdMessage));

    std::lock_guard<std::recursive_mutex> Guard(ProtectionBaseSqlite());
    TDbConnection& Connexion = *SqliteConnexion();
    std::optional<TTransactionCache> Transaction;
    std::optional<TPointDeSauvegarde> Point;
    if (!Connexion.InTransaction())
        Transaction.emplace(Connexion);
    else if (ADansLaTransaction)
        Point.emplace(Connexion);   // undoes this call only, keeps the caller's transaction

    const bool Nouveau = !Existe(Connexion, SqlMessageExiste(), AIdMessage);
    if (Nouveau) {
        const bool NonLu = ASenderDevice != FMonIdAppareil;
        auto* Q = qobject_cast<TDbQuery*>(ADataSet);
        if (Q && Q->Active() &&
            Q->UpdateTableName().compare(QLatin1String("conversation_messages"), Qt::CaseInsensitive) == 0) {
            try {
                Q->Insert();
                Q->FieldByName(QStringLiteral("idconversation_messages")).SetAsInteger(AIdMessage);
                Q->FieldByName(QStringLiteral("idappareils")).SetAsInteger(ASenderDevice);
                Q->FieldByName(KIdConversation).SetAsInteger(AIdConversation);
                Q->FieldByName(QStringLiteral("dateheure")).SetAsDateTime(ADateheure);
                Q->FieldByName(QStringLiteral("message")).SetAsString(AMessage);
                Q->FieldByName(QStringLiteral("latitude")).SetAsFloat(ALatitude);
                Q->FieldByName(QStringLiteral("longitude")).SetAsFloat(ALongitude);
                Q->FieldByName(QStringLiteral("nom")).SetAsString(ANom);
                Q->FieldByName(QStringLiteral("nonlu")).SetAsBoolean(NonLu);
                Q->FieldByName(QStringLiteral("reponsea")).SetAsInteger(AReponseA);
                Q->Post();
            } catch (...) {
                if (Q->State() == TDbDataSetState::dsInsert)
                    Q->Cancel();
                throw;
            }
        } else {
            static const size_t Hash = TStatementCache::HashOf(SqlInsereMessage());
            TRequeteCache S(Connexion, SqlInsereMessage(), Hash);
            S->BindInt64(1, AIdMessage);
            S->BindInt64(2, ASenderDevice);
            S->BindInt64(3, AIdConversation);
            S->BindText(4, DbValue::DateTimeToText(ADateheure));
            S->BindText(5, AMessage);
            S->BindDouble(6, ALatitude);
            S->BindDouble(7, ALongitude);
            S->BindText(8, ANom);
            S->BindInt64(9, NonLu ? 1 : 0);
            S->BindInt64(10, AReponseA);
            S->Execute();
        }
    }
    if (ADansLaTransaction)
        ADansLaTransaction();
    if (Point)
        Point->Release();
    if (Transaction)
        Transaction->Commit();
    return Nouveau;
}

std::vector<TNotification> TFrameConversations::StockeMessages(const std::vector<Tmessages_conversation>& AMessages,
                                                               int AIdCourante, bool& ADansCourante)
{
    std::vector<TNotification> Notifications;
    std::lock_guard<std::recursive_mutex> Guard(ProtectionBaseSqlite());
    if (FStop->Stopped())
        return Notifications;
    const int MonId = FMonIdAppareil;
    int PlusHaut = FMaxIdMessages;
    TTransactionCache Transaction(*SqliteConnexion());
    for (const Tmessages_conversation& M : AMessages) {
        try {
            if (AjouteMessage(nullptr, M.idconversation_messages, M.idappareils, M.idconversation, M.dateheure,
                              M.message, M.latitude, M.longitude, M.nom, M.reponsea)) {
                if (M.idappareils != MonId)
                    Notifications.push_back(TNotification{QStringLiteral("NM") + QString::number(M.idconversation_messages),
                                                          M.nom, CorpsNotification(M.message),
                                                          M.idconversation_messages});
                if (M.idconversation == AIdCourante)
                    ADansCourante = true;
            }
            FMessagesEnEchec.erase(M.idconversation_messages);
            PlusHaut = std::max(PlusHaut, M.idconversation_messages);
        } catch (const std::exception& E) {
            // Skipped, not lost: the next load asks again from below it.
            FLogger->SendError(QStringLiteral("Charge Reponses message %1 ignoré : %2")
                                   .arg(M.idconversation_messages)
                                   .arg(ExceptionMessage(E)));
            if (M.idconversation_messages > 0)
                FMessagesEnEchec.insert(M.idconversation_messages);
        }
    }
    Transaction.Commit();
    FMaxIdMessages = PlusHaut;
    return Notifications;
}

// ---- Conversation load -----------------------------------------------------------------

void TFrameConversations::RechargeConversations()
{
    const QDateTime Jour = DatePickerConversation->date().startOfDay();
    int LastId = 0;
    int MaxIdLocal = 0;
    {
        std::lock_guard<std::recursive_mutex> Guard(ProtectionBaseSqlite());
        TRqAuto& Q = *rqConversations();
        // The header texts stay still while the task adds rows from its thread.
        Q.DisableControls();
        LastId = IdCourant(Q, KIdConversation);
        DBConversation()->conversations(Q, std::make_unique<TPdt_dateheure>(Jour));
        if (FMaxIdConversations < 0)
            FMaxIdConversations = MaxId(*DBConversation()->rq_maxid_conversations());
        MaxIdLocal = FMaxIdConversations;
    }
    SetIndicatorVisible(true);

    const TContexteTache C = Contexte();
    const QPointer<TFrameConversations> Garde(this);
    TFrameConversations* Ecran = this;
    TaskRun(QStringLiteral("Charge conversations"), [C, Garde, Ecran, Jour, LastId, MaxIdLocal] {
        bool Reussi = false;
        try {
            const std::shared_ptr<TDravoConnexion> Cnx = C.FabriqueConnexion();
            IDravoBaseService& Service = Cnx->DravoBaseService();
            const TListeArray<Tconversations> Conversations = Service.Conversations(C.MonIdAppareil, MaxIdLocal, Jour);
            for (const Tconversations& Conversation : Conversations) {
                if (C.Stop->Stopped())
                    return;
                const TListeArray<Tparticipants> Participants =
                    Service.participants_conversation(Conversation.idconversation);
                std::lock_guard<std::recursive_mutex> Guard(C.Cache->ProtectionBaseSqlite);
                if (C.Stop->Stopped())
                    return;
                TDbConnection& Connexion = *C.Cache->SqliteConnexion();
                TRqAuto& Q = *C.Cache->rqConversations();
                if (!Q.Active())
                    C.Cache->DBConversation()->conversations(Q, std::make_unique<TPdt_dateheure>(Jour));
                // The dataset shows only the picked date; the table holds them all.
                if (!Q.Locate(KIdConversation, Conversation.idconversation) &&
                    !Existe(Connexion, SqlConversationExiste(), Conversation.idconversation)) {
                    TTransactionCache Transaction(Connexion);
                    // VerifParticipants: the participants text, and the rows the cache lacks.
                    TRqAuto& P = *C.Cache->rqParticipants();
                    C.Cache->DBConversation()->participants(
                        P, std::make_unique<TPi_idconversation>(Conversation.idconversation));
                    QString Texte;
                    bool Premier = true;
                    for (const Tparticipants& Participant : Participants) {
                        if (!Premier)
                            Texte += QLatin1Char(',');
                        Premier = false;
                        Texte += Participant.nom;
                        if (!P.Locate(QStringLiteral("idparticipants;idconversation"),
                                      QVariantList{Participant.idappareils, Participant.idconversation})) {
                            P.Insert();
                            P.FieldByName(QStringLiteral("idparticipants")).SetAsInteger(Participant.idappareils);
                            P.FieldByName(KIdConversation).SetAsInteger(Participant.idconversation);
                            P.FieldByName(QStringLiteral("nom")).SetAsString(Participant.nom);
                            P.Post();
                        }
                    }
                    Q.Insert();
                    Q.FieldByName(KIdConversation).SetAsInteger(Conversation.idconversation);
                    Q.FieldByName(QStringLiteral("dateheure")).SetAsDateTime(Conversation.dateheure);
                    Q.FieldByName(QStringLiteral("titre")).SetAsString(Conversation.titre);
                    Q.FieldByName(QStringLiteral("participants")).SetAsString(Texte);
                    Q.Post();
                    Transaction.Commit();
                }
                Ecran->FMaxIdConversations = std::max(Ecran->FMaxIdConversations, Conversation.idconversation);
            }
            Reussi = true;
        } catch (const std::exception& E) {
            C.Logger->SendException(QStringLiteral("Charge conversations"), E);
        }
        EtapeFinale(C, Garde, [&] {
            Ecran->SetIndicatorVisible(false);
            {
                std::lock_guard<std::recursive_mutex> Guard(Ecran->ProtectionBaseSqlite());
                TRqAuto& Q = *Ecran->rqConversations();
                if (Reussi) {
                    const TListBox::TUpdateBracket Bracket(Ecran->lbConversations);
                    Ecran->lbConversations->Clear();
                    // Read again: the rows of the picked date, newest first.
                    Ecran->DBConversation()->conversations(Q, std::make_unique<TPdt_dateheure>(Jour));
                    for (Q.First(); !Q.Eof(); Q.Next())
                        Ecran->AjouteLbiConversations();
                }
                // Also after a failed load: the header follows the rows again.
                Q.EnableControls();
                // Back to the conversation that was current, else to the newest.
                if (LastId == 0 || !Q.Locate(KIdConversation, LastId))
                    Q.First();
                if (Reussi && !Q.IsEmpty() && Ecran->TabControlMain->currentWidget() == Ecran->TabMessages)
                    Ecran->RechargeReponse();
            }
            if (Reussi)
                Ecran->RechargeStats();
        });
    });
}

void TFrameConversations::AjouteLbiConversations()
{
    TRqAuto& Q = *rqConversations();
    const int Id = Q.FieldByName(KIdConversation).AsInteger();
    int Compte = 0;
    {
        std::lock_guard<std::recursive_mutex> Guard(ProtectionRefresh);
        const auto Stat = ListeStat.find(Id);
        if (Stat != ListeStat.end())
            Compte = Stat->second->nonlus() + Stat->second->Acharger();
    }
    auto* Ligne = new TLbiConversation(lbConversations);
    auto* Frame = new TFrameConversationLbi(Ligne);
    Ligne->SetFrameConversationLbi(Frame);
    Frame->SetidConversation(Id);
    Frame->SetDateHeure(Q.FieldByName(QStringLiteral("dateheure")).AsDateTime());
    Frame->SetTitre(Q.FieldByName(QStringLiteral("titre")).AsString());
    Frame->SetDestinataires(Q.FieldByName(QStringLiteral("participants")).AsString());
    Frame->SetNbNonLus(Compte);
    Ligne->SetHauteur(Frame->height());
    Ligne->SetOnClick([this](TListBoxItem* ASender) {
        GuardUi(QStringLiteral("LbiConversationsClick"),
                [&] { LbiConversationsClick(static_cast<TLbiConversation*>(ASender)); }, this);
    });
    lbConversations->AddItem(Ligne);
}

void TFrameConversations::LbiConversationsClick(TLbiConversation* ALbi)
{
    TFrameConversationLbi* Frame = ALbi ? ALbi->FrameConversationLbi() : nullptr;
    if (!Frame)
        return;
    {
        std::lock_guard<std::recursive_mutex> Guard(ProtectionBaseSqlite());
        rqConversations()->Locate(KIdConversation, Frame->idConversation());
    }
    // The opened conversation is the current one from now on: its counter
    // (ChargeChat, the counters' rebuild) is the one shown, not the counter
    // of the conversation that was current at the last message load.
    IdConversationCourante = Frame->idConversation();
    CircleQC->setVisible(Frame->NbNonLus() > 0);
    TextQC->setText(QString::number(Frame->NbNonLus()));
    // The bubbles go: nothing may keep pointing at them.
    FrameChatCourant = nullptr;
    LastItem = nullptr;
    FrameListeChat->Clear();
    TabControlMain->setCurrentWidget(TabMessages);
    ChargeChat();
}

// ---- Message load ------------------------------------------------------------------------

void TFrameConversations::RechargeReponse()
{
    LayoutMenu->hide();
    int MaxIdLocal = 0;
    int IdCourante = 0;
    {
        std::lock_guard<std::recursive_mutex> Guard(ProtectionBaseSqlite());
        IdConversationCourante = IdCourant(*rqConversations(), KIdConversation);
        IdCourante = IdConversationCourante;
        if (FMaxIdMessages < 0)
            FMaxIdMessages = MaxId(*DBConversation()->rq_maxid_conversation_messages());
        MaxIdLocal = FMaxIdMessages;
        if (!FMessagesEnEchec.empty())
            MaxIdLocal = std::min(MaxIdLocal, *FMessagesEnEchec.begin() - 1);
    }
    const QDateTime Jour = DatePickerConversation->date().startOfDay();
    const TContexteTache C = Contexte();
    const QPointer<TFrameConversations> Garde(this);
    TFrameConversations* Ecran = this;
    TaskRun(QStringLiteral("Charge Reponses"), [C, Garde, Ecran, Jour, MaxIdLocal, IdCourante] {
        // Declared first, so it acts last: when the answer and the records are gone.
        TRestitutionMemoire Restitution;
        const std::shared_ptr<TDravoConnexion> Cnx = C.FabriqueConnexion();
        const TListeArray<Tmessages_conversation> Messages =
            Cnx->DravoBaseService().messages_conversation(0, MaxIdLocal, C.MonIdAppareil, Jour);
        if (Messages.size() >= KMessagesGrosseReponse)
            Restitution.Arme();
        bool DansCourante = false;
        std::vector<TNotification> Notifications;
        {
            std::lock_guard<std::recursive_mutex> Guard(C.Cache->ProtectionBaseSqlite);
            // Past this test the screen lives until the lock is released.
            if (C.Stop->Stopped())
                return;
            Notifications = Ecran->StockeMessages(Messages, IdCourante, DansCourante);
        }
        EtapeFinale(C, Garde, [&] {
            Ecran->RechargeStats();
            if (Notifications.size() < 5) {
                for (const TNotification& N : Notifications)
                    Ecran->NotificationCenter1->PresentNotification(N);
            } else {
                Ecran->NotificationCenter1->PresentNotification(
                    TNotification{QStringLiteral("NM"), QStringLiteral("Nouveaux messages"),
                                  QString::asprintf("Vous avez %d nouveaux messages",
                                                    static_cast<int>(Notifications.size())),
                                  0});
            }
            if (Ecran->TabControlMain->currentWidget() == Ecran->TabMessages && DansCourante)
                Ecran->ChargeChat();
        });
    });
}

// ---- Bubbles -----------------------------------------------------------------------------

void TFrameConversations::ChargeChat()
{
    {
        const TListBox::TUpdateBracket Bracket(FrameListeChat->lbChat);
        std::lock_guard<std::recursive_mutex> Guard(ProtectionBaseSqlite());
        const int IdConversation = IdCourant(*rqConversations(), KIdConversation);
        TRqAuto& Q = *rqConversation_messages();
        // With no open conversation there is nothing to show (the request
        // would read the messages of every conversation).
        if (IdConversation != 0) {
            DBConversation()->conversation_messages(Q, std::make_unique<TPi_idconversation>(IdConversation));
            if (Q.RecordCount() != FrameListeChat->lbChat->Count()) {
                const TDbField& IdMessage = Q.FieldByName(QStringLiteral("idconversation_messages"));
                const TDbField& Appareil = Q.FieldByName(QStringLiteral("idappareils"));
                const TDbField& Conversation = Q.FieldByName(KIdConversation);
                const TDbField& Texte = Q.FieldByName(QStringLiteral("message"));
                const TDbField& Nom = Q.FieldByName(QStringLiteral("nom"));
                const TDbField& NonLu = Q.FieldByName(QStringLiteral("nonlu"));
                const TDbField& DateHeure = Q.FieldByName(QStringLiteral("dateheure"));
                const TDbField& ReponseA = Q.FieldByName(QStringLiteral("reponsea"));
                const TDbField& MessageReponseA = Q.FieldByName(QStringLiteral("message_reponsea"));
                const TDbField& NomReponseA = Q.FieldByName(QStringLiteral("nom_reponsea"));
                for (Q.First(); !Q.Eof(); Q.Next()) {
                    const int Id = IdMessage.AsInteger();
                    if (FrameListeChat->ListeParId.contains(Id))
                        continue;
                    FLogger->Send(QStringLiteral("Ajoute"), Texte.AsString(), logReduit);
                    LastItem = FrameListeChat->AjouteChat(
                        NonLu.AsBoolean(), Nom.AsString(), HeureLongue(DateHeure.AsDateTime()), Texte.AsString(),
                        MessageReponseA.AsString(), NomReponseA.AsString(),
                        Appareil.AsInteger() == FMonIdAppareil ? TChatPosition::cpRight : TChatPosition::cpLeft, Id,
                        Conversation.AsInteger(), ReponseA.AsInteger(), false);
                }
            }
        }
    }
    FrameListeChat->FrameResize();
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
    std::lock_guard<std::recursive_mutex> Guard(ProtectionRefresh);
    const auto Stat = ListeStat.find(AIdConversation);
    if (Stat == ListeStat.end())
        return;
    const int NonLus = Stat->second->nonlus();
    CircleQC->setVisible(NonLus > 0 && TabControlMain->currentWidget() == TabMessages);
    TextQC->setText(QString::number(NonLus));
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
            IdConversationCourante = AFrameChat->FidConversation;
            bool Trouve = false;
            int Appareil = 0;
            {
                std::lock_guard<std::recursive_mutex> Guard(ProtectionBaseSqlite());
                TRqAuto& Q = *rqConversation_messages();
                Trouve = Q.Active() && Q.Locate(QStringLiteral("idconversation_messages"), IdMessageCourant);
                if (Trouve)
                    Appareil = Q.FieldByName(QStringLiteral("idappareils")).AsInteger();
            }
            const bool Position = AFrameChat->Coordonnees() != nullptr;
            // A bubble whose row is not in the dataset offers nothing.
            const bool Autre = Trouve && Appareil != FMonIdAppareil;
            LayoutMenu->setVisible(Trouve && (Autre || Position));
            btReponseA->setVisible(Autre);
            btVoirPosition->setVisible(Trouve && Position);
        },
        this);
}

void TFrameConversations::OnMessageExit()
{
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
            // followed by the decrement, or already read and is not.
            std::lock_guard<std::recursive_mutex> Base(ProtectionBaseSqlite());
            DBConversation()->rq_update_message_nonlu(std::make_unique<TPi_idconversation_messages>(IdMessage));
            NotificationCenter1->CancelNotification(QStringLiteral("NM") + QString::number(IdMessage));
            std::lock_guard<std::recursive_mutex> Guard(ProtectionRefresh);
            const auto Stat = ListeStat.find(IdConversation);
            if (Stat != ListeStat.end()) {
                TStat& S = *Stat->second;
                S.Setnonlus(S.nonlus() - 1);
                S.SetMaj(true);
                CircleQC->setVisible(S.nonlus() > 0);
                TextQC->setText(QString::number(S.nonlus()));
                RechargeIndicateurNonLus(IdConversation);
            }
        },
        this);
}

// ---- Date picker and wiring --------------------------------------------------------------

void TFrameConversations::DatePickerConversationDateSelected()
{
    FJourRefresh = DatePickerConversation->date().toJulianDay();
    if (!OkDemarre)
        return;
    {
        // Another day: ask the server for everything of that day again (what
        // the cache holds already is skipped by its id), since conversations
        // and messages of that day may lie below the ids loaded so far.
        std::lock_guard<std::recursive_mutex> Guard(ProtectionBaseSqlite());
        FMaxIdConversations = 0;
        FMaxIdMessages = 0;
    }
    FrameChatCourant = nullptr;
    LastItem = nullptr;
    FrameListeChat->Clear();
    RechargeConversations();
}

void TFrameConversations::LieChargement()
{
    FJourRefresh = DatePickerConversation->date().toJulianDay();
    connect(TimerScroll, &QTimer::timeout, this,
            [this] { GuardUi(QStringLiteral("TimerScrollTimer"), [this] { TimerScrollTimer(); }, this); });
    connect(DatePickerConversation, &QDateEdit::dateChanged, this, [this] {
        GuardUi(QStringLiteral("DatePickerConversationDateSelected"), [this] { DatePickerConversationDateSelected(); },
                this);
    });
}
