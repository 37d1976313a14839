/*
 * Turns a coordinates message into a headline (texte) and a detail block (data), both HTML with
 * lines joined by CRLF. Place names are HTML-escaped and wrapped by IsoleSiBesoin before they go
 * in. ClassInfo builds, once, a static descriptor that lists the seven fields under their own
 * names.
 */
#include "TMessageCoordonnes.h"

#include "IsolatDirection.h"

#include "TFonctionsGPS.h"

#include <QStringList>

namespace {

const QString CRLF = QStringLiteral("\r\n");
// Hemisphere letters: south, north, east, west, each after one blank.
const QString Hemispheres = QStringLiteral(" S, N, E, O");

// Removes every trailing CRLF pair, so "a\r\n\r\n" becomes "a". A lone "\n" at the end stays.
void RetireFinsDeLigne(QString& S)
{
    while (S.endsWith(CRLF))
        S.chop(2);
}

} // namespace

const TClassDescriptor& TMessageCoordonnes::ClassInfo()
{
    using C = TMessageCoordonnes;
    static const TClassDescriptor d = TClassDescriptor::Make<C>(QStringLiteral("TMessageCoordonnes"), {
        Field(QStringLiteral("Fmt"), &C::Fmt),
        Field(QStringLiteral("Flat"), &C::Flat),
        Field(QStringLiteral("Fld"), &C::Fld),
        Field(QStringLiteral("Fcom"), &C::Fcom),
        Field(QStringLiteral("Flong"), &C::Flong),
        Field(QStringLiteral("Finsee"), &C::Finsee),
        Field(QStringLiteral("Fdfci"), &C::Fdfci),
    });
    return d;
}

void TMessageCoordonnes::Html(QString& texte, QString& data, bool FormatCourt) const
{
    // mt is the sender's message text, markup like any message (this client
    // sends it escaped); the place names are plain text and go in escaped.
    if (FormatCourt) {
        // The short form keeps the commune only, followed by " ...", and leaves no detail block.
        texte = Fmt + CRLF + IsoleSiBesoin(Fcom.toHtmlEscaped()) + QStringLiteral(" ...");
        data.clear();
    } else {
        texte = Fmt;
        QStringList lines;
        // DFCI and Commune are always listed. Lieux dit appears only when Fld is not empty.
        lines << QStringLiteral("DFCI: <b>") + IsoleSiBesoin(Fdfci.toHtmlEscaped()) + QStringLiteral("</b>");
        lines << QStringLiteral("Commune: <b>") + IsoleSiBesoin(Fcom.toHtmlEscaped()) + QStringLiteral("</b>");
        if (!Fld.isEmpty())
            lines << QStringLiteral("Lieux dit: <b>") + IsoleSiBesoin(Fld.toHtmlEscaped()) + QStringLiteral("</b>");
        // Latitude and longitude differ only in the first argument, true for Flat and false for
        // Flong.
        lines << QStringLiteral("latitude: <b>%1</b>").arg(TFonctionsGPS::DegresDecimaux(true, true, Hemispheres, Flat));
        lines << QStringLiteral("longitude: <b>%1</b>")
                     .arg(TFonctionsGPS::DegresDecimaux(false, true, Hemispheres, Flong));
        // join adds no separator after the last line.
        data = lines.join(CRLF);
    }
    // Only the long form's texte can end in CRLF, since it is Fmt as given. The other results end
    // in " ...", "</b>" or nothing, so trimming leaves them unchanged.
    RetireFinsDeLigne(texte);
    RetireFinsDeLigne(data);
}
