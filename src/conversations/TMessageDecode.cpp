#include "TMessageDecode.h"

#include "TMasqueDeSaisie.h"
#include "TZandrelJSON.h"

namespace {

// Reads the payload after the seven-character prefix into a new T; on failure
// leaves AObject empty and returns the reason.
template <class T>
QString LitPayload(const QString& ATexte, std::unique_ptr<T>& AObject)
{
    const QString payload = ATexte.mid(7);
    try {
        AObject = TZandrelJSON::JsonToObject<T>(payload, TZandrelJSON::DefaultOptions());
    } catch (const Exception& E) {
        AObject.reset();
        return QStringLiteral("Message payload cannot be read: %1").arg(E.Message());
    }
    if (!AObject)
        return QStringLiteral("Message payload is empty or null");
    return QString();
}

} // namespace

TFormeMessage FormeMessage(const QString& ATexte)
{
    if (ATexte.startsWith(jsonMS, Qt::CaseSensitive))
        return TFormeMessage::fmMasque;
    if (ATexte.startsWith(jsonMC, Qt::CaseSensitive))
        return TFormeMessage::fmCoordonnees;
    return TFormeMessage::fmTexte;
}

TMessageDecode DecodeMessage(const QString& ATexte)
{
    TMessageDecode result;
    result.Forme = FormeMessage(ATexte);
    switch (result.Forme) {
    case TFormeMessage::fmMasque:
        result.Erreur = LitPayload(ATexte, result.Masque);
        break;
    case TFormeMessage::fmCoordonnees:
        result.Erreur = LitPayload(ATexte, result.Coordonnees);
        break;
    case TFormeMessage::fmTexte:
        break;
    }
    return result;
}

QString TexteMessageCoordonnees(const TMessageCoordonnes& ACoordonnees)
{
    return jsonMC + TZandrelJSON::ObjectToString(ACoordonnees, false, TZandrelJSON::WriteOptions());
}

QString TexteMessageMasque(const TMasqueDeSaisie& AMasque, int idappareils)
{
    return jsonMS + AMasque.toJSON(idappareils);
}
