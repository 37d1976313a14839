// Base of the generated request classes: the manager whose connection and
// queries they use, and the query that reads the id of the last inserted row.
#pragma once
#include <QPointer>
#include <QString>

class TRqManager;

class TRqSourceManager {
public:
    // AManager must have a connection (EArgumentException otherwise). On the
    // SQLite driver (DriverID "SQLite" in any case, empty or absent: the
    // drivers the connection opens as SQLite) the last id is read with
    // "select last_insert_rowid()", on any other driver with
    // "select last_insert_id();".
    explicit TRqSourceManager(TRqManager* AManager);
    virtual ~TRqSourceManager();

    TRqManager* Manager() const;
    const QString& SqlLastInsertId() const { return FSqlLastInsertId; }
    // The id of the last row inserted on the manager's connection (read from
    // the engine on SQLite, by the query elsewhere); database errors reach
    // the caller, an id beyond 32 bits raises ERangeError.
    int GetLastInsertId() const;

protected:
    QPointer<TRqManager> FManager;
    QString FSqlLastInsertId;
};
