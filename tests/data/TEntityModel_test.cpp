// The server entity model: registration, mapping declarations, reading
// answers with expanded targets, references and blobs, lazy loading.
#include "DravoModelRegistration.h"
#include "ToolsDataClasses.h"
#include "XDataWire.h"
#include "uDravoServeurEntities.h"

#include <QJsonDocument>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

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

// The declaration of one entity in the form of the model's tables: table, key
// and generator, then each property in order with its type, optional mark,
// length and flags, or its target and whether it is required.
QString TypeText(TFieldKind AKind)
{
    switch (AKind) {
    case TFieldKind::Integer:
        return QStringLiteral("int32");
    case TFieldKind::Float:
        return QStringLiteral("double");
    case TFieldKind::Text:
        return QStringLiteral("text");
    case TFieldKind::DateTime:
        return QStringLiteral("date-time");
    default:
        return QStringLiteral("?");
    }
}

QString FlagsText(int AFlags)
{
    QString Text;
    if (AFlags & cfRequired)
        Text += QStringLiteral(" Required");
    if (AFlags & cfNoInsert)
        Text += QStringLiteral(" NoInsert");
    if (AFlags & cfNoUpdate)
        Text += QStringLiteral(" NoUpdate");
    if (AFlags & cfLazy)
        Text += QStringLiteral(" Lazy");
    return Text;
}

QString HeaderText(const TEntityInfo& AInfo)
{
    QString Text = AInfo.Table() + QStringLiteral("; key ") + AInfo.Keys().join(QStringLiteral(" + "))
                   + (AInfo.Generator() == TIdGenerator::IdentityOrSequence ? QStringLiteral("; IdentityOrSequence")
                                                                             : QStringLiteral("; no generator"));
    if (!AInfo.UniqueKey().isEmpty())
        Text += QStringLiteral("; unique ") + AInfo.UniqueKey();
    return Text;
}

QString PropertiesText(const TEntityInfo& AInfo)
{
    QStringList Items;
    for (qsizetype i = 0; i < AInfo.Properties().size(); ++i) {
        const QString& Name = AInfo.Properties().at(i);
        const TFieldDescriptor& Field = AInfo.Descriptor().Fields.at(size_t(i));
        EXPECT_EQ(Field.Name, QLatin1Char('F') + Name);
        if (const TColumnInfo* c = AInfo.FindColumn(Name)) {
            QString Text = Name + (c->Optional ? QStringLiteral(" opt. ") : QStringLiteral(" ")) + TypeText(Field.Kind);
            EXPECT_EQ(Field.Nullable, c->Optional) << Name.toStdString();
            if (c->Length)
                Text += QLatin1Char(' ') + QString::number(c->Length);
            Items << Text + FlagsText(c->Flags);
        } else if (const TAssociationInfo* a = AInfo.FindAssociation(Name)) {
            QString Text = Name + QStringLiteral(" to ") + a->Target().ClassName()
                           + (a->Required ? QStringLiteral(" required") : QStringLiteral(" optional"));
            // Join columns other than the one bearing the association's name with its flags.
            const bool Plain = a->JoinColumns.size() == 1 && a->JoinColumns[0].Name == Name
                               && a->JoinColumns[0].Flags == (a->Required ? int(cfRequired) : int(cfNone));
            if (!Plain) {
                QStringList Joins;
                for (const TJoinColumn& j : a->JoinColumns)
                    Joins << j.Name + FlagsText(j.Flags);
                Text += QStringLiteral(" [join ") + Joins.join(QStringLiteral(" + ")) + QLatin1Char(']');
            }
            Items << Text;
        } else {
            const auto Blob = std::find_if(AInfo.Blobs().begin(), AInfo.Blobs().end(),
                                           [&](const TBlobInfo& b) { return b.Name == Name; });
            Items << (Blob == AInfo.Blobs().end() ? Name + QStringLiteral(" ?")
                                                  : Name + QStringLiteral(" blob") + FlagsText(Blob->Flags));
        }
    }
    return Items.join(QStringLiteral(" | "));
}

struct EntityCase {
    const char* ClassName;
    const char* Header;
    const char* Properties;
};

TEST(EntityModelTest, EveryEntityDeclaresItsTableKeyAndPropertiesInOrder)
{
    RegisterDravoModel();
    const EntityCase Cases[] = {
        {"Tutilisateurs", "utilisateurs; key idutilisateurs; IdentityOrSequence; unique identifiant",
         "idutilisateurs int32 Required NoInsert NoUpdate | identifiant opt. text 45 | motdepasse opt. text 45 | sdis opt. text 45"},
        {"Tsdis", "sdis; key idsdis; no generator",
         "idsdis int32 Required | nomsdis opt. text 45 | sdisdetest opt. int32"},
        {"Tappareils", "appareils; key idappareils; IdentityOrSequence",
         "idappareils int32 Required NoInsert NoUpdate | nom opt. text 45 | identifiant opt. text 45 | idsdis to Tsdis required"},
        {"Tcommunes", "communes; key codeinsee; no generator",
         "codeinsee text 7 Required | nom_commune text 64 Required | code_postaux text 45 Required | latitude opt. double | longitude opt. double | latNW opt. double | lngNW opt. double | latSE opt. double | lngSE opt. double | numero_departement to Tdepartements required"},
        {"Tdepartements", "departements; key numero_departement; no generator",
         "numero_departement text 6 Required | nom_departement opt. text 45 | prefecture opt. text 45 | code_region to Tregions required"},
        {"Tregions", "regions; key code_region; IdentityOrSequence",
         "code_region int32 Required NoInsert NoUpdate | nom_region opt. text 45 | chef_lieu opt. text 45"},
        {"Tpositions", "positions; key idpositions; IdentityOrSequence",
         "idpositions int32 Required NoInsert NoUpdate | idappareils int32 Required | dateheure date-time Required | latitude double Required | longitude double Required | altitude int32 Required | vitesse double Required | dfci text 45 Required | idalertes to Talertes optional | codeinsee to Tcommunes optional | idphotos to Tphotos optional | idsurfaces to Tsurfaces optional"},
        {"Talertes", "alertes; key idalertes; IdentityOrSequence",
         "idalertes int32 Required NoInsert NoUpdate | traite opt. int32 | ignoreenvoi int32 Required"},
        {"Tphotos", "photos; key idphotos; IdentityOrSequence",
         "idphotos int32 Required NoInsert NoUpdate | photo blob Lazy | traite opt. int32 | ignoreenvoi opt. int32"},
        {"Tsurfaces", "surfaces; key idsurfaces; IdentityOrSequence",
         "idsurfaces int32 Required NoInsert NoUpdate | traite opt. int32 | surface opt. double | perimetre opt. double | ignoreenvoi opt. int32"},
        {"Taeronefs", "aeronefs; key idaeronefs; IdentityOrSequence",
         "idaeronefs int32 Required NoInsert NoUpdate | immatriculation opt. text 45 | modele opt. text 45 | idsdis to Tsdis required"},
        {"Talertes_photos", "alertes_photos; key idalertes_photos; IdentityOrSequence",
         "idalertes_photos int32 Required NoInsert NoUpdate | idpositions to Tpositions required | idrapports_alertes to Trapports_alertes required"},
        {"Tbundle", "bundle; key idbundle; IdentityOrSequence",
         "idbundle int32 Required NoInsert NoUpdate | nombundle opt. text 45 | description opt. text 45"},
        {"Tcarres2x2_dfci", "carres2x2_dfci; key coordonnees; no generator",
         "coordonnees text 7 Required | latNE opt. double | latNW opt. double | latSW opt. double | latSE opt. double | lngNE opt. double | lngNW opt. double | lngSW opt. double | lngSE opt. double"},
        {"Tchampssaisie", "champssaisie; key idchampssaisie; IdentityOrSequence",
         "idchampssaisie int32 Required NoInsert NoUpdate | nomduchamp opt. text 45 | max opt. int32 | min opt. int32 | unite opt. text 5 | libelle opt. text 45 | obligatoire opt. int32 | active opt. int32 | idchoix to Tchoix required [join idchoix Required + idsdis Required] | idmasquedesaisie to Tmasquedesaisie required | idtypesaisie to Ttypesaisie required"},
        {"Tchoix", "choix; key idchoix + idsdis; no generator",
         "idchoix text 5 Required | libelle opt. text 45 | active opt. int32 | idsdis to Tsdis required"},
        {"Tcontours_communes", "contours_communes; key idcontours_communes; IdentityOrSequence",
         "idcontours_communes int32 Required NoInsert NoUpdate | lat opt. double | lng opt. double | indice opt. int32 | communes_codeinsee to Tcommunes required"},
        {"Tconversation", "conversation; key idconversation; IdentityOrSequence",
         "idconversation int32 Required NoInsert NoUpdate | dateheure opt. date-time"},
        {"Tconversation_messages", "conversation_messages; key idconversation_messages; IdentityOrSequence",
         "idconversation_messages int32 Required NoInsert NoUpdate | dateheure opt. date-time | message opt. text 512 | latitude opt. double | longitude opt. double | idappareils to Tappareils required | idconversation to Tconversation required"},
        {"Tcopiephoto", "copiephoto; key idcopiephoto; IdentityOrSequence",
         "idcopiephoto int32 Required NoInsert NoUpdate | idorg opt. int32 | iddest opt. int32 | dateorg opt. date-time | datedest opt. date-time | traite opt. int32"},
        {"Telementschoix", "elementschoix; key idelementschoix + idchoix; no generator",
         "idelementschoix text 10 Required | active opt. int32 | libelle opt. text 45 | idchoix to Tchoix required [join idchoix Required + idsdis Required]"},
        {"Tgroupe_packages", "groupe_packages; key idgroupe_packages; IdentityOrSequence",
         "idgroupe_packages int32 Required NoInsert NoUpdate | description opt. text 45"},
        {"Tinfostopo", "infostopo; key idtoponymie; IdentityOrSequence",
         "codeinsee opt. text 6 | lat opt. double | lng opt. double | rowid opt. int32 | idnaturetopo to Tnaturetopo required | idtoponymie to Ttoponymie required [join idtoponymie Required NoInsert NoUpdate]"},
        {"Tlistediffusions", "listediffusions; key idlistediffusions; IdentityOrSequence",
         "idlistediffusions int32 Required NoInsert NoUpdate | email opt. text 45 | notelephone opt. text 45 | alertes opt. int32 | photos opt. int32 | rapports opt. int32 | active opt. int32 | nomdestinataire opt. text 45 | idsdis to Tsdis required"},
        {"Tlistegroupes_bundle", "listegroupes_bundle; key idbundle + idgroupe_packages; no generator",
         "idbundle to Tbundle required | idgroupe_packages to Tgroupe_packages required"},
        {"Tlistepackages_groupe", "listepackages_groupe; key idgroupe_packages + nompackage; no generator",
         "idgroupe_packages to Tgroupe_packages required | nompackage to Tpackages required"},
        {"Tmasquedesaisie", "masquedesaisie; key idmasquedesaisie; IdentityOrSequence",
         "idmasquedesaisie int32 Required NoInsert NoUpdate | nom opt. text 45 | identifiant opt. text 45 | active opt. int32 | nomtable opt. text 45 | idsdis to Tsdis required"},
        {"Tmessages", "messages; key idmessages; IdentityOrSequence",
         "idmessages int32 Required NoInsert NoUpdate | message opt. text 512 | dateheure opt. date-time | idappareils to Tappareils required | idpositions to Tpositions optional | idsdis to Tsdis required"},
        {"Tmessages_destinataires", "messages_destinataires; key idmessages_destinataires; IdentityOrSequence",
         "idmessages_destinataires int32 Required NoInsert NoUpdate | reponse opt. text 512 | acquite opt. int32 | dateheure opt. date-time | idappareils to Tappareils required | idmessages to Tmessages required"},
        {"Tmessages_raccourcis", "messages_raccourcis; key idmessages_raccourcis; IdentityOrSequence",
         "idmessages_raccourcis int32 Required NoInsert NoUpdate | message opt. text 45 | messagedirect opt. int32 | actif opt. int32 | idsdis to Tsdis required"},
        {"Tnaturetopo", "naturetopo; key idnaturetopo; IdentityOrSequence",
         "idnaturetopo int32 Required NoInsert NoUpdate | naturetopo opt. text 45 | rowid opt. int32"},
        {"Tobservateurs", "observateurs; key idobservateurs; IdentityOrSequence",
         "idobservateurs int32 Required NoInsert NoUpdate | nomobservateur opt. text 45 | prenom opt. text 45 | grade opt. text 45 | telephone opt. text 45 | idsdis to Tsdis required"},
        {"Torigines", "origines; key idorigines; IdentityOrSequence",
         "idorigines int32 Required NoInsert NoUpdate | libelle opt. text 45 | saisieautre opt. int32"},
        {"Tpackages", "packages; key nompackage; no generator",
         "nompackage text 45 Required | description opt. text 45"},
        {"Tpilotes", "pilotes; key idpilotes; IdentityOrSequence",
         "idpilotes int32 Required NoInsert NoUpdate | nompilote opt. text 45 | prenompilote opt. text 45 | telephone opt. text 45 | idsdis to Tsdis required"},
        {"Tpointsdfci", "pointsdfci; key idpointsdfci; IdentityOrSequence",
         "idpointsdfci int32 Required NoInsert NoUpdate | departement opt. text 3 | identifiant opt. text 45 | latitude opt. double | longitude opt. double | infos opt. text 128 | codeinsee opt. text 45 | coordonneesdfci opt. text 45 | accesterrestre opt. int32 | accesaerien opt. int32 | capacite opt. int32 | rowid opt. int32 | distance opt. double | idtypedepoints to Ttypedepoints required"},
        {"Trapports", "rapports; key idrapports; IdentityOrSequence",
         "idrapports int32 Required NoInsert NoUpdate | heuredebut opt. date-time | heurefin opt. date-time | tempsdevol opt. int32 | traite opt. int32 | aenvoyer opt. int32 | dateheure opt. date-time | mission opt. text 512 | idappareils to Tappareils required | observateurs_idobservateurs to Tobservateurs required | pilotes_idpilotes to Tpilotes required | sdis_idsdis to Tsdis required"},
        {"Trapports_aeronefs", "rapports_aeronefs; key idrapports_aeronefs; IdentityOrSequence",
         "idrapports_aeronefs int32 Required NoInsert NoUpdate | idaeronefs to Taeronefs required | idrapports to Trapports required"},
        {"Trapports_alertes", "rapports_alertes; key idrapports_alertes; IdentityOrSequence",
         "idrapports_alertes int32 Required NoInsert NoUpdate | origines_autres opt. text 512 | detectiondravo opt. int32 | recocodis opt. int32 | OBSERVATIONS opt. text 1024 | idorigines to Torigines required | idpositions to Tpositions required | idrapports to Trapports required"},
        {"Trapports_html", "rapports_html; key idrapports_html; IdentityOrSequence; unique idrapports",
         "idrapports_html int32 Required NoInsert NoUpdate | html blob Lazy | idrapports to Trapports required"},
        {"Trapports_xls", "rapports_xls; key idrapports_xls; IdentityOrSequence",
         "idrapports_xls int32 Required NoInsert NoUpdate | xls blob Lazy | idsdis to Tsdis required"},
        {"Tsurfaces_coordonnees", "surfaces_coordonnees; key idsurfaces_coordonnees; IdentityOrSequence",
         "idsurfaces_coordonnees int32 Required NoInsert NoUpdate | latitude opt. double | longitude opt. double | idsurfaces to Tsurfaces required"},
        {"Ttemplates", "templates; key idtemplates; no generator",
         "idtemplates text 45 Required | template opt. text 8192"},
        {"Ttoponymie", "toponymie; key idtoponymie; IdentityOrSequence",
         "idtoponymie int32 Required NoInsert NoUpdate | graphie opt. text 128 | rowid opt. int32"},
        {"Ttypedepoints", "typedepoints; key idtypedepoints; IdentityOrSequence",
         "idtypedepoints int32 Required NoInsert NoUpdate | nomtype opt. text 45"},
        {"Ttypesaisie", "typesaisie; key idtypesaisie; no generator",
         "idtypesaisie text 5 Required | nom opt. text 45"},
    };
    ASSERT_EQ(std::size(Cases), 46u);
    for (const EntityCase& c : Cases) {
        SCOPED_TRACE(c.ClassName);
        const TEntityInfo* Info = FindEntity(QString::fromLatin1(c.ClassName));
        ASSERT_NE(Info, nullptr);
        EXPECT_EQ(Info->ClassName(), QString::fromLatin1(c.ClassName));
        EXPECT_EQ(HeaderText(*Info).toStdString(), c.Header);
        EXPECT_EQ(PropertiesText(*Info).toStdString(), c.Properties);
    }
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
