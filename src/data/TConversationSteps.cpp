#include "TConversationSteps.h"

#include "Exception.h"
#include "TDbConnection.h"
#include "TDbQuery.h"
#include "TZandrelLogger.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

struct TStepText {
    int Version;
    const char* Sql;
};

// The statements are run exactly as they stand, doubled blanks included.
const TStepText KSteps[] = {
    {10000, R"(CREATE TABLE IF NOT EXISTS "version" ("No" INTEGER PRIMARY KEY  AUTOINCREMENT  NOT NULL,"noversion" INTEGER, "DateCreation" DATETIME);)"},
    {10001, R"(CREATE TABLE  IF NOT EXISTS conversations(  idconversation integer PRIMARY KEY NOT NULL,  dateheure  DateTime,  idappareils_createur  integer,  titre varchar(45),  participants varchar(512),  nonlus integer);)"},
    {10002, R"(CREATE TABLE  IF NOT EXISTS participants(  idparticipants integer ,  idconversation integer,  idappareils integer,  nom varchar(45),  CONSTRAINT participants_pk PRIMARY KEY (idparticipants,idconversation));)"},
    {10003, R"(CREATE TABLE  IF NOT EXISTS conversation_messages(  idconversation_messages integer PRIMARY KEY NOT NULL,  idappareils integer,  idconversation integer,  dateheure  DateTime,  nom varchar(512),  message varchar(512),  latitude double,  longitude double,  nonlu boolean);)"},
    {10004, R"(CREATE TABLE IF NOT EXISTS messages_raccourcis (  idmessages_raccourcis integer PRIMARY KEY NOT NULL,  idsdis integer,  message VARCHAR(45),   messagedirect boolean,  actif boolean );)"},
    {10005, R"(CREATE TABLE IF NOT EXISTS masquedesaisie (  idmasquedesaisie integer PRIMARY KEY NOT NULL,  nom varchar(45),  identifiant varchar(45) );)"},
    {10006, R"(CREATE TABLE IF NOT EXISTS champssaisie (  idchampssaisie integer PRIMARY KEY NOT NULL,  idmasquedesaisie int,  idtypesaisie varchar(5),  nomduchamp varchar(45),  max int,  min int,  unite varchar(5),  libelle varchar(45),  obligatoire boolean,   active boolean ,  idchoix varchar(5) DEFAULT NULL );)"},
    {10007, R"(CREATE TABLE IF NOT EXISTS choix (  idchoix varchar(5) primary key NOT NULL,  libelle varchar(45) DEFAULT NULL );)"},
    {10008, R"(CREATE TABLE IF NOT EXISTS elementschoix (  idelementschoix varchar(10) primary key NOT NULL,  idchoix varchar(5) NOT NULL,  libelle varchar(45) DEFAULT NULL,  extra boolean );)"},
    {10009, R"(CREATE TABLE IF NOT EXISTS terrains (  idterrains VARCHAR(24) NOT NULL,  NomDuTerrain VARCHAR(64),  TypeDeTerrain INT(11),  Elevation_metres DOUBLE,  Latitude DOUBLE,  Longitude DOUBLE,  pelican boolean,  codepays VARCHAR(5),  PRIMARY KEY (idterrains, codepays) );)"},
    {10010, R"(CREATE TABLE IF NOT EXISTS majdistant (  idtable VARCHAR(45) primary key NOT NULL,  dateheure datetime );)"},
    {10011, R"(CREATE TABLE IF NOT EXISTS majlocal (  idtable VARCHAR(45) primary key NOT NULL,  dateheure datetime );)"},
    {10012, R"(CREATE TABLE IF NOT EXISTS appareils (  idappareils int primary key,  nom varchar(45),  idsdis int,  identifiant varchar(45) );)"},
    {10013, R"(ALTER TABLE "conversation_messages"ADD COLUMN reponsea integer;)"},
    {10014, R"(CREATE TABLE IF NOT EXISTS infos (  idinfos integer PRIMARY KEY,  idappareils int,  idsdis int );)"},
};

// Whether ASql adds a column that its table already has. Only the form
// "ALTER TABLE <table> ADD [COLUMN] <column> ..." is looked at, the names
// bare or in double quotes.
bool AddsExistingColumn(TDbConnection& AConnection, const QString& ASql)
{
    static const QRegularExpression addColumn(
        QStringLiteral(R"re(^\s*ALTER\s+TABLE\s+(?:"([^"]+)"|(\w+))\s*ADD\s+(?:COLUMN\s+)?(?:"([^"]+)"|(\w+)))re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = addColumn.match(ASql);
    if (!m.hasMatch())
        return false;
    const QString table = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    const QString column = m.captured(3).isEmpty() ? m.captured(4) : m.captured(3);

    TDbQuery q;
    q.SetConnection(&AConnection);
    q.SetSQL(QStringLiteral("select name from pragma_table_info(:table)"));
    q.ParamByName(QStringLiteral("table")).SetAsString(table);
    q.Open();
    for (; !q.Eof(); q.Next())
        if (q.Fields(0).AsString().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

TConversationSteps::TConversationSteps()
{
    for (const auto& step : KSteps)
        FItems.push_back(std::make_unique<TVersion>(step.Version, QString::fromUtf8(step.Sql)));
}

const TConversationSteps::TVersion& TConversationSteps::Items(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw ERangeError(QStringLiteral("Schema step index out of bounds (%1)").arg(AIndex));
    return *FItems[static_cast<size_t>(AIndex)];
}

int TConversationSteps::TargetVersion() const
{
    return FItems.back()->Version;
}

int TConversationSteps::GetDatabaseVersion(TDbConnection& AConnection)
{
    try {
        TDbQuery q;
        q.SetConnection(&AConnection);
        q.Open(QStringLiteral("Select * from version order by noversion desc limit 1"));
        if (q.IsEmpty())
            return 0;
        return q.FieldByName(QStringLiteral("noversion")).AsInteger();
    } catch (...) {
        // Whatever went wrong, the file counts as having received no step.
        return 0;
    }
}

void TConversationSteps::SetDatabaseVersion(TDbConnection& AConnection, int AValue)
{
    // The date goes in as a bound text value, so any text is stored as it is.
    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    TDbQuery q;
    q.SetConnection(&AConnection);
    q.SetSQL(QStringLiteral(R"(insert into version ("noversion","DateCreation") values (:noversion,:datecreation))"));
    q.ParamByName(QStringLiteral("noversion")).SetAsInteger(AValue);
    q.ParamByName(QStringLiteral("datecreation")).SetAsString(date);
    q.ExecSQL();
}

QList<int> TConversationSteps::UpgradeDatabase(TDbConnection& AConnection, bool AFileExisted)
{
    const TConversationSteps steps;
    QList<int> applied;
    if (!AConnection.Connected())
        AConnection.Open();
    int current = AFileExisted ? GetDatabaseVersion(AConnection) : 0;
    if (current >= steps.TargetVersion())
        return applied;

    TDbQuery q;
    q.SetConnection(&AConnection);
    for (const auto& step : steps.FItems) {
        if (step->Version <= current)
            continue;
        if (AddsExistingColumn(AConnection, step->Sql)) {
            ZandrelLog()->Send(
                QStringLiteral("Version %1 : colonne déjà présente, étape enregistrée sans exécution").arg(step->Version),
                logReduit);
        } else {
            q.SetSQL(step->Sql);
            q.ExecSQL();
        }
        current = step->Version;
        SetDatabaseVersion(AConnection, current);
        applied.append(current);
    }
    return applied;
}
