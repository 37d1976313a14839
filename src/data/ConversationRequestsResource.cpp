// The texts of the named requests of the local cache file, kept as one text
// resource compiled into the program. ConversationRequests.cpp reads it.
//
// Form of the resource, line by line (lines end with LF here; a CR before the
// LF is ignored, so the file survives a CR LF checkout):
//   @request <id>     starts a request; the id is stored in lower case
//   @params <text>    optional, right after @request: the execution-parameter text
//   @doc <text>       optional, right after @request: the documentation text
//   any other line    one line of the request's SQL text, exactly as it stands,
//                     blanks at the end included
// The SQL text is its lines joined by CR LF, with no line break after the last
// one; there is therefore no blank separator line between two requests.
// Keep the blanks at line ends: they are part of the texts.

extern const char ConversationRequestsResource[];

const char ConversationRequestsResource[] = R"RESOURCE(
@request conversations
@params %:DT_DATEHEURE=2023-08-29||
select
  *
from conversations      
where dateheure >:dt_dateheure
order by dateheure desc 
@request participants
@params %:I_IDCONVERSATION=1||
select * from participants  
where idconversation=:i_idconversation
@request insert_conversation
insert into conversations 
  (idconversation,dateheure)
values
  (:i_idconversation,:dt_dateheure)
@request conversation_messages
@params %:I_IDCONVERSATION=0||
select
  conversation_messages.*
  ,A.idappareils as idappareils_reponsea
  ,A.message as message_reponsea 
  ,A.nom as nom_reponsea
from conversation_messages
left join conversation_messages A 
  on A.idconversation_messages=conversation_messages.reponsea
where (conversation_messages.idconversation = :i_idconversation) or (:i_idconversation=0)    
order by dateheure asc                                     
@request messages_raccourcis
@params %:I_IDSDIS=107||
select * from messages_raccourcis
where idsdis=:i_idsdis    
order by message asc
@request delete_messages_raccourcis
@params %:I_IDSDIS=107||
delete from messages_raccourcis
where idsdis=:i_idsdis 
@request masquedesaisie
[obj sqlite_masquedesaisie]  
select
  *
from masquedesaisie          
order by nom asc     
@request champssaisie
@params %:I_IDMASQUEDESAISIE=1||
[obj sqlite_champssaisie]
select
  *
from champssaisie
where idmasquedesaisie = :i_idmasquedesaisie
@request elementschoix
@params %:S_IDCHOIX=ss||
[obj sqlite_elementschoix]  
select
  *
from elementschoix
where idchoix = :s_idchoix
@request delete_masquedesaisie
delete from masquedesaisie;
@request masquedesaisie_parid
@params %:I_IDMASQUEDESAISIE=2||
select
  *
from masquedesaisie   
where idmasquedesaisie=:i_idmasquedesaisie;
@request stats_conversations
@params %:DT_DATEHEURE=2023-08-31||
select
  conversations.idconversation
  ,(select count(*) from conversation_messages where conversation_messages.idconversation = conversations.idconversation) as nbmessages       
  ,(select count(*) from conversation_messages where conversation_messages.idconversation = conversations.idconversation and nonlu=1) as nonlus     
from conversations             
where conversations.dateheure >=:dt_dateheure   
@request update_message_nonlu
@params %:I_IDCONVERSATION_MESSAGES=1||
update conversation_messages 
  set nonlu =0
where idconversation_messages = :i_idconversation_messages  
@request delete_terrains
delete from terrains;
@request pelicandromes
select * from terrains where pelican = 1
@request delete_majdistant
delete from majdistant;
@request majdistant
select * from majdistant;
@request majlocal
select * from majlocal;
@request maj
select 
  majdistant.idtable
  ,majdistant.dateheure as hdist
  ,majlocal.dateheure as hloc
from majdistant
left join  majlocal on majlocal.idtable=majdistant.idtable
@request delete_champssaisie
delete from champssaisie; 
@request delete_elementschoix
delete from elementschoix;
@request update_majlocal
@params %:DT_DATEHEURE=1990-01-01||%:S_IDTABLE=appareils||
replace into majlocal (dateheure,idtable) values (:dt_dateheure,:s_idtable);
@request delete_appareils
delete from appareils;
@request appareils
select * from appareils
@request lastid_conversations
select  max(idconversation_messages) lastid from conversation_messages            
                                            
       
@request maxid_conversations
select max(idconversation)  as maxid from conversations         
@request maxid_conversation_messages
select max(idconversation_messages) as maxid from conversation_messages 
@request delete_majlocal
@params %:S_IDTABLE=||
delete from majlocal
where idtable = :s_idtable or (:s_idtable='');               
@request delete_tout
delete from conversation_messages;
delete from conversations;     
delete from majlocal;
delete from appareils;
delete from masquedesaisie;
delete from messages_raccourcis;
delete from terrains;
delete from participants;
delete from elementschoix;
delete from majdistant;)RESOURCE";
