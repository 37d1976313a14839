// The three forms of a message text and the rule that tells them apart.
//
//   plain            any text beginning with neither prefix: the whole text
//   filled form      "jsonms:" + the JSON of a TMasqueJSON
//   position         "jsonmc:" + the JSON of a TMessageCoordonnes
//
// The prefixes are compared case-sensitively on the first seven characters;
// the payload follows directly and runs to the end of the text, on one line.
// A text typed by a user that happens to start with a prefix is decoded like
// any other.
#pragma once

#include "TMasqueJSON.h"
#include "TMessageCoordonnes.h"

#include <QString>

#include <memory>

class TMasqueDeSaisie;

inline const QString jsonMS = QStringLiteral("jsonms:");
inline const QString jsonMC = QStringLiteral("jsonmc:");

enum class TFormeMessage { fmTexte, fmMasque, fmCoordonnees };

// The form of ATexte by its prefix.
TFormeMessage FormeMessage(const QString& ATexte);

// A message text read by the decoding rule.
//
// A prefixed text whose payload cannot be read (empty, "null", not a JSON
// object, or a member of the wrong type) keeps its form but holds no object:
// Decode() is false and Erreur says why, and the text is best shown as typed.
class TMessageDecode {
public:
    TFormeMessage Forme = TFormeMessage::fmTexte;
    std::unique_ptr<TMasqueJSON> Masque;              // fmMasque, when readable
    std::unique_ptr<TMessageCoordonnes> Coordonnees;  // fmCoordonnees, when readable
    QString Erreur;                                   // why the payload could not be read

    // True for a plain text and for a prefixed text whose payload was read.
    bool Decode() const
    {
        return Forme == TFormeMessage::fmTexte || (Forme == TFormeMessage::fmMasque && Masque) ||
               (Forme == TFormeMessage::fmCoordonnees && Coordonnees);
    }
};

// Applies the decoding rule to ATexte. Never raises for a bad payload.
TMessageDecode DecodeMessage(const QString& ATexte);

// The text of a position message: jsonMC followed by the payload's JSON.
QString TexteMessageCoordonnees(const TMessageCoordonnes& ACoordonnees);
// The text of a filled-form message: jsonMS followed by AMasque.toJSON(idappareils).
QString TexteMessageMasque(const TMasqueDeSaisie& AMasque, int idappareils);
