#pragma once
// The program's embedded resources: pictures, icon and sounds, looked up by name. The names
// stand here once: krkgen (tools/) makes a resource under each of them, and the program and
// its tests look them up by these constants.
#include <cstddef>
#include <string>
#include <string_view>

struct TResource {
  const unsigned char* Data = nullptr;
  std::size_t Size = 0;
  explicit operator bool() const { return Data != nullptr; }
};

// The resource of that name, or an empty one when there is none.
TResource FindResource(const char* name);

// The board picture.
inline constexpr const char* kBackgroundResource = "BACKGROUND";
// The stone pictures in the order of the window's image list: the computer's three looks,
// then the player's ring.
inline constexpr const char* kStoneResources[4] = {"STEIN1", "STEIN2", "STEIN3", "STEINSP"};
// The program's icon, and the About box's picture and button glyph.
inline constexpr const char* kIconResource = "MAINICON";
inline constexpr const char* kAboutPictureResource = "ABOUTPIC";
inline constexpr const char* kOkGlyphResource = "OKGLYPH";
// The message boxes' pictures, where the desktop's icon theme has none sharp enough: the
// error's and the information's.
inline constexpr const char* kErrorIconResource = "ERRORICON";
inline constexpr const char* kInformationIconResource = "INFOICON";
// The sounds of a win: the player's, the computer's.
inline constexpr const char* kPlayerWinSound = "SND_SHIT";
inline constexpr const char* kComputerWinSound = "SND_FUNKY";

// The name of a picture drawn at twice the size, for screens of device pixel ratio 2.
inline std::string TwiceSizeName(std::string_view name) { return std::string(name) + "@2"; }
