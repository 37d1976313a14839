/*
 * Keeps the local SQLite cache of conversations, messages, reference tables, the server's address
 * and the outbox, all through one connection. Each public method of TCacheConversations first
 * takes the cache lock: TAcces waits as long as it must, and TAccesBorne gives up after a bound.
 * FAttentes counts the threads waiting for the lock, so a thread that arrives later lets them go
 * first. Ouvre must run before the other methods, because it creates FDBConversation; when the
 * file is damaged, it moves the file aside and carries the readable outbox rows into a new cache.
 * StockeMessages writes server messages in batches, with one lock hold and one transaction per
 * batch, so other threads get the lock between two batches.
 */
#include "TCacheConversations.h"

#include "DbValue.h"
#include "EDatabaseError.h"
#include "IsolatDirection.h"
#include "Exception.h"
#include "RecordsServeur.h"
#include "TConversationRqSource.h"
#include "TConversationSteps.h"
#include "TDBMapper.h"
#include "TDbConnection.h"
#include "TDbField.h"
#include "TDbQuery.h"
#include "TDbTable.h"
#include "TListeArray.h"
#include "TMasqueDeSaisieDB.h"
#include "TMasqueJSON.h"
#include "TRequetesMasqueConversation.h"
#include "TRqAuto.h"
#include "TRqConversation.h"
#include "TSqliteStatement.h"
#include "TStopSignal.h"
#include "TZandrelLogger.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

namespace {


// One prepared statement of the cache connection, from its statement cache.
class TRequeteCache {
public:
    // PrepareNext prepares only the first statement of ASql and moves Pos past it; Pos is then
    // dropped, so each text given here must hold exactly one statement.
    TRequeteCache(TDbConnection& AConnexion, const QByteArray& ASql)
        : FStatement(AConnexion.Handle(), &AConnexion.StatementCache())
    {
        qsizetype Pos = 0;
        FStatement.PrepareNext(ASql, Pos);
    }
    TSqliteStatement& operator*() { return FStatement; }
    TSqliteStatement* operator->() { return &FStatement; }

private:
    TSqliteStatement FStatement;
};

// The texts below use numbered parameters, bound by position in the functions that run them. The
// columns of a select are read by index, so a change in their order must follow those reads:
// LitMessage reads columns 0 to 5 of KSqlMessage and KSqlDernierMessage, and Message reads 6 to 9.
const QByteArray KSqlMessageExiste("select 1 from conversation_messages where idconversation_messages=?1");
const QByteArray KSqlInsereMessage(
    "insert into conversation_messages (idconversation_messages,idappareils,idconversation,dateheure,"
    "message,latitude,longitude,nom,nonlu,reponsea) values (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10)");
const QByteArray KSqlConversationExiste("select 1 from conversations where idconversation=?1");
const QByteArray KSqlInsereConversation(
    "insert into conversations (idconversation,dateheure,titre,participants) values (?1,?2,?3,?4)");
const QByteArray KSqlParticipantExiste(
    "select 1 from participants where idparticipants=?1 and idconversation=?2");
const QByteArray KSqlInsereParticipant(
    "insert into participants (idparticipants,idconversation,nom) values (?1,?2,?3)");
// The left join still returns a message that answers nothing, or answers a message absent from the
// cache; the answered message's text and name then come back null.
const QByteArray KSqlMessage(
    "select m.idconversation_messages,m.idappareils,m.idconversation,m.dateheure,m.message,m.nom,m.nonlu,"
    "m.reponsea,a.message,a.nom from conversation_messages m"
    " left join conversation_messages a on a.idconversation_messages=m.reponsea"
    " where m.idconversation_messages=?1");
const QByteArray KSqlMessageStocke(
    "select idappareils,idconversation,dateheure,message from conversation_messages where idconversation_messages=?1");
// Returns the message with the highest id among the conversations dated at or after ?1. That is
// the highest id, which need not be the latest date-time.
const QByteArray KSqlDernierMessage(
    "select m.idconversation_messages,m.idappareils,m.idconversation,m.dateheure,m.message,m.nom"
    " from conversation_messages m join conversations c on c.idconversation=m.idconversation"
    " where c.dateheure>=?1 order by m.idconversation_messages desc limit 1");
// serveur_historique holds at most one address, because every write below deletes all its rows
// before it inserts.
const QByteArray KSqlCreeServeur("create table if not exists serveur_historique (adresse text not null)");
const QByteArray KSqlServeur("select adresse from serveur_historique limit 1");
const QByteArray KSqlEffaceServeur("delete from serveur_historique");
const QByteArray KSqlEcritServeur("insert into serveur_historique (adresse) values (?1)");
// The devices table holds one row, with idinfos 1, written by VerifieAppareil; the order by still
// picks a single row if there are more.
const QByteArray KSqlInfos("select idappareils from infos order by idinfos limit 1");
const QByteArray KSqlEffaceInfos("delete from infos");
const QByteArray KSqlEcritInfos("insert into infos (idinfos,idappareils,idsdis) values (1,?1,?2)");

// Binds the second key only when the statement has a second parameter, so the same helper serves
// one-key and two-key tests; AId2 is ignored otherwise. Returns true when at least one row exists.
bool Existe(TDbConnection& AConnexion, const QByteArray& ASql, qint64 AId, qint64 AId2 = 0)
{
    TRequeteCache S(AConnexion, ASql);
    S->BindInt64(1, AId);
    if (S->ParameterCount() > 1)
        S->BindInt64(2, AId2);
    return S->Step();
}

// "maxid" of a one-row result, 0 when null.
int MaxId(TRqAuto& AQ)
{
    // The field is looked up before the emptiness test. An empty result and a null max (an empty
    // table) both give 0.
    const TDbField& F = AQ.FieldByName(QStringLiteral("maxid"));
    return AQ.IsEmpty() || F.IsNull() ? 0 : F.AsInteger();
}

// A savepoint inside the transaction already open: released by Release,
// rolled back to (and released) when the scope is left without it.
class TPointDeSauvegarde {
public:
    // Must be created inside an open transaction; AjouteMessage creates one only when the
    // connection is already in a transaction.
    explicit TPointDeSauvegarde(TDbConnection& AConnexion) : FConnexion(AConnexion)
    {
        Execute("savepoint ajoutemessage");
    }
    // "rollback to" undoes the writes made since the savepoint but leaves the savepoint open, so
    // "release" has to follow. Failures are logged, not thrown, because the destructor may run
    // while an exception is already unwinding.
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
    // Releasing merges this call's writes into the enclosing transaction, which then commits or
    // rolls them back together with its own.
    void Release()
    {
        Execute("release ajoutemessage");
        FFait = true;
    }
    TPointDeSauvegarde(const TPointDeSauvegarde&) = delete;
    TPointDeSauvegarde& operator=(const TPointDeSauvegarde&) = delete;

private:
    // Uses a fresh statement rather than the statement cache; each savepoint command runs once per
    // call.
    void Execute(const char* ASql)
    {
        TSqliteStatement S(FConnexion.Handle());
        S.Prepare(QString::fromLatin1(ASql));
        S.Execute();
    }
    TDbConnection& FConnexion;
    bool FFait = false;
};

// Refuses a message that could be neither shown nor found again.
void VerifieMessage(qint32 AIdMessage, qint32 AIdConversation, const QDateTime& ADateheure)
{
    // Throws EConvertError. StockeMessages catches that type for each message and counts the
    // message as failed, while any other error ends the batch. A zero id would also clash with
    // MessagesConversation, which treats id 0 as every conversation.
    if (AIdMessage <= 0)
        throw EConvertError(QStringLiteral("Message sans identifiant (") + QString::number(AIdMessage) +
                            QLatin1Char(')'));
    if (AIdConversation <= 0)
        throw EConvertError(QStringLiteral("Message ") + QString::number(AIdMessage) +
                            QStringLiteral(" sans conversation"));
    if (!ADateheure.isValid())
        throw EConvertError(QStringLiteral("Message ") + QString::number(AIdMessage) +
                            QStringLiteral(" sans date valide"));
}

// Inserts one message row (the caller has tested its id).
void InsereMessage(TDbConnection& AConnexion, qint32 AIdMessage, qint32 ASenderDevice, qint32 AIdConversation,
                   const QDateTime& ADateheure, const QString& AMessage, double ALatitude, double ALongitude,
                   const QString& ANom, qint32 AReponseA, bool ANonLu)
{
    // The insert goes straight in without a prior test; a caller that skipped the existence test
    // would get the error of an id already present.
    TRequeteCache S(AConnexion, KSqlInsereMessage);
    S->BindInt64(1, AIdMessage);
    S->BindInt64(2, ASenderDevice);
    S->BindInt64(3, AIdConversation);
    S->BindText(4, DbValue::DateTimeToText(ADateheure));
    S->BindText(5, AMessage);
    S->BindDouble(6, ALatitude);
    S->BindDouble(7, ALongitude);
    S->BindText(8, ANom);
    S->BindInt64(9, ANonLu ? 1 : 0);
    S->BindInt64(10, AReponseA);
    S->Execute();
}

// A null column and text that cannot be parsed both give an invalid QDateTime, which callers can
// test with isValid.
QDateTime DateDe(const QVariant& AValue)
{
    if (AValue.isNull())
        return QDateTime();
    return DbValue::TextToDateTime(AValue.toString()).value_or(QDateTime());
}

// What the cache holds under a message id.
struct TStocke {
    qint32 IdAppareil = 0;
    qint32 IdConversation = 0;
    QDateTime DateHeure;
    QString Message;
};

// Returns nothing when the cache holds no row under that id; this is the difference between a new
// message and a known one.
std::optional<TStocke> LitStocke(TDbConnection& AConnexion, qint32 AIdMessage)
{
    TRequeteCache S(AConnexion, KSqlMessageStocke);
    S->BindInt64(1, AIdMessage);
    if (!S->Step())
        return std::nullopt;
    return TStocke{S->Column(0).toInt(), S->Column(1).toInt(), DateDe(S->Column(2)), S->Column(3).toString()};
}

// Whether the message stored under an id is the send AEnvoi (its sender,
// conversation and text; the server may keep the date-time to the second).
bool EstEnvoi(const TStocke& AStocke, const TEnvoi& AEnvoi)
{
    // The date-time is not compared. The press time kept in the outbox and the server's date can
    // differ, so sender, conversation and text alone decide.
    return AStocke.IdAppareil == AEnvoi.IdAppareil && AStocke.IdConversation == AEnvoi.IdConversation &&
           AStocke.Message == AEnvoi.Texte;
}

// Why the message the cache holds under an id is not the one a load brings
// under that id; empty when it is the same message (date-times within a
// second: a send stored from its press time, the server's to the second).
QString Difference(const TStocke& AStocke, const Tmessages_conversation& AMessage)
{
    // The checks run in a fixed order (device, conversation, date, text), and only the first
    // difference is reported. For example, a stored 10:00:00.400 against the server's 10:00:01.300
    // is 900 ms apart, which counts as the same; against 10:00:01.400 it is 1000 ms apart, which
    // counts as another date. An invalid stored date always counts as different.
    const QString Id = QStringLiteral("message ") + QString::number(AMessage.idconversation_messages);
    if (AStocke.IdAppareil != AMessage.idappareils)
        return Id + QStringLiteral(" : le cache le tient d'un autre appareil (") +
               QString::number(AStocke.IdAppareil) + QStringLiteral(" au lieu de ") +
               QString::number(AMessage.idappareils) + QLatin1Char(')');
    if (AStocke.IdConversation != AMessage.idconversation)
        return Id + QStringLiteral(" : le cache le tient d'une autre conversation");
    if (!AStocke.DateHeure.isValid() || std::abs(AStocke.DateHeure.msecsTo(AMessage.dateheure)) >= 1000)
        return Id + QStringLiteral(" : le cache le tient avec une autre date");
    if (AStocke.Message != AMessage.message)
        return Id + QStringLiteral(" : le cache le tient avec un autre texte");
    return QString();
}

}  // namespace

// Returns at once when no thread is waiting. Otherwise it sleeps 50 µs at a time while any thread
// waits, for at most 50 ms, so a thread arriving now does not overtake the threads already queued
// for the lock.
void TCacheConversations::LaissePasser() const
{
    // Long enough for a waiter woken on a loaded machine to take the lock.
    const auto Limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    while (FAttentes.load() > 0 && std::chrono::steady_clock::now() < Limite)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void TCacheConversations::Prend()
{
    // FProfondeur counts nested holds by one thread. Only the outermost Prend records the holder,
    // and only the outermost Rend clears it, so the holder stays visible while inner calls run
    // (StockeEnvoi calling Message, for instance).
    if (FProfondeur++ == 0)
        FDetenteur = std::this_thread::get_id();
}

void TCacheConversations::Rend()
{
    if (--FProfondeur == 0)
        FDetenteur = std::thread::id();
}

// The waiter count goes up only around lock(), so the LaissePasser of other threads sees this
// thread only while it actually waits.
TCacheConversations::TAcces::TAcces(TCacheConversations& ACache) : FCache(ACache)
{
    // A thread that already holds the lock takes it again at once.
    if (FCache.FDetenteur.load() != std::this_thread::get_id())
        FCache.LaissePasser();
    ++FCache.FAttentes;
    FCache.ProtectionBaseSqlite.lock();
    --FCache.FAttentes;
    FCache.Prend();
}

TCacheConversations::TAcces::~TAcces()
{
    FCache.Rend();
    FCache.ProtectionBaseSqlite.unlock();
}

// Tries the mutex once per millisecond until it gets it or AAttenteMs has passed; Obtenu false
// means nothing was taken. The SQLite busy timeout then gets whatever is left of the bound: with a
// 200 ms bound and 150 ms already spent, 50 ms. When the wait used up the whole bound, std::max
// gives 0, and the file's write lock is not waited for at all.
TCacheConversations::TAccesBorne::TAccesBorne(TCacheConversations& ACache, int AAttenteMs) : FCache(ACache)
{
    QElapsedTimer Duree;
    Duree.start();
    // Said while it waits: a long store lets it through between two batches.
    ++FCache.FAttentes;
    while (!(FObtenu = FCache.ProtectionBaseSqlite.try_lock()) && Duree.elapsed() < AAttenteMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    --FCache.FAttentes;
    if (!FObtenu)
        return;
    FCache.Prend();
    // The file's write lock is waited for only what is left of the bound.
    TDbConnection& Connexion = *FCache.FSqliteConnexion;
    // The previous busy timeout is kept so the destructor can restore it for the holders that come
    // next.
    FAttenteAvant = Connexion.BusyTimeout();
    Connexion.SetBusyTimeout(std::max(0, AAttenteMs - int(Duree.elapsed())));
}

// Undoes only what the constructor did; when the lock was not obtained, nothing is restored or
// released.
TCacheConversations::TAccesBorne::~TAccesBorne()
{
    if (!FObtenu)
        return;
    FCache.FSqliteConnexion->SetBusyTimeout(FAttenteAvant);
    FCache.Rend();
    FCache.ProtectionBaseSqlite.unlock();
}

// The connection is not opened here. Ouvre must be called before the methods that use
// FDBConversation, which is null until then.
TCacheConversations::TCacheConversations()
{
    FSqliteConnexion = std::make_unique<TDbConnection>();
    FSqliteConnexion->setObjectName(QStringLiteral("SqliteConnexion"));
    FSource = std::make_unique<TConversationRqSource>(FSqliteConnexion.get());
}

// The request object, the manager and the provider are released before the connection, since they
// were built on it.
TCacheConversations::~TCacheConversations()
{
    // The request object, the manager and provider, the connection last
    // (closing it rolls back an unfinished transaction).
    FDBConversation.reset();
    FSource.reset();
    FSqliteConnexion.reset();
}

// ---- Opening ------------------------------------------------------------------------

namespace {

// Whether a failure to open or check the cache says the file itself is
// damaged (as opposed to held, read-only or out of reach).
bool Endommage(const QString& ATexte)
{
    // Matches by substring, ignoring case. The text that OuvreEtVerifie throws for a path that is
    // not a file contains "unable to open database file", so that case also counts as damage.
    static const char* const KSignes[] = {"not a database", "malformed", "corrupt", "integrity check",
                                          "unable to open database file"};
    for (const char* Signe : KSignes)
        if (ATexte.contains(QLatin1String(Signe), Qt::CaseInsensitive))
            return true;
    return false;
}

// The sends of a damaged cache that can still be read: pending, accepted and
// refused ones alike (whatever the operator typed is kept). An outbox of an
// earlier version lacks the later columns: their values are then the
// defaults. Nothing when the outbox cannot be read at all (random bytes, a
// truncated file, a folder): what it held is lost.
std::optional<std::vector<TEnvoi>> EnvoisLisibles(const QString& APath)
{
    // Reads through a separate read-only connection, so the damaged file is not written while it
    // is read.
    std::vector<TEnvoi> Envois;
    try {
        TDbConnection Ancienne;
        Ancienne.Params() << QStringLiteral("Database=") + APath << QStringLiteral("OpenMode=ReadOnly");
        TDbQuery Colonnes;
        Colonnes.SetConnection(&Ancienne);
        Colonnes.Open(QStringLiteral("select name from pragma_table_info('boite_envoi')"));
        QStringList Presentes;
        for (Colonnes.First(); !Colonnes.Eof(); Colonnes.Next())
            Presentes << Colonnes.Fields(0).AsString().toLower();
        if (Presentes.isEmpty())
            return Envois;   // a cache of a version without an outbox: nothing to keep
        // A missing column is replaced by a literal, so the select always has eight columns at
        // fixed positions, whatever the table's age.
        const auto Colonne = [&](const char* ANom, const char* ADefaut) {
            return Presentes.contains(QLatin1String(ANom)) ? QLatin1String(ANom) : QLatin1String(ADefaut);
        };
        TDbQuery Q;
        Q.SetConnection(&Ancienne);
        Q.Open(QStringLiteral("select idappareils, idconversation, reponsea, message, dateheure, ") +
               Colonne("idmessage", "0") + QStringLiteral(", ") + Colonne("refuse", "0") + QStringLiteral(", ") +
               Colonne("raison", "''") + QStringLiteral(" from boite_envoi order by idenvoi"));
        // Rows come in their old idenvoi order, which keeps the order of the lane when they are
        // added again. Incertain and Poste are not read, so the carried rows get their defaults.
        for (Q.First(); !Q.Eof(); Q.Next()) {
            TEnvoi E;
            E.IdAppareil = Q.Fields(0).AsInteger();
            E.IdConversation = Q.Fields(1).AsInteger();
            E.reponsea = Q.Fields(2).AsInteger();
            E.Texte = Q.Fields(3).AsString();
            // The exact format, milliseconds included, is required. A date stored in another shape
            // parses as invalid, and the test below then drops the row.
            E.DateHeure = QDateTime::fromString(Q.Fields(4).AsString(), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
            E.IdMessage = Q.Fields(5).AsInteger();
            E.Refuse = Q.Fields(6).AsInteger() != 0;
            E.Raison = Q.Fields(7).AsString();
            // Rows without a positive device or conversation, without text or without a valid date
            // are dropped without a log.
            if (E.IdAppareil > 0 && E.IdConversation > 0 && !E.Texte.isEmpty() && E.DateHeure.isValid())
                Envois.push_back(E);
        }
    } catch (const std::exception& E) {
        ZandrelLog()->SendException(QStringLiteral("Cache endommagé : boîte d'envoi illisible"), E);
        return std::nullopt;
    }
    return Envois;
}

}  // namespace

// The parameters are cleared first, so the second call after a damaged file is moved aside opens
// with the same settings.
void TCacheConversations::OuvreEtVerifie(const QString& APath)
{
    TDbConnection& Connexion = *FSqliteConnexion;
    // The page size is not a power of two: SQLite ignores it, and a new file
    // keeps the engine's default. The open mode is read as CreateUTF8.
    Connexion.Params().clear();
    Connexion.Params() << QStringLiteral("Database=") + APath << QStringLiteral("LockingMode=Normal")
                       << QStringLiteral("DriverID=SQLite")
                       << QStringLiteral("OpenMode=CreateUTF8 | CreateUTF16 | ReadWrite | ReadOnly")
                       << QStringLiteral("SQLiteAdvanced=page_size=10000") << QStringLiteral("UpdateOptions.LockWait=True");
    const QFileInfo Fichier(APath);
    // The error text is built to contain a damage sign, so Ouvre treats a folder or other non-file
    // at the path as damaged and moves it aside.
    if (Fichier.exists() && !Fichier.isFile())
        throw EDatabaseError(QStringLiteral("Cannot open database \"") + APath +
                             QStringLiteral("\": unable to open database file (not a file)"));
    // Read before Open, which creates a missing file. Only a file that existed gets the integrity
    // check, and UpgradeDatabase is told whether the file is new.
    const bool Existe = Fichier.exists();
    Connexion.Open();
    if (Existe) {
        TRequeteCache Verification(Connexion, QByteArray("pragma integrity_check(1)"));
        const QString Resultat = Verification->Step() ? Verification->Column(0).toString() : QString();
        if (Resultat.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
            throw EDatabaseError(QStringLiteral("Cache integrity check failed: ") + Resultat);
    }
    TConversationSteps::UpgradeDatabase(Connexion, Existe);
    // The outbox and the server's record are no schema step: created when
    // missing, version unchanged.
    TBoiteEnvoi::CreeTable(Connexion);
    TRequeteCache(Connexion, KSqlCreeServeur)->Execute();
}

// FChemin is set even when opening fails; MetHistoriqueDeCote builds its copy's name from it.
// Errors without a damage sign, or for a missing file, are rethrown unchanged, and FDBConversation
// is then not created.
TCacheConversations::TOuverture TCacheConversations::Ouvre(const QString& APath)
{
    const TAcces Guard(*this);
    TOuverture Ouverture;
    FChemin = APath;
    try {
        OuvreEtVerifie(APath);
    } catch (const EDatabaseError& E) {
        if (!Endommage(E.Message()) || !QFileInfo::exists(APath))
            throw;
        ZandrelLog()->SendException(QStringLiteral("Cache endommagé"), E);
        // Closed before the outbox is read and the file is renamed, so this connection no longer
        // holds the file.
        FSqliteConnexion->Close();
        // Moved aside, never deleted: the file (and its journal files) keep
        // their content under a dated name.
        const QString Suffixe =
            QStringLiteral(".endommage-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        // The outbox is read from the damaged file while it still has its own name, before the
        // rename.
        const std::optional<std::vector<TEnvoi>> Lus = EnvoisLisibles(APath);
        // EnvoisPerdus is true only when the outbox could not be read; a readable empty outbox
        // gives false and EnvoisRepris 0.
        Ouverture.EnvoisPerdus = !Lus;
        const std::vector<TEnvoi> Envois = Lus.value_or(std::vector<TEnvoi>());
        // QDir::rename is tried when QFile::rename fails. If both fail, the error ends Ouvre, and
        // no new cache is created at the path.
        if (!QFile::rename(APath, APath + Suffixe) && !QDir().rename(APath, APath + Suffixe))
            throw EDatabaseError(QStringLiteral("Cannot move the damaged cache \"") + APath + QStringLiteral("\" aside"));
        // A journal file that cannot be renamed is left in place without an error.
        for (const char* Journal : {"-wal", "-shm"})
            if (QFile::exists(APath + QLatin1String(Journal)))
                QFile::rename(APath + QLatin1String(Journal), APath + Suffixe + QLatin1String(Journal));
        Ouverture.MisDeCote = APath + Suffixe;
        // The second call creates a new file at the original path and builds its schema; an error
        // here ends Ouvre.
        OuvreEtVerifie(APath);
        // In one transaction: an accepted send never comes back as pending.
        TTransactionCache Transaction(*FSqliteConnexion);
        // Each carried send gets a new row id, in the old order. A row holding both a server id
        // and a refusal comes back as accepted only, because the id is tested first.
        for (const TEnvoi& Envoi : Envois) {
            const qint64 Id = TBoiteEnvoi::Ajoute(*FSqliteConnexion, Envoi);
            if (Envoi.IdMessage != 0)
                TBoiteEnvoi::MarqueAccepte(*FSqliteConnexion, Id, Envoi.IdMessage);
            else if (Envoi.Refuse)
                TBoiteEnvoi::MarqueRefuse(*FSqliteConnexion, Id, Envoi.Raison);
        }
        Transaction.Commit();
        Ouverture.EnvoisRepris = int(Envois.size());
    }
    // Created only once the file is open and checked, on both the normal path and the recovery
    // path.
    FDBConversation = std::make_unique<TRqConversation>(FSource->RqManager1());
    return Ouverture;
}

int TCacheConversations::GetDatabaseVersion()
{
    const TAcces Guard(*this);
    return TConversationSteps::GetDatabaseVersion(*FSqliteConnexion);
}

void TCacheConversations::SetDatabaseVersion(int AValue)
{
    const TAcces Guard(*this);
    TConversationSteps::SetDatabaseVersion(*FSqliteConnexion, AValue);
}

// Returns false, changing nothing, when the recorded device is AIdAppareil. Otherwise, in one
// transaction, it wipes through rq_delete_tout, rewrites the devices row and returns true. With no
// devices row, the recorded device reads as 0, so any nonzero AIdAppareil triggers the wipe.
bool TCacheConversations::VerifieAppareil(qint32 AIdAppareil, qint32 AIdSdis)
{
    const TAcces Guard(*this);
    TDbConnection& Connexion = *FSqliteConnexion;
    int IdAppareil = 0;
    {
        TRequeteCache S(Connexion, KSqlInfos);
        if (S->Step())
            IdAppareil = S->Column(0).toInt();
    }
    if (IdAppareil == AIdAppareil)
        return false;
    TTransactionCache Transaction(Connexion);
    FDBConversation->rq_delete_tout();
    TRequeteCache(Connexion, KSqlEffaceInfos)->Execute();
    TRequeteCache S(Connexion, KSqlEcritInfos);
    S->BindInt64(1, AIdAppareil);
    S->BindInt64(2, AIdSdis);
    S->Execute();
    Transaction.Commit();
    return true;
}

// ---- Conversations --------------------------------------------------------------------

std::vector<TLigneConversation> TCacheConversations::Conversations(const QDate& AJour)
{
    // Conversations dated from the start of AJour's local day; the fields are looked up once by
    // name, before the loop.
    const TAcces Guard(*this);
    const std::unique_ptr<TRqAuto> Q =
        FDBConversation->rq_conversations(std::make_unique<TPdt_dateheure>(AJour.startOfDay()));
    std::vector<TLigneConversation> Lignes;
    const TDbField& Id = Q->FieldByName(QStringLiteral("idconversation"));
    const TDbField& Date = Q->FieldByName(QStringLiteral("dateheure"));
    const TDbField& Titre = Q->FieldByName(QStringLiteral("titre"));
    const TDbField& Participants = Q->FieldByName(QStringLiteral("participants"));
    for (Q->First(); !Q->Eof(); Q->Next())
        Lignes.push_back({Id.AsInteger(), Date.AsDateTime(), Titre.AsString(), Participants.AsString()});
    return Lignes;
}

int TCacheConversations::MaxIdConversations()
{
    // 0 when the cache holds no conversation.
    const TAcces Guard(*this);
    return MaxId(*FDBConversation->rq_maxid_conversations());
}

bool TCacheConversations::ConversationExiste(qint32 AIdConversation)
{
    const TAcces Guard(*this);
    return Existe(*FSqliteConnexion, KSqlConversationExiste, AIdConversation);
}

bool TCacheConversations::StockeConversation(const Tconversations& AConversation,
                                             const TListeArray<Tparticipants>& AParticipants)
{
    // Returns false and writes nothing when the conversation exists, not even its participants.
    // Otherwise participants and conversation go in one transaction, so a failure leaves neither.
    const TAcces Guard(*this);
    TDbConnection& Connexion = *FSqliteConnexion;
    if (Existe(Connexion, KSqlConversationExiste, AConversation.idconversation))
        return false;
    TTransactionCache Transaction(Connexion);
    QString Texte;
    bool Premier = true;
    for (const Tparticipants& Participant : AParticipants) {
        if (!Premier)
            Texte += QLatin1Char(',');
        Premier = false;
        // Each name in its own direction isolate when it needs one: a
        // direction control in one name never reaches the names after it.
        Texte += IsoleSiBesoin(Participant.nom);
        // The participant test uses the participant's own conversation id, not AConversation's. A
        // pair already stored is kept as is, and its name is not updated; the name still goes into
        // the conversation's participants text.
        if (!Existe(Connexion, KSqlParticipantExiste, Participant.idappareils, Participant.idconversation)) {
            TRequeteCache S(Connexion, KSqlInsereParticipant);
            S->BindInt64(1, Participant.idappareils);
            S->BindInt64(2, Participant.idconversation);
            S->BindText(3, Participant.nom);
            S->Execute();
        }
    }
    TRequeteCache S(Connexion, KSqlInsereConversation);
    S->BindInt64(1, AConversation.idconversation);
    S->BindText(2, DbValue::DateTimeToText(AConversation.dateheure));
    S->BindText(3, AConversation.titre);
    S->BindText(4, Texte);
    S->Execute();
    Transaction.Commit();
    return true;
}

// ---- Messages ------------------------------------------------------------------------------

int TCacheConversations::MaxIdMessages()
{
    const TAcces Guard(*this);
    return MaxId(*FDBConversation->rq_maxid_conversation_messages());
}

bool TCacheConversations::AjouteMessage(qint32 AIdMessage, qint32 ASenderDevice, qint32 AIdConversation,
                                        const QDateTime& ADateheure, const QString& AMessage, double ALatitude,
                                        double ALongitude, const QString& ANom, qint32 AReponseA,
                                        qint32 AMonIdAppareil, const std::function<void()>& ADansLaTransaction)
{
    // Checked before the lock is taken, so invalid input throws without waiting for the lock.
    VerifieMessage(AIdMessage, AIdConversation, ADateheure);
    const TAcces Guard(*this);
    TDbConnection& Connexion = *FSqliteConnexion;
    std::optional<TTransactionCache> Transaction;
    std::optional<TPointDeSauvegarde> Point;
    // Three cases. With no open transaction, the call gets its own. Inside the caller's
    // transaction with a callback, a savepoint lets a throwing callback undo only this insert.
    // Inside it without a callback, the insert simply joins the caller's transaction.
    if (!Connexion.InTransaction())
        Transaction.emplace(Connexion);
    else if (ADansLaTransaction)
        Point.emplace(Connexion);   // undoes this call only, keeps the caller's transaction

    // An id already cached is left as it is, without comparing its content; the call then returns
    // false, and the callback still runs.
    const bool Nouveau = !Existe(Connexion, KSqlMessageExiste, AIdMessage);
    if (Nouveau)
        InsereMessage(Connexion, AIdMessage, ASenderDevice, AIdConversation, ADateheure, AMessage, ALatitude,
                      ALongitude, ANom, AReponseA, ASenderDevice != AMonIdAppareil);
    if (ADansLaTransaction)
        ADansLaTransaction();
    if (Point)
        Point->Release();
    if (Transaction)
        Transaction->Commit();
    return Nouveau;
}

TCacheConversations::TBilanMessages TCacheConversations::StockeMessages(
    const std::vector<Tmessages_conversation>& AMessages, qint32 AMonIdAppareil, const TStopSignal* AStop,
    int ATailleLot)
{
    TBilanMessages Bilan;
    // A batch size of 0 or less is treated as 1. For example, 250 messages in batches of 100 make
    // three batches: 0 to 99, 100 to 199 and 200 to 249.
    const size_t Lot = size_t(std::max(1, ATailleLot));
    for (size_t Debut = 0; Debut < AMessages.size(); Debut += Lot) {
        // The stop signal is tested only between batches; a batch that has started runs to its
        // end.
        if (AStop && AStop->Stopped()) {
            Bilan.Interrompu = true;
            break;
        }
        const size_t Fin = std::min(AMessages.size(), Debut + Lot);
        // What this batch adds to the report, kept apart until it commits.
        std::vector<const Tmessages_conversation*> Stockes;
        std::vector<std::pair<const Tmessages_conversation*, QString>> Echecs;
        int PlusHaut = Bilan.PlusHaut;
        int Completes = 0;
        QString AutreHistorique;
        try {
            // The lock and the transaction are taken per batch and dropped at the end of the try,
            // so other threads get the lock between two batches.
            const TAcces Guard(*this);
            TDbConnection& Connexion = *FSqliteConnexion;
            TTransactionCache Transaction(Connexion);
            // What the device's outbox holds (it cannot change during the
            // batch: the lock is held): an empty one costs no completion.
            const bool AvecEnvois = TBoiteEnvoi::AEnvois(Connexion, AMonIdAppareil);
            const std::vector<qint32> Lus =
                AvecEnvois ? TBoiteEnvoi::IdsAcceptes(Connexion, AMonIdAppareil) : std::vector<qint32>();
            const std::set<qint32> Acceptes(Lus.begin(), Lus.end());
            for (size_t i = Debut; i < Fin; ++i) {
                const Tmessages_conversation& M = AMessages[i];
                try {
                    VerifieMessage(M.idconversation_messages, M.idconversation, M.dateheure);
                } catch (const EConvertError& E) {
                    // A message whose data cannot be stored: the batch goes on.
                    Echecs.emplace_back(&M, ExceptionMessage(E));
                    continue;
                }
                // A failure of the store itself (locked, read-only, full)
                // is no fault of the message: it ends the batch below.
                const std::optional<TStocke> Deja = LitStocke(Connexion, M.idconversation_messages);
                if (!Deja) {
                    InsereMessage(Connexion, M.idconversation_messages, M.idappareils, M.idconversation,
                                  M.dateheure, M.message, M.latitude, M.longitude, M.nom, M.reponsea,
                                  M.idappareils != AMonIdAppareil);
                    Stockes.push_back(&M);
                } else {
                    // The cache holds another message under this id: the
                    // server's history is not the cache's.
                    AutreHistorique = Difference(*Deja, M);
                    if (!AutreHistorique.isEmpty())
                        break;
                }
                // Completion is tried for the device's own messages and for ids an accepted send
                // holds. !Deja is passed as ANouveau, so only a message inserted just now can
                // match a send by its time.
                if (AvecEnvois && (M.idappareils == AMonIdAppareil || Acceptes.count(M.idconversation_messages)))
                    Completes += TBoiteEnvoi::Complete(Connexion, AMonIdAppareil, M.idconversation_messages,
                                                       M.idappareils, M.idconversation, M.message, M.dateheure,
                                                       !Deja);
                // Messages that failed the check never reach this line, because of the continue,
                // so they never raise PlusHaut.
                PlusHaut = std::max(PlusHaut, int(M.idconversation_messages));
            }
            if (AutreHistorique.isEmpty())
                Transaction.Commit();
        } catch (const std::exception& E) {
            // The batch is undone: its messages are asked for again by the
            // next load, none of them counted as failed.
            Bilan.ErreurLot = ExceptionMessage(E);
            Bilan.Interrompu = true;
            break;
        }
        if (!AutreHistorique.isEmpty()) {
            // The batch is undone: nothing of another history is kept.
            Bilan.AutreHistorique = AutreHistorique;
            Bilan.Interrompu = true;
            break;
        }
        // The report grows only after a commit, so it always matches what the cache holds.
        Bilan.Stockes.insert(Bilan.Stockes.end(), Stockes.begin(), Stockes.end());
        Bilan.Echecs.insert(Bilan.Echecs.end(), Echecs.begin(), Echecs.end());
        Bilan.PlusHaut = PlusHaut;
        Bilan.EnvoisCompletes += Completes;
    }
    return Bilan;
}

// The first six columns of a message row (id, device, conversation,
// date-time, text, sender's name), as the message queries list them.
template <typename TInstruction>
void LitMessage(TInstruction& S, TLigneMessage& L)
{
    // Indexes 0 to 5 match the first six columns of KSqlMessage and KSqlDernierMessage.
    L.IdMessage = S.Column(0).toInt();
    L.IdAppareil = S.Column(1).toInt();
    L.IdConversation = S.Column(2).toInt();
    L.DateHeure = DateDe(S.Column(3));
    L.Message = S.Column(4).toString();
    L.Nom = S.Column(5).toString();
}

std::optional<TLigneMessage> TCacheConversations::DernierMessage(const QDate& AJour)
{
    const TAcces Guard(*this);
    TRequeteCache S(*FSqliteConnexion, KSqlDernierMessage);
    S->BindText(1, DbValue::DateTimeToText(AJour.startOfDay()));
    // Nothing when no conversation dated from AJour on has a message.
    if (!S->Step())
        return std::nullopt;
    TLigneMessage L;
    LitMessage(*S, L);
    return L;
}

QString TCacheConversations::Serveur()
{
    const TAcces Guard(*this);
    TRequeteCache S(*FSqliteConnexion, KSqlServeur);
    // An empty string when no address was ever recorded.
    return S->Step() ? S->Column(0).toString() : QString();
}

void TCacheConversations::EnregistreServeur(const QString& AAdresse)
{
    const TAcces Guard(*this);
    TDbConnection& Connexion = *FSqliteConnexion;
    // Delete and insert run in one transaction, so the table never shows zero or two addresses to
    // a reader.
    TTransactionCache Transaction(Connexion);
    TRequeteCache(Connexion, KSqlEffaceServeur)->Execute();
    TRequeteCache S(Connexion, KSqlEcritServeur);
    S->BindText(1, AAdresse);
    S->Execute();
    Transaction.Commit();
}

QString TCacheConversations::MetHistoriqueDeCote(const QString& AAdresse)
{
    const TAcces Guard(*this);
    TDbConnection& Connexion = *FSqliteConnexion;
    // A whole copy, consistent (the lock is held, no transaction is open),
    // under a name no earlier copy has.
    const QString Base = FChemin + QStringLiteral(".autre-serveur-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // A second copy within the same second gets "-2", then "-3", and so on, so no earlier copy is
    // overwritten.
    QString Copie = Base;
    for (int i = 2; QFileInfo::exists(Copie); ++i)
        Copie = Base + QLatin1Char('-') + QString::number(i);
    {
        TRequeteCache S(Connexion, QByteArray("vacuum into ?1"));
        S->BindText(1, Copie);
        S->Execute();
    }
    TTransactionCache Transaction(Connexion);
    // Only messages, participants and conversations are emptied; the outbox, the devices row and
    // the reference tables stay as they are.
    for (const char* Sql : {"delete from conversation_messages", "delete from participants", "delete from conversations"})
        TRequeteCache(Connexion, QByteArray(Sql))->Execute();
    TRequeteCache(Connexion, KSqlEffaceServeur)->Execute();
    TRequeteCache S(Connexion, KSqlEcritServeur);
    S->BindText(1, AAdresse);
    S->Execute();
    Transaction.Commit();
    return Copie;
}

std::vector<TLigneMessage> TCacheConversations::MessagesConversation(qint32 AIdConversation)
{
    std::vector<TLigneMessage> Lignes;
    // Id 0 would read every conversation's messages.
    if (AIdConversation <= 0)
        return Lignes;
    const TAcces Guard(*this);
    const std::unique_ptr<TRqAuto> Q =
        FDBConversation->rq_conversation_messages(std::make_unique<TPi_idconversation>(AIdConversation));
    const TDbField& IdMessage = Q->FieldByName(QStringLiteral("idconversation_messages"));
    const TDbField& Appareil = Q->FieldByName(QStringLiteral("idappareils"));
    const TDbField& Conversation = Q->FieldByName(QStringLiteral("idconversation"));
    const TDbField& Texte = Q->FieldByName(QStringLiteral("message"));
    const TDbField& Nom = Q->FieldByName(QStringLiteral("nom"));
    const TDbField& NonLu = Q->FieldByName(QStringLiteral("nonlu"));
    const TDbField& DateHeure = Q->FieldByName(QStringLiteral("dateheure"));
    const TDbField& ReponseA = Q->FieldByName(QStringLiteral("reponsea"));
    const TDbField& MessageReponseA = Q->FieldByName(QStringLiteral("message_reponsea"));
    const TDbField& NomReponseA = Q->FieldByName(QStringLiteral("nom_reponsea"));
    // RecordCount is clamped to 0, so a negative count only skips the reservation.
    Lignes.reserve(size_t(std::max(0, Q->RecordCount())));
    for (Q->First(); !Q->Eof(); Q->Next())
        Lignes.push_back({IdMessage.AsInteger(), Appareil.AsInteger(), Conversation.AsInteger(), DateHeure.AsDateTime(),
                          Texte.AsString(), Nom.AsString(), NonLu.AsBoolean(), ReponseA.AsInteger(),
                          MessageReponseA.AsString(), NomReponseA.AsString()});
    return Lignes;
}

std::optional<TLigneMessage> TCacheConversations::Message(qint32 AIdMessage)
{
    // Ids of 0 or less are refused before the lock is taken; StockeEnvoi relies on this to skip a
    // send that answers nothing.
    if (AIdMessage <= 0)
        return std::nullopt;
    const TAcces Guard(*this);
    TRequeteCache S(*FSqliteConnexion, KSqlMessage);
    S->BindInt64(1, AIdMessage);
    if (!S->Step())
        return std::nullopt;
    TLigneMessage L;
    LitMessage(*S, L);
    // Columns 8 and 9 are null when the answered message is absent; toString then gives empty
    // strings.
    L.NonLu = S->Column(6).toInt() != 0;
    L.ReponseA = S->Column(7).toInt();
    L.MessageReponseA = S->Column(8).toString();
    L.NomReponseA = S->Column(9).toString();
    return L;
}

void TCacheConversations::MarqueLu(qint32 AIdMessage)
{
    const TAcces Guard(*this);
    // Goes through the request object; the lock makes the update wait for any batch in progress.
    FDBConversation->rq_update_message_nonlu(std::make_unique<TPi_idconversation_messages>(AIdMessage));
}

std::vector<TCompteConversation> TCacheConversations::Compteurs(
    const QDate& AJour, const std::function<void(const std::vector<TCompteConversation>&)>& ASousVerrou)
{
    // ASousVerrou runs with the counts while the lock is still held, so it sees them before any
    // other thread can write.
    const TAcces Guard(*this);
    std::vector<TCompteConversation> Comptes;
    {
        const std::unique_ptr<TRqAuto> Q =
            FDBConversation->rq_stats_conversations(std::make_unique<TPdt_dateheure>(AJour.startOfDay()));
        const TDbField& Id = Q->FieldByName(QStringLiteral("idconversation"));
        const TDbField& Nb = Q->FieldByName(QStringLiteral("nbmessages"));
        const TDbField& NonLus = Q->FieldByName(QStringLiteral("nonlus"));
        for (Q->First(); !Q->Eof(); Q->Next())
            Comptes.push_back({Id.AsInteger(), Nb.AsInteger(), NonLus.AsInteger()});
    }
    if (ASousVerrou)
        ASousVerrou(Comptes);
    return Comptes;
}

// ---- Reference data ---------------------------------------------------------------------------

QStringList TCacheConversations::MessagesRaccourcis(qint32 AIdSdis)
{
    const TAcces Guard(*this);
    // Short messages of the AIdSdis given only.
    const std::unique_ptr<TRqAuto> Q = FDBConversation->rq_messages_raccourcis(std::make_unique<TPi_idsdis>(AIdSdis));
    QStringList Textes;
    const TDbField& Message = Q->FieldByName(QStringLiteral("message"));
    for (Q->First(); !Q->Eof(); Q->Next())
        Textes << Message.AsString();
    return Textes;
}

std::vector<TLigneMasque> TCacheConversations::Masques()
{
    const TAcces Guard(*this);
    const std::unique_ptr<TRqAuto> Q = FDBConversation->rq_masquedesaisie();
    std::vector<TLigneMasque> Lignes;
    const TDbField& Id = Q->FieldByName(QStringLiteral("idmasquedesaisie"));
    const TDbField& Nom = Q->FieldByName(QStringLiteral("nom"));
    for (Q->First(); !Q->Eof(); Q->Next())
        Lignes.push_back({Id.AsInteger(), Nom.AsString()});
    return Lignes;
}

std::vector<TLigneAppareil> TCacheConversations::Appareils()
{
    const TAcces Guard(*this);
    const std::unique_ptr<TRqAuto> Q = FDBConversation->rq_appareils();
    std::vector<TLigneAppareil> Lignes;
    const TDbField& Id = Q->FieldByName(QStringLiteral("idappareils"));
    const TDbField& Nom = Q->FieldByName(QStringLiteral("nom"));
    for (Q->First(); !Q->Eof(); Q->Next())
        Lignes.push_back({Id.AsInteger(), Nom.AsString()});
    return Lignes;
}

std::vector<TLigneMaj> TCacheConversations::Maj()
{
    const TAcces Guard(*this);
    const std::unique_ptr<TRqAuto> Q = FDBConversation->rq_maj();
    std::vector<TLigneMaj> Lignes;
    const TDbField& Id = Q->FieldByName(QStringLiteral("idtable"));
    const TDbField& HDist = Q->FieldByName(QStringLiteral("hdist"));
    const TDbField& HLoc = Q->FieldByName(QStringLiteral("hloc"));
    for (Q->First(); !Q->Eof(); Q->Next())
        Lignes.push_back({Id.AsString(), HDist.AsDateTime(), HLoc.AsDateTime()});
    return Lignes;
}

void TCacheConversations::EnregistreMajDistant(const TListeArray<Tmaj_conversations>& AStamps)
{
    const TAcces Guard(*this);
    TTransactionCache Transaction(*FSqliteConnexion);
    // Remote stamps are replaced in one transaction; an empty AStamps leaves the table empty.
    FDBConversation->rq_delete_majdistant();
    const std::unique_ptr<TRqAuto> Q = FDBConversation->rq_majdistant();
    for (const Tmaj_conversations& Stamp : AStamps) {
        Q->Insert();
        TDBmaj_conversations::SauveEnBase(Stamp, *Q);
        Q->Post();
    }
    Transaction.Commit();
}

void TCacheConversations::EffaceMajLocal()
{
    const TAcces Guard(*this);
    // An empty idtable is passed to the delete.
    FDBConversation->rq_delete_majlocal(std::make_unique<TPs_idtable>(QString()));
}

template <class TRec>
void TCacheConversations::Remplace(const QString& AIdTable, const TListeArray<TRec>& ARecords, const QDateTime& AStamp,
                                   const std::function<void(TRqConversation&)>& AEfface,
                                   const std::function<std::unique_ptr<TRqAuto>(TRqConversation&)>& AOuvre)
{
    // Erase, reinsert each record through TDBMapper, then record AStamp as the local stamp of
    // AIdTable, all in one transaction: a failure at any step leaves the old rows and the old
    // stamp.
    const TAcces Guard(*this);
    TRqConversation& Db = *FDBConversation;
    TTransactionCache Transaction(*FSqliteConnexion);
    AEfface(Db);
    {
        // The query object lives in its own scope, so it is released before the stamp is updated.
        const std::unique_ptr<TRqAuto> Q = AOuvre(Db);
        for (const TRec& Record : ARecords) {
            Q->Insert();
            TDBMapper<TRec>::SauveEnBase(Record, *Q);
            Q->Post();
        }
    }
    Db.rq_update_majlocal(std::make_unique<TPdt_dateheure>(AStamp), std::make_unique<TPs_idtable>(AIdTable));
    Transaction.Commit();
}

void TCacheConversations::RemplaceAppareils(const TListeArray<Tappareils_sdis>& ARecords, const QDateTime& AStamp)
{
    // The table name given here is the key of the local stamp; the same key must be used wherever
    // this stamp is read.
    Remplace<Tappareils_sdis>(
        QStringLiteral("appareils"), ARecords, AStamp, [](TRqConversation& Db) { Db.rq_delete_appareils(); },
        [](TRqConversation& Db) { return Db.rq_appareils(); });
}

void TCacheConversations::RemplaceMasqueDeSaisie(const TListeArray<Tmasquedesaisie_sdis>& ARecords,
                                                 const QDateTime& AStamp)
{
    Remplace<Tmasquedesaisie_sdis>(
        QStringLiteral("masquedesaisie"), ARecords, AStamp,
        [](TRqConversation& Db) { Db.rq_delete_masquedesaisie(); },
        [](TRqConversation& Db) { return Db.rq_masquedesaisie(); });
}

void TCacheConversations::RemplaceChampsSaisie(const TListeArray<Tchampssaisie_sdis>& ARecords,
                                               const QDateTime& AStamp)
{
    Remplace<Tchampssaisie_sdis>(
        QStringLiteral("champssaisie"), ARecords, AStamp, [](TRqConversation& Db) { Db.rq_delete_champssaisie(); },
        [](TRqConversation& Db) { return Db.rq_champssaisie(std::make_unique<TPi_idmasquedesaisie>(0)); });
}

void TCacheConversations::RemplaceElementsChoix(const TListeArray<Telementschoix_sdis>& ARecords,
                                                const QDateTime& AStamp)
{
    Remplace<Telementschoix_sdis>(
        QStringLiteral("elementschoix"), ARecords, AStamp,
        [](TRqConversation& Db) { Db.rq_delete_elementschoix(); },
        [](TRqConversation& Db) { return Db.rq_elementschoix(std::make_unique<TPs_idchoix>(QString())); });
}

void TCacheConversations::RemplacePelicans(const TListeArray<Tpelicandromes>& ARecords, const QDateTime& AStamp)
{
    Remplace<Tpelicandromes>(
        QStringLiteral("pelicans"), ARecords, AStamp, [](TRqConversation& Db) { Db.rq_delete_terrains(); },
        [](TRqConversation& Db) { return Db.rq_pelicandromes(); });
}

void TCacheConversations::RemplaceMessagesRaccourcis(qint32 AIdSdis, const TListeArray<Thmessages_raccourcis>& ARecords,
                                                     const QDateTime& AStamp)
{
    Remplace<Thmessages_raccourcis>(
        QStringLiteral("messages_raccourcis"), ARecords, AStamp,
        [AIdSdis](TRqConversation& Db) { Db.rq_delete_messages_raccourcis(std::make_unique<TPi_idsdis>(AIdSdis)); },
        [AIdSdis](TRqConversation& Db) { return Db.rq_messages_raccourcis(std::make_unique<TPi_idsdis>(AIdSdis)); });
}

std::unique_ptr<TMasqueDeSaisieDB> TCacheConversations::ChargeMasque(qint32 AIdMasque)
{
    const TAcces Guard(*this);
    // Requetes lives only during this call and is passed by address; the mask is built while the
    // lock is held.
    TRequetesMasqueConversation Requetes(*FDBConversation);
    return std::make_unique<TMasqueDeSaisieDB>(AIdMasque, &Requetes);
}

void TCacheConversations::InterpreteMasque(const TMasqueJSON& AMasque, QString& texte, QString& data, bool FormatCourt)
{
    // The mask is built under the lock, but Interprete runs after the lock is released, so the
    // interpretation never holds the cache.
    std::unique_ptr<TMasqueDeSaisieDB> Masque;
    {
        const TAcces Guard(*this);
        TRequetesMasqueConversation Requetes(*FDBConversation);
        Masque = std::make_unique<TMasqueDeSaisieDB>(AMasque.idmasquedesaisie(), &Requetes);
    }
    Masque->Interprete(AMasque, texte, data, FormatCourt);
}

// ---- Outbox -----------------------------------------------------------------------------------

qint64 TCacheConversations::AjouteEnvoi(const TEnvoi& AEnvoi)
{
    // Waits for the lock as long as it takes.
    const TAcces Guard(*this);
    return TBoiteEnvoi::Ajoute(*FSqliteConnexion, AEnvoi);
}

std::optional<qint64> TCacheConversations::EssaieAjouteEnvoi(const TEnvoi& AEnvoi, int AAttenteMs)
{
    // Nothing when the lock is not obtained within AAttenteMs; errors raised by Ajoute itself
    // propagate.
    const TAccesBorne Acces(*this, AAttenteMs);
    if (!Acces.Obtenu())
        return std::nullopt;
    return TBoiteEnvoi::Ajoute(*FSqliteConnexion, AEnvoi);
}

bool TCacheConversations::MarquePoste(qint64 AIdEnvoi, int AAttenteMs)
{
    // Returns false both when the lock is not obtained and on a database error, such as a busy
    // file past the rest of the bound; the send then stays unmarked.
    try {
        const TAccesBorne Acces(*this, AAttenteMs);
        if (!Acces.Obtenu())
            return false;
        TBoiteEnvoi::MarquePoste(*FSqliteConnexion, AIdEnvoi);
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

std::optional<TEnvoi> TCacheConversations::PremierEnvoi(qint32 AIdAppareil, qint64 AApres)
{
    const TAcces Guard(*this);
    // AApres lets a lane move past a send it is still handling; 0 starts from the oldest.
    return TBoiteEnvoi::Premier(*FSqliteConnexion, AIdAppareil, AApres);
}

std::optional<TEnvoi> TCacheConversations::Envoi(qint64 AIdEnvoi)
{
    const TAcces Guard(*this);
    return TBoiteEnvoi::Lit(*FSqliteConnexion, AIdEnvoi);
}

std::optional<TEnvoi> TCacheConversations::TrouveEnvoi(qint32 AIdAppareil, const QDateTime& ADateHeure)
{
    const TAcces Guard(*this);
    return TBoiteEnvoi::Trouve(*FSqliteConnexion, AIdAppareil, ADateHeure);
}

std::vector<TEnvoi> TCacheConversations::EnvoisEnAttente(qint32 AIdAppareil, qint32 AIdConversation)
{
    const TAcces Guard(*this);
    return TBoiteEnvoi::EnAttente(*FSqliteConnexion, AIdAppareil, AIdConversation);
}

void TCacheConversations::MarqueIncertain(qint64 AIdEnvoi, const QString& ARaison)
{
    const TAcces Guard(*this);
    TBoiteEnvoi::MarqueIncertain(*FSqliteConnexion, AIdEnvoi, ARaison);
}

int TCacheConversations::NombreEnvois(qint32 AIdAppareil)
{
    const TAcces Guard(*this);
    return TBoiteEnvoi::Nombre(*FSqliteConnexion, AIdAppareil);
}

int TCacheConversations::NombreRefuses(qint32 AIdAppareil)
{
    const TAcces Guard(*this);
    return TBoiteEnvoi::NombreRefuses(*FSqliteConnexion, AIdAppareil);
}

std::vector<TEnvoi> TCacheConversations::EnvoisRefuses(qint32 AIdAppareil, qint32 AIdConversation)
{
    const TAcces Guard(*this);
    return TBoiteEnvoi::Refuses(*FSqliteConnexion, AIdAppareil, AIdConversation);
}

bool TCacheConversations::MarqueAccepte(qint64 AIdEnvoi, qint32 AIdMessage)
{
    // Reads the send and the stored message. Only when both exist and differ does the send lose
    // the id and become uncertain, with false returned. A missing send, or an id not yet cached,
    // still goes on to MarqueAccepte.
    const TAcces Guard(*this);
    TDbConnection& Connexion = *FSqliteConnexion;
    const std::optional<TEnvoi> Envoi = TBoiteEnvoi::Lit(Connexion, AIdEnvoi);
    const std::optional<TStocke> Deja = LitStocke(Connexion, AIdMessage);
    if (Envoi && Deja && !EstEnvoi(*Deja, *Envoi)) {
        TBoiteEnvoi::Dement(Connexion, AIdEnvoi, TBoiteEnvoi::RaisonIdDouteux());
        return false;
    }
    TBoiteEnvoi::MarqueAccepte(Connexion, AIdEnvoi, AIdMessage);
    return true;
}

void TCacheConversations::MarqueRefuse(qint64 AIdEnvoi, const QString& ARaison)
{
    const TAcces Guard(*this);
    TBoiteEnvoi::MarqueRefuse(*FSqliteConnexion, AIdEnvoi, ARaison);
}

qint64 TCacheConversations::Renvoie(qint64 AIdEnvoi)
{
    const TAcces Guard(*this);
    // The transaction makes the steps of TBoiteEnvoi::Renvoie commit together; the new row id is
    // returned, or 0 when the send is gone.
    TTransactionCache Transaction(*FSqliteConnexion);
    const qint64 Id = TBoiteEnvoi::Renvoie(*FSqliteConnexion, AIdEnvoi);
    Transaction.Commit();
    return Id;
}

void TCacheConversations::SupprimeEnvoi(qint64 AIdEnvoi)
{
    const TAcces Guard(*this);
    // Nothing happens when the send is gone already.
    TBoiteEnvoi::Retire(*FSqliteConnexion, AIdEnvoi);
}

TCacheConversations::TReponseA TCacheConversations::StockeEnvoi(const TEnvoi& AEnvoi, qint32 AIdMessage,
                                                               const QString& ANom,
                                                               const std::function<void(bool)>& ADansLaTransaction)
{
    // Message takes the lock again from this same thread; a reponsea of 0 makes it return nothing,
    // which leaves the reply's text and name empty.
    const TAcces Guard(*this);
    TReponseA Reponse;
    if (const std::optional<TLigneMessage> Repondu = Message(AEnvoi.reponsea)) {
        Reponse.Texte = Repondu->Message;
        Reponse.Nom = Repondu->Nom;
    }
    // Checked under the lock but before the transaction, so an invalid id or date throws without
    // writing.
    VerifieMessage(AIdMessage, AEnvoi.IdConversation, AEnvoi.DateHeure);
    TDbConnection& Connexion = *FSqliteConnexion;
    TTransactionCache Transaction(Connexion);
    const std::optional<TStocke> Deja = LitStocke(Connexion, AIdMessage);
    if (Deja && !EstEnvoi(*Deja, AEnvoi)) {
        // The id names another message: it is not this send's, which stays
        // in the outbox, uncertain, for a load to complete.
        TBoiteEnvoi::Dement(Connexion, AEnvoi.IdEnvoi, TBoiteEnvoi::RaisonIdDouteux());
        Transaction.Commit();
        Reponse.Incertain = true;
        return Reponse;
    }
    // Storing the message and removing the send share one transaction, so the send is never both
    // stored and pending. When the id already holds this same message, only the send is removed.
    // Latitude and longitude are stored as 0, and the message is marked read, since it is the
    // device's own.
    const bool Nouveau = !Deja;
    if (Nouveau)
        InsereMessage(Connexion, AIdMessage, AEnvoi.IdAppareil, AEnvoi.IdConversation, AEnvoi.DateHeure, AEnvoi.Texte,
                      0, 0, ANom, AEnvoi.reponsea, false);
    TBoiteEnvoi::Retire(Connexion, AEnvoi.IdEnvoi);
    if (ADansLaTransaction)
        ADansLaTransaction(Nouveau);
    Transaction.Commit();
    return Reponse;
}

QString TCacheConversations::TexteErreur(const std::exception& AErreur)
{
    // Passes the error to TexteOperateur to get the operator's text.
    return TexteOperateur(AErreur);
}

// ---- Transactions -----------------------------------------------------------------------------

TTransactionCache::TTransactionCache(TDbConnection& AConnection) : FConnection(AConnection)
{
    // Starts the transaction at construction; every path must reach Commit, or the destructor
    // rolls back.
    FConnection.StartTransaction();
}

TTransactionCache::~TTransactionCache()
{
    // Skips the rollback after a commit, and also when the connection no longer has a transaction
    // open. Rollback errors are logged, not thrown, since the destructor may run during unwinding.
    if (FDone || !FConnection.InTransaction())
        return;
    try {
        FConnection.Rollback();
    } catch (const std::exception& E) {
        ZandrelLog()->SendException(QStringLiteral("Rollback"), E);
    }
}

void TTransactionCache::Commit()
{
    // FDone is set only after Commit returns; a commit that throws leaves it false, so the
    // destructor then tries a rollback.
    FConnection.Commit();
    FDone = true;
}
