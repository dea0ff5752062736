#pragma once
// The application icon for the desktop's menus, drawn afresh at each size (so the small ones
// stay legible instead of being shrunk from the large one).
#include <QImage>
#include <array>

namespace art {

// The sizes installed into the hicolor icon theme.
inline constexpr std::array<int, 8> kIconSizes{16, 22, 24, 32, 48, 64, 128, 256};

// size×size, ARGB32 premultiplied, transparent outside the rounded square.
QImage RenderIcon(int size);

}  // namespace art
