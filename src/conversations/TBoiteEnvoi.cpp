/*
 * Keeps this device's outbox in an SQLite table, boite_envoi, with one row per text the operator
 * pressed: its conversation, the message it answers, its date-time and its state (the server's
 * message id once accepted, refused, uncertain, ever posted). CreeTable must run before the rest,
 * since it makes the table or adds the columns an older one lacks. Ajoute queues a send, Premier
 * walks the sendable ones in idenvoi order, and the Marque functions record what the server
 * answered. Complete removes a send once its message comes back from the server, and Renvoie
 * queues a refused or uncertain send again at the end. Every function opens its own query on the
 * connection it is given, and none opens a transaction.
 */
#include "TBoiteEnvoi.h"

#include "TDbConnection.h"
#include "TDbField.h"
#include "TDbParam.h"
#include "TDbQuery.h"

#include <cstdlib>

namespace {

// The date-time is kept as local wall-clock text, milliseconds included, so a
// resumed send carries exactly the date-time of its first attempt.
const QString KFormatDate = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

// Builds a query bound to AConnexion without running it; the caller sets its parameters and then
// opens or executes it, so the connection must outlive the query.
std::unique_ptr<TDbQuery> Requete(TDbConnection& AConnexion, const QString& ASql)
{
    auto Q = std::make_unique<TDbQuery>();
    Q->SetConnection(&AConnexion);
    Q->SetSQL(ASql);
    return Q;
}

}  // namespace

namespace {

// LitEnvoi reads these columns by position, so a new column is appended here and read at the same
// index there.
const QString KColonnes = QStringLiteral(
    "idenvoi, idappareils, idconversation, reponsea, message, dateheure, idmessage, refuse, raison, incertain,"
    " poste");

// Reads the query's current row. Each flag column counts as true when it is not zero, and a
// date-time text not in KFormatDate gives an invalid QDateTime rather than an error.
TEnvoi LitEnvoi(const TDbQuery& Q)
{
    TEnvoi E;
    E.IdEnvoi = Q.Fields(0).AsLargeInt();
    E.IdAppareil = Q.Fields(1).AsInteger();
    E.IdConversation = Q.Fields(2).AsInteger();
    E.reponsea = Q.Fields(3).AsInteger();
    E.Texte = Q.Fields(4).AsString();
    E.DateHeure = QDateTime::fromString(Q.Fields(5).AsString(), KFormatDate);
    E.IdMessage = Q.Fields(6).AsInteger();
    E.Refuse = Q.Fields(7).AsInteger() != 0;
    E.Raison = Q.Fields(8).AsString();
    E.Incertain = Q.Fields(9).AsInteger() != 0;
    E.Poste = Q.Fields(10).AsInteger() != 0;
    return E;
}

// The sends of AIdAppareil in AIdConversation that meet ACondition, oldest first.
std::vector<TEnvoi> DeLaConversation(TDbConnection& AConnexion, qint32 AIdAppareil, qint32 AIdConversation,
                                     const QString& ACondition)
{
    // ACondition is pasted into the SQL as text; the callers (EnAttente, Refuses) pass fixed
    // conditions.
    auto Q = Requete(AConnexion, QStringLiteral("select ") + KColonnes +
                                     QStringLiteral(" from boite_envoi where idappareils = :idappareils"
                                                    " and idconversation = :idconversation and ") +
                                     ACondition + QStringLiteral(" order by idenvoi"));
    Q->ParamByName(QStringLiteral("idappareils")).SetAsInteger(AIdAppareil);
    Q->ParamByName(QStringLiteral("idconversation")).SetAsInteger(AIdConversation);
    Q->Open();
    std::vector<TEnvoi> Envois;
    // idenvoi grows with each insert, so this order is the order the sends were queued in.
    for (Q->First(); !Q->Eof(); Q->Next())
        Envois.push_back(LitEnvoi(*Q));
    return Envois;
}

}  // namespace

namespace TBoiteEnvoi {

// Can run on every start: the table is made only when absent, and the only columns added are those
// not found.
void CreeTable(TDbConnection& AConnexion)
{
    // With autoincrement an idenvoi is never reused, even after a delete, so Premier's "idenvoi >
    // apres" keeps moving forward and a row made by Renvoie sorts after every existing one.
    Requete(AConnexion, QStringLiteral("create table if not exists boite_envoi ("
                                       " idenvoi integer primary key autoincrement,"
                                       " idappareils integer not null,"
                                       " idconversation integer not null,"
                                       " reponsea integer not null default 0,"
                                       " message text not null,"
                                       " dateheure text not null,"
                                       " idmessage integer not null default 0,"
                                       " refuse integer not null default 0,"
                                       " raison text not null default '',"
                                       " incertain integer not null default 0,"
                                       " poste integer not null default 0)"))
        ->ExecSQL();
    // An outbox made by an earlier version lacks the later columns.
    auto Colonnes = Requete(AConnexion, QStringLiteral("select name from pragma_table_info('boite_envoi')"));
    Colonnes->Open();
    // Names are lowered before the compare, because SQLite does not tell column names apart by
    // case.
    QStringList Presentes;
    for (Colonnes->First(); !Colonnes->Eof(); Colonnes->Next())
        Presentes << Colonnes->Fields(0).AsString().toLower();
    const std::pair<const char*, const char*> Ajouts[] = {
        {"idmessage", "alter table boite_envoi add column idmessage integer not null default 0"},
        {"refuse", "alter table boite_envoi add column refuse integer not null default 0"},
        {"raison", "alter table boite_envoi add column raison text not null default ''"},
        {"incertain", "alter table boite_envoi add column incertain integer not null default 0"},
        {"poste", "alter table boite_envoi add column poste integer not null default 0"}};
    // Each added column takes its default, so rows already there read as not accepted, not
    // refused, not uncertain and never posted.
    for (const auto& [Nom, Sql] : Ajouts)
        if (!Presentes.contains(QString::fromLatin1(Nom)))
            Requete(AConnexion, QString::fromLatin1(Sql))->ExecSQL();
}

// Only five columns are given; the others take their defaults (idmessage 0, every flag 0, raison
// empty). Returns the new idenvoi, which last_insert_rowid gives on this same connection as long
// as nothing else inserts on it in between.
qint64 Ajoute(TDbConnection& AConnexion, const TEnvoi& AEnvoi)
{
    auto Q = Requete(AConnexion, QStringLiteral("insert into boite_envoi"
                                                " (idappareils, idconversation, reponsea, message, dateheure)"
                                                " values (:idappareils, :idconversation, :reponsea, :message, :dateheure)"));
    Q->ParamByName(QStringLiteral("idappareils")).SetAsInteger(AEnvoi.IdAppareil);
    Q->ParamByName(QStringLiteral("idconversation")).SetAsInteger(AEnvoi.IdConversation);
    Q->ParamByName(QStringLiteral("reponsea")).SetAsInteger(AEnvoi.reponsea);
    Q->ParamByName(QStringLiteral("message")).SetAsString(AEnvoi.Texte);
    // Stored to the millisecond; Trouve compares this exact text, and Complete parses it back.
    Q->ParamByName(QStringLiteral("dateheure")).SetAsString(AEnvoi.DateHeure.toString(KFormatDate));
    Q->ExecSQL();
    auto Id = Requete(AConnexion, QStringLiteral("select last_insert_rowid()"));
    Id->Open();
    return Id->Fields(0).AsLargeInt();
}

// The oldest send after AApres that is neither refused nor uncertain; an accepted row is not
// skipped. Example: rows 5, 7 and 9 with 7 refused: AApres 0 gives 5, and AApres 5 gives 9.
std::optional<TEnvoi> Premier(TDbConnection& AConnexion, qint32 AIdAppareil, qint64 AApres)
{
    auto Q = Requete(AConnexion, QStringLiteral("select ") + KColonnes +
                                     QStringLiteral(" from boite_envoi where idappareils = :idappareils and refuse = 0"
                                                    " and incertain = 0 and idenvoi > :apres order by idenvoi limit 1"));
    Q->ParamByName(QStringLiteral("idappareils")).SetAsInteger(AIdAppareil);
    Q->ParamByName(QStringLiteral("apres")).SetAsLargeInt(AApres);
    Q->Open();
    // Nothing qualifies; LitEnvoi is only called when there is a row to read.
    if (Q->IsEmpty())
        return std::nullopt;
    return LitEnvoi(*Q);
}

// Reads a row whatever its state; nullopt when the id is unknown.
std::optional<TEnvoi> Lit(TDbConnection& AConnexion, qint64 AIdEnvoi)
{
    auto Q = Requete(AConnexion,
                     QStringLiteral("select ") + KColonnes + QStringLiteral(" from boite_envoi where idenvoi = :idenvoi"));
    Q->ParamByName(QStringLiteral("idenvoi")).SetAsLargeInt(AIdEnvoi);
    Q->Open();
    if (Q->IsEmpty())
        return std::nullopt;
    return LitEnvoi(*Q);
}

// Matches the stored date-time text exactly, to the millisecond, for any conversation; when
// several rows match, the newest wins.
std::optional<TEnvoi> Trouve(TDbConnection& AConnexion, qint32 AIdAppareil, const QDateTime& ADateHeure)
{
    auto Q = Requete(AConnexion, QStringLiteral("select ") + KColonnes +
                                     QStringLiteral(" from boite_envoi where idappareils = :idappareils"
                                                    " and dateheure = :dateheure order by idenvoi desc limit 1"));
    Q->ParamByName(QStringLiteral("idappareils")).SetAsInteger(AIdAppareil);
    Q->ParamByName(QStringLiteral("dateheure")).SetAsString(ADateHeure.toString(KFormatDate));
    Q->Open();
    if (Q->IsEmpty())
        return std::nullopt;
    return LitEnvoi(*Q);
}

// Every send not refused, uncertain and accepted ones included.
std::vector<TEnvoi> EnAttente(TDbConnection& AConnexion, qint32 AIdAppareil, qint32 AIdConversation)
{
    return DeLaConversation(AConnexion, AIdAppareil, AIdConversation, QStringLiteral("refuse = 0"));
}

// Returns 1 when a send was removed, 0 otherwise. Example: rows 3 and 8 both hold id 42, and
// message 42 comes from this device in conversation 5 with the same text as row 3. Row 3 is done;
// row 8 loses the id, is marked uncertain with RaisonIdDouteux, and row 3 is deleted.
int Complete(TDbConnection& AConnexion, qint32 AIdAppareil, qint32 AIdMessage, qint32 AExpediteur,
             qint32 AIdConversation, const QString& ATexte, const QDateTime& ADateHeure, bool ANouveau)
{
    // Accepted under this id: the send it is, when the message is that send.
    // One message is one send: the oldest that fits is done; any other send
    // holding the id (it cannot be that message too) no longer trusts it.
    qint64 Fait = 0;
    // The braces end the select before Dement updates any row.
    std::vector<qint64> Dementis;
    {
        auto Q = Requete(AConnexion, QStringLiteral("select idenvoi, idconversation, message from boite_envoi"
                                                    " where idappareils = :idappareils and idmessage = :idmessage"
                                                    " order by idenvoi"));
        Q->ParamByName(QStringLiteral("idappareils")).SetAsInteger(AIdAppareil);
        Q->ParamByName(QStringLiteral("idmessage")).SetAsInteger(AIdMessage);
        Q->Open();
        for (Q->First(); !Q->Eof(); Q->Next()) {
            // A message from another device fits no row, so every row holding its id is demoted.
            const bool Convient = AExpediteur == AIdAppareil && Q->Fields(1).AsInteger() == AIdConversation &&
                                  Q->Fields(2).AsString() == ATexte;
            // Only the oldest fitting row is done; a second one that fits is demoted like the
            // others.
            if (Convient && Fait == 0)
                Fait = Q->Fields(0).AsLargeInt();
            else
                Dementis.push_back(Q->Fields(0).AsLargeInt());
        }
    }
    for (const qint64 Id : Dementis)
        Dement(AConnexion, Id, RaisonIdDouteux());
    // The fallback is taken only for a message from this device that is new to the cache.
    if (Fait == 0 && ANouveau && AExpediteur == AIdAppareil) {
        // Not accepted yet (a post under way, an answer lost, unreadable or
        // not trusted): the same text in the same conversation pressed within
        // a second of that date-time (the server may keep the date-time to
        // the second only). Only a message new to the cache completes this
        // way: one already stored completed its send when it was stored.
        auto Q = Requete(AConnexion, QStringLiteral("select idenvoi, dateheure from boite_envoi"
                                                    " where idappareils = :idappareils and idmessage = 0"
                                                    " and idconversation = :idconversation and message = :message"
                                                    " order by idenvoi"));
        Q->ParamByName(QStringLiteral("idappareils")).SetAsInteger(AIdAppareil);
        Q->ParamByName(QStringLiteral("idconversation")).SetAsInteger(AIdConversation);
        Q->ParamByName(QStringLiteral("message")).SetAsString(ATexte);
        Q->Open();
        // The scan stops at the first match, which is the oldest row.
        for (Q->First(); !Q->Eof() && Fait == 0; Q->Next()) {
            const QDateTime Presse = QDateTime::fromString(Q->Fields(1).AsString(), KFormatDate);
            // Matches within 999 ms either way. Example: pressed at 10:00:00.700 and kept by the
            // server as 10:00:00.000 differ by 700 ms and match; 10:00:01.200 against 10:00:00.000
            // differ by 1200 ms and do not. An invalid date on either side never matches.
            if (Presse.isValid() && ADateHeure.isValid() && std::abs(Presse.msecsTo(ADateHeure)) < 1000)
                Fait = Q->Fields(0).AsLargeInt();
        }
    }
    if (Fait == 0)
        return 0;
    Retire(AConnexion, Fait);
    return 1;
}

// True when this device has any row at all, refused ones included.
bool AEnvois(TDbConnection& AConnexion, qint32 AIdAppareil)
{
    auto Q = Requete(AConnexion, QStringLiteral("select 1 from boite_envoi where idappareils = :idappareils limit 1"));
    Q->ParamByName(QStringLiteral("idappareils")).SetAsInteger(AIdAppareil);
    Q->Open();
    return !Q->IsEmpty();
}

// Each nonzero accepted id once, in no set order.
std::vector<qint32> IdsAcceptes(TDbConnection& AConnexion, qint32 AIdAppareil)
{
    auto Q = Requete(AConnexion, QStringLiteral("select distinct idmessage from boite_envoi"
                                                " where idappareils = :idappareils and idmessage <> 0"));
    Q->ParamByName(QStringLiteral("idappareils")).SetAsInteger(AIdAppareil);
    Q->Open();
    std::vector<qint32> Ids;
    for (Q->First(); !Q->Eof(); Q->Next())
        Ids.push_back(Q->Fields(0).AsInteger());
    return Ids;
}

// With its id set to 0 the row no longer fits Complete's first search, and marking it uncertain
// stops Premier from picking it; it stays in EnAttente and can be resent with Renvoie.
void Dement(TDbConnection& AConnexion, qint64 AIdEnvoi, const QString& ARaison)
{
    auto Q = Requete(AConnexion, QStringLiteral("update boite_envoi set idmessage = 0, incertain = 1, raison = :raison"
                                                " where idenvoi = :idenvoi"));
    Q->ParamByName(QStringLiteral("raison")).SetAsString(ARaison);
    Q->ParamByName(QStringLiteral("idenvoi")).SetAsLargeInt(AIdEnvoi);
    Q->ExecSQL();
}

QString RaisonIdDouteux()
{
    return QStringLiteral("le numéro donné par le serveur est celui d'un autre message : le message est peut-être "
                          "arrivé, il sera confirmé dès qu'il sera reçu");
}

// Only sets the posted flag; Renvoie carries it over to the new row.
void MarquePoste(TDbConnection& AConnexion, qint64 AIdEnvoi)
{
    auto Q = Requete(AConnexion, QStringLiteral("update boite_envoi set poste = 1 where idenvoi = :idenvoi"));
    Q->ParamByName(QStringLiteral("idenvoi")).SetAsLargeInt(AIdEnvoi);
    Q->ExecSQL();
}

// Unlike Dement, the accepted id is kept.
void MarqueIncertain(TDbConnection& AConnexion, qint64 AIdEnvoi, const QString& ARaison)
{
    auto Q = Requete(AConnexion,
                     QStringLiteral("update boite_envoi set incertain = 1, raison = :raison where idenvoi = :idenvoi"));
    Q->ParamByName(QStringLiteral("raison")).SetAsString(ARaison);
    Q->ParamByName(QStringLiteral("idenvoi")).SetAsLargeInt(AIdEnvoi);
    Q->ExecSQL();
}

// An unknown id deletes nothing.
void Retire(TDbConnection& AConnexion, qint64 AIdEnvoi)
{
    auto Q = Requete(AConnexion, QStringLiteral("delete from boite_envoi where idenvoi = :idenvoi"));
    Q->ParamByName(QStringLiteral("idenvoi")).SetAsLargeInt(AIdEnvoi);
    Q->ExecSQL();
}

// Counts accepted and uncertain sends as well as waiting ones, leaving out only refused ones.
int Nombre(TDbConnection& AConnexion, qint32 AIdAppareil)
{
    auto Q = Requete(AConnexion,
                     QStringLiteral("select count(*) from boite_envoi where idappareils = :idappareils and refuse = 0"));
    Q->ParamByName(QStringLiteral("idappareils")).SetAsInteger(AIdAppareil);
    Q->Open();
    return Q->Fields(0).AsInteger();
}

int NombreRefuses(TDbConnection& AConnexion, qint32 AIdAppareil)
{
    auto Q = Requete(AConnexion,
                     QStringLiteral("select count(*) from boite_envoi where idappareils = :idappareils and refuse <> 0"));
    Q->ParamByName(QStringLiteral("idappareils")).SetAsInteger(AIdAppareil);
    Q->Open();
    return Q->Fields(0).AsInteger();
}

std::vector<TEnvoi> Refuses(TDbConnection& AConnexion, qint32 AIdAppareil, qint32 AIdConversation)
{
    return DeLaConversation(AConnexion, AIdAppareil, AIdConversation, QStringLiteral("refuse <> 0"));
}

// Leaves the refused and uncertain flags as they were.
void MarqueAccepte(TDbConnection& AConnexion, qint64 AIdEnvoi, qint32 AIdMessage)
{
    auto Q = Requete(AConnexion, QStringLiteral("update boite_envoi set idmessage = :idmessage where idenvoi = :idenvoi"));
    Q->ParamByName(QStringLiteral("idmessage")).SetAsInteger(AIdMessage);
    Q->ParamByName(QStringLiteral("idenvoi")).SetAsLargeInt(AIdEnvoi);
    Q->ExecSQL();
}

// Premier and Nombre leave a refused row out from now on; Refuses and NombreRefuses count it.
void MarqueRefuse(TDbConnection& AConnexion, qint64 AIdEnvoi, const QString& ARaison)
{
    auto Q = Requete(AConnexion,
                     QStringLiteral("update boite_envoi set refuse = 1, raison = :raison where idenvoi = :idenvoi"));
    Q->ParamByName(QStringLiteral("raison")).SetAsString(ARaison);
    Q->ParamByName(QStringLiteral("idenvoi")).SetAsLargeInt(AIdEnvoi);
    Q->ExecSQL();
}

// Returns the new idenvoi, or 0 when the row is missing or is neither refused nor uncertain. The
// copy starts with id 0, not refused and not uncertain.
qint64 Renvoie(TDbConnection& AConnexion, qint64 AIdEnvoi)
{
    // A new row keeps the send's text, answer, date-time and whether it was
    // ever posted, and goes after every send pending now.
    auto Q = Requete(AConnexion, QStringLiteral("insert into boite_envoi"
                                                " (idappareils, idconversation, reponsea, message, dateheure, poste)"
                                                " select idappareils, idconversation, reponsea, message, dateheure, poste"
                                                " from boite_envoi where idenvoi = :idenvoi"
                                                " and (refuse <> 0 or incertain <> 0)"));
    Q->ParamByName(QStringLiteral("idenvoi")).SetAsLargeInt(AIdEnvoi);
    Q->ExecSQL();
    // Read in one select straight after the insert: when changes() is 0 the select copied nothing,
    // and last_insert_rowid still holds an earlier row.
    auto Nouveau = Requete(AConnexion, QStringLiteral("select changes(), last_insert_rowid()"));
    Nouveau->Open();
    if (Nouveau->Fields(0).AsInteger() == 0)
        return 0;
    const qint64 Id = Nouveau->Fields(1).AsLargeInt();
    // The old row is deleted only once the copy exists.
    Retire(AConnexion, AIdEnvoi);
    return Id;
}

}  // namespace TBoiteEnvoi
