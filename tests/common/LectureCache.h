// Reads the program's cache file through a connection of the test's own,
// for tests that check what the program stored.
#pragma once

#include "TDbConnection.h"
#include "TDbQuery.h"

#include <QStringList>

#include <vector>

// The first column of every row of ASql in the SQLite file AFichier, each row
// given to AAjoute.
template <class F>
void LitColonne(const QString& AFichier, const QString& ASql, F&& AAjoute)
{
    TDbConnection C;
    C.Params() << QStringLiteral("DriverID=SQLite") << QStringLiteral("Database=") + AFichier;
    C.Open();
    TDbQuery Q;
    Q.SetConnection(&C);
    Q.Open(ASql);
    for (Q.First(); !Q.Eof(); Q.Next())
        AAjoute(Q.Fields(0));
}

// As text (null shown as "<null>").
inline QStringList ColonneTexte(const QString& AFichier, const QString& ASql)
{
    QStringList R;
    LitColonne(AFichier, ASql,
               [&](const auto& AChamp) { R << (AChamp.IsNull() ? QStringLiteral("<null>") : AChamp.AsString()); });
    return R;
}

// As integers.
inline std::vector<qint64> ColonneEntiers(const QString& AFichier, const QString& ASql)
{
    std::vector<qint64> R;
    LitColonne(AFichier, ASql, [&](const auto& AChamp) { R.push_back(AChamp.AsInteger()); });
    return R;
}
