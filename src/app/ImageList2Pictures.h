// The pictures of the ImageList2 entries, drawn with QPainter in a 32 x 32
// design box.
#pragma once
#include "TImageList.h"

// The painter of the ImageList2 picture of that name; EArgumentException for a
// name that is not an ImageList2 entry.
TPicturePainter ImageList2Picture(const QString& Name);
