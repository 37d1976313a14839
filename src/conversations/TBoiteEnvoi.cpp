#include "TBoiteEnvoi.h"

#include "TDbConnection.h"
#include "TDbField.h"
#include "TDbParam.h"
#include "TDbQuery.h"

namespace {

// The date-time is kept as local wall-clock text, milliseconds included, so a
// resumed send carries exactly the date-time of its first attempt.
const QString KFormatDate = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

std::unique_ptr<TDbQuery> Requete(TDbConnection& AConnexion, const QString& ASql)
{
    auto Q = std::make_unique<TDbQuery>();
    Q->SetConnection(&AConnexion);
    Q->SetSQL(ASql);
    return Q;
}

}  // namespace

namespace TBoiteEnvoi {

void CreeTable(TDbConnection& AConnexion)
{
    Requete(AConnexion, QStringLiteral("create table if not exists boite_envoi ("
                                       " idenvoi integer primary key autoincrement,"
                                       " idappareils integer not null,"
                                       " idconversation integer not null,"
                                       " reponsea integer not null default 0,"
                                       " message text not null,"
                                       " dateheure text not null)"))
        ->ExecSQL();
}

qint64 Ajoute(TDbConnection& AConnexion, const TEnvoi& AEnvoi)
{
    auto Q = Requete(AConnexion, QStringLiteral("insert into boite_envoi"
                                                " (idappareils, idconversation, reponsea, message, dateheure)"
                                                " values (:idappareils, :idconversation, :reponsea, :message, :dateheure)"));
    Q->ParamByName(QStringLiteral("idappareils")).SetAsInteger(AEnvoi.IdAppareil);
    Q->ParamByName(QStringLiteral("idconversation")).SetAsInteger(AEnvoi.IdConversation);
    Q->ParamByName(QStringLiteral("reponsea")).SetAsInteger(AEnvoi.reponsea);
    Q->ParamByName(QStringLiteral("message")).SetAsString(AEnvoi.Texte);
    Q->ParamByName(QStringLiteral("dateheure")).SetAsString(AEnvoi.DateHeure.toString(KFormatDate));
    Q->ExecSQL();
    auto Id = Requete(AConnexion, QStringLiteral("select last_insert_rowid()"));
    Id->Open();
    return Id->Fields(0).AsLargeInt();
}

std::optional<TEnvoi> Premier(TDbConnection& AConnexion, qint32 AIdAppareil)
{
    auto Q = Requete(AConnexion, QStringLiteral("select idenvoi, idappareils, idconversation, reponsea, message, dateheure"
                                                " from boite_envoi where idappareils = :idappareils"
                                                " order by idenvoi limit 1"));
    Q->ParamByName(QStringLiteral("idappareils")).SetAsInteger(AIdAppareil);
    Q->Open();
    if (Q->IsEmpty())
        return std::nullopt;
    TEnvoi E;
    E.IdEnvoi = Q->Fields(0).AsLargeInt();
    E.IdAppareil = Q->Fields(1).AsInteger();
    E.IdConversation = Q->Fields(2).AsInteger();
    E.reponsea = Q->Fields(3).AsInteger();
    E.Texte = Q->Fields(4).AsString();
    E.DateHeure = QDateTime::fromString(Q->Fields(5).AsString(), KFormatDate);
    return E;
}

void Retire(TDbConnection& AConnexion, qint64 AIdEnvoi)
{
    auto Q = Requete(AConnexion, QStringLiteral("delete from boite_envoi where idenvoi = :idenvoi"));
    Q->ParamByName(QStringLiteral("idenvoi")).SetAsLargeInt(AIdEnvoi);
    Q->ExecSQL();
}

int Nombre(TDbConnection& AConnexion, qint32 AIdAppareil)
{
    auto Q = Requete(AConnexion, QStringLiteral("select count(*) from boite_envoi where idappareils = :idappareils"));
    Q->ParamByName(QStringLiteral("idappareils")).SetAsInteger(AIdAppareil);
    Q->Open();
    return Q->Fields(0).AsInteger();
}

}  // namespace TBoiteEnvoi
