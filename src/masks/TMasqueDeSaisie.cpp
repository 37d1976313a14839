#include "TMasqueDeSaisie.h"

#include "IsolatDirection.h"

#include "TZandrelJSON.h"

QString TMasqueDeSaisie::toJSON(int idappareils) const
{
    TMasqueJSON payload;
    payload.SetDateHeure(QDateTime::currentDateTime());
    payload.Setidappareils(idappareils);
    payload.Setidentifiant(identifiant);
    payload.Setidmasquedesaisie(idmasquedesaisie);
    for (const auto& champ : FListeChampsSaisie) {
        TMasqueChampsJSON* entry = payload.AjouteChamp();
        entry->Setnom(champ->nomduchamp);
        entry->Setvaleur(champ->valeur());
        entry->Setextra(champ->extra());
    }
    return TZandrelJSON::ObjectToString(payload, false, TZandrelJSON::WriteOptions());
}

void TMasqueDeSaisie::Interprete(const TMasqueJSON& M, QString& Texte, QString& data, bool FormatCourt) const
{
    const QString crlf = QStringLiteral("\r\n");
    // The form's definition comes from the server: its name, labels, units
    // and choices are text, escaped like the values (the bubble reads the
    // result as message markup).
    Texte = nom.toHtmlEscaped();
    QString lines;
    try {
        for (const auto& entry : M.champs()) {
            if (const TChampsSaisie* champ = FListeChampsSaisie.ChampsParNom(entry->nom())) {
                QString value = champ->ValeurAsString(entry->valeur(), QStringLiteral("<b>"), QStringLiteral("</b>"));
                if (!entry->extra().isEmpty())
                    value += QLatin1Char(' ') + IsoleSiBesoin(entry->extra().toHtmlEscaped());
                // The two-argument arg() substitutes once, so a "%1" inside a
                // value is kept as typed.
                lines += QStringLiteral("%1 = %2").arg(IsoleSiBesoin(champ->libelle.toHtmlEscaped()), value) + crlf;
            } else {
                lines += QStringLiteral("??? %1=%2").arg(IsoleSiBesoin(entry->nom().toHtmlEscaped()),
                                                           IsoleSiBesoin(entry->valeur().toHtmlEscaped())) +
                         crlf;
            }
        }
    } catch (...) {
        // The lines built so far are kept for the caller, which gets the error.
        data = lines;
        throw;
    }
    data = lines;

    if (FormatCourt) {
        data.replace(crlf, QStringLiteral(" "));
        // 20 characters counted with the markup, but never the first half of
        // a "<b>" or "</b>" nor of a character reference ("&amp;"): a bubble
        // would show it as typed.
        qsizetype coupure = std::min<qsizetype>(20, data.size());
        for (const QLatin1StringView balise : {QLatin1StringView("<b>"), QLatin1StringView("</b>")})
            for (qsizetype k = 1; k < balise.size(); ++k)
                if (coupure - k >= 0 && QStringView(data).sliced(coupure - k).startsWith(balise)) {
                    coupure -= k;
                    break;
                }
        for (qsizetype k = coupure - 1; k >= 0 && k >= coupure - 9; --k) {
            if (data[k] == u';')
                break;
            if (data[k] == u'&') {
                const qsizetype fin = data.indexOf(u';', k);
                if (fin >= coupure && fin - k <= 9)
                    coupure = k;
                break;
            }
        }
        data = data.left(coupure) + QStringLiteral("...");
    }
}
