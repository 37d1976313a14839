#include "TMessageTexte.h"

#include "THTMLText.h"

#include <QFontMetricsF>
#include <QtMath>

bool TMessageTexte::MesureLitterale = false;

namespace {

// The source lines of a text: split at CR LF, LF or CR; a final line break
// adds no empty line.
QStringList LignesSource(const QString& ATexte)
{
    QStringList lignes;
    const qsizetype n = ATexte.size();
    qsizetype debut = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = ATexte[i];
        if (c == u'\r' || c == u'\n') {
            lignes << ATexte.mid(debut, i - debut);
            if (c == u'\r' && i + 1 < n && ATexte[i + 1] == u'\n')
                ++i;
            debut = i + 1;
        }
    }
    if (debut < n)
        lignes << ATexte.mid(debut);
    return lignes;
}

bool EstCoupure(QChar c)
{
    return c == u' ' || c == u'-' || c == u'\t';
}

bool EstGuillemet(QChar c)
{
    return c == u'\'' || c == u'"';
}

} // namespace

TMessageTexte::TMessageTexte(TFrameChat* AFrameChat, THTMLText* AhtMessage, THTMLText* AhtData)
    : FFrameChat(AFrameChat), FhtMessage(AhtMessage), FhtData(AhtData)
{
}

double TMessageTexte::CalcSize()
{
    double h = CalcSizeHtml(FhtMessage, FTexte);
    if (FhtData) {
        if (FData.isEmpty()) {
            FhtData->setVisible(false);
        } else {
            h += CalcSizeHtml(FhtData, FData);
            FhtData->setVisible(true);
        }
    }
    return h;
}

double TMessageTexte::CalcSizeHtml(THTMLText* AControl, const QString& ATexte)
{
    TMesure* memoire = AControl == FhtMessage ? &FMesureMessage : AControl == FhtData ? &FMesureData : nullptr;
    const QFont police = AControl->font();
    const int largeur = AControl->width();
    if (!MesureLitterale && memoire && memoire->Valide && memoire->Largeur == largeur &&
        memoire->Taille == police.pixelSize() && memoire->Famille == police.family() && memoire->Texte == ATexte)
        return memoire->Hauteur;

    const QFontMetricsF metriques(police);
    const QStringList lignes =
        LignesAffichees(ATexte, metriques, largeur,
                        MesureLitterale ? TRechercheCoupure::CaractereParCaractere : TRechercheCoupure::Dichotomique);
    const double hauteur = HauteurDesLignes(int(lignes.size()), metriques);
    AControl->SetHTMLText(HtmlDesLignes(lignes));
    AControl->resize(largeur, qCeil(hauteur));
    if (memoire)
        *memoire = TMesure{true, largeur, police.family(), police.pixelSize(), ATexte, hauteur};
    return hauteur;
}

QStringList TMessageTexte::LignesAffichees(const QString& ATexte, const QFontMetricsF& AMetrics, double ALargeur,
                                           TRechercheCoupure ARecherche)
{
    QStringList affichees;
    for (const QString& source : LignesSource(ATexte)) {
        QString reste = source;
        do {
            if (AMetrics.horizontalAdvance(reste) <= ALargeur) {
                affichees << reste;
                break;
            }
            const int n = CaracteresQuiTiennent(reste, AMetrics, ALargeur, ARecherche);
            const int morceau = LongueurPremierMorceau(reste, n);
            affichees << reste.left(morceau);
            reste.remove(0, morceau);
        } while (!reste.isEmpty());
    }
    return affichees;
}

int TMessageTexte::CaracteresQuiTiennent(const QString& ALigne, const QFontMetricsF& AMetrics, double ALargeur,
                                         TRechercheCoupure ARecherche)
{
    // The width of the first n characters, measured within the whole line:
    // the sum of their advances, which never shrinks as n grows.
    const auto tient = [&](int n) { return n == 0 ? 0.0 <= ALargeur : AMetrics.horizontalAdvance(ALigne, n) <= ALargeur; };
    const int longueur = int(ALigne.size());
    if (ARecherche == TRechercheCoupure::CaractereParCaractere) {
        int n = longueur;
        while (n > 0 && !tient(n))
            --n;
        return n;
    }
    if (tient(longueur))
        return longueur;
    // tient(bas) holds (or bas is 0), tient(haut) does not.
    int bas = 0;
    int haut = longueur;
    while (haut - bas > 1) {
        const int milieu = bas + (haut - bas) / 2;
        if (tient(milieu))
            bas = milieu;
        else
            haut = milieu;
    }
    return bas;
}

int TMessageTexte::LongueurPremierMorceau(const QString& ALigne, int ANombre)
{
    const int longueur = int(ALigne.size());
    int derniere = -1;           // last usable break: the piece would end after it
    int finGuillemets = -1;      // closing quote of the quoted text being read
    bool plusDe[2] = {false, false};  // no closing ' / " further on
    for (int i = 0; i < longueur; ++i) {
        if (i >= ANombre && derniere >= 0)
            return derniere + 1;
        const QChar c = ALigne[i];
        if (i < finGuillemets)
            continue;
        if (i == finGuillemets) {
            finGuillemets = -1;
            continue;
        }
        if (EstGuillemet(c)) {
            // Only a quote that is closed further on opens quoted text; a lone
            // apostrophe (l'équipe) is an ordinary character.
            const int k = c == u'"' ? 1 : 0;
            if (!plusDe[k]) {
                const int fin = int(ALigne.indexOf(c, i + 1));
                if (fin >= 0)
                    finGuillemets = fin;
                else
                    plusDe[k] = true;
            }
            continue;
        }
        if (i >= 1 && EstCoupure(c)) {
            if (i < ANombre)
                derniere = i;
            else
                return i + 1;  // nothing to break at within n: the word stays whole
        }
    }
    return longueur;
}

QString TMessageTexte::HtmlDesLignes(const QStringList& ALignes)
{
    QString html;
    qsizetype taille = 0;
    for (const QString& ligne : ALignes)
        taille += ligne.size() + 4;
    html.reserve(taille);
    for (const QString& ligne : ALignes) {
        html += ligne;
        html += QLatin1String("<br>");
    }
    return html;
}

double TMessageTexte::HauteurDesLignes(int ANombre, const QFontMetricsF& AMetrics)
{
    return ANombre * (AMetrics.height() + 2);
}
