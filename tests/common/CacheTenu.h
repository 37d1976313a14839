// Another program holding the cache file for writing, as a test sets it up:
// a connection of its own and a write transaction, ended and closed by
// Relache() or at the end of the scope, whatever the test's outcome (an
// assertion that fails leaves neither the lock nor the connection behind).
#pragma once

#include <QString>

#include <sqlite3.h>

class TCacheTenu {
public:
    // ADebut: "begin immediate" (others may read) or "begin exclusive".
    // A write of the program's under way ends first: the lock is taken once
    // it is done, as another program's would be.
    explicit TCacheTenu(const QString& AFichier, const char* ADebut = "begin immediate")
    {
        if (sqlite3_open(AFichier.toUtf8().constData(), &FBase) != SQLITE_OK)
            return;
        sqlite3_busy_timeout(FBase, 10000);
        FTenu = sqlite3_exec(FBase, ADebut, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~TCacheTenu() { Relache(); }
    TCacheTenu(const TCacheTenu&) = delete;
    TCacheTenu& operator=(const TCacheTenu&) = delete;

    // The write lock is held.
    bool Tenu() const { return FTenu; }

    void Relache()
    {
        if (FTenu)
            sqlite3_exec(FBase, "commit", nullptr, nullptr, nullptr);
        FTenu = false;
        sqlite3_close(FBase);
        FBase = nullptr;
    }

private:
    sqlite3* FBase = nullptr;
    bool FTenu = false;
};
