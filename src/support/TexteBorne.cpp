/*
 * Bounds outside text for the screen, the log and screen readers. The three on-screen forms share
 * Borne, which walks the text once by code point and stops at the bound; they differ only in
 * keeping line feeds and adding break opportunities.
 */
#include "TexteBorne.h"

#include <algorithm>

namespace {

// Kept characters in a row with no blank or break, after which TexteBorneSecable adds a U+200B.
constexpr int MaxSansCoupure = 40;

bool EstControle(char32_t APoint)
{
    // Line and paragraph separators are not in the control category, so they are added here to
    // become blanks too.
    return QChar::category(APoint) == QChar::Other_Control || APoint == 0x2028 || APoint == 0x2029;
}

QString Borne(QStringView ATexte, qsizetype AMax, int ALignes, bool ASecable)
{
    QString resultat;
    if (AMax <= 0)
        return resultat;
    resultat.reserve(std::min(ATexte.size(), AMax) + 8);
    qsizetype gardes = 0;  // characters kept, the break opportunities not counted
    int lignes = 1;
    int extensions = 0;
    int sansCoupure = 0;
    bool apresBlanc = true;
    bool coupe = false;
    qsizetype i = 0;
    while (i < ATexte.size()) {
        qsizetype longueur = 1;
        char32_t point = ATexte[i].unicode();
        if (ATexte[i].isHighSurrogate() && i + 1 < ATexte.size() && ATexte[i + 1].isLowSurrogate()) {
            point = QChar::surrogateToUcs4(ATexte[i], ATexte[i + 1]);
            longueur = 2;
        } else if (ATexte[i].isSurrogate()) {
            point = 0xFFFD;  // half a pair
        }
        const qsizetype position = i;
        i += longueur;
        // CR LF is one line break.
        if (point == u'\r' && i < ATexte.size() && ATexte[i] == u'\n')
            continue;
        // Extending characters past MaxExtensionsParGrappe in a row are dropped before the length
        // check, so they neither count nor cause a cut.
        if (ProlongeGrappe(point)) {
            if (extensions >= MaxExtensionsParGrappe)
                continue;
            ++extensions;
        } else {
            extensions = 0;
        }
        // One unit is kept back for the ellipsis. With AMax 5, "abcdef" gives "abcd…", while
        // "abcde" comes back whole since e is last and fits. With AMax 1, anything longer than one
        // unit gives "…" alone.
        if (gardes + longueur > AMax - 1) {
            // Room for this character only when it is the last of the text.
            if (i < ATexte.size() || gardes + longueur > AMax) {
                coupe = true;
                break;
            }
        }
        // The line feed that would open line ALignes + 1 cuts the text instead.
        if (ALignes > 0 && point == u'\n') {
            if (lignes >= ALignes) {
                coupe = true;
                break;
            }
            ++lignes;
            resultat += u'\n';
            ++gardes;
            sansCoupure = 0;
            apresBlanc = true;
            continue;
        }
        if (EstControle(point) || QChar::category(point) == QChar::Separator_Space) {
            resultat += u' ';
            ++gardes;
            sansCoupure = 0;
            apresBlanc = true;
            continue;
        }
        // Never before an extending character, so a cluster is not split.
        if (ASecable && sansCoupure >= MaxSansCoupure && !apresBlanc && extensions == 0) {
            resultat += QChar(0x200B);
            sansCoupure = 0;
        }
        if (point == 0xFFFD && longueur == 1)
            resultat += QChar(0xFFFD);
        else
            resultat += ATexte.sliced(position, longueur);
        gardes += longueur;
        ++sansCoupure;
        apresBlanc = false;
    }
    // Blanks and line feeds before the cut go, so the ellipsis follows the last visible character.
    if (coupe) {
        while (!resultat.isEmpty() && (resultat.back() == u' ' || resultat.back() == u'\n'))
            resultat.chop(1);
        resultat += QChar(0x2026);
    }
    return resultat;
}

} // namespace

QString TexteBorne(QStringView ATexte, qsizetype AMax)
{
    return Borne(ATexte, AMax, 0, false);
}

QString TexteBorneSecable(QStringView ATexte, qsizetype AMax)
{
    return Borne(ATexte, AMax, 0, true);
}

QString TexteBorneLignes(QStringView ATexte, qsizetype AMax, int ALignes)
{
    // Zero or negative ALignes means one line: the text ends at its first line feed.
    return Borne(ATexte, AMax, std::max(1, ALignes), false);
}

QString TexteJournal(QStringView ATexte, qsizetype AMax)
{
    if (ATexte.size() <= AMax)
        return ATexte.toString();
    // The count is in UTF-16 units; stepping back over a high surrogate keeps a pair whole.
    qsizetype coupure = std::max<qsizetype>(0, AMax);
    if (coupure > 0 && ATexte[coupure - 1].isHighSurrogate())
        --coupure;
    return ATexte.first(coupure).toString() + QStringLiteral("… (") + QString::number(ATexte.size()) +
           QStringLiteral(" caractères)");
}

QString TexteAccessible(QStringView ATexte)
{
    QString resultat;
    resultat.reserve(ATexte.size());
    for (const QChar c : ATexte)
        resultat += (c.category() == QChar::Other_Control && c != u'\n' && c != u'\t') ? QChar(u' ') : c;
    return resultat;
}

bool ProlongeGrappe(char32_t APoint)
{
    if (APoint == 0x200C || APoint == 0x200D || (APoint >= 0x1F3FB && APoint <= 0x1F3FF))
        return true;
    const QChar::Category categorie = QChar::category(APoint);
    return categorie == QChar::Mark_NonSpacing || categorie == QChar::Mark_SpacingCombining ||
           categorie == QChar::Mark_Enclosing;
}
