#include "DbTestSupport.h"
#include "EDatabaseError.h"
#include "TDbTable.h"

#include <gtest/gtest.h>

namespace {

class TDbTableTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS infos (  idinfos integer PRIMARY KEY,  idappareils int,  idsdis int );"));
        FTable.setObjectName(QStringLiteral("TableInfos"));
        FTable.SetConnection(FConnection.get());
        FTable.SetTableName(QStringLiteral("infos"));
        FTable.SetIndexFieldNames(QStringLiteral("idinfos"));
    }

    // What the screen does when the cache belongs to another device.
    void Claim(int AIdAppareil, int AIdSdis)
    {
        FTable.Close();
        FTable.Open();
        if (FTable.FieldByName(QStringLiteral("idappareils")).AsInteger() == AIdAppareil)
            return;
        FTable.Edit();
        FTable.FieldByName(QStringLiteral("idinfos")).SetAsInteger(1);
        FTable.FieldByName(QStringLiteral("idappareils")).SetAsInteger(AIdAppareil);
        FTable.FieldByName(QStringLiteral("idsdis")).SetAsInteger(AIdSdis);
        FTable.Post();
    }

    QList<QVariantList> Rows()
    {
        auto Q = Query(QStringLiteral("select idinfos, idappareils, idsdis from infos order by idinfos"));
        Q->Open();
        QList<QVariantList> Result;
        for (; !Q->Eof(); Q->Next())
            Result.append({Q->Fields(0).AsVariant(), Q->Fields(1).AsVariant(), Q->Fields(2).AsVariant()});
        return Result;
    }

    TDbTable FTable;
};

} // namespace

TEST_F(TDbTableTest, InfosRowIsInsertedThenUpdated)
{
    FTable.Open();
    EXPECT_EQ(FTable.SQL(), QStringLiteral("select * from \"infos\" order by \"idinfos\""));
    EXPECT_EQ(FTable.FieldNames(), (QStringList{QStringLiteral("idinfos"), QStringLiteral("idappareils"), QStringLiteral("idsdis")}));
    EXPECT_EQ(FTable.FieldByName(QStringLiteral("idappareils")).AsInteger(), 0);

    Claim(42, 107);
    EXPECT_EQ(Rows(), (QList<QVariantList>{{1, 42, 107}}));
    Claim(42, 108);  // same device: nothing written
    EXPECT_EQ(Rows(), (QList<QVariantList>{{1, 42, 107}}));
    Claim(43, 108);  // another device: the one row is rewritten
    EXPECT_EQ(Rows(), (QList<QVariantList>{{1, 43, 108}}));
    EXPECT_EQ(FTable.RecordCount(), 1);
}

TEST_F(TDbTableTest, RowsComeInIndexOrder)
{
    Exec(QStringLiteral("insert into infos values (3, 30, 1), (1, 10, 2), (2, 20, 1)"));
    const struct {
        const char* Index;
        QList<int> Ids;
    } Cases[] = {
        {"idinfos", {1, 2, 3}},
        {"idsdis;idappareils", {2, 3, 1}},
    };
    for (const auto& C : Cases) {
        FTable.SetIndexFieldNames(QString::fromLatin1(C.Index));
        FTable.Open();
        QList<int> Ids;
        for (; !FTable.Eof(); FTable.Next())
            Ids << FTable.FieldByName(QStringLiteral("idinfos")).AsInteger();
        EXPECT_EQ(Ids, C.Ids) << C.Index;
    }
    FTable.SetTableName(QString());
    EXPECT_FALSE(FTable.Active());
    EXPECT_THROW(FTable.Open(), EDatabaseError);
}
