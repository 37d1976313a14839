#include "TRqConversation.h"

#include "Exception.h"
#include "TRqAuto.h"
#include "TRqManager.h"
#include "TZandrelLogger.h"

#include <QScopeGuard>

#include <functional>
#include <utility>

namespace {

// The parameter each box class fills, as the methods look it up (the texts
// write it in lower case; parameter names match without regard to case).
QString NomParametre(const TPi_idconversation*) { return QStringLiteral("I_IDCONVERSATION"); }
QString NomParametre(const TPi_idsdis*) { return QStringLiteral("I_IDSDIS"); }
QString NomParametre(const TPi_idmasquedesaisie*) { return QStringLiteral("I_IDMASQUEDESAISIE"); }
QString NomParametre(const TPi_idconversation_messages*) { return QStringLiteral("I_IDCONVERSATION_MESSAGES"); }
QString NomParametre(const TPs_idchoix*) { return QStringLiteral("S_IDCHOIX"); }
QString NomParametre(const TPs_idtable*) { return QStringLiteral("S_IDTABLE"); }
QString NomParametre(const TPdt_dateheure*) { return QStringLiteral("DT_DATEHEURE"); }

void Affecte(TDbParam& AParam, const QString&, const TRqParamInteger& ABox) { AParam.SetAsInteger(ABox.Value()); }
void Affecte(TDbParam& AParam, const QString&, const TRqParamString& ABox) { AParam.SetAsString(ABox.Value()); }
void Affecte(TDbParam& AParam, const QString& AName, const TRqParamDateTime& ABox)
{
    // An invalid date-time would be bound as null and silently match nothing
    // (or store a conversation without a date).
    if (!ABox.Value().isValid())
        throw EArgumentException(QStringLiteral("%1 : date-heure invalide").arg(AName));
    AParam.SetAsDateTime(ABox.Value());
}

template <class TBox>
void RemplitParametre(TRqAuto& Q, const std::unique_ptr<TBox>& ABox)
{
    const QString name = NomParametre(static_cast<const TBox*>(nullptr));
    if (!ABox)
        throw EArgumentException(QStringLiteral("%1 : aucune valeur fournie pour le paramètre").arg(name));
    Affecte(Q.ParamByName(name), name, *ABox);
}

// Declares Q under AId through the empty id, so that the manager gives it the
// request's current text and parameters even when Q already carried AId.
void Declare(TRqAuto& Q, const QString& AId)
{
    if (!Q.RequeteManager())
        throw EArgumentException(
            QStringLiteral("la requête n'est rattachée à aucun gestionnaire de requêtes"));
    Q.SetRequeteID(QString());
    Q.SetRequeteID(AId);
}

// Closes Q, declares it under AId, sets its parameters from the boxes and opens
// it, with its AfterScroll handler kept aside meanwhile and put back whatever
// happens. The boxes are freed on return.
template <class... TBoxes>
void OuvreRequete(TRqAuto& Q, const QString& AId, std::unique_ptr<TBoxes>... ABoxes)
{
    Q.Close();
    TDbDataSetEvent gardee = Q.AfterScroll();
    Q.SetAfterScroll(nullptr);
    const auto remet = qScopeGuard([&] { Q.SetAfterScroll(std::move(gardee)); });
    Declare(Q, AId);
    (RemplitParametre(Q, ABoxes), ...);
    Q.Open();
}

template <class... TBoxes>
void RunSelect(TRqAuto& Q, const QString& AId, std::unique_ptr<TBoxes>... ABoxes)
{
    try {
        OuvreRequete(Q, AId, std::move(ABoxes)...);
        // Opening fired no scroll event: the handler sees the new result once.
        if (const TDbDataSetEvent handler = Q.AfterScroll())
            handler(&Q);
    } catch (const Exception& E) {
        ZandrelLog()->SendException(AId, E);
        throw;
    }
}

// Runs AId on Q; returns AResultat() when given (read before the boxes go),
// 0 otherwise.
template <class... TBoxes>
int RunExecute(TRqAuto& Q, const QString& AId, const std::function<int()>& AResultat,
               std::unique_ptr<TBoxes>... ABoxes)
{
    try {
        Q.Close();
        Declare(Q, AId);
        (RemplitParametre(Q, ABoxes), ...);
        Q.ExecSQL();
        return AResultat ? AResultat() : 0;
    } catch (const Exception& E) {
        ZandrelLog()->SendException(AId, E);
        throw;
    }
}

} // namespace

std::unique_ptr<TRqAuto> TRqConversation::NewRequete(const QString& AId) const
{
    if (!FManager)
        throw EArgumentException(QStringLiteral("%1 : le gestionnaire de requêtes n'existe plus").arg(AId));
    return FManager->CreateRequete(AId);
}

void TRqConversation::conversations(TRqAuto& Q, std::unique_ptr<TPdt_dateheure> dt_dateheure)
{
    RunSelect(Q, QStringLiteral("conversations"), std::move(dt_dateheure));
}

std::unique_ptr<TRqAuto> TRqConversation::rq_conversations(std::unique_ptr<TPdt_dateheure> dt_dateheure)
{
    auto q = NewRequete(QStringLiteral("conversations"));
    conversations(*q, std::move(dt_dateheure));
    return q;
}

void TRqConversation::participants(TRqAuto& Q, std::unique_ptr<TPi_idconversation> i_idconversation)
{
    RunSelect(Q, QStringLiteral("participants"), std::move(i_idconversation));
}

std::unique_ptr<TRqAuto> TRqConversation::rq_participants(std::unique_ptr<TPi_idconversation> i_idconversation)
{
    auto q = NewRequete(QStringLiteral("participants"));
    participants(*q, std::move(i_idconversation));
    return q;
}

int TRqConversation::insert_conversation(TRqAuto& Q, std::unique_ptr<TPdt_dateheure> dt_dateheure,
                                         std::unique_ptr<TPi_idconversation> i_idconversation)
{
    return RunExecute(Q, QStringLiteral("insert_conversation"), [this] { return GetLastInsertId(); },
                      std::move(dt_dateheure), std::move(i_idconversation));
}

int TRqConversation::rq_insert_conversation(std::unique_ptr<TPdt_dateheure> dt_dateheure,
                                            std::unique_ptr<TPi_idconversation> i_idconversation)
{
    auto q = NewRequete(QStringLiteral("insert_conversation"));
    return insert_conversation(*q, std::move(dt_dateheure), std::move(i_idconversation));
}

void TRqConversation::conversation_messages(TRqAuto& Q, std::unique_ptr<TPi_idconversation> i_idconversation)
{
    RunSelect(Q, QStringLiteral("conversation_messages"), std::move(i_idconversation));
}

std::unique_ptr<TRqAuto> TRqConversation::rq_conversation_messages(std::unique_ptr<TPi_idconversation> i_idconversation)
{
    auto q = NewRequete(QStringLiteral("conversation_messages"));
    conversation_messages(*q, std::move(i_idconversation));
    return q;
}

void TRqConversation::messages_raccourcis(TRqAuto& Q, std::unique_ptr<TPi_idsdis> i_idsdis)
{
    RunSelect(Q, QStringLiteral("messages_raccourcis"), std::move(i_idsdis));
}

std::unique_ptr<TRqAuto> TRqConversation::rq_messages_raccourcis(std::unique_ptr<TPi_idsdis> i_idsdis)
{
    auto q = NewRequete(QStringLiteral("messages_raccourcis"));
    messages_raccourcis(*q, std::move(i_idsdis));
    return q;
}

void TRqConversation::delete_messages_raccourcis(TRqAuto& Q, std::unique_ptr<TPi_idsdis> i_idsdis)
{
    RunExecute(Q, QStringLiteral("delete_messages_raccourcis"), nullptr, std::move(i_idsdis));
}

void TRqConversation::rq_delete_messages_raccourcis(std::unique_ptr<TPi_idsdis> i_idsdis)
{
    auto q = NewRequete(QStringLiteral("delete_messages_raccourcis"));
    delete_messages_raccourcis(*q, std::move(i_idsdis));
}

void TRqConversation::masquedesaisie(TRqAuto& Q)
{
    RunSelect(Q, QStringLiteral("masquedesaisie"));
}

std::unique_ptr<TRqAuto> TRqConversation::rq_masquedesaisie()
{
    auto q = NewRequete(QStringLiteral("masquedesaisie"));
    masquedesaisie(*q);
    return q;
}

void TRqConversation::champssaisie(TRqAuto& Q, std::unique_ptr<TPi_idmasquedesaisie> i_idmasquedesaisie)
{
    RunSelect(Q, QStringLiteral("champssaisie"), std::move(i_idmasquedesaisie));
}

std::unique_ptr<TRqAuto> TRqConversation::rq_champssaisie(std::unique_ptr<TPi_idmasquedesaisie> i_idmasquedesaisie)
{
    auto q = NewRequete(QStringLiteral("champssaisie"));
    champssaisie(*q, std::move(i_idmasquedesaisie));
    return q;
}

void TRqConversation::elementschoix(TRqAuto& Q, std::unique_ptr<TPs_idchoix> s_idchoix)
{
    RunSelect(Q, QStringLiteral("elementschoix"), std::move(s_idchoix));
}

std::unique_ptr<TRqAuto> TRqConversation::rq_elementschoix(std::unique_ptr<TPs_idchoix> s_idchoix)
{
    auto q = NewRequete(QStringLiteral("elementschoix"));
    elementschoix(*q, std::move(s_idchoix));
    return q;
}

void TRqConversation::delete_masquedesaisie(TRqAuto& Q)
{
    RunExecute(Q, QStringLiteral("delete_masquedesaisie"), nullptr);
}

void TRqConversation::rq_delete_masquedesaisie()
{
    auto q = NewRequete(QStringLiteral("delete_masquedesaisie"));
    delete_masquedesaisie(*q);
}

void TRqConversation::masquedesaisie_parid(TRqAuto& Q, std::unique_ptr<TPi_idmasquedesaisie> i_idmasquedesaisie)
{
    RunSelect(Q, QStringLiteral("masquedesaisie_parid"), std::move(i_idmasquedesaisie));
}

std::unique_ptr<TRqAuto> TRqConversation::rq_masquedesaisie_parid(std::unique_ptr<TPi_idmasquedesaisie> i_idmasquedesaisie)
{
    auto q = NewRequete(QStringLiteral("masquedesaisie_parid"));
    masquedesaisie_parid(*q, std::move(i_idmasquedesaisie));
    return q;
}

void TRqConversation::stats_conversations(TRqAuto& Q, std::unique_ptr<TPdt_dateheure> dt_dateheure)
{
    RunSelect(Q, QStringLiteral("stats_conversations"), std::move(dt_dateheure));
}

std::unique_ptr<TRqAuto> TRqConversation::rq_stats_conversations(std::unique_ptr<TPdt_dateheure> dt_dateheure)
{
    auto q = NewRequete(QStringLiteral("stats_conversations"));
    stats_conversations(*q, std::move(dt_dateheure));
    return q;
}

void TRqConversation::update_message_nonlu(TRqAuto& Q,
                                           std::unique_ptr<TPi_idconversation_messages> i_idconversation_messages)
{
    RunExecute(Q, QStringLiteral("update_message_nonlu"), nullptr, std::move(i_idconversation_messages));
}

void TRqConversation::rq_update_message_nonlu(std::unique_ptr<TPi_idconversation_messages> i_idconversation_messages)
{
    auto q = NewRequete(QStringLiteral("update_message_nonlu"));
    update_message_nonlu(*q, std::move(i_idconversation_messages));
}

void TRqConversation::delete_terrains(TRqAuto& Q)
{
    RunExecute(Q, QStringLiteral("delete_terrains"), nullptr);
}

void TRqConversation::rq_delete_terrains()
{
    auto q = NewRequete(QStringLiteral("delete_terrains"));
    delete_terrains(*q);
}

void TRqConversation::pelicandromes(TRqAuto& Q)
{
    RunSelect(Q, QStringLiteral("pelicandromes"));
}

std::unique_ptr<TRqAuto> TRqConversation::rq_pelicandromes()
{
    auto q = NewRequete(QStringLiteral("pelicandromes"));
    pelicandromes(*q);
    return q;
}

void TRqConversation::delete_majdistant(TRqAuto& Q)
{
    RunExecute(Q, QStringLiteral("delete_majdistant"), nullptr);
}

void TRqConversation::rq_delete_majdistant()
{
    auto q = NewRequete(QStringLiteral("delete_majdistant"));
    delete_majdistant(*q);
}

void TRqConversation::majdistant(TRqAuto& Q)
{
    RunSelect(Q, QStringLiteral("majdistant"));
}

std::unique_ptr<TRqAuto> TRqConversation::rq_majdistant()
{
    auto q = NewRequete(QStringLiteral("majdistant"));
    majdistant(*q);
    return q;
}

void TRqConversation::majlocal(TRqAuto& Q)
{
    RunSelect(Q, QStringLiteral("majlocal"));
}

std::unique_ptr<TRqAuto> TRqConversation::rq_majlocal()
{
    auto q = NewRequete(QStringLiteral("majlocal"));
    majlocal(*q);
    return q;
}

void TRqConversation::maj(TRqAuto& Q)
{
    RunSelect(Q, QStringLiteral("maj"));
}

std::unique_ptr<TRqAuto> TRqConversation::rq_maj()
{
    auto q = NewRequete(QStringLiteral("maj"));
    maj(*q);
    return q;
}

void TRqConversation::delete_champssaisie(TRqAuto& Q)
{
    RunExecute(Q, QStringLiteral("delete_champssaisie"), nullptr);
}

void TRqConversation::rq_delete_champssaisie()
{
    auto q = NewRequete(QStringLiteral("delete_champssaisie"));
    delete_champssaisie(*q);
}

void TRqConversation::delete_elementschoix(TRqAuto& Q)
{
    RunExecute(Q, QStringLiteral("delete_elementschoix"), nullptr);
}

void TRqConversation::rq_delete_elementschoix()
{
    auto q = NewRequete(QStringLiteral("delete_elementschoix"));
    delete_elementschoix(*q);
}

void TRqConversation::update_majlocal(TRqAuto& Q, std::unique_ptr<TPdt_dateheure> dt_dateheure,
                                      std::unique_ptr<TPs_idtable> s_idtable)
{
    RunExecute(Q, QStringLiteral("update_majlocal"), nullptr, std::move(dt_dateheure), std::move(s_idtable));
}

void TRqConversation::rq_update_majlocal(std::unique_ptr<TPdt_dateheure> dt_dateheure, std::unique_ptr<TPs_idtable> s_idtable)
{
    auto q = NewRequete(QStringLiteral("update_majlocal"));
    update_majlocal(*q, std::move(dt_dateheure), std::move(s_idtable));
}

void TRqConversation::delete_appareils(TRqAuto& Q)
{
    RunExecute(Q, QStringLiteral("delete_appareils"), nullptr);
}

void TRqConversation::rq_delete_appareils()
{
    auto q = NewRequete(QStringLiteral("delete_appareils"));
    delete_appareils(*q);
}

void TRqConversation::appareils(TRqAuto& Q)
{
    RunSelect(Q, QStringLiteral("appareils"));
}

std::unique_ptr<TRqAuto> TRqConversation::rq_appareils()
{
    auto q = NewRequete(QStringLiteral("appareils"));
    appareils(*q);
    return q;
}

void TRqConversation::lastid_conversations(TRqAuto& Q)
{
    RunSelect(Q, QStringLiteral("lastid_conversations"));
}

std::unique_ptr<TRqAuto> TRqConversation::rq_lastid_conversations()
{
    auto q = NewRequete(QStringLiteral("lastid_conversations"));
    lastid_conversations(*q);
    return q;
}

void TRqConversation::maxid_conversations(TRqAuto& Q)
{
    RunSelect(Q, QStringLiteral("maxid_conversations"));
}

std::unique_ptr<TRqAuto> TRqConversation::rq_maxid_conversations()
{
    auto q = NewRequete(QStringLiteral("maxid_conversations"));
    maxid_conversations(*q);
    return q;
}

void TRqConversation::maxid_conversation_messages(TRqAuto& Q)
{
    RunSelect(Q, QStringLiteral("maxid_conversation_messages"));
}

std::unique_ptr<TRqAuto> TRqConversation::rq_maxid_conversation_messages()
{
    auto q = NewRequete(QStringLiteral("maxid_conversation_messages"));
    maxid_conversation_messages(*q);
    return q;
}

void TRqConversation::delete_majlocal(TRqAuto& Q, std::unique_ptr<TPs_idtable> s_idtable)
{
    RunExecute(Q, QStringLiteral("delete_majlocal"), nullptr, std::move(s_idtable));
}

void TRqConversation::rq_delete_majlocal(std::unique_ptr<TPs_idtable> s_idtable)
{
    auto q = NewRequete(QStringLiteral("delete_majlocal"));
    delete_majlocal(*q, std::move(s_idtable));
}

void TRqConversation::delete_tout(TRqAuto& Q)
{
    RunExecute(Q, QStringLiteral("delete_tout"), nullptr);
}

void TRqConversation::rq_delete_tout()
{
    auto q = NewRequete(QStringLiteral("delete_tout"));
    delete_tout(*q);
}

