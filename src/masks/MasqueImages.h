// The pictures of the entry screen, painted once: the eye button's two
// pictures, the picker's check boxes and the title bars' arrow and play marks.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace MasqueImages {
// "eye" (open eye) or, with ABarre, "eye_forbidden" (the eye struck out).
QPixmap Oeil(bool ABarre);
// A 32 by 32 check box, ticked or not.
QPixmap Case(bool ACochee);
// The back mark (an arrow to the left) and the validate mark (a play triangle).
QIcon FlecheGauche();
QIcon Lecture();
} // namespace MasqueImages
