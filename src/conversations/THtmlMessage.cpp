/*
 * Reads a message part's text with its markup and hands a reader (THtmlMessage::TLecteur) the text
 * it shows, piece by piece with a style, plus its line breaks. Lit scans for the characters that
 * end a plain run; an allowed tag becomes a style change or a line break, a known reference
 * becomes its character, and anything not read that way shows as typed. TLecture gathers text of
 * one style into a run, holds line breaks back until text follows them, and stops the scan as soon
 * as the reader returns false. TextePlat is such a reader, gathering plain text and "\n" up to a
 * maximum; Echappe turns text back into markup.
 */
#include "THtmlMessage.h"

#include <limits>

namespace {

// LitBalise looks at most this many characters past a "<", so each "<" costs a bounded scan; a tag
// longer than this shows as text.
constexpr qsizetype LongueurMaxBalise = 512;

enum class TEffet { Aucun, Gras, Italique, Souligne, Ligne };

struct TBaliseAutorisee {
    QLatin1StringView Nom;
    TEffet Effet;
};

// Names are compared without regard to case; font and span are accepted but carry no effect, so
// they and their attributes just disappear from what is shown.
constexpr TBaliseAutorisee BalisesAutorisees[] = {
    {QLatin1StringView("b"), TEffet::Gras},         {QLatin1StringView("strong"), TEffet::Gras},
    {QLatin1StringView("i"), TEffet::Italique},     {QLatin1StringView("em"), TEffet::Italique},
    {QLatin1StringView("u"), TEffet::Souligne},     {QLatin1StringView("br"), TEffet::Ligne},
    {QLatin1StringView("font"), TEffet::Aucun},     {QLatin1StringView("span"), TEffet::Aucun},
};

struct TEntite {
    QLatin1StringView Nom;
    char16_t Caractere;
};

// Names are compared with case: "&AMP;" is not known and shows as typed.
constexpr TEntite Entites[] = {
    {QLatin1StringView("amp"), u'&'},   {QLatin1StringView("lt"), u'<'},    {QLatin1StringView("gt"), u'>'},
    {QLatin1StringView("quot"), u'"'},  {QLatin1StringView("apos"), u'\''}, {QLatin1StringView("nbsp"), u'\u00A0'},
};

bool EstLettre(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool EstChiffre(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool EstBlancDeBalise(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

bool EstSautDeLigne(char32_t c)
{
    return c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029;
}

// Characters a text document reads as structure rather than text.
bool EstReserveAuDocument(char32_t c)
{
    // AjouteCaractere turns these into U+FFFD, so no piece handed to a reader holds them.
    return c == 0xFDD0 || c == 0xFDD1 || c == 0xFFFC;
}

// A character that ends a run of ordinary text.
bool EstSpecial(QChar c)
{
    // Every other character goes to the reader as part of one slice; these go one by one through
    // Lit's cases.
    return c == u'<' || c == u'&' || EstSautDeLigne(c.unicode()) || EstReserveAuDocument(c.unicode());
}

struct TBalise {
    TEffet Effet = TEffet::Aucun;
    bool Fermante = false;
    qsizetype Fin = 0;  // index just after the closing ">"
};

// Reads the tag that starts at S[ADebut] ("<"). True when it is an allowed
// tag written in the accepted form.
bool LitBalise(QStringView S, qsizetype ADebut, TBalise& ABalise)
{
    const qsizetype limite = std::min(S.size(), ADebut + LongueurMaxBalise);
    qsizetype j = ADebut + 1;
    // A closing tag takes no attributes and only blanks between its name and ">".
    ABalise.Fermante = j < limite && S[j] == u'/';
    if (ABalise.Fermante)
        ++j;
    const qsizetype debutNom = j;
    if (j >= limite || !EstLettre(S[j]))
        return false;
    // The name runs over letters and digits, so "<b1>" is read as the name "b1", which is not
    // allowed, and shows as text.
    while (j < limite && (EstLettre(S[j]) || EstChiffre(S[j])))
        ++j;
    const QStringView nom = S.sliced(debutNom, j - debutNom);
    const TBaliseAutorisee* autorisee = nullptr;
    for (const TBaliseAutorisee& b : BalisesAutorisees)
        if (nom.compare(b.Nom, Qt::CaseInsensitive) == 0) {
            autorisee = &b;
            break;
        }
    if (!autorisee)
        return false;
    ABalise.Effet = autorisee->Effet;

    if (ABalise.Fermante) {
        while (j < limite && EstBlancDeBalise(S[j]))
            ++j;
        if (j >= limite || S[j] != u'>')
            return false;
        ABalise.Fin = j + 1;
        return true;
    }
    // Attributes, each name=value after at least one blank; then ">" or "/>".
    for (;;) {
        const qsizetype avantBlancs = j;
        while (j < limite && EstBlancDeBalise(S[j]))
            ++j;
        if (j >= limite)
            return false;
        if (S[j] == u'>') {
            ABalise.Fin = j + 1;
            return true;
        }
        if (S[j] == u'/') {
            if (j + 1 < limite && S[j + 1] == u'>') {
                ABalise.Fin = j + 2;
                return true;
            }
            return false;
        }
        // E.g. '<b x="1"y="2">' fails here at "y", so the whole tag shows as text.
        if (j == avantBlancs)
            return false;  // an attribute glued to the name or to a value
        if (!(EstLettre(S[j]) || S[j] == u'_' || S[j] == u':'))
            return false;
        while (j < limite && (EstLettre(S[j]) || EstChiffre(S[j]) || S[j] == u'_' || S[j] == u':' || S[j] == u'.' ||
                              S[j] == u'-'))
            ++j;
        while (j < limite && EstBlancDeBalise(S[j]))
            ++j;
        if (j >= limite || S[j] != u'=')
            return false;  // a word without a value: "<B ok B>" is text
        ++j;
        while (j < limite && EstBlancDeBalise(S[j]))
            ++j;
        if (j >= limite)
            return false;
        // A quoted value may hold ">" or "<"; only the matching quote ends it, and it must end
        // before the length limit.
        if (S[j] == u'"' || S[j] == u'\'') {
            const QChar guillemet = S[j];
            ++j;
            while (j < limite && S[j] != guillemet)
                ++j;
            if (j >= limite)
                return false;
            ++j;
        } else {
            const qsizetype debutValeur = j;
            while (j < limite && !EstBlancDeBalise(S[j]) && S[j] != u'"' && S[j] != u'\'' && S[j] != u'=' &&
                   S[j] != u'<' && S[j] != u'>' && S[j] != u'`')
                ++j;
            if (j == debutValeur)
                return false;
        }
    }
}

// Reads the reference that starts at S[ADebut] ("&"). True with its code
// point and the index after the ";" when it is one the reading knows.
bool LitEntite(QStringView S, qsizetype ADebut, char32_t& ACaractere, qsizetype& AFin)
{
    qsizetype j = ADebut + 1;
    if (j < S.size() && S[j] == u'#') {
        ++j;
        const bool hexa = j < S.size() && (S[j] == u'x' || S[j] == u'X');
        if (hexa)
            ++j;
        const qsizetype debut = j;
        // Enough digits for U+10FFFF in either base; a longer run of digits stops here, the next
        // character is then not ";", and the reference shows as typed, e.g. "&#00000065;" with
        // eight digits.
        const qsizetype maxChiffres = hexa ? 6 : 7;
        char32_t valeur = 0;
        while (j < S.size() && j - debut < maxChiffres) {
            const QChar c = S[j];
            int chiffre = -1;
            if (EstChiffre(c))
                chiffre = c.unicode() - u'0';
            else if (hexa && c >= u'a' && c <= u'f')
                chiffre = c.unicode() - u'a' + 10;
            else if (hexa && c >= u'A' && c <= u'F')
                chiffre = c.unicode() - u'A' + 10;
            if (chiffre < 0)
                break;
            valeur = valeur * (hexa ? 16 : 10) + char32_t(chiffre);
            ++j;
        }
        if (j == debut || j >= S.size() || S[j] != u';')
            return false;
        // NUL, values past Unicode and lone surrogate halves are refused, so AjouteCaractere only
        // ever gets a real code point.
        if (valeur == 0 || valeur > 0x10FFFF || (valeur >= 0xD800 && valeur <= 0xDFFF))
            return false;
        ACaractere = valeur;
        AFin = j + 1;
        return true;
    }
    const qsizetype debut = j;
    // The known names have at most four letters; the scan stops after eight, and a name without
    // ";" right after it is not a reference.
    while (j < S.size() && j - debut < 8 && EstLettre(S[j]))
        ++j;
    if (j >= S.size() || S[j] != u';')
        return false;
    const QStringView nom = S.sliced(debut, j - debut);
    for (const TEntite& e : Entites)
        if (nom == e.Nom) {
            ACaractere = e.Caractere;
            AFin = j + 1;
            return true;
        }
    return false;
}

// The reading: a run of text in one style, the line breaks waiting for what
// follows them, the counts of open formatting tags.
class TLecture {
public:
    explicit TLecture(THtmlMessage::TLecteur& ALecteur) : FLecteur(ALecteur) {}

    bool Arrete() const { return FArrete; }

    void AjouteTexte(QStringView ATexte) { FTexte += ATexte; }

    // Reached for single characters from references, for a "<" or "&" not read as markup, and for
    // line separators.
    void AjouteCaractere(char32_t c)
    {
        if (EstSautDeLigne(c)) {
            Ligne();
            return;
        }
        if (EstReserveAuDocument(c))
            c = 0xFFFD;
        if (QChar::requiresSurrogates(c)) {
            FTexte += QChar(QChar::highSurrogate(c));
            FTexte += QChar(QChar::lowSurrogate(c));
        } else {
            FTexte += QChar(char16_t(c));
        }
    }

    // The run so far goes out first, so a break never lands inside it; the break itself waits in
    // the count until text follows (Vide) or the reading ends (Fin).
    void Ligne()
    {
        Vide();
        ++FLignesEnAttente;
    }

    void Balise(const TBalise& ABalise)
    {
        if (ABalise.Effet == TEffet::Ligne) {
            if (!ABalise.Fermante)
                Ligne();
            return;
        }
        // Nesting is counted per effect, so "<b><strong>x</b>y" still shows y bold.
        int* compte = ABalise.Effet == TEffet::Gras       ? &FGras
                      : ABalise.Effet == TEffet::Italique ? &FItalique
                      : ABalise.Effet == TEffet::Souligne ? &FSouligne
                                                          : nullptr;
        if (!compte)
            return;
        // A stray closing tag stays at 0 instead of going negative: "</b></b><b>x" shows x bold.
        // The run is flushed only when the count crosses between 0 and 1, so nested tags of one
        // effect keep one run.
        const int nouveau = ABalise.Fermante ? std::max(0, *compte - 1) : *compte + 1;
        if ((nouveau > 0) != (*compte > 0))
            Vide();  // the style changes: the run so far keeps the old one
        *compte = nouveau;
    }

    // The text is over: a final line break adds no empty line.
    void Fin()
    {
        // Breaks still waiting have no text after them: one is dropped, the rest are given.
        // "a\n\n" gives "a" and one break; "a\n" gives "a" alone.
        Vide();
        if (FLignesEnAttente > 1 && !FArrete) {
            FLignesEnAttente -= 1;
            Lignes();
        }
    }

private:
    void Lignes()
    {
        while (FLignesEnAttente > 0 && !FArrete) {
            --FLignesEnAttente;
            // A reader answering false ends the whole reading; Lit checks Arrete before each step.
            FArrete = !FLecteur.FinDeLigne();
        }
    }

    void Vide()
    {
        // With no text, nothing flushes the waiting breaks, so breaks alone wait for text or for
        // Fin.
        if (FTexte.isEmpty() || FArrete)
            return;
        Lignes();
        if (!FArrete)
            FArrete = !FLecteur.Texte(FTexte, THtmlMessage::TStyle{FGras > 0, FItalique > 0, FSouligne > 0});
        FTexte.resize(0);  // keeps its room for the next piece
    }

    THtmlMessage::TLecteur& FLecteur;
    QString FTexte;
    int FLignesEnAttente = 0;
    int FGras = 0;
    int FItalique = 0;
    int FSouligne = 0;
    bool FArrete = false;
};

class TTextePlat : public THtmlMessage::TLecteur {
public:
    // A negative maximum means no limit.
    explicit TTextePlat(qsizetype AMax) : FMax(AMax < 0 ? std::numeric_limits<qsizetype>::max() : AMax) {}
    QString Resultat;
    bool Texte(QStringView ATexte, const THtmlMessage::TStyle&) override
    {
        // Resultat never grows past FMax, so the count taken stays in range; once full, false
        // stops the reading.
        Resultat += ATexte.first(std::min(ATexte.size(), FMax - Resultat.size()));
        return Resultat.size() < FMax;
    }
    bool FinDeLigne() override
    {
        if (Resultat.size() >= FMax)
            return false;
        Resultat += u'\n';
        return true;
    }

private:
    qsizetype FMax;
};

} // namespace

void THtmlMessage::Lit(QStringView S, TLecteur& ALecteur)
{
    TLecture lecture(ALecteur);
    qsizetype i = 0;
    const qsizetype n = S.size();
    while (i < n && !lecture.Arrete()) {
        qsizetype j = i;
        // Plain text is handed on as one slice up to the next special character, not character by
        // character.
        while (j < n && !EstSpecial(S[j]))
            ++j;
        if (j > i)
            lecture.AjouteTexte(S.sliced(i, j - i));
        if (j >= n)
            break;
        const QChar c = S[j];
        i = j + 1;
        if (c == u'<') {
            TBalise balise;
            if (LitBalise(S, j, balise)) {
                lecture.Balise(balise);
                i = balise.Fin;
            } else {
                // Only the "<" is taken as a character; the scan resumes right after it, so the
                // rest of an unread tag shows as text, with its references still read.
                lecture.AjouteCaractere(u'<');
            }
        } else if (c == u'&') {
            char32_t caractere = 0;
            qsizetype fin = 0;
            if (LitEntite(S, j, caractere, fin)) {
                lecture.AjouteCaractere(caractere);
                i = fin;
            } else {
                lecture.AjouteCaractere(u'&');
            }
        } else if (c == u'\r') {
            // "\r\n" counts as one break and a lone "\r" as one too; "\n" and the line separators
            // reach AjouteCaractere through the last case.
            if (i < n && S[i] == u'\n')
                ++i;
            lecture.Ligne();
        } else {
            lecture.AjouteCaractere(c.unicode());
        }
    }
    lecture.Fin();
}

QString THtmlMessage::TextePlat(QStringView AFragment, qsizetype AMax)
{
    TTextePlat plat(AMax);
    // Room for the whole result at once when there is no limit, or for the limit when it is
    // smaller than the fragment.
    plat.Resultat.reserve(AMax < 0 ? AFragment.size() : std::min(AFragment.size(), AMax));
    Lit(AFragment, plat);
    return plat.Resultat;
}

QString THtmlMessage::Echappe(QStringView ATexte)
{
    QString resultat;
    // Room for the text plus some escapes; more escapes only make the string grow.
    resultat.reserve(ATexte.size() + ATexte.size() / 8);
    // Only the three characters Lit would read as markup are escaped; Lit reads "&amp;", "&lt;"
    // and "&gt;" back as the characters they stand for.
    for (const QChar c : ATexte) {
        if (c == u'&')
            resultat += QLatin1StringView("&amp;");
        else if (c == u'<')
            resultat += QLatin1StringView("&lt;");
        else if (c == u'>')
            resultat += QLatin1StringView("&gt;");
        else
            resultat += c;
    }
    return resultat;
}
