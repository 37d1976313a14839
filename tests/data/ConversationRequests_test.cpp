#include "ConversationRequests.h"

#include "Exception.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

const TConversationRequest* Find(const QString& AName)
{
    for (const auto& r : ConversationRequests())
        if (r.Name == AName)
            return &r;
    return nullptr;
}

TEST(ConversationRequests, TwentyNineRequestsInTheirOrder)
{
    const QStringList expected = {
        "conversations", "participants", "insert_conversation", "conversation_messages",
        "messages_raccourcis", "delete_messages_raccourcis", "masquedesaisie", "champssaisie",
        "elementschoix", "delete_masquedesaisie", "masquedesaisie_parid", "stats_conversations",
        "update_message_nonlu", "delete_terrains", "pelicandromes", "delete_majdistant", "majdistant",
        "majlocal", "maj", "delete_champssaisie", "delete_elementschoix", "update_majlocal",
        "delete_appareils", "appareils", "lastid_conversations", "maxid_conversations",
        "maxid_conversation_messages", "delete_majlocal", "delete_tout",
    };
    QStringList names;
    for (const auto& r : ConversationRequests()) {
        names << r.Name;
        EXPECT_TRUE(r.Doc.isEmpty()) << r.Name.toStdString();
        // Line breaks are CR LF only, and no text ends with one.
        EXPECT_EQ(r.Sql.count(QLatin1Char('\n')), r.Sql.count(QStringLiteral("\r\n"))) << r.Name.toStdString();
        EXPECT_EQ(r.Sql.count(QLatin1Char('\r')), r.Sql.count(QStringLiteral("\r\n"))) << r.Name.toStdString();
        EXPECT_FALSE(r.Sql.endsWith(QLatin1Char('\n'))) << r.Name.toStdString();
    }
    EXPECT_EQ(names, expected);
}

// Every text written out here with explicit line breaks and blanks,
// character for character.
TEST(ConversationRequests, TextsAreExact)
{
    struct TCase {
        const char* Name;
        const char* Sql;
    };
    const TCase cases[] = {
        {"conversations",
         "select\r\n  *\r\nfrom conversations      \r\nwhere dateheure >:dt_dateheure\r\norder by dateheure desc "},
        {"masquedesaisie",
         "[obj sqlite_masquedesaisie]  \r\nselect\r\n  *\r\nfrom masquedesaisie          \r\norder by nom asc     "},
        {"elementschoix",
         "[obj sqlite_elementschoix]  \r\nselect\r\n  *\r\nfrom elementschoix\r\nwhere idchoix = :s_idchoix"},
        {"champssaisie",
         "[obj sqlite_champssaisie]\r\nselect\r\n  *\r\nfrom champssaisie\r\n"
         "where idmasquedesaisie = :i_idmasquedesaisie"},
        {"conversation_messages",
         "select\r\n  conversation_messages.*\r\n  ,A.idappareils as idappareils_reponsea\r\n"
         "  ,A.message as message_reponsea \r\n  ,A.nom as nom_reponsea\r\nfrom conversation_messages\r\n"
         "left join conversation_messages A \r\n  on A.idconversation_messages=conversation_messages.reponsea\r\n"
         "where (conversation_messages.idconversation = :i_idconversation) or (:i_idconversation=0)    \r\n"
         "order by dateheure asc                                     "},
        {"delete_champssaisie", "delete from champssaisie; "},
        {"update_majlocal", "replace into majlocal (dateheure,idtable) values (:dt_dateheure,:s_idtable);"},
        {"lastid_conversations",
         "select  max(idconversation_messages) lastid from conversation_messages            \r\n"
         "                                            \r\n       "},
        {"delete_majlocal", "delete from majlocal\r\nwhere idtable = :s_idtable or (:s_idtable='');               "},
        {"delete_tout",
         "delete from conversation_messages;\r\ndelete from conversations;     \r\ndelete from majlocal;\r\n"
         "delete from appareils;\r\ndelete from masquedesaisie;\r\ndelete from messages_raccourcis;\r\n"
         "delete from terrains;\r\ndelete from participants;\r\ndelete from elementschoix;\r\n"
         "delete from majdistant;"},
        {"participants",
         "select * from participants  \r\n"
         "where idconversation=:i_idconversation"},
        {"insert_conversation",
         "insert into conversations \r\n"
         "  (idconversation,dateheure)\r\n"
         "values\r\n"
         "  (:i_idconversation,:dt_dateheure)"},
        {"messages_raccourcis",
         "select * from messages_raccourcis\r\n"
         "where idsdis=:i_idsdis    \r\n"
         "order by message asc"},
        {"delete_messages_raccourcis",
         "delete from messages_raccourcis\r\n"
         "where idsdis=:i_idsdis "},
        {"delete_masquedesaisie", "delete from masquedesaisie;"},
        {"masquedesaisie_parid",
         "select\r\n"
         "  *\r\n"
         "from masquedesaisie   \r\n"
         "where idmasquedesaisie=:i_idmasquedesaisie;"},
        {"stats_conversations",
         "select\r\n"
         "  conversations.idconversation\r\n"
         "  ,(select count(*) from conversation_messages where conversation_messages.idconversation = conversations.idconversation) as nbmessages       \r\n"
         "  ,(select count(*) from conversation_messages where conversation_messages.idconversation = conversations.idconversation and nonlu=1) as nonlus     \r\n"
         "from conversations             \r\n"
         "where conversations.dateheure >=:dt_dateheure   "},
        {"update_message_nonlu",
         "update conversation_messages \r\n"
         "  set nonlu =0\r\n"
         "where idconversation_messages = :i_idconversation_messages  "},
        {"delete_terrains", "delete from terrains;"},
        {"pelicandromes", "select * from terrains where pelican = 1"},
        {"delete_majdistant", "delete from majdistant;"},
        {"majdistant", "select * from majdistant;"},
        {"majlocal", "select * from majlocal;"},
        {"maj",
         "select \r\n"
         "  majdistant.idtable\r\n"
         "  ,majdistant.dateheure as hdist\r\n"
         "  ,majlocal.dateheure as hloc\r\n"
         "from majdistant\r\n"
         "left join  majlocal on majlocal.idtable=majdistant.idtable"},
        {"delete_elementschoix", "delete from elementschoix;"},
        {"delete_appareils", "delete from appareils;"},
        {"appareils", "select * from appareils"},
        {"maxid_conversations", "select max(idconversation)  as maxid from conversations         "},
        {"maxid_conversation_messages", "select max(idconversation_messages) as maxid from conversation_messages "},
    };
    QSet<QString> names;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        names.insert(QString::fromLatin1(c.Name));
        const TConversationRequest* r = Find(QString::fromLatin1(c.Name));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Sql.toStdString(), std::string(c.Sql));
    }
    // Every request's text is checked above.
    EXPECT_EQ(names.size(), ConversationRequests().size());
}

TEST(ConversationRequests, ParamsTexts)
{
    struct TCase {
        const char* Name;
        const char* Params;
    };
    const TCase cases[] = {
        {"conversations", "%:DT_DATEHEURE=2023-08-29||"},
        {"participants", "%:I_IDCONVERSATION=1||"},
        {"insert_conversation", ""},
        {"conversation_messages", "%:I_IDCONVERSATION=0||"},
        {"messages_raccourcis", "%:I_IDSDIS=107||"},
        {"delete_messages_raccourcis", "%:I_IDSDIS=107||"},
        {"masquedesaisie", ""},
        {"champssaisie", "%:I_IDMASQUEDESAISIE=1||"},
        {"elementschoix", "%:S_IDCHOIX=ss||"},
        {"masquedesaisie_parid", "%:I_IDMASQUEDESAISIE=2||"},
        {"stats_conversations", "%:DT_DATEHEURE=2023-08-31||"},
        {"update_message_nonlu", "%:I_IDCONVERSATION_MESSAGES=1||"},
        {"update_majlocal", "%:DT_DATEHEURE=1990-01-01||%:S_IDTABLE=appareils||"},
        {"delete_majlocal", "%:S_IDTABLE=||"},
        {"delete_tout", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TConversationRequest* r = Find(QString::fromLatin1(c.Name));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Params.toStdString(), std::string(c.Params));
    }
    // Exactly the twelve requests with parameters carry a Params text.
    int withParams = 0;
    for (const auto& r : ConversationRequests())
        withParams += r.Params.isEmpty() ? 0 : 1;
    EXPECT_EQ(withParams, 12);
}

TEST(ConversationRequests, ResourceFormRules)
{
    // A CR before each LF (a CR LF checkout of the resource) changes nothing;
    // @doc and @params belong to the header; empty lines before the first
    // request are allowed.
    const auto parsed = ParseConversationRequests(QStringLiteral(
        "\r\n@request A\r\n@doc Some doc\r\n@params %:I_X=1||\r\nselect 1 \r\n\r\n  from t\r\n@request b\r\nselect 2"));
    ASSERT_EQ(parsed.size(), 2);
    EXPECT_EQ(parsed[0].Name, QStringLiteral("a"));
    EXPECT_EQ(parsed[0].Doc, QStringLiteral("Some doc"));
    EXPECT_EQ(parsed[0].Params, QStringLiteral("%:I_X=1||"));
    EXPECT_EQ(parsed[0].Sql, QStringLiteral("select 1 \r\n\r\n  from t"));
    EXPECT_EQ(parsed[1].Sql, QStringLiteral("select 2"));

    const char* bad[] = {"select 1\n@request a\nselect 2", "@request a\nx\n@request A\ny", "@request \nx"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(ParseConversationRequests(QString::fromLatin1(text)), Exception);
    }
}

} // namespace
