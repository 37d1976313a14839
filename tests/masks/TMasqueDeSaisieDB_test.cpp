#include "TMasqueDeSaisieDB.h"
#include "TRequetesMasqueConversation.h"

#include "TConversationRqSource.h"
#include "TRqConversation.h"

#include "EDatabaseError.h"
#include "TConversationSteps.h"
#include "TDbConnection.h"
#include "TDbQuery.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts the datasets a source hands out that are still alive, and can fail
// one kind of request.
class TRequetesEspion : public IRequetesMasque {
public:
    explicit TRequetesEspion(IRequetesMasque& AInner) : FInner(AInner) {}

    int Vivants = 0;
    int Appels = 0;
    QString Echec;  // name of the request that raises

    std::unique_ptr<TDbDataSet> rq_masquedesaisie_parid(int AId) override
    {
        return Suivi(QStringLiteral("masquedesaisie_parid"), [&] { return FInner.rq_masquedesaisie_parid(AId); });
    }
    std::unique_ptr<TDbDataSet> rq_champssaisie(int AId) override
    {
        return Suivi(QStringLiteral("champssaisie"), [&] { return FInner.rq_champssaisie(AId); });
    }
    std::unique_ptr<TDbDataSet> rq_elementschoix(const QString& AIdChoix) override
    {
        return Suivi(QStringLiteral("elementschoix"), [&] { return FInner.rq_elementschoix(AIdChoix); });
    }

private:
    template <class F>
    std::unique_ptr<TDbDataSet> Suivi(const QString& AName, F AOpen)
    {
        ++Appels;
        if (AName == Echec)
            throw EDatabaseError(QStringLiteral("store failure on ") + AName);
        auto d = AOpen();
        ++Vivants;
        QObject::connect(d.get(), &QObject::destroyed, [this] { --Vivants; });
        return d;
    }

    IRequetesMasque& FInner;
};

// A source that answers no dataset at all.
class TRequetesVides : public IRequetesMasque {
public:
    std::unique_ptr<TDbDataSet> rq_masquedesaisie_parid(int) override { return nullptr; }
    std::unique_ptr<TDbDataSet> rq_champssaisie(int) override { return nullptr; }
    std::unique_ptr<TDbDataSet> rq_elementschoix(const QString&) override { return nullptr; }
};

// An up-to-date cache file holding two masks.
class TMasqueDeSaisieDBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FConnection.Params() << QStringLiteral("Database=") + FDir.filePath(QStringLiteral("conversations.sdb"));
        FConnection.Open();
        TConversationSteps::UpgradeDatabase(FConnection, false);
        Exec(QStringLiteral("insert into masquedesaisie (idmasquedesaisie, nom, identifiant) values "
                            "(3, 'Bilan', 'BILAN'), (4, 'Autre', 'AUTRE')"));
        Exec(QStringLiteral(
            "insert into champssaisie (idchampssaisie, idmasquedesaisie, idtypesaisie, nomduchamp, max, min, unite, "
            "libelle, obligatoire, active, idchoix) values "
            "(10, 3, 's', 'ville', 0, 0, '', 'Ville', 1, 1, NULL), "
            "(11, 3, 'cm', 'moyens', 3, 1, '', 'Moyens', 0, 0, 'ch1'), "
            "(12, 3, 'i', 'dist', 100, 0, 'km', 'Distance', 0, 1, ''), "
            "(13, 3, 'c', 'vide', 0, 0, '', 'Vide', 0, 1, 'ch9'), "
            "(20, 4, 's', 'ailleurs', 0, 0, '', 'Ailleurs', 0, 1, NULL)"));
        Exec(QStringLiteral("insert into elementschoix (idelementschoix, idchoix, libelle, extra) values "
                            "('e5', 'ch1', 'Echelle', 0), ('x1', 'ch2', 'Autre liste', 0), "
                            "('e2', 'ch1', 'Engin', 0), ('e7', 'ch1', 'Autre', 1)"));
    }

    void Exec(const QString& ASql)
    {
        TDbQuery q;
        q.SetConnection(&FConnection);
        q.SetSQL(ASql);
        q.ExecSQL();
    }

    QTemporaryDir FDir;
    TDbConnection FConnection;
    // The screen's named requests over the cache file, as the screen uses them.
    TConversationRqSource FSource{&FConnection};
    TRqConversation FRqConversation{FSource.RqManager1()};
    TRequetesMasqueConversation FRequetes{FRqConversation};
};

TEST_F(TMasqueDeSaisieDBTest, LoadsTheMaskItsFieldsAndTheirChoiceElements)
{
    TRequetesEspion espion(FRequetes);
    TMasqueDeSaisieDB masque(3, &espion);

    EXPECT_EQ(masque.DBConversation(), &espion);
    EXPECT_EQ(masque.idmasquedesaisie, 3);
    EXPECT_EQ(masque.nom, QStringLiteral("Bilan"));
    EXPECT_EQ(masque.identifiant, QStringLiteral("BILAN"));

    const auto& champs = masque.ListeChampsSaisie();
    ASSERT_EQ(champs.Count(), 4);
    QStringList noms;
    for (const auto& c : champs)
        noms << c->nomduchamp;
    EXPECT_EQ(noms, QStringList({"ville", "moyens", "dist", "vide"}));

    const TChampsSaisie& moyens = champs.Items(1);
    EXPECT_EQ(moyens.idchampssaisie, 11);
    EXPECT_EQ(moyens.idmasquedesaisie, 3);
    EXPECT_EQ(moyens.idtypesaisie, QStringLiteral("cm"));
    EXPECT_EQ(moyens.max, 3);
    EXPECT_EQ(moyens.min, 1);
    EXPECT_EQ(moyens.libelle, QStringLiteral("Moyens"));
    EXPECT_FALSE(moyens.obligatoire);
    EXPECT_FALSE(moyens.active);
    EXPECT_EQ(moyens.idchoix, QStringLiteral("ch1"));
    EXPECT_EQ(moyens.valeur(), QString());
    EXPECT_EQ(moyens.extra(), QString());
    EXPECT_EQ(dynamic_cast<const TChampsSaisieDB&>(moyens).DBConversation(), &espion);

    // Elements of that list only, in the store's order.
    ASSERT_EQ(moyens.ListeElementsChoix().Count(), 3);
    EXPECT_EQ(moyens.ListeElementsChoix().Items(0).idelementschoix, QStringLiteral("e5"));
    EXPECT_EQ(moyens.ListeElementsChoix().Items(1).libelle, QStringLiteral("Engin"));
    EXPECT_TRUE(moyens.ListeElementsChoix().Items(2).extra);
    EXPECT_EQ(moyens.ListeElementsChoix().Items(2).idchoix, QStringLiteral("ch1"));

    // A NULL or empty idchoix reads no list; an unknown one gives an empty list.
    EXPECT_TRUE(champs.Items(0).ListeElementsChoix().IsEmpty());
    EXPECT_TRUE(champs.Items(2).ListeElementsChoix().IsEmpty());
    EXPECT_EQ(champs.Items(2).unite, QStringLiteral("km"));
    EXPECT_TRUE(champs.Items(3).ListeElementsChoix().IsEmpty());

    // One read for the mask, one for its fields, one per field with a list.
    EXPECT_EQ(espion.Appels, 4);
    EXPECT_EQ(espion.Vivants, 0);
}

TEST_F(TMasqueDeSaisieDBTest, UnknownIdGivesAnEmptyMaskThatRendersEntriesAsUnknown)
{
    TMasqueDeSaisieDB masque(99, &FRequetes);
    EXPECT_EQ(masque.idmasquedesaisie, 0);
    EXPECT_EQ(masque.nom, QString());
    EXPECT_EQ(masque.identifiant, QString());
    EXPECT_TRUE(masque.ListeChampsSaisie().IsEmpty());

    TMasqueJSON payload;
    auto* c = payload.AjouteChamp();
    c->Setnom(QStringLiteral("ville"));
    c->Setvaleur(QStringLiteral("Pau"));
    QString texte, data;
    masque.Interprete(payload, texte, data, false);
    EXPECT_EQ(texte, QString());
    EXPECT_EQ(data, QStringLiteral("??? ville=Pau\r\n"));
}

TEST_F(TMasqueDeSaisieDBTest, LoadedMaskRendersAPayload)
{
    TMasqueDeSaisieDB masque(3, &FRequetes);
    TMasqueJSON payload;
    const std::pair<const char*, const char*> entries[] = {{"moyens", "e2,e7"}, {"dist", "12"}, {"vide", "q"}};
    for (const auto& [nom, valeur] : entries) {
        auto* c = payload.AjouteChamp();
        c->Setnom(QString::fromLatin1(nom));
        c->Setvaleur(QString::fromLatin1(valeur));
    }
    QString texte, data;
    masque.Interprete(payload, texte, data, false);
    EXPECT_EQ(texte, QStringLiteral("Bilan"));
    EXPECT_EQ(data, QStringLiteral("Moyens = \r\n - <b>Engin</b>\r\n - <b>Autre</b>\r\n"
                                   "Distance = <b>12km</b>\r\n"
                                   "Vide = <b>q</b>\r\n"));
}

TEST_F(TMasqueDeSaisieDBTest, StoreErrorsPropagateAndFreeTheDatasets)
{
    for (const char* failing : {"masquedesaisie_parid", "champssaisie", "elementschoix"}) {
        TRequetesEspion espion(FRequetes);
        espion.Echec = QString::fromLatin1(failing);
        EXPECT_THROW(TMasqueDeSaisieDB(3, &espion), EDatabaseError) << failing;
        EXPECT_EQ(espion.Vivants, 0) << failing;
    }
}

TEST_F(TMasqueDeSaisieDBTest, MissingColumnIsReportedByName)
{
    TDbQuery q;
    q.SetConnection(&FConnection);
    q.SetSQL(QStringLiteral("select 1 as idchampssaisie"));
    q.Open();
    try {
        TChampsSaisieDB champ(q, &FRequetes);
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("idmasquedesaisie"))) << e.Message().toStdString();
    }
}

TEST(TMasqueDeSaisieDB, MissingSourceOrDatasetIsAClearError)
{
    EXPECT_THROW(TMasqueDeSaisieDB(1, nullptr), EArgumentException);
    TRequetesVides vides;
    try {
        TMasqueDeSaisieDB masque(1, &vides);
        FAIL() << "no error";
    } catch (const EArgumentException& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("masquedesaisie_parid"))) << e.Message().toStdString();
    }
}

} // namespace
