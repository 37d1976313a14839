// The typed front of the named requests of the local cache file. For every
// request X there are two methods:
//   - X(Q, boxes...) runs request X on the caller's query Q (which stays the
//     caller's). A select leaves Q open on its first row; an execute returns
//     nothing, except insert_conversation, which returns the id of the row it
//     inserted.
//   - rq_X(boxes...) runs X on a new query of the manager declared under X.
//     A select returns that open query to the caller; an execute frees it
//     before returning, also when X fails (rq_insert_conversation returns the
//     inserted id).
// The boxes come in the alphabetical order of their parameter names (DT_
// before I_ before S_), whatever the order the text uses them in; each method
// takes ownership of its boxes and frees them, whatever happens. A missing
// (null) box is an error.
//
// A select first closes Q and keeps its AfterScroll handler aside while it
// declares Q again under X (through the empty id, so that the manager renders
// the request's current text anew, also when Q already carried X), sets the
// parameters and opens Q; the handler is then put back (also on failure) and,
// on success only, called once with Q, whether or not the result has rows.
// An execute declares Q the same way, sets the parameters and executes Q,
// leaving the AfterScroll handler alone.
//
// Errors: a failure of the system's exception family (Exception and its
// subclasses) is logged with SendException as "<request id> <message>" and
// raised again unchanged; other exceptions pass unlogged. Q must belong to a
// request manager (EArgumentException otherwise), for without one its text
// could not be declared and a stale text would run.
//
// No lock is taken: callers serialise the use of the cache, its connection
// and their queries.
#pragma once
#include "TRqConversationParams.h"
#include "TRqSourceManager.h"

#include <QString>

#include <memory>

class TRqAuto;

class TRqConversation : public TRqSourceManager {
public:
    using TRqSourceManager::TRqSourceManager;

    // Conversations dated after dt_dateheure, newest first.
    void conversations(TRqAuto& Q, std::unique_ptr<TPdt_dateheure> dt_dateheure);
    std::unique_ptr<TRqAuto> rq_conversations(std::unique_ptr<TPdt_dateheure> dt_dateheure);

    // The participants of one conversation.
    void participants(TRqAuto& Q, std::unique_ptr<TPi_idconversation> i_idconversation);
    std::unique_ptr<TRqAuto> rq_participants(std::unique_ptr<TPi_idconversation> i_idconversation);

    // Inserts a conversation; returns the id of the inserted row.
    int insert_conversation(TRqAuto& Q, std::unique_ptr<TPdt_dateheure> dt_dateheure,
                            std::unique_ptr<TPi_idconversation> i_idconversation);
    int rq_insert_conversation(std::unique_ptr<TPdt_dateheure> dt_dateheure,
                               std::unique_ptr<TPi_idconversation> i_idconversation);

    // The messages of one conversation (0: of all), oldest first, each with
    // the device, text and sender of the message it answers.
    void conversation_messages(TRqAuto& Q, std::unique_ptr<TPi_idconversation> i_idconversation);
    std::unique_ptr<TRqAuto> rq_conversation_messages(std::unique_ptr<TPi_idconversation> i_idconversation);

    // The quick messages of one SDIS.
    void messages_raccourcis(TRqAuto& Q, std::unique_ptr<TPi_idsdis> i_idsdis);
    std::unique_ptr<TRqAuto> rq_messages_raccourcis(std::unique_ptr<TPi_idsdis> i_idsdis);

    void delete_messages_raccourcis(TRqAuto& Q, std::unique_ptr<TPi_idsdis> i_idsdis);
    void rq_delete_messages_raccourcis(std::unique_ptr<TPi_idsdis> i_idsdis);

    // The input masks by name.
    void masquedesaisie(TRqAuto& Q);
    std::unique_ptr<TRqAuto> rq_masquedesaisie();

    // The fields of one input mask.
    void champssaisie(TRqAuto& Q, std::unique_ptr<TPi_idmasquedesaisie> i_idmasquedesaisie);
    std::unique_ptr<TRqAuto> rq_champssaisie(std::unique_ptr<TPi_idmasquedesaisie> i_idmasquedesaisie);

    // The elements of one choice list.
    void elementschoix(TRqAuto& Q, std::unique_ptr<TPs_idchoix> s_idchoix);
    std::unique_ptr<TRqAuto> rq_elementschoix(std::unique_ptr<TPs_idchoix> s_idchoix);

    void delete_masquedesaisie(TRqAuto& Q);
    void rq_delete_masquedesaisie();

    // The row of one input mask.
    void masquedesaisie_parid(TRqAuto& Q, std::unique_ptr<TPi_idmasquedesaisie> i_idmasquedesaisie);
    std::unique_ptr<TRqAuto> rq_masquedesaisie_parid(std::unique_ptr<TPi_idmasquedesaisie> i_idmasquedesaisie);

    // Per conversation dated at or after dt_dateheure: idconversation, the
    // count of all its messages (nbmessages) and of its unread ones (nonlus).
    void stats_conversations(TRqAuto& Q, std::unique_ptr<TPdt_dateheure> dt_dateheure);
    std::unique_ptr<TRqAuto> rq_stats_conversations(std::unique_ptr<TPdt_dateheure> dt_dateheure);

    // Marks one message read.
    void update_message_nonlu(TRqAuto& Q, std::unique_ptr<TPi_idconversation_messages> i_idconversation_messages);
    void rq_update_message_nonlu(std::unique_ptr<TPi_idconversation_messages> i_idconversation_messages);

    void delete_terrains(TRqAuto& Q);
    void rq_delete_terrains();

    // The landing grounds usable by water bombers.
    void pelicandromes(TRqAuto& Q);
    std::unique_ptr<TRqAuto> rq_pelicandromes();

    void delete_majdistant(TRqAuto& Q);
    void rq_delete_majdistant();

    // The server's update stamps per table.
    void majdistant(TRqAuto& Q);
    std::unique_ptr<TRqAuto> rq_majdistant();

    // The local update stamps per table.
    void majlocal(TRqAuto& Q);
    std::unique_ptr<TRqAuto> rq_majlocal();

    // Per table known to the server: idtable, hdist (server stamp), hloc
    // (local stamp, empty when never refilled).
    void maj(TRqAuto& Q);
    std::unique_ptr<TRqAuto> rq_maj();

    void delete_champssaisie(TRqAuto& Q);
    void rq_delete_champssaisie();

    void delete_elementschoix(TRqAuto& Q);
    void rq_delete_elementschoix();

    // Stores the local stamp of one table, replacing the row it had.
    void update_majlocal(TRqAuto& Q, std::unique_ptr<TPdt_dateheure> dt_dateheure,
                         std::unique_ptr<TPs_idtable> s_idtable);
    void rq_update_majlocal(std::unique_ptr<TPdt_dateheure> dt_dateheure, std::unique_ptr<TPs_idtable> s_idtable);

    void delete_appareils(TRqAuto& Q);
    void rq_delete_appareils();

    // The devices.
    void appareils(TRqAuto& Q);
    std::unique_ptr<TRqAuto> rq_appareils();

    // One row, column lastid: the highest message id.
    void lastid_conversations(TRqAuto& Q);
    std::unique_ptr<TRqAuto> rq_lastid_conversations();

    // One row, column maxid: the highest conversation id (null when none).
    void maxid_conversations(TRqAuto& Q);
    std::unique_ptr<TRqAuto> rq_maxid_conversations();

    // One row, column maxid: the highest message id (null when none).
    void maxid_conversation_messages(TRqAuto& Q);
    std::unique_ptr<TRqAuto> rq_maxid_conversation_messages();

    // Deletes the local stamp of one table; an empty id deletes them all.
    void delete_majlocal(TRqAuto& Q, std::unique_ptr<TPs_idtable> s_idtable);
    void rq_delete_majlocal(std::unique_ptr<TPs_idtable> s_idtable);

    // Empties the ten cached tables in one execution (champssaisie, choix,
    // infos and version keep their rows).
    void delete_tout(TRqAuto& Q);
    void rq_delete_tout();

private:
    // A new query of the manager declared under AId; raises
    // EArgumentException when the manager is gone.
    std::unique_ptr<TRqAuto> NewRequete(const QString& AId) const;
};
