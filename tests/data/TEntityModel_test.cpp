// The server entity model: registration, mapping declarations, reading
// answers with expanded targets, references and blobs, lazy loading.
#include "DravoModelRegistration.h"
#include "ToolsDataClasses.h"
#include "XDataWire.h"
#include "uDravoServeurEntities.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace uDravoServeurEntities;

namespace {

QJsonObject Json(const char* AText)
{
    return QJsonDocument::fromJson(QByteArray(AText)).object();
}

// A loader that answers from a table of addresses and counts its calls.
class TFakeLoader : public IEntityLoader {
public:
    std::map<QString, QJsonObject> Entities;
    std::map<QString, QByteArray> Blobs;
    QStringList Calls;
    bool Fail = false;

    void* LoadEntity(const TEntityInfo& AInfo, const QString& AAddress) override
    {
        Calls << AAddress;
        if (Fail)
            throw Exception(QStringLiteral("server down"));
        const auto It = Entities.find(AAddress);
        if (It == Entities.end())
            return nullptr;
        void* Obj = AInfo.Descriptor().Create();
        XDataWire::ReadEntity(It->second, Obj, AInfo, std::weak_ptr<IEntityLoader>());
        return Obj;
    }
    QByteArray LoadBlob(const QString& AAddress) override
    {
        Calls << AAddress;
        return Blobs[AAddress];
    }
};

TEST(EntityModelTest, RegistersTheWholeModel)
{
    RegisterDravoModel();
    RegisterDravoModel();
    const auto Entities = RegisteredEntities();
    ASSERT_EQ(Entities.size(), 46u);
    size_t Associations = 0;
    for (const TEntityInfo* e : Entities) {
        Associations += e->Associations().size();
        EXPECT_EQ(e->Descriptor().Fields.size(), size_t(e->Properties().size())) << e->ClassName().toStdString();
    }
    EXPECT_EQ(Associations, 47u);
    EXPECT_EQ(FindEntity(QStringLiteral("sdis")), &Tsdis::EntityInfo());
    EXPECT_EQ(FindEntity(QStringLiteral("Tappareils")), &Tappareils::EntityInfo());
    EXPECT_EQ(FindEntity(QStringLiteral("nothing")), nullptr);
}

TEST(EntityModelTest, DeclaresPropertiesKeysAndFlagsInOrder)
{
    const TEntityInfo& A = Tappareils::EntityInfo();
    EXPECT_EQ(A.Table(), QStringLiteral("appareils"));
    EXPECT_EQ(A.EntitySet(), QStringLiteral("appareils"));
    EXPECT_EQ(A.Properties(), QStringList({"idappareils", "nom", "identifiant", "idsdis"}));
    EXPECT_EQ(A.Keys(), QStringList({"idappareils"}));
    EXPECT_EQ(A.Generator(), TIdGenerator::IdentityOrSequence);
    EXPECT_EQ(A.FindColumn(QStringLiteral("idappareils"))->Flags, cfRequired | cfNoInsert | cfNoUpdate);
    EXPECT_TRUE(A.FindColumn(QStringLiteral("nom"))->Optional);
    EXPECT_EQ(A.FindColumn(QStringLiteral("nom"))->Length, 45);
    ASSERT_NE(A.FindAssociation(QStringLiteral("idsdis")), nullptr);
    EXPECT_TRUE(A.FindAssociation(QStringLiteral("idsdis"))->Required);
    EXPECT_EQ(&A.FindAssociation(QStringLiteral("idsdis"))->Target(), &Tsdis::EntityInfo());

    EXPECT_EQ(Tutilisateurs::EntityInfo().UniqueKey(), QStringLiteral("identifiant"));
    EXPECT_EQ(Tsdis::EntityInfo().Generator(), TIdGenerator::None);
    EXPECT_EQ(Tchoix::EntityInfo().Keys(), QStringList({"idchoix", "idsdis"}));
    EXPECT_EQ(Tlistegroupes_bundle::EntityInfo().Keys(), QStringList({"idbundle", "idgroupe_packages"}));
    const TAssociationInfo* Choix = Tchampssaisie::EntityInfo().FindAssociation(QStringLiteral("idchoix"));
    ASSERT_EQ(Choix->JoinColumns.size(), 2u);
    EXPECT_EQ(Choix->JoinColumns[1].Name, QStringLiteral("idsdis"));
    EXPECT_EQ(Tinfostopo::EntityInfo().FindAssociation(QStringLiteral("idtoponymie"))->JoinColumns[0].Flags,
              cfRequired | cfNoInsert | cfNoUpdate);
    EXPECT_FALSE(Tpositions::EntityInfo().FindAssociation(QStringLiteral("idalertes"))->Required);
    EXPECT_EQ(Tphotos::EntityInfo().Blobs().at(0).Flags, int(cfLazy));
}

TEST(EntityModelTest, AnAbsentOptionalValueIsDistinctFromZero)
{
    Tsdis Absent;
    XDataWire::ReadEntity(Json(R"J({"idsdis":5,"nomsdis":null})J"), &Absent, Tsdis::EntityInfo(), {});
    Tsdis Zero;
    XDataWire::ReadEntity(Json(R"J({"idsdis":6,"nomsdis":"","sdisdetest":0})J"), &Zero, Tsdis::EntityInfo(), {});
    EXPECT_FALSE(Absent.nomsdis().has_value());
    EXPECT_FALSE(Absent.sdisdetest().has_value());
    ASSERT_TRUE(Zero.nomsdis().has_value());
    EXPECT_EQ(*Zero.nomsdis(), QString());
    ASSERT_TRUE(Zero.sdisdetest().has_value());
    EXPECT_EQ(*Zero.sdisdetest(), 0);
}

TEST(EntityModelTest, ExpandedTargetsAreReadAtEveryDepth)
{
    auto Loader = std::make_shared<TFakeLoader>();
    Tcommunes C;
    XDataWire::ReadEntity(Json(R"J({"codeinsee":"30007","nom_commune":"Alès","code_postaux":"30100","latitude":44.125,
        "numero_departement":{"numero_departement":"30","nom_departement":"Gard",
                              "code_region@xdata.ref":"regions(76)"}})J"),
                          &C, Tcommunes::EntityInfo(), Loader);
    EXPECT_EQ(C.nom_commune(), QStringLiteral("Alès"));
    EXPECT_EQ(C.latitude(), std::optional<double>(44.125));
    EXPECT_FALSE(C.longitude().has_value());
    ASSERT_TRUE(C.numero_departementProxy().IsLoaded());
    Tdepartements* D = C.Getnumero_departement();
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->nom_departement(), std::optional<QString>(QStringLiteral("Gard")));
    EXPECT_FALSE(D->code_regionProxy().IsLoaded());
    EXPECT_EQ(D->code_regionProxy().Reference(), QStringLiteral("regions(76)"));
    EXPECT_TRUE(Loader->Calls.isEmpty());
}

TEST(EntityModelTest, AReferenceIsLoadedOnFirstReadOnly)
{
    auto Loader = std::make_shared<TFakeLoader>();
    Loader->Entities[QStringLiteral("sdis(30)")] = Json(R"J({"idsdis":30,"nomsdis":"SDIS du Gard"})J");
    Tappareils A;
    XDataWire::ReadEntity(Json(R"J({"idappareils":101,"nom":"CCF","idsdis@xdata.ref":"sdis(30)"})J"), &A,
                          Tappareils::EntityInfo(), Loader);
    EXPECT_TRUE(Loader->Calls.isEmpty());
    ASSERT_NE(A.Getidsdis(), nullptr);
    EXPECT_EQ(A.Getidsdis()->nomsdis(), std::optional<QString>(QStringLiteral("SDIS du Gard")));
    EXPECT_EQ(Loader->Calls, QStringList({"sdis(30)"}));
    EXPECT_TRUE(A.idsdisProxy().IsLoaded());

    // A target the server does not have reads as no object, once.
    Tappareils B;
    XDataWire::ReadEntity(Json(R"J({"idappareils":102,"idsdis@xdata.ref":"sdis(77)"})J"), &B, Tappareils::EntityInfo(),
                          Loader);
    EXPECT_EQ(B.Getidsdis(), nullptr);
    EXPECT_EQ(B.Getidsdis(), nullptr);
    EXPECT_EQ(Loader->Calls.count(QStringLiteral("sdis(77)")), 1);
}

TEST(EntityModelTest, AFailedLoadKeepsTheReferenceAndAClosedClientGivesAClearError)
{
    auto Loader = std::make_shared<TFakeLoader>();
    Loader->Fail = true;
    Tappareils A;
    XDataWire::ReadEntity(Json(R"J({"idappareils":101,"idsdis@xdata.ref":"sdis(30)"})J"), &A, Tappareils::EntityInfo(),
                          Loader);
    EXPECT_THROW(A.Getidsdis(), Exception);
    EXPECT_FALSE(A.idsdisProxy().IsLoaded());
    Loader->Fail = false;
    Loader->Entities[QStringLiteral("sdis(30)")] = Json(R"J({"idsdis":30})J");
    EXPECT_NE(A.Getidsdis(), nullptr);

    Tappareils B;
    XDataWire::ReadEntity(Json(R"J({"idappareils":102,"idsdis@xdata.ref":"sdis(30)"})J"), &B, Tappareils::EntityInfo(),
                          Loader);
    Loader.reset();
    try {
        B.Getidsdis();
        FAIL() << "no error";
    } catch (const Exception& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("sdis(30)"))) << E.Message().toStdString();
        EXPECT_TRUE(E.Message().contains(QStringLiteral("closed")));
    }
}

TEST(EntityModelTest, SettersStoreTheTargetAndNullClearsIt)
{
    Tappareils A;
    EXPECT_EQ(A.Getidsdis(), nullptr);
    auto S = std::make_unique<Tsdis>();
    S->Setidsdis(30);
    A.Setidsdis(std::move(S));
    ASSERT_NE(A.Getidsdis(), nullptr);
    EXPECT_EQ(A.Getidsdis()->idsdis(), 30);
    XDataWire::ReadEntity(Json(R"J({"idsdis":null})J"), &A, Tappareils::EntityInfo(), {});
    EXPECT_EQ(A.Getidsdis(), nullptr);
}

TEST(EntityModelTest, BlobsTravelAsBase64OrLoadFromTheirAddress)
{
    auto Loader = std::make_shared<TFakeLoader>();
    Loader->Blobs[QStringLiteral("photos(2)/photo")] = QByteArray("\xFF\xD8jpeg", 6);
    Tphotos Inline;
    XDataWire::ReadEntity(Json(R"J({"idphotos":1,"photo":"AAEC"})J"), &Inline, Tphotos::EntityInfo(), Loader);
    EXPECT_EQ(Inline.photo(), QByteArray("\x00\x01\x02", 3));
    Tphotos Lazy;
    XDataWire::ReadEntity(Json(R"J({"idphotos":2,"photo@xdata.proxy":"photos(2)/photo"})J"), &Lazy,
                          Tphotos::EntityInfo(), Loader);
    EXPECT_FALSE(Lazy.photoBlob().IsLoaded());
    EXPECT_EQ(Lazy.photo(), QByteArray("\xFF\xD8jpeg", 6));
    EXPECT_EQ(Loader->Calls, QStringList({"photos(2)/photo"}));
    Tphotos Bad;
    EXPECT_THROW(XDataWire::ReadEntity(Json(R"J({"photo":"not base64!"})J"), &Bad, Tphotos::EntityInfo(), Loader),
                 EConvertError);
}

TEST(EntityModelTest, ToolsDataClassesReadTheirMembers)
{
    uDravotoolsService::TContourscommunes C;
    XDataWire::ReadObject(Json(R"J({"codeinsee":"30007","Contours":[[44.1,4.0,44.2,4.1],[1,2]]})J"), &C,
                          uDravotoolsService::TContourscommunes::ClassInfo());
    EXPECT_EQ(C.codeinsee(), QStringLiteral("30007"));
    ASSERT_EQ(C.Contours().size(), 2u);
    EXPECT_EQ(std::vector<double>(C.Contours()[0]), std::vector<double>({44.1, 4.0, 44.2, 4.1}));
    EXPECT_EQ(C.Contours()[1].size(), 2u);

    uDravotoolsService::Tcarres2x2_dfci D;
    XDataWire::ReadObject(Json(R"J({"coordonnees":"KD20B1","coordonneesDFCI":"KD20B1.5","Division":5,
                                   "latCarreCentralNE":44.5,"lngISB":4.25,"Exception":""})J"),
                          &D, uDravotoolsService::Tcarres2x2_dfci::ClassInfo());
    EXPECT_EQ(D.coordonneesDFCI(), QStringLiteral("KD20B1.5"));
    EXPECT_EQ(D.Division(), 5);
    EXPECT_EQ(D.FlatCarreCentralNE, 44.5);
    EXPECT_EQ(D.lngISB(), 4.25);
    EXPECT_EQ(uDravotoolsService::Tcarres2x2_dfci::ClassInfo().Fields.size(), 44u);
}

} // namespace
