// Base of the generated request classes: the manager whose connection and
// queries they use, and the query that reads the id of the last inserted row.
#pragma once
#include <QPointer>
#include <QString>

class TRqManager;

class TRqSourceManager {
public:
    // AManager must have a connection (EArgumentException otherwise). On the
    // SQLite driver (DriverID "SQLite", or none: the layer's only driver) the
    // last id is read with "select last_insert_rowid()", on any other driver
    // with "select last_insert_id();".
    explicit TRqSourceManager(TRqManager* AManager);
    virtual ~TRqSourceManager();

    TRqManager* Manager() const;
    const QString& SqlLastInsertId() const { return FSqlLastInsertId; }
    // The id of the last row inserted on the manager's connection; database
    // errors reach the caller.
    int GetLastInsertId() const;

protected:
    QPointer<TRqManager> FManager;
    QString FSqlLastInsertId;
};
