// A text shown among other text inside its own direction isolate.
//
// A name, a title or a value from outside may hold direction controls (a
// right-to-left override reverses what follows it up to the end of its
// paragraph). IsoleDirection wraps the text in FIRST STRONG ISOLATE (U+2068)
// and POP DIRECTIONAL ISOLATE (U+2069): its direction is its own, and no
// control inside it reaches the text around it. Isolate marks of the text
// itself are balanced first (a lone U+2069 would close the isolate early, a
// lone opening one would swallow what follows), so the wrapping always holds.
#pragma once

#include <QString>
#include <QStringView>

QString IsoleDirection(QStringView ATexte);

// The text as it is when it holds nothing that sets a direction (no
// direction control, no right-to-left letter), else IsoleDirection: names
// and values that never needed an isolate stay exactly as they were.
QString IsoleSiBesoin(QStringView ATexte);
