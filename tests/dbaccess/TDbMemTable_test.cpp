#include "EDatabaseError.h"
#include "TDbMemTable.h"

#include <QThread>
#include <gtest/gtest.h>

#include <thread>

namespace {

struct TLieuDit {
    int Id;
    double Lat;
    double Lng;
    QString Graphie;
};

class TDbMemTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FTable.AddFieldDef(QStringLiteral("idtoponymie"), TFieldType::ftInteger);
        FTable.AddFieldDef(QStringLiteral("lat"), TFieldType::ftFloat);
        FTable.AddFieldDef(QStringLiteral("lng"), TFieldType::ftFloat);
        FTable.AddFieldDef(QStringLiteral("idnaturetopo"), TFieldType::ftInteger);
        FTable.AddFieldDef(QStringLiteral("graphie"), TFieldType::ftString, 128);
        FTable.AddFieldDef(QStringLiteral("naturetopo"), TFieldType::ftString, 45);
        FTable.CreateDataSet();
    }

    // Inserts the records from the last to the first, each before the current row.
    void Fill(const QList<TLieuDit>& ARecords)
    {
        for (qsizetype I = ARecords.size() - 1; I >= 0; --I) {
            FTable.Insert();
            FTable.FieldByName(QStringLiteral("idtoponymie")).SetAsInteger(ARecords[I].Id);
            FTable.FieldByName(QStringLiteral("lat")).SetAsFloat(ARecords[I].Lat);
            FTable.FieldByName(QStringLiteral("lng")).SetAsFloat(ARecords[I].Lng);
            FTable.FieldByName(QStringLiteral("graphie")).SetAsString(ARecords[I].Graphie);
            FTable.Post();
        }
    }

    QList<int> Ids()
    {
        QList<int> Result;
        for (FTable.First(); !FTable.Eof(); FTable.Next())
            Result << FTable.FieldByName(QStringLiteral("idtoponymie")).AsInteger();
        return Result;
    }

    TDbMemTable FTable;
    const QList<TLieuDit> FRecords{{7, 44.1, 4.5, QStringLiteral("Le Moulin")},
                                   {3, 44.2, 4.6, QStringLiteral("La Croix")},
                                   {9, 44.3, 4.7, QString(200, QLatin1Char('x'))}};
};

} // namespace

TEST_F(TDbMemTableTest, FilledBackwardsEndsInListOrderAndLocates)
{
    EXPECT_TRUE(FTable.Active());
    EXPECT_TRUE(FTable.IsEmpty());
    Fill(FRecords);
    EXPECT_EQ(Ids(), (QList<int>{7, 3, 9}));

    EXPECT_TRUE(FTable.Locate(QStringLiteral("graphie"), QStringLiteral("La Croix")));
    EXPECT_EQ(FTable.FieldByName(QStringLiteral("lat")).AsFloat(), 44.2);
    EXPECT_EQ(FTable.FieldByName(QStringLiteral("idnaturetopo")).AsInteger(), 0);
    EXPECT_TRUE(FTable.Locate(QStringLiteral("idtoponymie;lng"), QVariantList{9, 4.7}));
    EXPECT_EQ(FTable.FieldByName(QStringLiteral("graphie")).AsString().size(), 200);  // lengths are not enforced
    EXPECT_FALSE(FTable.Locate(QStringLiteral("idtoponymie"), 8));
    EXPECT_EQ(FTable.RecNo(), 3);

    FTable.EmptyDataSet();
    EXPECT_TRUE(FTable.Active());
    EXPECT_EQ(FTable.RecordCount(), 0);
    EXPECT_TRUE(FTable.Eof());
    Fill(FRecords.mid(0, 1));
    EXPECT_EQ(Ids(), (QList<int>{7}));
}

TEST_F(TDbMemTableTest, WorkerFillWithControlsDisabledNotifiesOnceOnEnable)
{
    QList<QThread*> Callers;
    FTable.AddDataChangeListener([&](TDbDataSet*) { Callers << QThread::currentThread(); });
    FTable.DisableControls();
    std::thread Worker([&] { Fill(FRecords); });
    Worker.join();
    EXPECT_TRUE(Callers.isEmpty());
    FTable.EnableControls();
    EXPECT_EQ(Callers, (QList<QThread*>{QThread::currentThread()}));
    EXPECT_EQ(FTable.RecordCount(), 3);
}

TEST(TDbMemTable, WithoutDefinitionsItCannotOpen)
{
    TDbMemTable Table;
    EXPECT_THROW(Table.Open(), EDatabaseError);
    EXPECT_FALSE(Table.Active());
    EXPECT_THROW(Table.Insert(), EDatabaseError);
    EXPECT_THROW(Table.AddFieldDef(QStringLiteral(" "), TFieldType::ftString), EDatabaseError);
}
