// Records of the local reference tables elementschoix, champssaisie and
// masquedesaisie of the local cache file; they are also the bases of the
// input-mask model's classes.
//
// Same conventions as the server records (RecordsServeur.h): public members
// named as the table columns, declared once through RecordInfo(), `id` first
// and never copied to a table; new records hold 0, false and empty texts.
#pragma once

#include "TClassDescriptor.h"

#include <QString>

class TDbRecordInfo;   // TDBMapper.h

namespace RecordsLocaux {

// Common base of the local records; it carries no field.
class TBaseObj {
public:
    virtual ~TBaseObj() = default;
};

} // namespace RecordsLocaux

class Tsqlite_elementschoix : public RecordsLocaux::TBaseObj {
public:
    int id = 0;
    QString idelementschoix;
    QString idchoix;
    QString libelle;
    bool extra = false;
    static const TClassDescriptor& ClassInfo();
    static const TDbRecordInfo& RecordInfo();
};

class Tsqlite_champssaisie : public RecordsLocaux::TBaseObj {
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
    static const TClassDescriptor& ClassInfo();
    static const TDbRecordInfo& RecordInfo();
};

class Tsqlite_masquedesaisie : public RecordsLocaux::TBaseObj {
public:
    int id = 0;
    int idmasquedesaisie = 0;
    QString nom;
    QString identifiant;
    static const TClassDescriptor& ClassInfo();
    static const TDbRecordInfo& RecordInfo();
};
