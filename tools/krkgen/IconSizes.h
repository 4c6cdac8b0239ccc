#pragma once
// The sizes, in pixels, at which krkgen draws the program icon as PNG for the
// desktops' icon theme (icons/<size>/krakelino.png). resources/CMakeLists.txt
// reads this line for the files it installs.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
