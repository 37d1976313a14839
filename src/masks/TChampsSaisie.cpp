/*
 * Turns a field's stored value into display markup and classifies type codes. ValeurAsString picks
 * its branch from whether the field has choice elements: it either formats one scalar value, or
 * splits the value into ids and resolves each through FindId into its label. The type-code checks
 * are static and need no field. TListeChampsSaisie looks fields up by name over the list it owns.
 */
#include "TChampsSaisie.h"

#include "IsolatDirection.h"

#include <QStringList>

namespace {
// Goes only between the lines of a choice display, because join never adds it after the last line.
const QString CRLF = QStringLiteral("\r\n");
}

QString TChampsSaisie::ValeurAsString(const QString& V, const QString& DecoAvant, const QString& DecoApres) const
{
    // The branch follows the presence of choice elements, not the type code.
    if (FListeElementsChoix.IsEmpty()) {
        QString shown;
        if (idtypesaisie == QLatin1String("b"))
            shown = V == QLatin1String("1") ? QStringLiteral("Oui") : QStringLiteral("Non");
        else if (!V.isEmpty())
            shown = IsoleSiBesoin(V.toHtmlEscaped()) + unite.toHtmlEscaped();
        return DecoAvant + shown + DecoApres;
    }

    const QStringList pieces = V.isEmpty() ? QStringList() : V.split(QLatin1Char(','), Qt::KeepEmptyParts);
    const bool multiLine = pieces.size() >= 2;
    const QString prefix = multiLine ? QStringLiteral(" - ") : QStringLiteral(" ");
    QStringList lines;
    // This leading empty line makes the joined text start with CR LF. For example "3,7" with both
    // ids found gives CR LF, " - " and the first label, CR LF, then " - " and the second label.
    if (multiLine)
        lines << QString();
    for (const QString& piece : pieces) {
        int index = -1;
        if (FListeElementsChoix.FindId(piece, index))
            lines << prefix + DecoAvant + FListeElementsChoix.Items(index).libelle.toHtmlEscaped() + DecoApres;
        else
            lines << QStringLiteral("???") + piece.toHtmlEscaped();
    }
    return lines.join(CRLF);
}

bool TChampsSaisie::TypeSaisieConnu(const QString& ACode)
{
    static const QStringList codes = {QStringLiteral("s"), QStringLiteral("s4"), QStringLiteral("b"),
                                      QStringLiteral("h"), QStringLiteral("t"),  QStringLiteral("i"),
                                      QStringLiteral("f"), QStringLiteral("c"),  QStringLiteral("cm")};
    // The "h_" family is open-ended, so it is matched by prefix instead of by a list entry.
    return codes.contains(ACode) || TypeSaisieCache(ACode);
}

bool TChampsSaisie::TypeSaisieCache(const QString& ACode)
{
    return ACode.startsWith(QLatin1String("h_"));
}

TChampsSaisie* TListeChampsSaisie::ChampsParNom(const QString& nom) const
{
    // A linear scan in load order, so when two fields share a name the earliest one wins.
    for (const auto& c : *this)
        if (c->nomduchamp == nom)
            return c.get();
    return nullptr;
}
