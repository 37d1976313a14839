// Records of the application server's service results.
//
// Plain records: every field is a public member named as the server's JSON
// member and, where the record is copied into the local cache file, as the
// column of the local table. Each class declares its fields once, in order,
// through RecordInfo() (its ClassInfo() is that declaration's descriptor);
// that one declaration serves reading the server's JSON (member by member, by
// name), loading from a dataset row and saving into one (TDBMapper.h). Every record begins with `id`, the entity's identity,
// which is never copied to the local tables.
//
// Default values are those of a new record: 0, 0.0, false, empty text and an
// invalid (null) date-time.
#pragma once

#include "TClassDescriptor.h"

#include <QDateTime>
#include <QString>

class TDbRecordInfo;   // TDBMapper.h

namespace RecordsServeur {

// Common base of the server records; it carries no field.
class TBaseObj {
public:
    virtual ~TBaseObj() = default;
};

} // namespace RecordsServeur

class Tappareils_sdis : public RecordsServeur::TBaseObj {
public:
    int id = 0;
    int idappareils = 0;
    QString nom;
    int idsdis = 0;
    QString identifiant;
    QString nomsdis;
    bool sdisdetest = false;
    static const TClassDescriptor& ClassInfo();
    static const TDbRecordInfo& RecordInfo();
};

class Tgroupe_packages : public RecordsServeur::TBaseObj {
public:
    int id = 0;
    int idgroupe_packages = 0;
    QString description_groupe;
    QString nompackage;
    QString packages_description;
    static const TClassDescriptor& ClassInfo();
    static const TDbRecordInfo& RecordInfo();
};

class Tchoix_sdis : public RecordsServeur::TBaseObj {
public:
    int id = 0;
    QString idchoix;
    int idsdis = 0;
    QString libelle;
    bool active = false;
    static const TClassDescriptor& ClassInfo();
    static const TDbRecordInfo& RecordInfo();
};

class Tmasquedesaisie_sdis : public RecordsServeur::TBaseObj {
public:
    int id = 0;
    int idmasquedesaisie = 0;
    QString nom;
    QString identifiant;
    static const TClassDescriptor& ClassInfo();
    static const TDbRecordInfo& RecordInfo();
};

class Thmessages_raccourcis : public RecordsServeur::TBaseObj {
public:
    int id = 0;
    int idmessages_raccourcis = 0;
    int idsdis = 0;
    QString message;
    bool messagedirect = false;
    bool actif = false;
    static const TClassDescriptor& ClassInfo();
    static const TDbRecordInfo& RecordInfo();
};

class Tpelicandromes : public RecordsServeur::TBaseObj {
public:
    int id = 0;
    QString idterrains;
    QString NomDuTerrain;
    int TypeDeTerrain = 0;
    double Elevation_metres = 0;
    double Latitude = 0;
    double Longitude = 0;
    bool pelican = false;
    QString codepays;
    static const TClassDescriptor& ClassInfo();
    static const TDbRecordInfo& RecordInfo();
};

class Tdravomessage : public RecordsServeur::TBaseObj {
public:
    int id = 0;
    double latitude = 0;
    double longitude = 0;
    QString codeinsee;
    int dest = 0;
    int idmessages = 0;
    int idsdis = 0;
    int idappareils = 0;
    int idpositions = 0;
    QString message;
    QDateTime dateheure;
    QString nomexpediteur;
    static const TClassDescriptor& ClassInfo();
    static const TDbRecordInfo& RecordInfo();
};

class Tchampssaisie_sdis : public RecordsServeur::TBaseObj {
public:
    int id = 0;
    int idchampssaisie = 0;
    int idmasquedesaisie = 0;
    QString idtypesaisie;
    QString nomduchamp;
    int max = 0;
    int min = 0;
    QString unite;
    QString libelle;
    bool obligatoire = false;
    bool active = false;
    QString idchoix;
    int idsdis = 0;
    static const TClassDescriptor& ClassInfo();
    static const TDbRecordInfo& RecordInfo();
};

class Tstats_conversations : public RecordsServeur::TBaseObj {
public:
    int id = 0;
    int idconversation = 0;
    int nbmessages = 0;
    static const TClassDescriptor& ClassInfo();
    static const TDbRecordInfo& RecordInfo();
};

class Tmessages_conversation : public RecordsServeur::TBaseObj {
public:
    int id = 0;
    int idconversation_messages = 0;
    int idappareils = 0;
    int idconversation = 0;
    QDateTime dateheure;
    QString message;
    double latitude = 0;
    double longitude = 0;
    int reponsea = 0;
    QString nom;
    static const TClassDescriptor& ClassInfo();
    static const TDbRecordInfo& RecordInfo();
};

class Tconversations : public RecordsServeur::TBaseObj {
public:
    int id = 0;
    int idconversation = 0;
    int idappareils = 0;
    QDateTime dateheure;
    QString titre;
    static const TClassDescriptor& ClassInfo();
    static const TDbRecordInfo& RecordInfo();
};

class Tparticipants : public RecordsServeur::TBaseObj {
public:
    int id = 0;
    int idconversation = 0;
    int idappareils = 0;
    QString nom;
    int idsdis = 0;
    QString identifiant;
    static const TClassDescriptor& ClassInfo();
    static const TDbRecordInfo& RecordInfo();
};

class Tmaj_conversations : public RecordsServeur::TBaseObj {
public:
    int id = 0;
    QString idtable;
    QDateTime dateheure;
    static const TClassDescriptor& ClassInfo();
    static const TDbRecordInfo& RecordInfo();
};

class Tlieux_dits : public RecordsServeur::TBaseObj {
public:
    int id = 0;
    int idtoponymie = 0;
    double lat = 0;
    double lng = 0;
    int idnaturetopo = 0;
    QString graphie;
    QString naturetopo;
    static const TClassDescriptor& ClassInfo();
    static const TDbRecordInfo& RecordInfo();
};

class Telementschoix_sdis : public RecordsServeur::TBaseObj {
public:
    int id = 0;
    QString idelementschoix;
    QString idchoix;
    int idsdis = 0;
    bool active = false;
    QString libelle;
    bool extra = false;
    static const TClassDescriptor& ClassInfo();
    static const TDbRecordInfo& RecordInfo();
};
