// Map tiles made on the fly: a 256x256 JPEG with a light background, a grid
// and the text "z/x/y" drawn with built-in stroke digits (no font needed, so
// it works in a process without a GUI application object).
#pragma once
#include <QByteArray>

namespace dravo::testserver {

class TileRenderer
{
public:
    static constexpr int KSize = 256;
    static constexpr int KMaxZoom = 22;

    // Whether z/x/y names a tile of the world grid (0 <= x, y < 2^z).
    static bool IsValidTile(int AZoom, int AX, int AY);

    // The JPEG bytes of tile z/x/y; empty if encoding fails.
    static QByteArray Render(int AZoom, int AX, int AY);
};

}  // namespace dravo::testserver
