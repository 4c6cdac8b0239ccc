#pragma once
// The sizes, in pixels, at which krkgen draws the program icon as PNG for the
// desktops' icon theme (icons/<size>/krakelino.png): KRK_ICON_SIZES of
// tools/CMakeLists.txt, the one list, which the install rules take as well.
inline constexpr int kIconSizes[] = {KRK_ICON_SIZES};
