// The payload of a position message (the text after "jsonmc:"): the position
// a sender attached to a message and what the map page found for it. Written
// and read only through TZandrelJSON; members in this order:
// "mt", "lat", "ld", "com", "long", "insee", "dfci". This client always
// writes "insee" empty; it is never shown.
#pragma once

#include "TClassDescriptor.h"

#include <QString>

class TMessageCoordonnes {
public:
    const QString& mt() const { return Fmt; }
    void Setmt(const QString& AValue) { Fmt = AValue; }
    double lat() const { return Flat; }
    void Setlat(double AValue) { Flat = AValue; }
    const QString& ld() const { return Fld; }
    void Setld(const QString& AValue) { Fld = AValue; }
    const QString& com() const { return Fcom; }
    void Setcom(const QString& AValue) { Fcom = AValue; }
    // "long" is a C++ keyword: the reader of the longitude carries a final "_".
    double long_() const { return Flong; }
    void Setlong(double AValue) { Flong = AValue; }
    const QString& insee() const { return Finsee; }
    void Setinsee(const QString& AValue) { Finsee = AValue; }
    const QString& dfci() const { return Fdfci; }
    void Setdfci(const QString& AValue) { Fdfci = AValue; }

    // Renders the position into the message part (texte) and the data part
    // (data) a bubble shows, as message markup: mt (the sender's message
    // text, itself markup) as it is; dfci, com and ld (plain names) escaped.
    //  - FormatCourt (quoting the message being answered): texte is mt, CR LF,
    //    then com followed by " ..."; data is empty.
    //  - otherwise: texte is mt; data is the lines "DFCI: <b>dfci</b>",
    //    "Commune: <b>com</b>", "Lieux dit: <b>ld</b>" (only when ld is not
    //    empty), "latitude: <b>..</b>" and "longitude: <b>..</b>" (degrees,
    //    minutes and seconds with the letters S/N and E/O), joined by CR LF.
    // Finally every trailing CR LF is removed from both parts.
    void Html(QString& texte, QString& data, bool FormatCourt) const;

    static const TClassDescriptor& ClassInfo();

private:
    QString Fmt;         // the text typed with the position
    double Flat = 0;     // latitude, decimal degrees, north positive
    QString Fld;         // nearest lieu-dit, may be empty
    QString Fcom;        // commune text as the map page shows it
    double Flong = 0;    // longitude, decimal degrees, east positive
    QString Finsee;      // INSEE code of the commune
    QString Fdfci;       // DFCI square text
};
