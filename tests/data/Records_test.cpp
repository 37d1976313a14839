#include "RecordsLocaux.h"
#include "RecordsServeur.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Field kinds in the short form of the tables below.
constexpr TFieldKind I = TFieldKind::Integer;
constexpr TFieldKind S = TFieldKind::Text;
constexpr TFieldKind B = TFieldKind::Boolean;
constexpr TFieldKind D = TFieldKind::Float;
constexpr TFieldKind DT = TFieldKind::DateTime;

struct TExpectedField {
    const char* Name;
    TFieldKind Kind;
};

struct TRecordCase {
    const TClassDescriptor& Class;
    const char* ClassName;
    std::vector<TExpectedField> Fields;
};

std::vector<TRecordCase> RecordCases()
{
    return {
        {Tappareils_sdis::ClassInfo(), "Tappareils_sdis",
         {{"id", I}, {"idappareils", I}, {"nom", S}, {"idsdis", I}, {"identifiant", S}, {"nomsdis", S},
          {"sdisdetest", B}}},
        {Tgroupe_packages::ClassInfo(), "Tgroupe_packages",
         {{"id", I}, {"idgroupe_packages", I}, {"description_groupe", S}, {"nompackage", S},
          {"packages_description", S}}},
        {Tchoix_sdis::ClassInfo(), "Tchoix_sdis",
         {{"id", I}, {"idchoix", S}, {"idsdis", I}, {"libelle", S}, {"active", B}}},
        {Tmasquedesaisie_sdis::ClassInfo(), "Tmasquedesaisie_sdis",
         {{"id", I}, {"idmasquedesaisie", I}, {"nom", S}, {"identifiant", S}}},
        {Thmessages_raccourcis::ClassInfo(), "Thmessages_raccourcis",
         {{"id", I}, {"idmessages_raccourcis", I}, {"idsdis", I}, {"message", S}, {"messagedirect", B},
          {"actif", B}}},
        {Tpelicandromes::ClassInfo(), "Tpelicandromes",
         {{"id", I}, {"idterrains", S}, {"NomDuTerrain", S}, {"TypeDeTerrain", I}, {"Elevation_metres", D},
          {"Latitude", D}, {"Longitude", D}, {"pelican", B}, {"codepays", S}}},
        {Tdravomessage::ClassInfo(), "Tdravomessage",
         {{"id", I}, {"latitude", D}, {"longitude", D}, {"codeinsee", S}, {"dest", I}, {"idmessages", I},
          {"idsdis", I}, {"idappareils", I}, {"idpositions", I}, {"message", S}, {"dateheure", DT},
          {"nomexpediteur", S}}},
        {Tchampssaisie_sdis::ClassInfo(), "Tchampssaisie_sdis",
         {{"id", I}, {"idchampssaisie", I}, {"idmasquedesaisie", I}, {"idtypesaisie", S}, {"nomduchamp", S},
          {"max", I}, {"min", I}, {"unite", S}, {"libelle", S}, {"obligatoire", B}, {"active", B},
          {"idchoix", S}, {"idsdis", I}}},
        {Tstats_conversations::ClassInfo(), "Tstats_conversations",
         {{"id", I}, {"idconversation", I}, {"nbmessages", I}}},
        {Tmessages_conversation::ClassInfo(), "Tmessages_conversation",
         {{"id", I}, {"idconversation_messages", I}, {"idappareils", I}, {"idconversation", I},
          {"dateheure", DT}, {"message", S}, {"latitude", D}, {"longitude", D}, {"reponsea", I}, {"nom", S}}},
        {Tconversations::ClassInfo(), "Tconversations",
         {{"id", I}, {"idconversation", I}, {"idappareils", I}, {"dateheure", DT}, {"titre", S}}},
        {Tparticipants::ClassInfo(), "Tparticipants",
         {{"id", I}, {"idconversation", I}, {"idappareils", I}, {"nom", S}, {"idsdis", I}, {"identifiant", S}}},
        {Tmaj_conversations::ClassInfo(), "Tmaj_conversations", {{"id", I}, {"idtable", S}, {"dateheure", DT}}},
        {Tlieux_dits::ClassInfo(), "Tlieux_dits",
         {{"id", I}, {"idtoponymie", I}, {"lat", D}, {"lng", D}, {"idnaturetopo", I}, {"graphie", S},
          {"naturetopo", S}}},
        {Telementschoix_sdis::ClassInfo(), "Telementschoix_sdis",
         {{"id", I}, {"idelementschoix", S}, {"idchoix", S}, {"idsdis", I}, {"active", B}, {"libelle", S},
          {"extra", B}}},
        {Tsqlite_elementschoix::ClassInfo(), "Tsqlite_elementschoix",
         {{"id", I}, {"idelementschoix", S}, {"idchoix", S}, {"libelle", S}, {"extra", B}}},
        {Tsqlite_champssaisie::ClassInfo(), "Tsqlite_champssaisie",
         {{"id", I}, {"idchampssaisie", I}, {"idmasquedesaisie", I}, {"idtypesaisie", S}, {"nomduchamp", S},
          {"max", I}, {"min", I}, {"unite", S}, {"libelle", S}, {"obligatoire", B}, {"active", B},
          {"idchoix", S}}},
        {Tsqlite_masquedesaisie::ClassInfo(), "Tsqlite_masquedesaisie",
         {{"id", I}, {"idmasquedesaisie", I}, {"nom", S}, {"identifiant", S}}},
    };
}

TEST(Records, EveryClassDeclaresItsFieldsInOrderWithTheirTypes)
{
    const auto cases = RecordCases();
    ASSERT_EQ(cases.size(), 18u);   // fifteen server records and three local ones
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ClassName);
        EXPECT_EQ(c.Class.ClassName, QString::fromLatin1(c.ClassName));
        ASSERT_EQ(c.Class.Fields.size(), c.Fields.size());
        for (size_t i = 0; i < c.Fields.size(); ++i) {
            const TFieldDescriptor& f = c.Class.Fields[i];
            EXPECT_EQ(f.Name, QString::fromLatin1(c.Fields[i].Name)) << "field " << i;
            EXPECT_EQ(f.Kind, c.Fields[i].Kind) << f.Name.toStdString();
            EXPECT_FALSE(f.Nullable) << f.Name.toStdString();
        }
    }
}

TEST(Records, NewRecordsHoldZeroFalseEmptyTextAndNullDateTime)
{
    for (const auto& c : RecordCases()) {
        SCOPED_TRACE(c.ClassName);
        std::unique_ptr<void, std::function<void(void*)>> obj(c.Class.Create(), c.Class.Destroy);
        for (const auto& f : c.Class.Fields) {
            const QVariant v = f.Get(obj.get());
            switch (f.Kind) {
            case TFieldKind::Integer: EXPECT_EQ(v.toInt(), 0) << f.Name.toStdString(); break;
            case TFieldKind::Float: EXPECT_EQ(v.toDouble(), 0.0) << f.Name.toStdString(); break;
            case TFieldKind::Boolean: EXPECT_FALSE(v.toBool()) << f.Name.toStdString(); break;
            case TFieldKind::Text: EXPECT_TRUE(v.toString().isEmpty()) << f.Name.toStdString(); break;
            case TFieldKind::DateTime: EXPECT_FALSE(v.toDateTime().isValid()) << f.Name.toStdString(); break;
            default: ADD_FAILURE() << "unexpected kind for " << f.Name.toStdString();
            }
        }
    }
}

} // namespace
