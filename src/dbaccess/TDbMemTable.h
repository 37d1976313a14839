// A dataset held in memory only, with no database: fields from definitions
// given before opening, rows added by Insert, field assignments and Post
// (each post is final at once), navigation and Locate as any dataset.
// Declared text lengths are kept as information and not enforced (a longer
// text is stored whole). Closing drops the rows; the definitions stay.
#pragma once
#include "TDbDataSet.h"

#include <QVector>

class TDbMemTable : public TDbDataSet {
    Q_OBJECT
public:
    struct TFieldDef {
        QString Name;
        TFieldType DataType = TFieldType::ftString;
        int Size = 0;
    };

    explicit TDbMemTable(QObject* AOwner = nullptr);

    // Definitions take effect at the next opening.
    void AddFieldDef(const QString& AName, TFieldType ADataType, int ASize = 0);
    void ClearFieldDefs() { FFieldDefs.clear(); }
    const QVector<TFieldDef>& FieldDefs() const { return FFieldDefs; }

    // Opens the table empty (closing it first when open).
    void CreateDataSet();
    // Drops every row; the table stays open.
    void EmptyDataSet();

protected:
    void InternalOpen() override;

private:
    QVector<TFieldDef> FFieldDefs;
};
