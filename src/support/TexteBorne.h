// Texts from outside (a server's answer, a peer's message) as the screen,
// a screen reader or the log may take them.
//
// A server can send a reason, a name or an error text of any length and
// content. On screen such a text is cut to a readable length, its control
// characters shown as blanks, its combining marks bounded per cluster and
// its long words given break opportunities: whatever it holds, it is laid
// out at a small cost and leaves the page's other controls in place.
#pragma once

#include <QString>
#include <QStringView>

// How many extending characters (combining marks, joiners) a cluster keeps
// on screen: the marks past the first few draw on top of each other anyway,
// and a cluster of thousands costs seconds to shape.
inline constexpr int MaxExtensionsParGrappe = 8;

// Whether the code point only extends the cluster before it: a combining
// mark (variation selectors included), a zero-width joiner or non-joiner,
// an emoji skin-tone modifier.
bool ProlongeGrappe(char32_t APoint);

// The length a line of outside text shows on screen.
inline constexpr qsizetype LongueurLisible = 300;

// ATexte as one paragraph to show: every control character (line breaks
// and tabs included) a blank, at most 8 extending characters (combining
// marks, joiners) after a letter, at most AMax characters, the last being
// "…" when the text goes on. Reads ATexte no further than it needs.
QString TexteBorne(QStringView ATexte, qsizetype AMax = LongueurLisible);

// The same for a label that wraps its text: a zero-width break opportunity
// (U+200B) also goes in after 40 characters without one, since a label
// wraps only between words and one endless word would widen the page.
QString TexteBorneSecable(QStringView ATexte, qsizetype AMax = LongueurLisible);

// The same for a text of several lines (a box): line feeds kept, at most
// ALignes lines.
QString TexteBorneLignes(QStringView ATexte, qsizetype AMax, int ALignes);

// ATexte for the log: whole up to AMax characters, else its beginning and
// how long it was.
QString TexteJournal(QStringView ATexte, qsizetype AMax = 2000);

// ATexte as a screen reader gets it: a NUL (which ends a string on the
// accessibility bus) and every other control character except line feeds
// and tabs become blanks, so nothing after them is lost.
QString TexteAccessible(QStringView ATexte);
