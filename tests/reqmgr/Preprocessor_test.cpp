// Preprocessing of request texts: directives, references, internal
// parameters, order-by, conditional switches, special parameters and the
// typing of SQL parameters.
#include "RqTestSupport.h"
#include "RqTextFunctions.h"

using RqPreprocessorTest = RqFixture;

TEST(RqTextFunctionsTest, ExtraitEntreParenthesesBalancesNestedGroups)
{
    const struct {
        const char* text;
        const char* content;
    } cases[] = {
        {"(a)", "a"},
        {"(coalesce(x, 0) + 1) rest", "coalesce(x, 0) + 1"},
        {"()", ""},
        {"(unclosed (a)", "unclosed (a)"},
        {"no group", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtraitEntreParentheses(QString::fromUtf8(c.text)), QString::fromUtf8(c.content)) << c.text;
}

TEST(RqTextFunctionsTest, InternalParameters)
{
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        // Definition removed, text trimmed, every use replaced.
        {"@#t=conversations;\r\n select * from @$t where @$t.id > 0", "select * from conversations where conversations.id > 0"},
        // A second definition is removed but does not change the value.
        {"@#t=a; select @$t @#t=b; from x", "select a  from x"},
        // A shorter name is also replaced inside a longer use.
        {"@#a=1;@#ab=2; select @$ab", "select 1b"},
        // Missing ";" and "=": the token runs to the end of the text.
        {"select 1 @#n=v", "select 1"},
        {"select 1 @#name", "select 1"},
        // A value holding its own use is inserted once.
        {"@#x=@$x!; select @$x", "select @$x!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemplaceParametresInternes(QString::fromUtf8(c.text)), QString::fromUtf8(c.result)) << c.text;
}

TEST(RqTextFunctionsTest, GroupTestsAfterAParameterName)
{
    const struct {
        const char* text;
        bool parenthese;   // "^(\()"
        bool defaut;       // "^(\()([^)]+)(\))"
    } cases[] = {
        {"(DateHeure desc) limit 1", true, true},
        {"(a)", true, true},
        {"(coalesce(x, 0) + 1) rest", true, true},
        {"(\r\n)", true, true},            // a line break is "not a ')'"
        {"()", true, false},                // an empty group is no default
        {"() (a)", true, false},
        {"(unclosed", true, false},
        {"(", true, false},
        {" (a)", false, false},             // anchored at the start
        {"x(a)", false, false},
        {"", false, false},
        {")(", false, false},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(CommenceParParenthese(text), c.parenthese) << c.text;
        EXPECT_EQ(CommenceParDefaut(text), c.defaut) << c.text;
    }
}

TEST(RqTextFunctionsTest, CaseMappingKeepsPositions)
{
    const QString text = QStringLiteral("straße İx ﬁ");
    EXPECT_EQ(UpperSameLength(text).size(), text.size());
    EXPECT_EQ(LowerSameLength(text).size(), text.size());
    EXPECT_EQ(TrimBlanks(QStringLiteral("\t\r\n a b \x01")), QStringLiteral("a b"));
}

TEST(RqDirectiveTest, DocumentationBlocks)
{
    QString doc, text;
    TRqManager::EnleveDoc(QStringLiteral("/*DOC  first */select 1 /*doc second*/"), doc, text);
    EXPECT_EQ(doc, QStringLiteral("first"));
    EXPECT_EQ(text, QStringLiteral("select 1 "));

    TRqManager::EnleveDoc(QStringLiteral("/*DOC*/ /*DOC later */x"), doc, text);
    EXPECT_EQ(doc, QStringLiteral("later")) << "the first non-empty block gives the doc";

    TRqManager::EnleveDoc(QStringLiteral("select /*DOC unterminated"), doc, text);
    EXPECT_EQ(doc, QStringLiteral("/*DOC"));
    EXPECT_EQ(text, QStringLiteral("select  unterminated"));
}

TEST(RqDirectiveTest, ObjectNames)
{
    QString obj, text;
    TRqManager::EnleveObj(QStringLiteral("[obj sqlite_masquedesaisie]  \r\nselect\r\n  *"), obj, text);
    EXPECT_EQ(obj, QStringLiteral("sqlite_masquedesaisie"));
    EXPECT_EQ(text, QStringLiteral("  \r\nselect\r\n  *"));

    TRqManager::EnleveObj(QStringLiteral("[OBJ a] x [Obj  B ] y"), obj, text);
    EXPECT_EQ(obj, QStringLiteral("B")) << "the last directive gives the name";
    EXPECT_EQ(text, QStringLiteral(" x  y"));

    TRqManager::EnleveObj(QStringLiteral("x [obj y"), obj, text);
    EXPECT_EQ(text, QStringLiteral("x  y"));
    EXPECT_TRUE(obj.isEmpty());
}

TEST(RqDirectiveTest, FixedParameterDirectivesBecomeComments)
{
    QStringList contents;
    QString text;
    TRqManager::EnleveSET(QStringLiteral("[set a=1] select [SET b = 2 ] [SET x"), contents, text);
    EXPECT_EQ(contents, (QStringList{"a=1", "b = 2"}));
    EXPECT_EQ(text, QStringLiteral("/* a=1 */ select /* b = 2 */  x"));

    // A content holding the marker itself is not taken up again.
    contents.clear();
    TRqManager::EnleveSET(QStringLiteral("[SET a[SET b]"), contents, text);
    EXPECT_EQ(contents, QStringList{QStringLiteral("a[SET b")});
    EXPECT_EQ(text, QStringLiteral("/* a[SET b */"));
}

TEST(RqDirectiveTest, OnlyTheLastOrderByIsKept)
{
    // Occurrences at positions with one, two and three digits.
    const QString text = QStringLiteral("%#orderby(a) select * from t %#orderby(b desc) where x = 1 ") +
                         QString(70, u' ') + QStringLiteral("%#orderby(c, (d))");
    QString result;
    TRqManager::TraiteOrderBy(text, result);
    EXPECT_EQ(result, QStringLiteral(" select * from t  where x = 1 ") + QString(70, u' ') +
                          QStringLiteral("%#orderby(c, (d))"));

    TRqManager::TraiteOrderBy(QStringLiteral("x %#orderby(a"), result);
    EXPECT_EQ(result, QStringLiteral("x %#orderby(a"));

    // An order-by inside the group of another goes with that group.
    TRqManager::TraiteOrderBy(QStringLiteral("%#orderby(a %#orderby(b)) %#orderby(c)"), result);
    EXPECT_EQ(result, QStringLiteral(" %#orderby(c)"));

    EXPECT_EQ(TRqManager::LongueurParentheses(QStringLiteral("x(a(b))y"), 1), 6);
    EXPECT_EQ(TRqManager::LongueurParentheses(QStringLiteral("x(a"), 1), 2);
    EXPECT_EQ(TRqManager::LongueurParentheses(QStringLiteral("x"), 1), 0);
    EXPECT_EQ(TRqManager::LongueurParentheses(QStringLiteral("xy"), 1), 0);
}

TEST_F(RqPreprocessorTest, ObjDirectiveOfTheMasquedesaisieRequest)
{
    const QString sql = QStringLiteral("[obj sqlite_masquedesaisie]  \r\nselect\r\n  *\r\nfrom masquedesaisie          \r\n"
                                       "order by nom asc     ");
    Ajoute(QStringLiteral("masquedesaisie"), sql);
    auto q = Requete(QStringLiteral("masquedesaisie"));
    EXPECT_EQ(q->OBJ(), QStringLiteral("sqlite_masquedesaisie"));
    EXPECT_EQ(q->RequeteDeBase(), sql.mid(27));
    EXPECT_EQ(q->SQL(), sql.mid(27));
}

TEST_F(RqPreprocessorTest, DocumentationStaysInTheSql)
{
    Ajoute(QStringLiteral("a"), QStringLiteral("/*DOC  Les conversations */select 1 as x /*DOC autre*/"));
    auto q = Requete(QStringLiteral("a"));
    EXPECT_EQ(q->RequeteDoc(), QStringLiteral("Les conversations"));
    EXPECT_EQ(q->RequeteDeBase(), QStringLiteral("/*DOC  Les conversations */select 1 as x /*DOC autre*/"));
}

TEST_F(RqPreprocessorTest, SetDirectiveFixesAManagerParameter)
{
    Manager->ParametresSpeciaux().Add().SetName(QStringLiteral("@Existant"));
    Ajoute(QStringLiteral("a"), QStringLiteral("[SET @existant=5] [SET @nouveau=x=y] [SET @vide] select %#@existant as v"));
    auto q = Requete(QStringLiteral("a"));
    TRqAutoParams& shared = Manager->ParametresSpeciaux();
    ASSERT_EQ(shared.Count(), 3);
    EXPECT_EQ(shared[0].Name(), QStringLiteral("@Existant"));
    EXPECT_EQ(shared[0].Value(), QStringLiteral("5"));
    EXPECT_EQ(shared[0].DefaultValue(), QStringLiteral("5"));
    EXPECT_TRUE(shared[0].Fixe());
    EXPECT_EQ(shared[1].Name(), QStringLiteral("@nouveau"));
    EXPECT_EQ(shared[1].Value(), QStringLiteral("x")) << "parts after the second are ignored";
    EXPECT_TRUE(shared[1].Fixe());
    EXPECT_EQ(shared[2].Name(), QStringLiteral("@vide"));
    EXPECT_TRUE(shared[2].Value().isEmpty());
    EXPECT_FALSE(shared[2].Fixe());
    EXPECT_EQ(q->RequeteDeBase(), QStringLiteral("/* @existant=5 */ /* @nouveau=x=y */ /* @vide */ select %#@existant as v"));
    EXPECT_TRUE(q->RemplaceParams().endsWith(QStringLiteral("select 5 as v")));
}

TEST_F(RqPreprocessorTest, InlineAndTextReferences)
{
    Ajoute(QStringLiteral("conversations"), QStringLiteral("/*DOC d*/[obj o][SET @p=1]select * from conversations"));
    Ajoute(QStringLiteral("nb"), QStringLiteral("select count(*) from %$ref_sous%"));
    Ajoute(QStringLiteral("sous"), QStringLiteral("@#t=participants;@$t"));
    Ajoute(QStringLiteral("a"), QStringLiteral("select * from %#ref_conversations% join (%$ref_nb%) n, %$ref_manque% z"));
    auto q = Requete(QStringLiteral("a"));
    EXPECT_EQ(q->RequeteDeBase(), QStringLiteral("select * from (/* @p=1 */select * from conversations) as conversations join "
                                                 "(select count(*) from participants) n, manque inconnue z"));
    EXPECT_EQ(Manager->ReferencesManquantes(), QStringList{QStringLiteral("manque")});
    EXPECT_EQ(Manager->ParametresSpeciaux().FindParam(QStringLiteral("@p")), nullptr)
        << "a [SET of a referenced request does not reach the manager";
}

TEST_F(RqPreprocessorTest, CyclicAndUnclosedReferencesEnd)
{
    Ajoute(QStringLiteral("a"), QStringLiteral("A(%#ref_b%)"));
    Ajoute(QStringLiteral("b"), QStringLiteral("B(%$ref_a%)"));
    Ajoute(QStringLiteral("self"), QStringLiteral("x %#ref_self% y"));
    Ajoute(QStringLiteral("open"), QStringLiteral("x %$ref_conversations"));
    // A reference whose expansion produces the same reference again.
    Ajoute(QStringLiteral("gen"), QStringLiteral("@#x=%#re;@$xf_gen%"));
    Ajoute(QStringLiteral("usegen"), QStringLiteral("%#ref_gen%"));

    EXPECT_EQ(Requete(QStringLiteral("a"))->RequeteDeBase(), QStringLiteral("A((B(a inconnue)) as b)"));
    EXPECT_EQ(Requete(QStringLiteral("self"))->RequeteDeBase(), QStringLiteral("x self inconnue y"));
    EXPECT_EQ(Requete(QStringLiteral("open"))->RequeteDeBase(), QStringLiteral("x conversations inconnue"));
    EXPECT_EQ(Requete(QStringLiteral("usegen"))->RequeteDeBase(), QStringLiteral("(%#ref_gen%) as gen"));
    EXPECT_EQ(Manager->ReferencesManquantes(), (QStringList{"a", "self", "conversations"}));
}

TEST_F(RqPreprocessorTest, SwitchesFollowTheBlocksOfTheText)
{
    Ajoute(QStringLiteral("a"), QStringLiteral("select 1 IFDEF Actifs and actif=1 ELSEIF and 1=1 ENDIF ifdef(autre) x endif"));
    auto q = Requete(QStringLiteral("a"));
    TRqAutoDefines& defines = q->ParametresDefine();
    ASSERT_EQ(defines.Count(), 2);
    EXPECT_EQ(defines[0].Name(), QStringLiteral("actifs"));
    EXPECT_FALSE(defines[0].Value());
    EXPECT_EQ(defines[1].Name(), QStringLiteral("autre"));

    // A switch keeps its value while its name stays in the text; others go.
    defines[0].SetValue(true);
    defines.Add().SetName(QStringLiteral("disparu"));
    Provider->Requetes()[0].Sql = QStringLiteral("ifdef actifs x endif ifdef nouveau y endif");
    Provider->Rafraichir();
    q->SetRequeteID(QString());
    q->SetRequeteID(QStringLiteral("a"));
    ASSERT_EQ(defines.Count(), 2);
    EXPECT_EQ(defines[0].Name(), QStringLiteral("actifs"));
    EXPECT_TRUE(defines[0].Value());
    EXPECT_EQ(defines[1].Name(), QStringLiteral("nouveau"));
}

TEST(RqDefinesTest, ChercheDefinesPairsKeywords)
{
    const QString text = QStringLiteral("ifdef a 1 ifdef b 2 elseif 3 endif 4 elseif 5 endif ifdef c 6 elseif 7");
    const auto infos = TRqAuto::ChercheDefines(text);
    ASSERT_EQ(infos->Count(), 3);
    const struct {
        const char* name;
        int ifPos, elseifPos, endifPos;
    } expected[] = {
        {"a", 1, 38, 47},
        {"b", 11, 21, 30},
        {"c", 53, 0, 0},   // without endif it takes no elseif
    };
    for (int i = 0; i < 3; ++i) {
        const TDefinesInfo& info = (*infos)[i];
        EXPECT_EQ(info.Name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(info.IfPos, expected[i].ifPos) << i;
        EXPECT_EQ(info.ElseIfPos, expected[i].elseifPos) << i;
        EXPECT_EQ(info.EndifPos, expected[i].endifPos) << i;
        EXPECT_FALSE(info.Valeur);
    }
    EXPECT_EQ(infos->DefinesParNom(QStringLiteral("b")), &(*infos)[1]);
    EXPECT_EQ(infos->DefinesParNom(QStringLiteral("B")), nullptr);
}

TEST_F(RqPreprocessorTest, SpecialParametersAndTheirDefaults)
{
    Manager->ParametresSpeciaux().Add().SetName(QStringLiteral("@Shared"));
    Ajoute(QStringLiteral("a"), QStringLiteral("select %#Limite(coalesce(max(x), 0) + 1) + 2, %#@shared(9), %#@neuf, "
                                               "%#orderby(Nom desc) from t where y = %#fin"));
    auto q = Requete(QStringLiteral("a"));
    TRqAutoParams& own = q->ParametresSpeciaux();
    QStringList names;
    for (int i = 0; i < own.Count(); ++i)
        names << own[i].Name();
    names.sort();
    EXPECT_EQ(names, (QStringList{"fin", "limite", "orderby"}));
    EXPECT_EQ(q->ParametresSpeciauxDefaut(),
              (QStringList{"limite=coalesce(max(x), 0) + 1", "orderby=nom desc"}));
    EXPECT_EQ(Manager->ParametresSpeciaux()[0].DefaultValue(), QStringLiteral("9"));
    ASSERT_NE(Manager->ParametresSpeciaux().FindParam(QStringLiteral("@neuf")), nullptr);

    // A second pass gives the defaults to the existing parameters and keeps
    // one parameter per name.
    Manager->MajRequete(q.get(), true);
    EXPECT_EQ(own.Count(), 3);
    EXPECT_EQ(own.FindParam(QStringLiteral("limite"))->DefaultValue(), QStringLiteral("coalesce(max(x), 0) + 1"));
    EXPECT_EQ(q->ParametresSpeciauxDefaut().size(), 4);
}

TEST_F(RqPreprocessorTest, ParametersAreTypedByTheirPrefix)
{
    Ajoute(QStringLiteral("a"), QStringLiteral("select :I_IDSDIS, :dt_dateheure, :s_idtable, :I_IDCONVERSATION_MESSAGES, "
                                               ":f_x, :b_y, :sansprefixe, :x_autre, :_vide"));
    auto q = Requete(QStringLiteral("a"));
    const struct {
        const char* name;
        TFieldType type;
    } cases[] = {
        {"I_IDSDIS", TFieldType::ftInteger},
        {"dt_dateheure", TFieldType::ftDateTime},
        {"s_idtable", TFieldType::ftString},
        {"I_IDCONVERSATION_MESSAGES", TFieldType::ftInteger},
        {"f_x", TFieldType::ftFloat},
        {"b_y", TFieldType::ftBoolean},
        {"sansprefixe", TFieldType::ftUnknown},
        {"x_autre", TFieldType::ftUnknown},
        {"_vide", TFieldType::ftUnknown},
    };
    for (const auto& c : cases) {
        TDbParam* p = q->FindParam(QString::fromLatin1(c.name));
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->DataType(), c.type) << c.name;
    }
    // A type already set is kept.
    q->ParamByName(QStringLiteral("x_autre")).SetDataType(TFieldType::ftMemo);
    Manager->MajRequete(q.get(), true);
    EXPECT_EQ(q->ParamByName(QStringLiteral("x_autre")).DataType(), TFieldType::ftMemo);
}

TEST_F(RqPreprocessorTest, AnOpenQueryIsReopenedAfterPreprocessing)
{
    Connecte();
    Ajoute(QStringLiteral("a"), QStringLiteral("select 1 as x"));
    auto q = Requete(QStringLiteral("a"));
    q->Open();
    Provider->Requetes()[0].Sql = QStringLiteral("select 2 as x");
    Manager->Connect();
    ASSERT_TRUE(q->Active());
    EXPECT_EQ(q->FieldByName(QStringLiteral("x")).AsInteger(), 2);
}
