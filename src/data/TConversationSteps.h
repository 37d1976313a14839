// The schema of the local cache file: the fifteen numbered steps that build
// it, the "version" table that records the steps a file has received, and the
// rule that brings a file up to date when it is opened.
//
// A file's version is the highest "noversion" of its "version" table; it only
// grows. Bringing a file up to date runs, in order, every step whose number is
// above that version, each on its own (no enclosing transaction), and records
// each one in "version" right after it ran, dated "yyyy-MM-dd hh:mm" (local
// time, no seconds). A step that fails raises the database layer's error; the
// steps before it stay applied and recorded.
//
// When the version cannot be read (for instance the "version" table was lost)
// the file counts as version 0 and every step runs again. The creating steps
// are harmless then ("IF NOT EXISTS"), but adding a column that is already
// there would fail and leave the file unopenable for good; so a step that adds
// a column the table already has is recorded without being run, and the log
// says so.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TDbConnection;

class TConversationSteps {
public:
    // One schema step: its number and its one statement, run unchanged.
    class TVersion {
    public:
        TVersion(int AVersion, QString ASql) : Version(AVersion), Sql(std::move(ASql)) {}
        int Version;
        QString Sql;
    };

    // The fifteen steps, 10000 to 10014, in order.
    TConversationSteps();

    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises ERangeError outside 0..Count-1.
    const TVersion& Items(int AIndex) const;
    // The version of an up-to-date file: the number of the last step.
    int TargetVersion() const;

    // The current version of the file open on AConnection: the highest
    // "noversion", 0 when the table has no row or cannot be read.
    static int GetDatabaseVersion(TDbConnection& AConnection);
    // Records that the file now has version AValue, dated now. Database
    // errors propagate.
    static void SetDatabaseVersion(TDbConnection& AConnection, int AValue);
    // Brings the file open on AConnection up to date. AFileExisted tells
    // whether the file was there before the connection opened it (a new file
    // is at version 0 without reading). Returns the numbers of the steps
    // recorded, in order (empty when the file was up to date).
    static QList<int> UpgradeDatabase(TDbConnection& AConnection, bool AFileExisted);

private:
    std::vector<std::unique_ptr<TVersion>> FItems;
};
